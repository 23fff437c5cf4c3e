// The causes the art doctor knows of a terminal showing a screen file otherwise than the player:
// the file's played bytes read as the player's emulator reads them (a line end after a full row,
// a clear-screen that does not go home, row 25, sequences outside the player's subset, Avatar
// codes, the PC's symbols below 32), and what lies after the end-of-file mark and in the SAUCE
// record against the art.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/terminal_profiles.h"

// Where and how much a profile shows a screen file otherwise than `pc`.
struct ProfileDifference {
  const TerminalProfile* profile = nullptr;
  int row = 0;  // the first cell that differs (0: none)
  int column = 0;
  int cells = 0;  // cells that differ, not counting symbol_cells
  // Rows from `row` on that show the player's rows shifted: > 0 they stand that many rows higher
  // than in the player, < 0 lower; 0 when no shift explains them.
  int shift = 0;
  int symbol_cells = 0;  // PC symbols below 32 that the profile shows blank, and nothing else
};

// One cause found in the file's bytes or its SAUCE record.
struct ArtFault {
  std::string kind;  // "full-row", "clear", "form-feed", "row-25", "sequence", "avatar", "tab",
                     // "after-eof", "sauce"
  int line = 0;      // the file's line (1-based, by line feeds); 0 for the record
  int row = 0;       // the player's cursor there
  int column = 0;
  int count = 1;     // how many times the file does it
  std::string what;  // the cause, with what each profile does
  std::string fix;
  // The profiles whose difference it explains (filled in by diagnose_screen_file).
  std::vector<ProfileDifference> explains;
  bool affects_deferred_wrap = false, affects_clear = false, affects_rows = false,
       affects_modern = false;
};

// The player's own profile, the first of the table.
const TerminalProfile& player_profile();
// A PC symbol below 32 (or 127), which a terminal of today takes as a control code.
bool low_symbol(uint8_t c);
// A cell (character and attribute) that shows something: a glyph, or a background other than black.
bool cell_shows(const uint8_t* cell);

// Adds to faults, in the order of the file, each cause found in the played bytes of a screen file
// (the part before the end-of-file mark), each kind once with its count.
void scan_art_causes(const std::string& played, std::vector<ArtFault>& faults);
// Adds what lies after the end-of-file mark of file_bytes that is not a SAUCE record, and each
// field of the SAUCE record that disagrees with the art as pc (the player's screen) shows it.
void scan_art_record(const std::string& file_bytes, const ProfileScreen& pc,
                     std::vector<ArtFault>& faults);
