// The engine context: every module-wide value of one run, beside the loaded script and the
// host the engine talks to. A test builds a fresh Engine over a fake host; nothing is global.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/script.h"
#include "engine/script/types.h"

class HostServices;

// What the engine waits for while it gives its time slice back, for a host that would rather sleep
// than look at every tick: until then only a key, or the host ending the call, can change what the
// engine does next.
struct SliceWait {
  bool releasing = false;  // the engine is inside host_release_slice; the rest holds only then
  bool timed = false;      // a task's turn or a pause ends at a tick count; otherwise only a key
  uint32_t since = 0;      // it ends once (tick count - since) >= length, compared as the engine
  uint32_t length = 0;     // compares them: unsigned 32-bit
};

// Ticks from now until a timed wait ends; 0 once it has.
inline uint32_t slice_wait_ticks_left(const SliceWait& w, uint32_t now) {
  const uint32_t elapsed = now - w.since;
  return elapsed >= w.length ? 0 : w.length - elapsed;
}

struct Engine {
  explicit Engine(HostServices& h) : host(h) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  HostServices& host;
  Script script;

  // Start-up and script location.
  uint8_t caller_gone = 0;   // the call is over; never cleared
  KeyCode pending_key = 0;   // key handed to the host at the end
  int16_t start_x = 1;       // cursor when the engine started (STARTX)
  int16_t start_y = 1;       // (STARTY)
  std::string ascii_screen;  // -A, at most 19 characters
  std::string rip_screen;    // -R, at most 19 characters
  std::string script_name;   // file name of the current script, at most 19 characters
  std::string script_path;   // full path of the current script, at most 127 characters

  // Character output.
  static constexpr int output_capacity = 256;
  char output_buffer[output_capacity] = {};
  int output_count = 0;
  int16_t cursor_x = 1;
  int16_t cursor_y = 1;
  uint8_t elite_output = 0;

  // Script reader.
  std::string error_text;  // message of the last failed load, at most 159 characters
  int error_line = 0;      // its line, 0 when it belongs to none
  int error_column = 0;    // the 1-based column the reader stopped at, 0 when not known

  // Text renderer: the cursor mark.
  uint8_t mark_set = 0;
  int16_t mark_x = 0;
  int16_t mark_y = 0;

  // Input loop: empty polls since the time slice was last given back.
  int16_t idle_polls = 0;
  // Read by the host while the engine gives its time slice back (release_slice).
  SliceWait slice_wait;

  // For a host that reopens a menu where it was (the player's live reload). The walk and the
  // script run write the first two and never act on them; resume_option is set from outside.
  int running_argument = 0;  // argv index of the script process_arguments took last; 0 none
  int ended_option = 0;      // 1-based current option of the last menu run_script ended; 0 none
  int resume_option = 0;     // 1-based: the next run_script opens on it when the script has it
};
