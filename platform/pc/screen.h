// The PC's 80x25 colour text screen: the cell buffer and its primitive operations.
// Knows nothing of scripts, hosts or terminals; every coordinate is 1-based.
#pragma once

#include <cstdint>
#include <cstdio>

constexpr int screen_columns = 80;
constexpr int screen_rows = 25;
// 25 rows of 80 cells, two bytes per cell: the code page 437 character, then the attribute.
constexpr int video_buffer_size = screen_columns * screen_rows * 2;
// The BIOS video-mode byte this stand-in reports: colour text (memory at B800h), never 7.
constexpr uint8_t pc_video_mode = 3;

// One text screen with its hardware cursor. A fresh screen is 2000 spaces in attribute 7 with the
// cursor at (1,1).
struct Screen {
  Screen();

  // Cell (x, y) lies at byte offset ((y - 1) * 80 + (x - 1)) * 2: character, then attribute.
  uint8_t video_buffer[video_buffer_size];
  // The hardware cursor as last placed by screen_set_cursor; may lie left of or above the screen.
  int16_t cursor_x = 1;
  int16_t cursor_y = 1;

  bool operator==(const Screen&) const = default;
};

// A screen dump (vdplay's VDPLAY.SCR, pbsim's --dump): the video buffer's 4000 bytes, then the
// cursor's column and row, one byte each.
constexpr int screen_dump_size = video_buffer_size + 2;

// Byte offset of cell (x, y) in video_buffer. REQUIRES: 1 <= x <= 80 and 1 <= y <= 25.
inline int screen_offset(int x, int y) {
  return ((y - 1) * screen_columns + (x - 1)) * 2;
}

// Writes character and attribute into cell (x, y); does nothing unless the cell is on the screen.
inline void screen_put_cell(Screen& s, int16_t x, int16_t y, uint8_t character, uint8_t attribute) {
  if (x < 1 || x > screen_columns || y < 1 || y > screen_rows) return;
  uint8_t* cell = s.video_buffer + screen_offset(x, y);
  cell[0] = character;
  cell[1] = attribute;
}
// Makes every cell a space in attribute; the cursor is not touched.
void screen_clear(Screen& s, uint8_t attribute);
// Moves rows 2 to 25 up one row; row 25 becomes spaces in attribute 7.
void screen_scroll_up(Screen& s);
// Places the hardware cursor; a column above 80 is taken as 80 and a row above 25 as 25, with no
// lower limit (a cursor left of or above the screen is not shown).
inline void screen_set_cursor(Screen& s, int16_t x, int16_t y) {
  s.cursor_x = x > screen_columns ? int16_t{screen_columns} : x;
  s.cursor_y = y > screen_rows ? int16_t{screen_rows} : y;
}
// Writes the dump of s with the cursor at (cursor_x, cursor_y), each cut to its low byte, to f.
// False when a write fell short; f stays open.
bool screen_write_dump(std::FILE* f, const Screen& s, int16_t cursor_x, int16_t cursor_y);
