// The checks of keys and links: hotkeys and global keys that never arrive or take a navigation
// key away, and links that lead nowhere, each said as the menu really takes the key.
#include "tools/checker.h"

#include "engine/runtime/key_dispatch.h"
#include "host/text_format.h"

namespace checker {

namespace {

// A key as a sysop writes it in a script, with its name when it has one.
std::string key_name(KeyCode k) {
  switch (k) {
    case key_enter:
      return "#13 (Enter)";
    case key_escape:
      return "#27 (Escape)";
    case key_space:
      return "#32 (Space)";
    case key_home:
      return "#18176 (Home)";
    case key_up:
      return "#18432 (Up)";
    case key_left:
      return "#19200 (Left)";
    case key_right:
      return "#19712 (Right)";
    case key_end:
      return "#20224 (End)";
    case key_down:
      return "#20480 (Down)";
  }
  if (k > 32 && k < 127) return std::string(1, static_cast<char>(k));
  return "#" + std::to_string(k);
}

// What a navigation row does, in the words of a finding.
std::string move_words(const NavigationKey& row) {
  static const char* const words[] = {"moving the light bar left",
                                      "moving the light bar right",
                                      "moving the light bar up",
                                      "moving the light bar down",
                                      "moving the light bar to the first option",
                                      "moving the light bar to the last option",
                                      "moving the light bar to the next option",
                                      "choosing the highlighted option"};
  std::string w = words[static_cast<int>(row.move)];
  if (row.setting_name != nullptr) w += std::string(" (") + row.setting_name + ")";
  return w;
}

}  // namespace

void Checker::check_links() {
  const Script& script = probe_.script();
  const int count = static_cast<int>(script.options.size());
  static constexpr Keyword goto_keywords[4] = {Keyword::leftgoto, Keyword::rightgoto,
                                               Keyword::upgoto, Keyword::downgoto};
  static constexpr Keyword key_keywords[4] = {Keyword::leftkey, Keyword::rightkey, Keyword::upkey,
                                              Keyword::downkey};
  static const char* const key_names[4] = {"Left", "Right", "Up", "Down"};
  for (size_t i = 0; i < script.options.size(); ++i) {
    for (int d = 0; d < 4; ++d) {
      const int target = script.options[i].goto_option[d];
      if (target == 0 || (target >= 1 && target <= count)) continue;
      // The link counts only when one of the keys of this direction reaches it.
      const DirectionKeys keys =
          direction_keys(script, static_cast<int>(i), static_cast<KeyMove>(d));
      const KeyAction& first = keys.first;
      const int line = option_line(i + 1, goto_keywords[d]);
      if (keys.reached) {
        add(line, Check::link,
            format_text(
                "option %zu: %s %d is not an option number (1 to %d), so %s does nothing here",
                i + 1, keyword_row(goto_keywords[d]).name, target, count, key_names[d]));
        continue;
      }
      std::string taker;
      switch (first.use) {
        case KeyUse::hotkey:
          taker = first.option == static_cast<int>(i)
                      ? std::string("its own hotkey")
                      : format_text("the hotkey of option %d", first.option + 1);
          break;
        case KeyUse::direction_key:
          taker = std::string("the ") + keyword_row(key_keywords[d]).name;
          break;
        case KeyUse::global_key:
          taker = "a global key";
          break;
        default:
          continue;  // no key of this direction: nothing to say
      }
      add(line, Check::link,
          format_text("option %zu: %s %d is never used: %s takes %s first", i + 1,
                      keyword_row(goto_keywords[d]).name, target, taker.c_str(), key_names[d]));
    }
  }
  const int start = script.settings.start_option;
  const int line = last_line(Keyword::startmenu);
  if (line != 0 && (start < 1 || start > count)) {
    if (count == 0)
      add(line, Check::link, format_text("startmenu %d, but the script has no options", start));
    else
      add(line, Check::link,
          format_text("startmenu %d is not an option number (1 to %d), so the menu starts on "
                      "option 1",
                      start, count));
  }
}

void Checker::check_keys() {
  const Script& script = probe_.script();
  const std::vector<MenuOption>& options = script.options;
  if (options.empty()) return;  // without options no key but the first ever counts

  for (size_t j = 0; j < options.size(); ++j) {
    const KeyCode key = options[j].hotkey;
    if (key == 0) continue;
    const int line = option_line(j + 1, Keyword::hotkey);
    for (size_t i = 0; i < j; ++i) {
      if (keys_equal(options[i].hotkey, key)) {
        add(line, Check::key,
            format_text("option %zu: hotkey %s is already the hotkey of option %zu, which is "
                        "found first: this option never gets it",
                        j + 1, key_name(key).c_str(), i + 1));
        break;
      }
    }
    if (const NavigationKey* row = navigation_key(script, key, true))
      add(line, Check::key,
          format_text("option %zu: hotkey %s takes that key away from %s", j + 1,
                      key_name(key).c_str(), move_words(*row).c_str()));
  }

  for (size_t k = 0; k < script.global_keys.size(); ++k) {
    const KeyCode key = script.global_keys[k].key;
    if (key == 0) continue;
    const int line = global_key_line(k);
    bool shadowed = false;
    for (size_t i = 0; i < options.size() && !shadowed; ++i) {
      if (keys_equal(options[i].hotkey, key)) {
        add(line, Check::key,
            format_text("global key %s is the hotkey of option %zu, which is taken first: the "
                        "global key is never used",
                        key_name(key).c_str(), i + 1));
        shadowed = true;
      }
    }
    if (shadowed) continue;
    if (const NavigationKey* row = navigation_key(script, key, true))
      add(line, Check::key,
          format_text("global key %s takes that key away from %s", key_name(key).c_str(),
                      move_words(*row).c_str()));
  }
}

}  // namespace checker
