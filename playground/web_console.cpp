// The player's console in a web page. The player's host is compiled unchanged; in the page these
// functions stand where the terminal's are: keys come from the page's key events, the screen is
// handed to the page to draw, and the time-slice release gives control back to the browser until a
// key arrives or the tick is over (the page is built with Asyncify, so the engine's loop, which
// never returns while a menu runs, pauses there without blocking the page).
#include "playground/web_console.h"

#include <emscripten.h>

#include <deque>

#include "platform/pc/console.h"
#include "platform/pc/ticks.h"

namespace {

std::deque<BiosKey> typed;    // keys from the page, not yet in the keyboard queue
bool stop_requested = false;  // the page wants the run to end (a reload, a restart)
// The engine asked for the tick count since it last gave the processor back. An engine that did
// not cannot be waiting for time to pass (a menu without tasks, a prompt waiting for a key), so
// its next wait lasts until a key comes: a waiting page then wakes for nothing.
bool ticks_read = true;
// Key polls since the engine last gave the processor back. A script with "timeslice 0" never
// gives it back, nor does a run on vdplay's jumping clock (--fast); the page still gets a turn
// every so many polls.
unsigned polls_without_wait = 0;
constexpr unsigned busy_polls = 2048;
// A tick of the PC clock in ms, rounded down.
constexpr double ms_per_tick = 86400000.0 / ticks_per_day - 1e-9;

// The bodies of these three are JavaScript.
// clang-format off
// Lets the browser run until a key is typed, the run is stopped, or ms have passed (ms < 0: no
// time limit).
EM_ASYNC_JS(void, page_wait, (int ms), {
  await new Promise((resolve) => {
    const timer = ms < 0 ? 0 : setTimeout(done, ms);
    Module.vdWake = done;
    function done() {
      clearTimeout(timer);
      Module.vdWake = null;
      resolve();
    }
  });
});

// Tells the page that the screen may have changed.
EM_JS(void, page_screen_changed, (), {
  if (Module.vdScreenChanged) Module.vdScreenChanged();
});

EM_JS(void, page_wake, (), {
  if (Module.vdWake) Module.vdWake();
});
// clang-format on

}  // namespace

void web_type_key(uint8_t scan, uint8_t character) {
  typed.push_back({scan, character});
  page_wake();
}

void web_request_stop() {
  stop_requested = true;
  typed.clear();
  page_wake();
}

void web_begin_run() {
  stop_requested = false;
  typed.clear();
  polls_without_wait = 0;
  ticks_read = true;
}

void web_ticks_read() {
  ticks_read = true;
}

bool web_stop_requested() {
  return stop_requested;
}

void console_open(Console& c, int, int) {
  c.input_ended = false;
}

void console_read_keys(Console&, KeyQueue& q) {
  if (++polls_without_wait >= busy_polls) {
    polls_without_wait = 0;
    page_wait(0);
  }
  if (stop_requested) {
    q.keys.clear();
    return;
  }
  while (!typed.empty()) {
    q.keys.push_back(typed.front());
    typed.pop_front();
  }
}

bool console_input_ended(const Console&) {
  return stop_requested;
}

void console_update(Console&, const Screen&) {
  page_screen_changed();
}

// Called at every key poll: the page hears of the screen once after each of its waits, so that a
// menu that never gives its time slice back is still shown.
void console_update_due(Console&, const Screen&) {
  if (polls_without_wait == 0) page_screen_changed();
}

void console_wait(Console&, int max_ms) {
  polls_without_wait = 0;
  if (stop_requested) return;
  const bool timed = ticks_read;
  ticks_read = false;
  if (!typed.empty()) return;
  const int64_t due = web_ticks_until_due();
  if (due == web_due_unknown) {
    page_wait(timed ? max_ms : -1);
  } else if (due == web_due_never) {
    page_wait(-1);
  } else if (due <= 1) {
    page_wait(due == 0 ? 0 : max_ms);
  } else {
    // Sleeps to the tick before the one that is due, never past it, then one tick at a time as
    // before: what is due comes in its own tick, and a menu waiting for its next task wakes a few
    // times where it woke at every tick.
    page_wait(static_cast<int>((due - 1) * ms_per_tick));
  }
}

void console_close(Console&, const Screen&) {
  page_screen_changed();
}
