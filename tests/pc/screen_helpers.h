// Readable views of a Screen for the platform tests: a row as text, a row's attributes as runs.
#pragma once

#include <cstdio>
#include <string>

#include "platform/pc/screen.h"

// The 80 characters of row y.
inline std::string row_text(const Screen& s, int y) {
  std::string text;
  for (int x = 1; x <= screen_columns; ++x) {
    text += static_cast<char>(s.video_buffer[screen_offset(x, y)]);
  }
  return text;
}

// text padded with spaces to a whole row.
inline std::string full_row(const std::string& text) {
  return text + std::string(screen_columns - text.size(), ' ');
}

// The attributes of row y as runs, e.g. "1F*3 07*77".
inline std::string row_attributes(const Screen& s, int y) {
  std::string runs;
  int x = 1;
  while (x <= screen_columns) {
    const uint8_t a = s.video_buffer[screen_offset(x, y) + 1];
    int end = x;
    while (end + 1 <= screen_columns && s.video_buffer[screen_offset(end + 1, y) + 1] == a) ++end;
    char run[16];
    std::snprintf(run, sizeof run, "%s%02X*%d", runs.empty() ? "" : " ", a, end - x + 1);
    runs += run;
    x = end + 1;
  }
  return runs;
}
