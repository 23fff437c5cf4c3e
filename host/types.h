// The value types that the engine and every host both speak: keys, the caller's terminal and
// the outcome of a run. Nothing here depends on the engine.
#pragma once

#include <cstdint>

// A key: 0 none, 1..255 a code page 437 character, 256 and above a PC scan code times 256.
using KeyCode = uint16_t;

constexpr KeyCode key_enter = 13;
constexpr KeyCode key_escape = 27;
constexpr KeyCode key_space = 32;

constexpr KeyCode key_home = 0x4700;
constexpr KeyCode key_up = 0x4800;
constexpr KeyCode key_left = 0x4B00;
constexpr KeyCode key_right = 0x4D00;
constexpr KeyCode key_end = 0x4F00;
constexpr KeyCode key_down = 0x5000;

// The caller's terminal as the host reports it.
enum TerminalMode : int {
  terminal_plain = 0,
  terminal_ansi = 1,
  terminal_avatar = 2,
  terminal_rip = 3,
};

// Outcome of an option, a menu and a script run.
enum MenuResult : int {
  result_nothing = 0,
  result_chosen = 1,
  result_restart = 2,
  result_ended = 3,
};
