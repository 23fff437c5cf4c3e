// The host vsccheck draws through: the player's own host (its screen, screen-file search and
// demonstration variables) with a recorder in front that notes, for the text being drawn, every
// cell it writes, where it first leaves the 80x25 screen, and the screen files the player would
// not find. Nothing waits: the clock jumps ahead at every reading and no key ever comes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "player/player.h"

// One character cell written by a text.
struct DrawnCell {
  int16_t x = 0;
  int16_t y = 0;
  uint8_t character = 0;
  uint8_t attribute = 0;
};

// How a text first left the screen.
enum EdgeFault : uint8_t {
  edge_none = 0,
  edge_wrap = 1,     // a character went on past column 80 into the next row
  edge_scroll = 2,   // column 80 of row 25 was written, which scrolls the screen
  edge_outside = 3,  // a character was aimed at a cell off the 80x25 screen
};

// What one drawn text did.
struct TextTrace {
  std::vector<DrawnCell> cells;  // in drawing order; a cell may appear more than once
  EdgeFault edge = edge_none;    // the first edge fault, if any
  int16_t edge_x = 0;            // the cell of that fault (for a wrap: column 80 of the row left)
  int16_t edge_y = 0;
  std::vector<std::string> missing_files;  // screen-file names the player found under no extension
  std::vector<std::string> shown_files;    // paths of the screen files the player played
};

// The player's host, recording into the trace given to begin(). It overrides only what it
// records or keeps from waiting; every other operation is the player's own.
class RecordingHost : public PlayerHost {
 public:
  // REQUIRES: p outlives the host. p.show_runtime_info is switched on, as with vdplay -L.
  explicit RecordingHost(Player& p);

  // Starts recording into trace (not owned; must outlive the recording).
  void begin(TextTrace& trace);
  // Stops recording; output goes on reaching the screen unrecorded.
  void end();

  void host_put_text(const char* text, int count) override;
  void host_goto(int16_t x, int16_t y) override;
  void host_clear_screen() override;
  void host_place_cursor(int16_t x, int16_t y, bool hide) override;
  void host_show_file(const char* name) override;
  KeyCode host_poll_key() override;
  uint32_t host_ticks() override;
  void host_release_slice(const SliceWait& wait) override;
  int host_keep_running() override;

 private:
  void note_edge(EdgeFault fault, int16_t x, int16_t y);

  Player& p_;
  TextTrace* trace_ = nullptr;
  bool wrap_pending_ = false;  // the last character went into column 80 and the cursor wrapped
  uint32_t clock_ = 0;
};
