#include "engine/script/script.h"
#include "engine/script/engine.h"

#include <cstring>
#include <new>
#include <utility>

#include "engine/script/reader.h"

uint8_t fold_case(uint16_t c) {
  const uint8_t b = static_cast<uint8_t>(c & 0xFF);
  if (b >= 0x61 && b <= 0x7A) return static_cast<uint8_t>(b - 0x20);
  switch (b) {
    case 0x81:
      return 0x9A;  // u umlaut
    case 0x82:
      return 0x90;  // e acute
    case 0x84:
      return 0x8E;  // a umlaut
    case 0x86:
      return 0x8F;  // a ring
    case 0x94:
      return 0x99;  // o umlaut
    case 0xA4:
      return 0xA5;  // n tilde
    default:
      return b;
  }
}

bool keys_equal(KeyCode a, KeyCode b) {
  if (a == 0 || b == 0) return false;
  if (a < 256 && b < 256) return fold_case(a) == fold_case(b);
  return a == b;
}

bool names_equal(const char* a, const char* b) {
  while (*a && *b) {
    if (fold_case(static_cast<uint8_t>(*a)) != fold_case(static_cast<uint8_t>(*b))) return false;
    ++a;
    ++b;
  }
  return *a == 0 && *b == 0;
}

namespace {

// An owned copy of s, or absent when no memory can be had.
OptionalText copy_string(const char* s) {
  try {
    return std::string(s);
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

}  // namespace

void replace_string(OptionalText& field, const char* s) {
  // Copy before letting go of the old text: s may point into it.
  OptionalText copy = copy_string(s);
  field = std::move(copy);
}

void strip_extension(std::string& name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos) return;
  const size_t slash = name.rfind('\\');
  if (slash == std::string::npos || dot > slash) name.resize(dot);
}

void release_script(Script& script) {
  script.options.clear();
  script.tasks.clear();
  script.global_keys.clear();
  script.settings.show_file.reset();
  script.settings.print_start.reset();
  script.settings.print_end.reset();
  script.settings.userdoes_text.reset();
}

bool add_global_key(Engine& e, KeyCode key, KeyCode value, int line) {
  for (GlobalKey& g : e.script.global_keys) {
    if (keys_equal(g.key, key)) {
      g.value = value;
      return true;
    }
  }
  if (e.script.global_keys.size() >= Script::max_global_keys)
    return report_error(e, "Too many global hotkeys defined", line);
  try {
    e.script.global_keys.push_back({key, value});
  } catch (const std::bad_alloc&) {
    return report_error(e, "Out of memory", 0);
  }
  return true;
}
