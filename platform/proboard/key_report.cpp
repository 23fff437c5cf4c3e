// The report after the run: the key the module left for ProBoard and the menu item ProBoard
// would run for it.
#include <cstdio>
#include <string>
#include <utility>

#include "engine/script/dos_path.h"
#include "engine/script/script.h"
#include "pex/menu_lookup.h"
#include "pex/records.h"
#include "platform/proboard/pbsim.h"
#include "platform/proboard/services_internal.h"

namespace {

// Turns the first key a module stored during the run into report text: the key's name, then the
// menu item that would answer it. pbsim_key_report names the key, takes the caller's level and
// flags from the user record, and has menu_item_for search the current menu and then GLOBAL.
// Extended keys and code 0 end the report before a menu file is opened.
std::string key_name(BiosKey key) {
  char text[64];
  const KeyCode code = bios_key_code(key);
  static constexpr std::pair<KeyCode, const char*> names[] = {
      {key_home, "Home"},   {key_up, "Up"},   {key_left, "Left"},
      {key_right, "Right"}, {key_end, "End"}, {key_down, "Down"}};
  if (code >= 256) {
    for (const auto& [k, name] : names) {
      if (k == code) {
        std::snprintf(text, sizeof text, "%s (scan code 0x%02X)", name, key.scan);
        return text;
      }
    }
    std::snprintf(text, sizeof text, "extended key (scan code 0x%02X)", key.scan);
  } else if (code > 32 && code < 127) {
    std::snprintf(text, sizeof text, "'%c' (character 0x%02X, scan code 0x%02X)", code, code,
                  key.scan);
  } else {
    std::snprintf(text, sizeof text, "character 0x%02X (scan code 0x%02X)", code, key.scan);
  }
  return text;
}

// The 1-based number of the first item of the menu that takes key for a caller of this level
// and these flags; 0 when none does, -1 when the file cannot be read.
int menu_item_for(const std::string& directory, const std::string& menu, KeyCode key,
                  uint16_t level, uint32_t flags) {
  std::FILE* file = open_dos_file(directory + menu + ".PBM", "rb");
  if (!file) return -1;
  uint8_t item[menu_item_size];
  // The header is skipped by reading it into the item buffer, so menu_header_size must not exceed
  // menu_item_size.
  if (std::fread(item, 1, menu_header_size, file) != static_cast<size_t>(menu_header_size)) {
    std::fclose(file);
    return -1;
  }
  // number also advances past items that do not match, so it is the item's position in the file. A
  // partial record at the end stops the loop.
  for (int number = 1; std::fread(item, 1, sizeof item, file) == sizeof item; ++number) {
    if (fold_case(item[menu_item_hotkey]) != fold_case(key)) continue;
    const uint16_t min_level = load_u16(item, menu_item_min_level);
    const uint16_t max_level = load_u16(item, menu_item_max_level);
    // A maximum of 0 means no upper limit: level 50 passes a minimum of 10 with maximum 0, but not
    // with maximum 40.
    if (level < min_level || (max_level != 0 && level > max_level)) continue;
    const uint32_t required = load_u32(item, menu_item_required_flags);
    // All the required bits must be set, while a single forbidden bit is enough to rule the item
    // out.
    if ((flags & required) != required || (flags & load_u32(item, menu_item_forbidden_flags)) != 0)
      continue;
    std::fclose(file);
    return number;
  }
  std::fclose(file);
  return 0;
}

}  // namespace

std::string pbsim_key_report(const PbSim& s) {
  if (s.keys_left.empty()) return "pbsim: no key left for ProBoard\n";
  const BiosKey key = s.keys_left.front();
  std::string report = "pbsim: key left for ProBoard: " + key_name(key) + "\n";
  const KeyCode code = bios_key_code(key);
  if (code >= 256 || code == 0) {
    report += "pbsim: ProBoard's menus have no item for an extended key\n";
    return report;
  }
  KeyAllowedSources sources;
  sources.user = user_record(s);
  sources.config = config_record(s);
  sources.current_menu = s.profile.current_menu.c_str();
  sources.system_dir = s.profile.system_dir;
  // The separator is added just when missing; an empty directory stays empty.
  if (!sources.system_dir.empty() && sources.system_dir.back() != '\\') sources.system_dir += '\\';
  const std::string directory = proboard_menu_directory(sources);
  const uint16_t level = load_u16(user_record(s), user_level);
  const uint32_t flags = load_u32(user_record(s), user_access_flags);
  for (const std::string& menu : {s.profile.current_menu, std::string("GLOBAL")}) {
    const int item = menu_item_for(directory, menu, code, level, flags);
    if (item > 0) {
      return report + "pbsim: ProBoard would run item " + std::to_string(item) + " of menu " +
             menu + " (" + directory + menu + ".PBM)\n";
    }
    // A missing item or an unreadable file adds its line and the search goes on to the next menu,
    // so an item found in GLOBAL is reported below the line about the current menu.
    report += item == 0
                  ? "pbsim: menu " + menu + " has no item for this key that the caller may use\n"
                  : "pbsim: menu file " + directory + menu + ".PBM cannot be read\n";
  }
  return report;
}
