/*
 * Answers the engine from state that a test sets up, and logs requests as lines in calls.
 * calls_starting and text_written read those lines back, so changing a format here breaks them and
 * the tests. Time runs through ticks: host_release_slice advances it, host_poll_key holds keys
 * back by it, and host_keep_running can end the run by it. Plain queries such as host_ticks and
 * host_keep_running leave no line.
 */
#include "tests/support/fake_host.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

namespace {

std::string quoted(const char* text, size_t count) {
  return "\"" + std::string(text, count) + "\"";
}

// A key as the trace shows it: 'A' for a printable character, Up, Down, Left, Right, Home, End
// for the extended keys the menu knows, else #number (#13 is Enter, #27 Escape, #32 Space).
std::string key_text(KeyCode key) {
  switch (key) {
    case key_up:
      return "Up";
    case key_down:
      return "Down";
    case key_left:
      return "Left";
    case key_right:
      return "Right";
    case key_home:
      return "Home";
    case key_end:
      return "End";
  }
  if (key > 32 && key < 127) return std::string("'") + static_cast<char>(key) + "'";
  return "#" + std::to_string(key);
}

std::string upper(const std::string& s) {
  std::string u = s;
  // toupper is undefined for negative values other than EOF, so each byte is made unsigned first.
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

}  // namespace

void FakeHost::queue_text(const std::string& text) {
  // Taking bytes as unsigned queues those above 127 as 128 to 255, not as negative keys.
  for (unsigned char c : text) queue_key(c);
}

std::vector<std::string> FakeHost::calls_starting(const std::string& prefix) const {
  std::vector<std::string> out;
  for (const auto& c : calls)
    if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
  return out;
}

std::string FakeHost::text_written() const {
  std::string all;
  // The prefix is 10 characters and the closing quote one more: put_text "Alpha" has 16, so 5 are
  // kept from position 10. Quotes inside the text survive, as only the outer pair is cut.
  for (const auto& c : calls)
    if (c.compare(0, 10, "put_text \"") == 0) all += c.substr(10, c.size() - 11);
  return all;
}

void FakeHost::host_put_text(const char* text, int count) {
  calls.push_back("put_text " + quoted(text, static_cast<size_t>(count)));
  cursor_x = static_cast<int16_t>(cursor_x + count);
  // Columns run from 1 to 80: 5 characters written at column 78 give 83, which becomes column 3 of
  // the next row. Longer text wraps repeatedly, and rows have no upper limit.
  while (cursor_x > 80) {
    cursor_x = static_cast<int16_t>(cursor_x - 80);
    cursor_y = static_cast<int16_t>(cursor_y + 1);
  }
}

void FakeHost::host_set_color(uint8_t attribute) {
  calls.push_back("set_color " + std::to_string(attribute));
}

void FakeHost::host_goto(int16_t x, int16_t y) {
  calls.push_back("goto " + std::to_string(x) + "," + std::to_string(y));
  cursor_x = x;
  cursor_y = y;
}

void FakeHost::host_clear_screen() {
  calls.push_back("clear_screen");
  cursor_x = cursor_y = 1;
}

void FakeHost::host_get_cursor(int16_t& x, int16_t& y) {
  calls.push_back("get_cursor");
  x = cursor_x;
  y = cursor_y;
}

void FakeHost::host_where(int16_t& x, int16_t& y) {
  calls.push_back("where");
  // These fields are separate from cursor_x and cursor_y, so host_goto and text output leave them
  // alone.
  x = where_x;
  y = where_y;
}

void FakeHost::host_place_cursor(int16_t x, int16_t y, bool hide) {
  calls.push_back("place_cursor " + std::to_string(x) + "," + std::to_string(y) +
                  (hide ? " hide" : ""));
  cursor_x = x;
  cursor_y = y;
}

void FakeHost::host_show_file(const char* name) {
  calls.push_back(std::string("show_file ") + name);
  if (on_action) on_action(calls.back());
}

void FakeHost::host_send_rip(const char* name) {
  calls.push_back(std::string("send_rip ") + name);
}

void FakeHost::host_message(const char* text) {
  calls.push_back(std::string("message ") + text);
}

KeyCode FakeHost::host_poll_key() {
  ++polls;
  // Only the front key is checked, so a key timed for tick 5 also holds back a tick 0 key queued
  // behind it. 0 means no key is ready.
  if (keys.empty() || keys.front().at_tick > ticks) return 0;
  KeyCode k = keys.front().key;
  keys.pop_front();
  calls.push_back("key " + key_text(k));
  return k;
}

uint32_t FakeHost::host_ticks() {
  return ticks;
}

void FakeHost::host_release_slice(const SliceWait& wait) {
  last_slice_wait = wait;
  ++slices_released;
  ticks += ticks_per_slice;
}

int FakeHost::host_keep_running() {
  if (keep_running_answer) return keep_running_answer();
  if (end_at_tick >= 0 && static_cast<int64_t>(ticks) >= end_at_tick) return 0;
  // Keys still waiting for their tick count as queued, so the run goes on until the last one is
  // polled.
  if (end_when_keys_run_out && keys.empty()) return 0;
  return 1;
}

void FakeHost::host_pass_key(KeyCode key) {
  calls.push_back("pass_key " + key_text(key));
}

void FakeHost::host_log_off() {
  calls.push_back("log_off");
}

void FakeHost::host_menu_function(int16_t number, const char* data) {
  calls.push_back("menu_function " + std::to_string(number) + " " + quoted(data, strlen(data)));
  if (on_action) on_action(calls.back());
}

void FakeHost::host_run_pex(const char* name) {
  calls.push_back(std::string("run_pex ") + name);
  if (on_action) on_action(calls.back());
}

int FakeHost::host_clear_allowed() {
  return clear_allowed;
}

TerminalMode FakeHost::host_terminal_mode() {
  calls.push_back("terminal_mode");
  return terminal_mode;
}

void FakeHost::host_force_emulation(int request) {
  calls.push_back("force_emulation " + std::to_string(request));
}

int FakeHost::host_key_allowed(KeyCode key, bool check_global) {
  calls.push_back("key_allowed " + key_text(key) + (check_global ? " global" : ""));
  return key_allowed_answer ? key_allowed_answer(key, check_global) : 1;
}

void FakeHost::host_log(const char* text) {
  calls.push_back(std::string("log ") + text);
}

void FakeHost::host_userdoes(const char* text) {
  calls.push_back(std::string("userdoes ") + text);
}

const char* FakeHost::host_system_dir() {
  return system_dir.c_str();
}

int FakeHost::host_node_number() {
  return node_number;
}

int FakeHost::host_lock_file(const char* path) {
  calls.push_back(std::string("lock_file ") + path);
  // Locks are not tracked: each path gets the same answer.
  return lock_answer;
}

void FakeHost::host_unlock_file(int handle) {
  calls.push_back("unlock_file " + std::to_string(handle));
}

const char* FakeHost::host_environment(const char* name) {
  const auto found = environment.find(name);
  // An unset name gives null, while one set to nothing gives an empty string.
  return found == environment.end() ? nullptr : found->second.c_str();
}

int FakeHost::expand_variable(const char* name, char* out, int max_length) {
  out[0] = 0;
  const std::string wanted = upper(name);
  for (const auto& [key, value] : variables) {
    if (upper(key) != wanted) continue;
    // out needs max_length + 1 bytes: with a limit of 3, "Alpha" is cut to "Alp" and the
    // terminator goes to out[3].
    size_t n = std::min(value.size(), static_cast<size_t>(max_length));
    std::memcpy(out, value.data(), n);
    out[n] = 0;
    return 1;
  }
  return 0;
}
