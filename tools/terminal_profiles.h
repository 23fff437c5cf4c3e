// Terminals as profiles: how a caller's terminal takes the bytes of a screen file. `pc` is the
// player's own emulator (the PC's ANSI driver); `modern` and `modern-24` are a terminal of today
// as libvterm models it, set to code page 437, with 25 and 24 rows. Each profile draws a file into
// cells of the PC's form (character, attribute), so that what two profiles show can be compared
// cell for cell and drawn as a picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/pc/screen.h"

enum class TerminalEngine { pc_emulator, libvterm };

struct TerminalProfile {
  const char* name;
  TerminalEngine engine;
  int rows;              // 25 or 24; always 80 columns
  bool deferred_wrap;    // a character in column 80 leaves the cursor there until the next one
  bool clear_goes_home;  // ESC [ 2 J takes the cursor to (1,1)
  const char* summary;   // one line for --help and the docs
};

// The profiles, `pc` first.
const std::vector<TerminalProfile>& terminal_profiles();
// The profile of that name, or nullptr.
const TerminalProfile* find_terminal_profile(const std::string& name);
// The names joined by ", " (for messages).
std::string terminal_profile_names();

// A screen as a profile shows it: 80 columns of `rows` rows in the PC's cell form (rows beyond
// `rows` are spaces in attribute 7), with the cursor where the file left it.
struct ProfileScreen {
  int rows = screen_rows;
  uint8_t cells[video_buffer_size];
  int cursor_x = 1;
  int cursor_y = 1;
  ProfileScreen();
  // The screen as a dump (screen_dump_size bytes) for vdshot's pictures and files.
  std::vector<uint8_t> dump() const;
};

// The part of a screen file's bytes that is played: up to the first Ctrl-Z (byte 26), at most
// screen_file_limit bytes.
std::string played_part(const std::string& file_bytes);

// Where a caller's cursor stands when a screen file starts, as the art doctor and vdshot
// --terminal assume: column 1 of the last row when the file clears the screen (ESC [ 2 J or ^L)
// anywhere, as after a menu or a prompt; (1,1) otherwise, where the player starts it.
void screen_file_start(const TerminalProfile& profile, const std::string& played, int& x, int& y);

// A terminal of a profile that keeps its screen between writes, for bytes that come as a caller
// receives them (the player's output as it goes out). Starts from a fresh screen (spaces in
// attribute 7) with the cursor at (x, y) in attribute 7.
class ProfileTerminal {
 public:
  explicit ProfileTerminal(const TerminalProfile& profile, int x = 1, int y = 1);
  ~ProfileTerminal();
  ProfileTerminal(const ProfileTerminal&) = delete;
  ProfileTerminal& operator=(const ProfileTerminal&) = delete;

  const TerminalProfile& profile() const;
  // Takes bytes as the terminal receives them; a sequence may be split between two writes.
  void write(const char* bytes, size_t count);
  // What the terminal shows now.
  ProfileScreen screen() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Draws played (bytes of a screen file, no Ctrl-Z) on profile from a fresh screen (spaces in
// attribute 7) with the cursor at (x, y) in attribute 7.
ProfileScreen render_on_profile(const TerminalProfile& profile, const std::string& played, int x,
                                int y);
// render_on_profile from screen_file_start.
ProfileScreen render_screen_file(const TerminalProfile& profile, const std::string& played);

// A glyph that shows nothing: the zero byte, a space, byte 255.
bool blank_glyph(uint8_t c);
// True when a cell looks the same on two screens: the same glyph (0, 32 and 255 are all blank),
// the same background and blink, and the same foreground unless the glyph is blank.
bool cells_look_alike(const uint8_t* a, const uint8_t* b);
