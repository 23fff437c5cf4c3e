// Arbitrary menu and language file bytes through the permission lookup, checked against a
// direct reading of the same bytes. Input layout:
//   byte 0      switches: 1 global check, 2 no current menu file, 4 no GLOBAL.PBM, 8 no language
//               file, 16 the caller has a language, 32 the language names its own directory,
//               64 that directory fills all 60 characters, 128 an extended key
//   byte 1      the key's low byte; bytes 2-3 the level; bytes 4-7 the access flags
//   bytes 8-11  lengths of the current and the GLOBAL menu file (each modulo what is left)
//   the rest    current menu file, GLOBAL menu file, language file, in that order
// The language's own directory (bytes 48 to 107) is always overwritten with a directory of the
// temporary tree, so that no input makes the lookup read outside it.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/script/script.h"
#include "pex/menu_lookup.h"
#include "pex/records.h"
#include "pex/variables.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Tree {
  std::string root, menus, language_dir;  // language_dir: exactly 60 characters
};

std::string tree_root;

void remove_tree() {
  std::error_code ignored;
  if (!tree_root.empty()) std::filesystem::remove_all(tree_root, ignored);
}

const Tree& tree() {
  static Tree t = [] {
    char pattern[] = "/tmp/vandrel-fuzz-menu-XXXXXX";
    check(mkdtemp(pattern) != nullptr);
    Tree made;
    made.root = tree_root = pattern;
    std::atexit(remove_tree);
    made.menus = made.root + "/M";
    made.language_dir = made.root + "/L";
    check(made.language_dir.size() <= 60);
    made.language_dir.append(60 - made.language_dir.size(), 'L');
    std::filesystem::create_directory(made.menus);
    std::filesystem::create_directory(made.language_dir);
    std::filesystem::create_directory(made.root + "/L");
    std::filesystem::create_directory(made.root + "/S");
    return made;
  }();
  return t;
}

void put_file(const std::string& path, const std::string& bytes, bool present) {
  std::remove(path.c_str());
  if (!present) return;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr);
  check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
  check(std::fclose(file) == 0);
}

// The lookup read straight off the bytes of a file (absent: nullptr).
int expected_lookup(const std::string* file, KeyCode key, uint16_t level, uint32_t flags) {
  if (!file || file->size() < size_t{menu_header_size}) return -1;
  const auto* bytes = reinterpret_cast<const uint8_t*>(file->data());
  for (size_t at = menu_header_size; at + menu_item_size <= file->size(); at += menu_item_size) {
    const uint8_t* item = bytes + at;
    const uint16_t min = load_u16(item, menu_item_min_level),
                   max = load_u16(item, menu_item_max_level);
    const uint32_t required = load_u32(item, menu_item_required_flags);
    if (fold_case(item[menu_item_hotkey]) == fold_case(key) && level >= min &&
        (max == 0 || level <= max) && (flags & required) == required &&
        (flags & load_u32(item, menu_item_forbidden_flags)) == 0)
      return 1;
  }
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 12) return 0;
  const Tree& t = tree();
  const uint8_t switches = data[0];
  const bool check_global = switches & 1, has_current = !(switches & 2),
             has_global = !(switches & 4), has_language_file = !(switches & 8),
             has_language = switches & 16, own_directory = switches & 32,
             full_directory = switches & 64;
  const KeyCode key = (switches & 128) ? KeyCode(0x4800 | data[1]) : data[1];
  const uint16_t level = load_u16(data, 2);
  const uint32_t flags = load_u32(data, 4);
  std::string rest(reinterpret_cast<const char*>(data) + 12, size - 12);
  const size_t current_size = rest.empty() ? 0 : load_u16(data, 8) % (rest.size() + 1);
  const std::string current = rest.substr(0, current_size);
  rest.erase(0, current_size);
  const size_t global_size = rest.empty() ? 0 : load_u16(data, 10) % (rest.size() + 1);
  const std::string global = rest.substr(0, global_size);
  std::string language = rest.substr(global_size);

  // Bytes 48 to 107 name a directory of the tree or nothing; byte 108 stays the input's.
  const std::string own =
      own_directory ? (full_directory ? t.language_dir : t.root + "/L") : std::string();
  for (size_t i = 0; i < 60 && language_menu_dir + i < language.size(); ++i)
    language[language_menu_dir + i] = i < own.size() ? own[i] : '\0';

  // Both candidate directories hold the same files; the choice of directory is checked on its
  // own below.
  for (const std::string& dir : {t.menus, own}) {
    if (dir.empty()) continue;
    put_file(dir + "/MAIN.PBM", current, has_current);
    put_file(dir + "/GLOBAL.PBM", global, has_global);
  }
  put_file(t.root + "/S/LANG.PBL", language, has_language_file);

  uint8_t user[user_record_size] = {};
  uint8_t config[config_record_size] = {};
  store_u16(user, 96, level);
  store_u32(user, 604, flags);
  if (has_language) std::copy_n("LANG", 4, user + 551);
  std::copy(t.menus.begin(), t.menus.end(), config + 178);
  KeyAllowedSources s;
  s.user = user;
  s.config = config;
  s.current_menu = "MAIN";
  s.system_dir = t.root + "/S\\";

  const bool language_used = has_language && has_language_file &&
                             language.size() >= size_t{language_read_size} && !own.empty();
  const std::string directory = proboard_menu_directory(s);
  check(directory == (language_used ? own : t.menus) + "\\");

  const int c = expected_lookup(has_current ? &current : nullptr, key, level, flags);
  const int g = expected_lookup(has_global ? &global : nullptr, key, level, flags);
  check(proboard_menu_lookup(directory, "MAIN", key, level, flags) == c);
  int allowed;
  if (key >= 256 || c == 1) {
    allowed = 1;
  } else if (!check_global) {
    allowed = c == -1;
  } else {
    allowed = g == 1 || (c == -1 && g == -1);
  }
  check(proboard_key_allowed(s, key, check_global) == allowed);
  return 0;
}
