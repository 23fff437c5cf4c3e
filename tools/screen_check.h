// Screen files as vsccheck sees them: where the player finds one, and whether playing it with the
// player's own interpreter scrolls the screen (art past row 25, or a line end right after a full
// 80-column row, which becomes a blank row).
#pragma once

#include <string>

// The file the player shows for name (without extension) when its script directory is
// script_dir: VDPLAY_ANSI's directory when that is set, NAME.ANS, .AVT or .ASC, by DOS name.
// Empty when there is none.
std::string find_screen_file(const std::string& script_dir, const std::string& name);

// How a screen file played from (1,1) leaves the screen.
struct ScreenFileScroll {
  int full_row_breaks = 0;   // line ends right after a character in column 80
  int first_break_line = 0;  // the file's line (1-based, by line feeds) of the first
  int scrolls = 0;           // rows the screen moved up
  int first_scroll_line = 0;
};

// Plays the file at path (a host path) into a screen of its own. False when it cannot be read.
bool scan_screen_file(const std::string& path, ScreenFileScroll& out);
