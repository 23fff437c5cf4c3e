// The engine's one boundary: every operation it needs of a host. One implementation per
// deliverable (the module on ProBoard, the player on its console) and a recording fake in tests.
// Strings passed in are borrowed for the call; coordinates are 1-based, never below 1.
#pragma once

#include <cstdint>

#include "host/types.h"

class HostServices {
 public:
  virtual ~HostServices() = default;

  // Output to the caller's screen.

  // Writes count (1..256) characters at the cursor in the current attribute; the cursor moves on.
  virtual void host_put_text(const char* text, int count) = 0;
  // Later text uses this attribute (bits 0-3 foreground, 4-6 background, 7 blink).
  virtual void host_set_color(uint8_t attribute) = 0;
  // Moves the cursor to (x, y).
  virtual void host_goto(int16_t x, int16_t y) = 0;
  // Clears the screen; the cursor is at (1,1) afterwards.
  virtual void host_clear_screen() = 0;
  // The current cursor position; asked after any output the engine did not make itself.
  virtual void host_get_cursor(int16_t& x, int16_t& y) = 0;
  // The cursor position when the engine started; asked once.
  virtual void host_where(int16_t& x, int16_t& y) = 0;
  // Rests the cursor at (x, y); with hide, a blank cell there is repainted to hide it.
  virtual void host_place_cursor(int16_t x, int16_t y, bool hide) = 0;
  // Shows a screen file (name without extension) in the variant that suits the terminal.
  virtual void host_show_file(const char* name) = 0;
  // Sends a RIP file to the caller.
  virtual void host_send_rip(const char* name) = 0;
  // Tells the caller about a problem; may block for a while.
  virtual void host_message(const char* text) = 0;

  // Keys, time and the call.

  // The next key or 0; never waits. Only the six navigation keys come back as extended keys.
  virtual KeyCode host_poll_key() = 0;
  // The PC tick count, 18.2 a second; only differences are used.
  virtual uint32_t host_ticks() = 0;
  // Gives the rest of the time slice back while idle; wait says until when nothing but a key or
  // the end of the call can change what the engine does (releasing is true during the call).
  virtual void host_release_slice(const SliceWait& wait) = 0;
  // Nonzero while the call may go on; 0 once the caller is gone, out of time or idle too long.
  virtual int host_keep_running() = 0;
  // Hands a key to the host's own menu after the engine ends.
  virtual void host_pass_key(KeyCode key) = 0;
  // Logs the caller off.
  virtual void host_log_off() = 0;

  // The host's actions and data.

  // Runs host menu function number with data (may be empty); returns when the host is done.
  virtual void host_menu_function(int16_t number, const char* data) = 0;
  // Runs another module of the host's kind, name with its parameters.
  virtual void host_run_pex(const char* name) = 0;
  // Nonzero when the caller accepts screen clears.
  virtual int host_clear_allowed() = 0;
  // The caller's terminal.
  virtual TerminalMode host_terminal_mode() = 0;
  // 1 forces ANSI, 2 Avatar, 0 restores the caller's own setting (harmless when nothing forced).
  virtual void host_force_emulation(int request) = 0;
  // Nonzero when the caller may use key in the current menu (or the global one, with the flag).
  // Keys of 256 and above are always allowed; a host that cannot tell answers nonzero.
  virtual int host_key_allowed(KeyCode key, bool check_global) = 0;
  // One line in the host's log.
  virtual void host_log(const char* text) = 0;
  // What other users see as this caller's activity.
  virtual void host_userdoes(const char* text) = 0;
  // The system directory ending in a backslash, or empty; owned by the host for the whole run.
  virtual const char* host_system_dir() = 0;
  // The node number, 1 or more.
  virtual int host_node_number() = 0;
  // Takes an exclusive lock on the lock file path (created when missing) that serialises the
  // processes sharing a file with this one, waiting a short while for another holder. Returns a
  // handle for host_unlock_file, or -1 when no lock can be had.
  virtual int host_lock_file(const char* path) = 0;
  // Gives back a lock taken by host_lock_file.
  virtual void host_unlock_file(int handle) = 0;
  // The value of the environment variable name of the process the engine runs in, or null when
  // it is not set; valid until the next host operation.
  virtual const char* host_environment(const char* name) = 0;
  // 1 and the text (at most max_length characters) for a known variable; 0 and "" otherwise.
  virtual int expand_variable(const char* name, char* out, int max_length) = 0;
};

// For host_place_cursor with hide: a cell that shows no character (0, a space or 255) is
// repainted in hidden_cell_attribute, its background colour on itself, so that a cursor resting
// there cannot be seen.
inline bool is_blank_cell(uint8_t character) {
  return character == 0 || character == ' ' || character == 255;
}
inline uint8_t hidden_cell_attribute(uint8_t attribute) {
  return static_cast<uint8_t>((attribute & 0x70) | ((attribute >> 4) & 7));
}
