#include "tools/check_host.h"

#include <algorithm>
#include <cstring>

namespace {

// Each reading of the clock moves it on by the largest unsigned difference there is, so that every
// pause in a text, however long (a negative one is about 7.5 years), ends at its first check.
constexpr uint32_t clock_step = 0xFFFFFFFF;

}  // namespace

RecordingHost::RecordingHost(Player& p) : p_(p), inner_(p) {
  p_.show_runtime_info = true;
}

void RecordingHost::begin(TextTrace& trace) {
  trace_ = &trace;
  wrap_pending_ = false;
}

void RecordingHost::end() {
  trace_ = nullptr;
}

void RecordingHost::note_edge(EdgeFault fault, int16_t x, int16_t y) {
  if (trace_ == nullptr || trace_->edge != edge_none) return;
  trace_->edge = fault;
  trace_->edge_x = x;
  trace_->edge_y = y;
}

void RecordingHost::host_put_text(const char* text, int count) {
  for (int i = 0; i < count; ++i) {
    const int16_t x = p_.host_cursor_x;
    const int16_t y = p_.host_cursor_y;
    const bool on_screen = x >= 1 && x <= screen_columns && y >= 1 && y <= screen_rows;
    if (!on_screen) {
      note_edge(edge_outside, x, y);
    } else {
      // The player moves the cursor to the next row as soon as column 80 is written; only a
      // character that then follows without a new position has really run past the edge.
      if (wrap_pending_ && x == 1)
        note_edge(edge_wrap, screen_columns, static_cast<int16_t>(y - 1));
      if (x == screen_columns && y == screen_rows) note_edge(edge_scroll, x, y);
      if (trace_ != nullptr)
        trace_->cells.push_back(
            {x, y, static_cast<uint8_t>(text[i]), static_cast<uint8_t>(p_.host_color & 0xFF)});
    }
    wrap_pending_ = on_screen && x == screen_columns;
    inner_.host_put_text(text + i, 1);
  }
}

void RecordingHost::host_set_color(uint8_t attribute) {
  inner_.host_set_color(attribute);
}

void RecordingHost::host_goto(int16_t x, int16_t y) {
  wrap_pending_ = false;
  inner_.host_goto(x, y);
}

void RecordingHost::host_clear_screen() {
  wrap_pending_ = false;
  inner_.host_clear_screen();
}

void RecordingHost::host_get_cursor(int16_t& x, int16_t& y) {
  inner_.host_get_cursor(x, y);
}

void RecordingHost::host_where(int16_t& x, int16_t& y) {
  inner_.host_where(x, y);
}

void RecordingHost::host_place_cursor(int16_t x, int16_t y, bool hide) {
  wrap_pending_ = false;
  inner_.host_place_cursor(x, y, hide);
}

void RecordingHost::host_show_file(const char* name) {
  wrap_pending_ = false;
  if (trace_ == nullptr) {
    inner_.host_show_file(name);
    return;
  }
  // The player reports a file it finds under none of its extensions on the status line; blank
  // that row first, so that only this search can have left the report there.
  for (int16_t x = 1; x <= screen_columns; ++x) screen_put_cell(p_.screen, x, screen_rows, 0, 0);
  inner_.host_show_file(name);
  std::string report = std::string(" show: ") + name + " not found";
  report.resize(std::min(report.size(), static_cast<size_t>(screen_columns)));
  const uint8_t* row = p_.screen.video_buffer + screen_offset(1, screen_rows);
  bool reported = true;
  for (size_t i = 0; i < report.size() && reported; ++i)
    reported = row[i * 2] == static_cast<uint8_t>(report[i]) && row[i * 2 + 1] == status_attribute;
  if (reported) trace_->missing_files.push_back(name);
}

void RecordingHost::host_send_rip(const char* name) {
  inner_.host_send_rip(name);
}

void RecordingHost::host_message(const char* text) {
  inner_.host_message(text);
}

KeyCode RecordingHost::host_poll_key() {
  return 0;
}

uint32_t RecordingHost::host_ticks() {
  return clock_ += clock_step;
}

void RecordingHost::host_release_slice() {}

int RecordingHost::host_keep_running() {
  return 1;
}

void RecordingHost::host_pass_key(KeyCode key) {
  inner_.host_pass_key(key);
}

void RecordingHost::host_log_off() {
  inner_.host_log_off();
}

void RecordingHost::host_menu_function(int16_t number, const char* data) {
  inner_.host_menu_function(number, data);
}

void RecordingHost::host_run_pex(const char* name) {
  inner_.host_run_pex(name);
}

int RecordingHost::host_clear_allowed() {
  return inner_.host_clear_allowed();
}

TerminalMode RecordingHost::host_terminal_mode() {
  return inner_.host_terminal_mode();
}

void RecordingHost::host_force_emulation(int request) {
  inner_.host_force_emulation(request);
}

int RecordingHost::host_key_allowed(KeyCode key, bool check_global) {
  return inner_.host_key_allowed(key, check_global);
}

void RecordingHost::host_log(const char* text) {
  inner_.host_log(text);
}

void RecordingHost::host_userdoes(const char* text) {
  inner_.host_userdoes(text);
}

const char* RecordingHost::host_system_dir() {
  return inner_.host_system_dir();
}

int RecordingHost::host_node_number() {
  return inner_.host_node_number();
}

int RecordingHost::expand_variable(const char* name, char* out, int max_length) {
  return inner_.expand_variable(name, out, max_length);
}
