// What a key does in a menu, stated once for the input loop and for vsccheck: the keys that move
// the light bar and choose (a table of rows, some turned on by a script's setting), and the order
// in which the menu asks who takes a key: the options' hotkeys, the current option's direction
// keys, the global keys, its links and the light bar's moves.
#pragma once

#include <cstdint>

#include "engine/script/script.h"
#include "host/types.h"

// What a navigation key does. The four directions come first, in the order of Direction.
enum class KeyMove : uint8_t { left, right, up, down, first, last, next, choose };

inline bool is_direction(KeyMove m) {
  return m <= KeyMove::down;
}

// One row of the navigation table: key does move, always or only while a setting is on.
struct NavigationKey {
  KeyCode key = 0;
  KeyMove move = KeyMove::choose;
  uint8_t ScriptSettings::*setting = nullptr;  // turns the row on; nullptr: always on
  const char* setting_name = nullptr;          // that setting's keyword, for messages
  bool yields_to_global_key = false;           // a global key of the same key takes it instead
};

// The navigation keys every menu knows: the arrow keys, Home, End, Space and Enter, and with
// "numeric" the digits 8, 2, 4 and 6 (unless they are global keys). A keyword that changes
// navigation adds its rows here, with the setting its reader case sets.
struct NavigationTable {
  static constexpr int capacity = 32;
  NavigationKey rows[capacity];
  int count = 0;
};
NavigationTable& navigation_table();

// The first row of the table that is on for script and takes key, or nullptr; a row that yields
// to a global key of the script does not count when there is one, unless even_yielding.
const NavigationKey* navigation_key(const Script& script, KeyCode key, bool even_yielding = false);

// Who takes a key on an option, in the menu's order.
enum class KeyUse : uint8_t {
  nothing,
  hotkey,         // an option's hotkey: the light bar goes there and the option is chosen
  direction_key,  // the current option's leftkey, ... downkey: value goes to ProBoard
  global_key,     // a global key: value goes to ProBoard
  link,           // a direction move: to option (its goto, or the one before or after), or -1
  move,           // Home, End, Space: the light bar goes to option
  choose,         // Enter: the current option is chosen
};

struct KeyAction {
  KeyUse use = KeyUse::nothing;
  int option = -1;    // hotkey, link, move: the option (0-based); -1 when a link leads nowhere
  KeyCode value = 0;  // direction_key and global_key: the key ProBoard gets
};

// What key does on option current (0-based) of script, which has options. With global_keys
// false the global keys are passed over, as the menu does when ProBoard refuses the one that
// matches.
KeyAction key_action(const Script& script, int current, KeyCode key, bool global_keys = true);

// What the keys that move the light bar in direction move do on option current, in the menu's
// order: whether one of them reaches the option's link, and what the first of them does (use
// nothing when no key moves that way).
struct DirectionKeys {
  bool reached = false;
  KeyAction first;
};
DirectionKeys direction_keys(const Script& script, int current, KeyMove move);
