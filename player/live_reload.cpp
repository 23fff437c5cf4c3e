// --watch: the files a run uses are watched, and a change winds the engine up as if the caller had
// gone, so that the player's entry can start the current script again (see vdplay_main).
#include "engine/script/dos_path.h"
#include "engine/script/engine.h"
#include "player/player.h"

bool player_reload_due(Player& p) {
  if (!p.watch) return false;
  if (p.reload_pending) return true;
  if (p.engine != nullptr && p.engine->script_path != p.watched_script) {
    p.watched_script = p.engine->script_path;
    if (!p.watched_script.empty()) watcher_add(p.watcher, resolve_dos_path(p.watched_script));
  }
  if (!watcher_changed(p.watcher, watcher_now_ms())) return false;
  p.reload_pending = true;
  // The engine unwinds from wherever it is (a menu, a pause, a report) and runs no further
  // script; its result no longer matters, as the run starts again.
  if (p.engine != nullptr) p.engine->caller_gone = 1;
  return true;
}

void player_wait_for_change(Player& p, const std::string& text) {
  const std::string shown = " " + text + " - waiting for a change ";
  status_line_show(p, shown);
  player_log_line(p, shown);
  for (;;) {
    if (p.console_open) console_update(p.console, p.screen);
    player_read_keys(p);
    p.keys.keys.clear();
    if (player_reload_due(p)) return;
    // As in a menu: an unattended run ends at its limit, any other when the input has ended.
    if (p.tick_limit != 0) {
      if (player_ticks(p) - p.start_ticks >= static_cast<uint32_t>(p.tick_limit)) return;
    } else if (player_input_exhausted(p)) {
      return;
    }
    const int due = watcher_wait_ms(p.watcher, watcher_now_ms());
    console_wait(p.console, due >= 0 && due < tick_ms ? due : tick_ms);
  }
}
