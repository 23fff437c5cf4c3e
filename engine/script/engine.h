// The engine context: every module-wide value of one run, beside the loaded script and the
// host the engine talks to, grouped by the layer that owns it. A test builds a fresh Engine over a
// fake host; nothing is global. Only the engine (and its tests) see this header: a host reaches
// the engine through the entries of engine/startup/ and the HostServices it implements.
#pragma once

#include <cstdint>
#include <string>

#include "engine/script/script.h"
#include "engine/script/types.h"
#include "host/types.h"

class HostServices;

struct Engine {
  // run is the host's, shared for the whole run (the player's live reload reads and ends it); an
  // Engine without one keeps its own.
  explicit Engine(HostServices& h) : host(h), run(own_run_) {}
  Engine(HostServices& h, RunPlace& place) : host(h), run(place) {}
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

 private:
  RunPlace own_run_;

 public:
  HostServices& host;
  RunPlace& run;  // the call's end, the current script's path and where the run is
  Script script;

  // engine/script, the reader: the current script's name and the last failed load.
  struct Reader {
    std::string script_name;  // file name of the current script, at most 19 characters
    std::string error_text;   // message of the last failed load, at most 159 characters
    int error_line = 0;       // its line, 0 when it belongs to none
    int error_column = 0;     // the 1-based column the reader stopped at, 0 when not known
  } reader;

  // engine/script, character output.
  struct Output {
    static constexpr int capacity = 256;
    char buffer[capacity] = {};
    int count = 0;
    int16_t cursor_x = 1;
    int16_t cursor_y = 1;
    uint8_t elite = 0;
  } out;

  // engine/runtime, the text renderer: the cursor mark.
  struct Renderer {
    uint8_t mark_set = 0;
    int16_t mark_x = 0;
    int16_t mark_y = 0;
  } render;

  // engine/runtime, the input loop.
  struct Input {
    int16_t idle_polls = 0;  // empty polls since the time slice was last given back
  } input;

  // engine/startup, the walk over the command line.
  struct Startup {
    KeyCode pending_key = 0;   // key handed to the host at the end
    int16_t start_x = 1;       // cursor when the engine started (STARTX)
    int16_t start_y = 1;       // (STARTY)
    std::string ascii_screen;  // -A, at most 19 characters
    std::string rip_screen;    // -R, at most 19 characters
  } start;
};
