// Arbitrary bytes as a script through the reader (from memory, as a file's bytes are read), then
// release_script. Checks the reader's promises about the model and the message on every path.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "tests/support/fake_host.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool starts_with(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FakeHost host;
  Engine e{host};
  e.reader.script_name = "FUZZ.VSC";
  const bool ok = load_script_bytes(e, data, size);

  const Script& s = e.script;
  check(s.options.size() <= Script::max_options);
  check(s.tasks.size() <= Script::max_tasks);
  check(s.global_keys.size() <= Script::max_global_keys);
  for (const Task& t : s.tasks) check(t.wait >= 0);
  check(s.settings.timeslice >= 0);
  check(s.settings.emulation <= 2);
  if (s.settings.hide_enabled) check(s.settings.hide_x >= 1 && s.settings.hide_y >= 1);
  if (ok) {
    check(e.reader.error_text.empty());
    check(!s.options.empty() || !s.tasks.empty());
  } else {
    check(starts_with(e.reader.error_text, "ERROR -> ") && e.reader.error_text.size() <= 159);
    check(e.reader.error_text.find("(FUZZ.VSC)") != std::string::npos);
    // The line as a value is the one the message names.
    const LoadError error = load_error(e);
    check(error.message == e.reader.error_text && error.file == e.reader.script_name);
    const std::string named = " in line " + std::to_string(error.line) + " (";
    check((error.line == 0) == (e.reader.error_text.find(" in line ") == std::string::npos));
    if (error.line != 0) check(e.reader.error_text.find(named) != std::string::npos);
    // At most one past the last byte of a full 1023-byte piece, where a quote was expected.
    check(error.column >= 0 && error.column <= 1024);
  }
  check(host.calls.empty());  // the reader shows nothing itself

  release_script(e.script);
  check(s.options.empty() && s.tasks.empty() && s.global_keys.empty());
  check(!s.settings.show_file && !s.settings.print_start && !s.settings.print_end &&
        !s.settings.userdoes_text);
  return 0;
}
