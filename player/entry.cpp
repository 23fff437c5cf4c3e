#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/script/engine.h"
#include "engine/script/startup.h"
#include "player/player.h"

namespace {

// The engine receives at most this many arguments, the program path included.
constexpr size_t argument_list_capacity = 39;
constexpr size_t script_dir_capacity = 79;

constexpr const char* usage_text =
    "VDPLAY 1.00 - VSC file player for testing (freeware)\n"
    "\n"
    "  VDPLAY [-L] VSCFILE [VSCFILE ...]\n"
    "\n"
    "  -L  show runtime information on the bottom line\n"
    "  Background files are read from the VSC file's directory\n"
    "  (or the directory in the VDPLAY_ANSI environment variable).\n";

// A decimal number: leading blanks, one optional sign, digits up to the first other character
// (none give 0), wrapping like a signed 32-bit value.
int32_t parse_long(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  const bool negative = *s == '-';
  if (*s == '-' || *s == '+') ++s;
  uint32_t value = 0;
  for (; *s >= '0' && *s <= '9'; ++s) value = value * 10 + static_cast<uint32_t>(*s - '0');
  return static_cast<int32_t>(negative ? 0u - value : value);
}

// The keystroke -K stores for one character.
BiosKey stuffed_key(uint8_t c) {
  switch (c) {
    case '<': return {scan_left, 0};
    case '>': return {scan_right, 0};
    case '^': return {scan_up, 0};
    case 'v': return {scan_down, 0};
    case '|': return {scan_enter, 13};
    default: return {0, c};
  }
}

uint8_t upper_second(const char* a) { return a[0] ? fold_case(static_cast<uint8_t>(a[1])) : 0; }

// The directory part of the first argument handed on: up to its last backslash or slash, else
// up to its last colon, else nothing.
std::string directory_of(const std::string& first) {
  size_t cut = first.find_last_of("\\/");
  if (cut == std::string::npos) cut = first.rfind(':');
  const std::string dir = cut == std::string::npos ? "" : first.substr(0, cut + 1);
  return dir.substr(0, script_dir_capacity);
}

void write_dump(const Player& p) {
  std::FILE* f = std::fopen("VDPLAY.SCR", "wb");
  if (!f) return;
  uint8_t cursor[2] = {static_cast<uint8_t>(p.host_cursor_x), static_cast<uint8_t>(p.host_cursor_y)};
  std::fwrite(p.screen.video_buffer, 1, sizeof p.screen.video_buffer, f);
  std::fwrite(cursor, 1, sizeof cursor, f);
  std::fclose(f);
}

}  // namespace

int vdplay_main(Player& p, int argc, const char* const* argv, bool attach_console) {
  std::vector<const char*> list = {argc > 0 ? argv[0] : "VDPLAY"};
  for (int i = 1; i < argc && list.size() < argument_list_capacity; ++i) {
    const char* a = argv[i];
    const uint8_t letter = upper_second(a);
    if ((a[0] == '-' || a[0] == '/') && letter == 'L') {
      p.show_runtime_info = true;
    } else if (a[0] == '-' && letter == 'T') {
      p.tick_limit = parse_long(a + 2);
    } else if (a[0] == '-' && letter == 'K') {
      for (const char* c = a + 2; *c; ++c) {
        const BiosKey k = stuffed_key(static_cast<uint8_t>(*c));
        key_store(p.keys, k.scan, k.character);
      }
    } else {
      list.push_back(a);
    }
  }
  if (list.size() == 1) {
    std::fputs(usage_text, stdout);
    return 1;
  }

  p.script_dir = directory_of(list[1]);
  if (attach_console) {
    console_open(p.console, STDIN_FILENO, STDOUT_FILENO);
    p.console_open = true;
  }
  p.host_cursor_x = p.screen.cursor_x;
  p.host_cursor_y = p.screen.cursor_y;
  p.start_ticks = p.clock();

  PlayerHost host(p);
  Engine e(host);
  process_arguments(e, static_cast<int>(list.size()), list.data());

  if (p.tick_limit != 0)
    write_dump(p);
  else
    screen_set_cursor(p.screen, 1, screen_rows);
  if (p.console_open) {
    console_close(p.console, p.screen);
    p.console_open = false;
  }
  return 0;
}
