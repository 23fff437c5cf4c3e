// Basic value types shared by the engine and every host.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

// A key: 0 none, 1..255 a code page 437 character, 256 and above a PC scan code times 256.
using KeyCode = uint16_t;

constexpr KeyCode key_home = 0x4700;
constexpr KeyCode key_up = 0x4800;
constexpr KeyCode key_left = 0x4B00;
constexpr KeyCode key_right = 0x4D00;
constexpr KeyCode key_end = 0x4F00;
constexpr KeyCode key_down = 0x5000;

// Index order of every per-direction array.
enum Direction : int { direction_left = 0, direction_right = 1, direction_up = 2, direction_down = 3 };

// An owned code page 437 text that may be absent; absent and empty are different states.
using OptionalText = std::optional<std::string>;

// The caller's terminal as the host reports it.
enum TerminalMode : int {
  terminal_plain = 0,
  terminal_ansi = 1,
  terminal_avatar = 2,
  terminal_rip = 3,
};

// How a text is drawn: only colour pairs look at it.
enum TextRole : int { role_normal = 0, role_highlighted = 1, role_plain = 2 };

// Outcome of an option, a menu and a script run.
enum MenuResult : int {
  result_nothing = 0,
  result_chosen = 1,
  result_restart = 2,
  result_ended = 3,
};
