#include "tools/check_host.h"

#include <algorithm>

namespace {

// Each reading of the clock moves it on by the largest unsigned difference there is, so that every
// pause in a text, however long (a negative one is about 7.5 years), ends at its first check.
constexpr uint32_t clock_step = 0xFFFFFFFF;

}  // namespace

RecordingHost::RecordingHost(Player& p) : PlayerHost(p), p_(p) {
  p_.show_runtime_info = true;
}

void RecordingHost::begin(TextTrace& trace) {
  trace_ = &trace;
  trace.cells.reserve(screen_columns);  // most texts fill at most a row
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
  for (int i = 0; i < count;) {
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
    }
    // Each character takes the next cell of its row; the characters before the last column go
    // to the player together, the one in it (which wraps or scrolls) alone.
    const int run = on_screen && x < screen_columns ? std::min(count - i, screen_columns - x) : 1;
    if (trace_ != nullptr && on_screen)
      for (int k = 0; k < run; ++k)
        trace_->cells.push_back({static_cast<int16_t>(x + k), y, static_cast<uint8_t>(text[i + k]),
                                 static_cast<uint8_t>(p_.host_color & 0xFF)});
    wrap_pending_ = on_screen && x + run - 1 == screen_columns;
    PlayerHost::host_put_text(text + i, run);
    i += run;
  }
}

void RecordingHost::host_goto(int16_t x, int16_t y) {
  wrap_pending_ = false;
  PlayerHost::host_goto(x, y);
}

void RecordingHost::host_clear_screen() {
  wrap_pending_ = false;
  PlayerHost::host_clear_screen();
}

void RecordingHost::host_place_cursor(int16_t x, int16_t y, bool hide) {
  wrap_pending_ = false;
  PlayerHost::host_place_cursor(x, y, hide);
}

void RecordingHost::host_show_file(const char* name) {
  wrap_pending_ = false;
  if (trace_ != nullptr) {
    const std::string path = find_screen_file(p_, name);
    if (path.empty())
      trace_->missing_files.push_back(name);
    else
      trace_->shown_files.push_back(path);
  }
  PlayerHost::host_show_file(name);
}

KeyCode RecordingHost::host_poll_key() {
  return 0;
}

uint32_t RecordingHost::host_ticks() {
  return clock_ += clock_step;
}

void RecordingHost::host_release_slice(const SliceWait&) {}

int RecordingHost::host_keep_running() {
  return 1;
}
