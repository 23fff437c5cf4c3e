// The screen-file interpreter: ANSI control sequences, Avatar codes and plain code page 437 text
// drawn into a Screen. It keeps its parser state between bytes, so a sequence may arrive in
// pieces; it never allocates and knows nothing of scripts or hosts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/pc/screen.h"

// Where the interpreter is within an escape sequence or Avatar code.
enum TermParse : uint8_t {
  term_parse_normal = 0,
  term_parse_escape = 1,          // after ESC
  term_parse_control = 2,         // after ESC [
  term_parse_avatar_command = 3,  // after ^V
  term_parse_avatar_repeat = 4,   // after ^Y
};

constexpr int term_max_parameters = 16;

// The interpreter's cursor, colour and parser state; one instance lives for the whole run.
struct TerminalState {
  int16_t x = 1;
  int16_t y = 1;
  uint16_t attribute = 7;  // low byte used
  int16_t saved_x = 1;     // ESC [ s; kept across files
  int16_t saved_y = 1;
  TermParse state = term_parse_normal;
  int16_t parameter_count = 0;  // 0 to 16
  int16_t parameters[term_max_parameters] = {};
  uint8_t avatar_command = 0;  // 0 until the byte after ^V has been read
  int16_t avatar_argument_count = 0;
  uint8_t avatar_arguments[4] = {};

  bool operator==(const TerminalState&) const = default;
};

// PC colour number for each ANSI colour number 0 to 7.
extern const uint8_t ansi_to_pc_color[8];
// ANSI colour number of a PC colour (its low three bits). The table swaps red with blue and cyan
// with brown, so it is its own inverse.
inline uint8_t pc_to_ansi_color(int pc_color) {
  return ansi_to_pc_color[pc_color & 7];
}

// True for the bytes that the normal state draws as characters; false for the nine it acts on
// instead (0, 7, 8, 10, 12, 13, 22, 25, 27).
bool term_draws(uint8_t byte);
// Interprets one byte of a screen file in the current parser state.
void term_feed(Screen& s, TerminalState& t, uint8_t byte);
// Plays the file at path (a host path, opened as raw bytes) from the caller's column, row and
// attribute, which receive the interpreter's values afterwards; a byte 26 ends the file, and
// so does screen_file_limit. Places the hardware cursor there and answers 1; answers 0 and
// changes nothing when the file cannot be opened or is no regular file (a directory, FIFO or
// device).
constexpr size_t screen_file_limit = 4 << 20;
int term_play_file(Screen& s, TerminalState& t, const char* path, int16_t& x, int16_t& y,
                   uint16_t& attribute);
// term_play_file on a file already open, read from where it stands.
void term_play_stream(Screen& s, TerminalState& t, std::FILE* file, int16_t& x, int16_t& y,
                      uint16_t& attribute);
