/*
 * Runs one menu: it draws it, then alternates between a task turn and a key poll until something
 * yields a MenuResult. Each key goes to dispatch_key, which tries hotkeys, the current option's
 * direction keys, global keys, light-bar movement and the fixed keys, in that order. An empty
 * optional means the menu goes on. A choice leaves its key in e.start.pending_key before
 * result_chosen is returned, and current is shared by reference so that the caller sees the light
 * bar's last place.
 */
#include "engine/runtime/input_loop.h"

#include <optional>

#include "engine/runtime/actions.h"
#include "engine/runtime/presentation.h"
#include "engine/script/engine.h"
#include "engine/script/output.h"
#include "host/host_services.h"

namespace {

constexpr KeyCode key_line_feed = 10;
constexpr int no_direction = -1;

bool is_global_key(const Engine& e, KeyCode key) {
  for (const GlobalKey& g : e.script.global_keys)
    if (keys_equal(g.key, key)) return true;
  return false;
}

int direction_of(const Engine& e, KeyCode key) {
  switch (key) {
    case key_left:
      return direction_left;
    case key_right:
      return direction_right;
    case key_up:
      return direction_up;
    case key_down:
      return direction_down;
    default:
      break;
  }
  if (!e.script.settings.numeric) return no_direction;
  int d = no_direction;
  switch (key) {
    case '4':
      d = direction_left;
      break;
    case '6':
      d = direction_right;
      break;
    case '8':
      d = direction_up;
      break;
    case '2':
      d = direction_down;
      break;
    default:
      return no_direction;
  }
  // A digit that is also a global key belongs to the global key.
  return is_global_key(e, key) ? no_direction : d;
}

// The MenuResult that ends the menu after an option, or none when a refused option lets the
// menu go on.
std::optional<MenuResult> after_option(OptionResult r) {
  switch (r) {
    case OptionResult::refused:
      return std::nullopt;
    case OptionResult::chosen:
      return result_chosen;
    case OptionResult::restart:
      return result_restart;
    case OptionResult::ended:
      return result_ended;
  }
  return std::nullopt;
}

// Dispatches one key; answers the MenuResult that ends the menu, or none to go on.
std::optional<MenuResult> dispatch_key(Engine& e, int& current, KeyCode key) {
  const int count = static_cast<int>(e.script.options.size());

  // The first option with a matching hotkey wins. The light bar moves there first, which sets
  // current to i, so the option carried out is the one highlighted.
  for (int i = 0; i < count; ++i) {
    if (!keys_equal(e.script.options[i].hotkey, key)) continue;
    move_highlight(e, current, i);
    return after_option(select_option(e, current));
  }

  const int d = direction_of(e, key);
  if (d != no_direction && e.script.options[current].direction_key[d] != 0) {
    e.start.pending_key = e.script.options[current].direction_key[d];
    log_event(e, "Vandrel: cursor key on option %d", current + 1, nullptr);
    return result_chosen;
  }

  // A digit that still counts as a direction is no global key, as direction_of has seen to that; a
  // direction key coded 256 or above may be one and is looked up.
  if (d == no_direction || key >= 256) {
    for (const GlobalKey& g : e.script.global_keys) {
      if (!keys_equal(g.key, key)) continue;
      if (key_allowed(e, g.value)) {
        e.start.pending_key = g.value;
        log_event(e, "Vandrel: global key %d", key, nullptr);
        return result_chosen;
      }
      // Only the first matching entry is asked about. If it is refused, the key goes on to its
      // ordinary meaning below.
      break;
    }
  }

  if (d != no_direction) {
    int n = e.script.options[current].goto_option[d];
    // n counts from 1 and current from 0, so current names the option before and current + 2 the
    // one after. On option 5 (current 4), up gives 4 and down gives 6. On option 1, up gives 0,
    // which the range test rejects: the bar does not wrap.
    if (n == 0) n = (d == direction_left || d == direction_up) ? current : current + 2;
    if (n >= 1 && n <= count) move_highlight(e, current, n - 1);
    return std::nullopt;
  }

  switch (key) {
    case key_home:
      move_highlight(e, current, 0);
      break;
    case key_end:
      move_highlight(e, current, count - 1);
      break;
    case key_space:
      move_highlight(e, current, (current + 1) % count);
      break;
    case key_enter:
      return after_option(select_option(e, current));
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace

MenuResult menu_loop(Engine& e, int& current) {
  TaskRotation rotation;
  rotation.rotating = !e.script.tasks.empty();
  draw_menu(e, current);
  if (e.run.caller_gone) return result_ended;
  for (;;) {
    if (e.run.caller_gone || e.host.host_keep_running() == 0) return result_ended;
    if (task_step(e, rotation)) return result_nothing;
    const KeyCode key = e.host.host_poll_key();
    if (key == 0) {
      const int16_t timeslice = e.script.settings.timeslice;
      // With a timeslice of 4, each fourth empty poll gives up a slice. The count lives in the
      // engine, and a key does not reset it.
      if (timeslice != 0 && ++e.input.idle_polls >= timeslice) {
        e.input.idle_polls = 0;
        release_slice(e, rotation.rotating, rotation.shown_at, rotation.task_wait);
      }
      continue;
    }
    if (key == key_line_feed) continue;
    // Guards dispatch_key, which indexes the current option and takes a remainder by the option
    // count. A line feed is skipped before this, so it cannot close a menu without options.
    if (e.script.options.empty()) return result_nothing;
    if (const std::optional<MenuResult> r = dispatch_key(e, current, key)) return *r;
  }
}
