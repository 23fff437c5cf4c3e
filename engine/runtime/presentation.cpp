#include "engine/runtime/presentation.h"

#include "engine/runtime/renderer.h"
#include "engine/script/engine.h"
#include "engine/script/output.h"
#include "host/host_services.h"

void draw_menu(Engine& e, int current) {
  const ScriptSettings& s = e.script.settings;
  e.render.mark_set = 0;
  if (s.show_file) {
    e.host.host_show_file(s.show_file->c_str());
    e.host.host_get_cursor(e.out.cursor_x, e.out.cursor_y);
  }
  if (s.print_start) render_text(e, s.print_start->c_str(), role_plain, false);
  if (e.run.caller_gone) return;
  const int count = static_cast<int>(e.script.options.size());
  if (count > 0) {
    if (!s.no_fresh) {
      for (int i = 0; i < count; ++i) {
        if (i != current)
          render_text(e, e.script.options[i].text.c_str(), role_normal, s.elite_menu);
      }
    }
    draw_option(e, current, true);
  }
  park_cursor(e);
}

void draw_option(Engine& e, int index, bool highlighted) {
  const MenuOption& option = e.script.options[index];
  const bool elite = e.script.settings.elite_menu;
  render_text(e, option.text.c_str(), highlighted ? role_highlighted : role_normal, elite);
  if (highlighted && option.help) render_text(e, option.help->c_str(), role_plain, elite);
}

void move_highlight(Engine& e, int& current, int new_index) {
  if (new_index == current) return;
  e.render.mark_set = 0;
  draw_option(e, current, false);
  current = new_index;
  draw_option(e, current, true);
  park_cursor(e);
}

void park_cursor(Engine& e) {
  const ScriptSettings& s = e.script.settings;
  flush_output(e);
  if (s.hide_enabled) {
    e.host.host_place_cursor(s.hide_x, s.hide_y, s.hide_keep_visible == 0);
    e.out.cursor_x = s.hide_x;
    e.out.cursor_y = s.hide_y;
  } else if (e.render.mark_set) {
    e.host.host_place_cursor(e.render.mark_x, e.render.mark_y, true);
    e.out.cursor_x = e.render.mark_x;
    e.out.cursor_y = e.render.mark_y;
  }
}
