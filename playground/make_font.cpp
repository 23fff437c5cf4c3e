// make_font: the page's font and colours, taken from the pictures vdshot draws, so that the page
// shows a screen pixel for pixel as the pictures do. Draws screens of known cells with
// screen_picture (libansilove's VGA 8x16 font, 9 pixels wide) and reads back:
//   - each of the 256 characters in white on black: 16 rows of 9 pixels, bit x set where the
//     pixel is lit;
//   - each of the 16 colours: the full block in that colour.
// Writes them as a script for the page: vdFont (base64, two bytes per glyph row, little-endian)
// and vdPalette (16 "#rrggbb").
//
//   make_font OUT.js
#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/screen_picture.h"

namespace {

constexpr int glyphs_per_row = 32;

bool draw(const uint8_t* dump, std::vector<uint8_t>& rgb) {
  std::vector<uint8_t> png;
  std::string error;
  if (!screen_picture(dump, false, png, error)) {
    std::fprintf(stderr, "make_font: %s\n", error.c_str());
    return false;
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return false;
  image.format = PNG_FORMAT_RGB;
  rgb.resize(PNG_IMAGE_SIZE(image));
  if (image.width != picture_width || image.height != picture_height) return false;
  return png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) != 0;
}

const uint8_t* pixel(const std::vector<uint8_t>& rgb, int x, int y) {
  return rgb.data() + (static_cast<size_t>(y) * picture_width + x) * 3;
}

std::string base64(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t v = bytes[i] << 16;
    if (i + 1 < bytes.size()) v |= bytes[i + 1] << 8;
    if (i + 2 < bytes.size()) v |= bytes[i + 2];
    out += digits[(v >> 18) & 63];
    out += digits[(v >> 12) & 63];
    out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? digits[v & 63] : '=';
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_font OUT.js\n", stderr);
    return 2;
  }
  uint8_t dump[screen_dump_size] = {};
  for (int c = 0; c < 256; ++c) {
    const int cell = (c / glyphs_per_row) * 80 + c % glyphs_per_row;
    dump[cell * 2] = static_cast<uint8_t>(c);
    dump[cell * 2 + 1] = 0x0F;
  }
  for (int colour = 0; colour < 16; ++colour) {
    const int cell = 20 * 80 + colour;
    dump[cell * 2] = 0xDB;  // full block
    dump[cell * 2 + 1] = static_cast<uint8_t>(colour);
  }
  std::vector<uint8_t> rgb;
  if (!draw(dump, rgb)) return 1;

  std::vector<uint8_t> font;
  for (int c = 0; c < 256; ++c) {
    const int left = (c % glyphs_per_row) * picture_cell_width;
    const int top = (c / glyphs_per_row) * picture_cell_height;
    for (int row = 0; row < picture_cell_height; ++row) {
      uint16_t bits = 0;
      for (int x = 0; x < picture_cell_width; ++x) {
        const uint8_t* p = pixel(rgb, left + x, top + row);
        // White on black: a lit pixel is the bright white, an unlit one black.
        if (p[0] + p[1] + p[2] > 3 * 128) bits = static_cast<uint16_t>(bits | (1u << x));
      }
      font.push_back(static_cast<uint8_t>(bits & 0xFF));
      font.push_back(static_cast<uint8_t>(bits >> 8));
    }
  }

  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "// Made by make_font from the pictures vdshot draws; do not edit.\n");
  std::fprintf(out, "var vdFont = \"%s\";\nvar vdPalette = [", base64(font).c_str());
  for (int colour = 0; colour < 16; ++colour) {
    const uint8_t* p = pixel(rgb, colour * picture_cell_width + 4, 20 * picture_cell_height + 8);
    std::fprintf(out, "%s\"#%02x%02x%02x\"", colour ? ", " : "", p[0], p[1], p[2]);
  }
  std::fprintf(out, "];\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
