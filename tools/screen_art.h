// A screen's 4000 bytes written as files that ANSI editors and BBS terminals read: ANSI (code
// page 437 with SGR colours) and BIN (the cells as they are), each ending in a SAUCE record of
// 80x25. A cell's blink bit is written as blink; the iCE colours flag (the bit as a bright
// background) is set only when the caller's record asks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/sauce.h"

constexpr int screen_cell_bytes = 4000;

// cells as ANSI that shows the same screen on a PC-style terminal (the player's emulator, ANSI
// editors, BBS terminals: the cursor moves to the next row as soon as column 80 is drawn) and on
// a terminal of today (xterm, tmux, libvterm: it wraps only at the next character). The file
// clears the screen (attribute 7) and then draws every cell that is not a space in attribute 7,
// moving the cursor only where a move is shorter than drawing the cells in between; after a full
// row it either draws on or places the cursor with ESC [ row ; col H, never a relative move.
// Interpreted by the player's emulator from any state it gives back the 4000 bytes, except cells
// no ANSI file can carry, which are described in lost (one line each) and written as a space in
// their attribute: character 26 (it ends a screen file), and a character other than a space in
// column 80 of row 25 (drawing there scrolls the screen). Characters that the emulator takes as
// control codes (0, 7, 8, 10, 12, 13, 22, 25, 27) are written as Avatar repeats of one.
// The PC's symbols 1 to 31 and 127 are control codes to a terminal of today: such a cell is drawn
// as a space first, which that terminal keeps, and the cursor is placed anew after it. With
// printable, those cells are written as printable_look_alike instead (26 then is carried too).
std::vector<uint8_t> screen_to_ans(const uint8_t* cells, const Sauce& meta,
                                   std::vector<std::string>& lost, bool printable = false);

// cells as BIN: the 4000 bytes unchanged, then the SAUCE record (binary text, 80 columns).
std::vector<uint8_t> screen_to_bin(const uint8_t* cells, const Sauce& meta);

// A printable code page 437 character that looks like c: c itself from 32 to 126 and 128 to 255;
// for the PC's symbols 0 to 31 and 127 a letter, sign or block of the same shape (0 a space,
// ►◄ > <, ▲▼ ^ v, ↑↓ ^ v, ...).
uint8_t printable_look_alike(uint8_t c);

// The PC's symbols among the characters of cells (4000 bytes) that a terminal of today takes as
// control codes (1 to 31 and 127): each one once as UTF-8, in the order first met; count receives
// the number of cells that hold one.
std::string modern_control_symbols(const uint8_t* cells, int& count);
