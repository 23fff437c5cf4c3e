// A screen's 4000 bytes written as files that ANSI editors and BBS terminals read: ANSI (code
// page 437 with SGR colours) and BIN (the cells as they are), each ending in a SAUCE record of
// 80x25 that flags iCE colours when an attribute has its blink bit set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/sauce.h"

constexpr int screen_cell_bytes = 4000;

// True when some attribute of cells (4000 bytes) has its blink bit (bit 7) set.
bool screen_uses_blink(const uint8_t* cells);

// cells as ANSI. The file clears the screen (attribute 7, cursor home) and then draws every cell
// that is not a space in attribute 7, moving the cursor only where a move is shorter than drawing
// the cells in between, with no line end after a row drawn to column 80 (the cursor wraps by
// itself there). Interpreted by the player's emulator from any state it gives back the 4000 bytes,
// except cells no ANSI file can carry, which are described in lost (one line each) and written as
// a space in their attribute: character 26 (it ends a screen file), and a character other than a
// space in column 80 of row 25 (drawing there scrolls the screen). Characters that the emulator
// takes as control codes (0, 7, 8, 10, 12, 13, 22, 25, 27) are written as Avatar repeats of one.
std::vector<uint8_t> screen_to_ans(const uint8_t* cells, const Sauce& meta,
                                   std::vector<std::string>& lost);

// cells as BIN: the 4000 bytes unchanged, then the SAUCE record (binary text, 80 columns).
std::vector<uint8_t> screen_to_bin(const uint8_t* cells, const Sauce& meta);
