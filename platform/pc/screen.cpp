#include "platform/pc/screen.h"

#include <cstring>

Screen::Screen() {
  screen_clear(*this, 7);
}

void screen_clear(Screen& s, uint8_t attribute) {
  for (int i = 0; i < video_buffer_size; i += 2) {
    s.video_buffer[i] = ' ';
    s.video_buffer[i + 1] = attribute;
  }
}

void screen_scroll_up(Screen& s) {
  constexpr int row_bytes = screen_columns * 2;
  std::memmove(s.video_buffer, s.video_buffer + row_bytes, video_buffer_size - row_bytes);
  // The new bottom row is always light grey on black, whatever colour is being drawn in.
  for (int i = video_buffer_size - row_bytes; i < video_buffer_size; i += 2) {
    s.video_buffer[i] = ' ';
    s.video_buffer[i + 1] = 7;
  }
}

bool screen_write_dump(std::FILE* f, const Screen& s, int16_t cursor_x, int16_t cursor_y) {
  const uint8_t cursor[2] = {static_cast<uint8_t>(cursor_x), static_cast<uint8_t>(cursor_y)};
  return std::fwrite(s.video_buffer, 1, sizeof s.video_buffer, f) == sizeof s.video_buffer &&
         std::fwrite(cursor, 1, sizeof cursor, f) == sizeof cursor;
}
