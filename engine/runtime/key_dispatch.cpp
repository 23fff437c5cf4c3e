#include "engine/runtime/key_dispatch.h"

namespace {

NavigationTable make_table() {
  NavigationTable t;
  const NavigationKey rows[] = {
      {key_left, KeyMove::left},
      {key_right, KeyMove::right},
      {key_up, KeyMove::up},
      {key_down, KeyMove::down},
      {'4', KeyMove::left, &ScriptSettings::numeric, "numeric", true},
      {'6', KeyMove::right, &ScriptSettings::numeric, "numeric", true},
      {'8', KeyMove::up, &ScriptSettings::numeric, "numeric", true},
      {'2', KeyMove::down, &ScriptSettings::numeric, "numeric", true},
      {key_home, KeyMove::first},
      {key_end, KeyMove::last},
      {key_space, KeyMove::next},
      {key_enter, KeyMove::choose},
  };
  for (const NavigationKey& r : rows) t.rows[t.count++] = r;
  return t;
}

bool is_global_key(const Script& s, KeyCode key) {
  for (const GlobalKey& g : s.global_keys)
    if (keys_equal(g.key, key)) return true;
  return false;
}

}  // namespace

NavigationTable& navigation_table() {
  static NavigationTable table = make_table();
  return table;
}

const NavigationKey* navigation_key(const Script& script, KeyCode key, bool even_yielding) {
  const NavigationTable& t = navigation_table();
  for (int i = 0; i < t.count; ++i) {
    const NavigationKey& r = t.rows[i];
    if (r.key != key) continue;
    if (r.setting != nullptr && script.settings.*r.setting == 0) continue;
    if (!even_yielding && r.yields_to_global_key && is_global_key(script, key)) continue;
    return &r;
  }
  return nullptr;
}

KeyAction key_action(const Script& script, int current, KeyCode key, bool global_keys) {
  KeyAction a;
  const int count = static_cast<int>(script.options.size());
  for (int i = 0; i < count; ++i) {
    if (!keys_equal(script.options[i].hotkey, key)) continue;
    a.use = KeyUse::hotkey;
    a.option = i;
    return a;
  }

  const NavigationKey* row = navigation_key(script, key);
  const int direction =
      row != nullptr && is_direction(row->move) ? static_cast<int>(row->move) : -1;
  if (direction >= 0 && script.options[current].direction_key[direction] != 0) {
    a.use = KeyUse::direction_key;
    a.value = script.options[current].direction_key[direction];
    return a;
  }

  if (global_keys) {
    for (const GlobalKey& g : script.global_keys) {
      if (!keys_equal(g.key, key)) continue;
      a.use = KeyUse::global_key;
      a.value = g.value;
      return a;
    }
  }

  if (row == nullptr) return a;
  switch (row->move) {
    case KeyMove::left:
    case KeyMove::right:
    case KeyMove::up:
    case KeyMove::down: {
      int n = script.options[current].goto_option[direction];
      if (n == 0)
        n = (direction == direction_left || direction == direction_up) ? current : current + 2;
      a.use = KeyUse::link;
      a.option = n >= 1 && n <= count ? n - 1 : -1;
      return a;
    }
    case KeyMove::first:
      a.use = KeyUse::move;
      a.option = 0;
      return a;
    case KeyMove::last:
      a.use = KeyUse::move;
      a.option = count - 1;
      return a;
    case KeyMove::next:
      a.use = KeyUse::move;
      a.option = (current + 1) % count;
      return a;
    case KeyMove::choose:
      a.use = KeyUse::choose;
      return a;
  }
  return a;
}

DirectionKeys direction_keys(const Script& script, int current, KeyMove move) {
  DirectionKeys d;
  bool any = false;
  const NavigationTable& table = navigation_table();
  for (int r = 0; r < table.count && !d.reached; ++r) {
    const NavigationKey& row = table.rows[r];
    if (row.move != move || navigation_key(script, row.key) != &row) continue;
    const KeyAction a = key_action(script, current, row.key);
    d.reached = a.use == KeyUse::link;
    if (!any) d.first = a;
    any = true;
  }
  return d;
}
