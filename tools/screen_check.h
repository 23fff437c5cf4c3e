// Screen files as vsccheck sees them: whether playing one with the player's own interpreter
// scrolls the screen (art past row 25, or a line end right after a full 80-column row, which
// becomes a blank row). Which file the player shows is find_screen_file's (player/player.h).
#pragma once

#include <string>

// How a screen file played from (1,1) leaves the screen.
struct ScreenFileScroll {
  int full_row_breaks = 0;   // line ends right after a character in column 80
  int first_break_line = 0;  // the file's line (1-based, by line feeds) of the first
  int scrolls = 0;           // rows the screen moved up
  int first_scroll_line = 0;
};

// Plays the file at path (a host path) into a screen of its own. False when it cannot be read.
bool scan_screen_file(const std::string& path, ScreenFileScroll& out);
