// Pictures for the tests: VGA colours, PNGs decoded to RGB, screen dumps built cell by cell.
#pragma once

#include <png.h>

#include <array>
#include <cstring>
#include <vector>

#include "tools/screen_picture.h"

using Rgb = std::array<int, 3>;

// The VGA's 16 text colours.
inline const Rgb vga[16] = {{0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},
                            {170, 0, 0},   {170, 0, 170},  {170, 85, 0},   {170, 170, 170},
                            {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
                            {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};

inline constexpr uint8_t full_block = 0xDB;

// A dump of spaces in attribute 7 with the cursor at (1,1).
inline std::vector<uint8_t> blank_dump() {
  std::vector<uint8_t> d(screen_dump_size);
  for (int i = 0; i < 4000; i += 2) {
    d[i] = ' ';
    d[i + 1] = 7;
  }
  d[4000] = 1;
  d[4001] = 1;
  return d;
}

inline void set_cell(std::vector<uint8_t>& d, int x, int y, uint8_t character, uint8_t attribute) {
  d[((y - 1) * 80 + (x - 1)) * 2] = character;
  d[((y - 1) * 80 + (x - 1)) * 2 + 1] = attribute;
}

// A PNG decoded to RGB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  // Pixel (px, py) of cell (x, y).
  Rgb at(int x, int y, int px, int py) const {
    const size_t i = (static_cast<size_t>((y - 1) * picture_cell_height + py) * width +
                      static_cast<size_t>((x - 1) * picture_cell_width + px)) *
                     3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
  }
  // The middle of cell (x, y).
  Rgb middle(int x, int y) const { return at(x, y, 4, 8); }
};

inline Picture decode(const std::vector<uint8_t>& png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return p;
  image.format = PNG_FORMAT_RGB;
  p.rgb.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, p.rgb.data(), 0, nullptr)) return p;
  p.width = static_cast<int>(image.width);
  p.height = static_cast<int>(image.height);
  return p;
}
