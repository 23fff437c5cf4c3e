// Arbitrary texts through the renderer. The first byte chooses the role (bits 0-1), the elite flag
// (bit 2) and whether the caller allows screen clears (bit 3); the rest is the text. Time is
// bounded: the call ends at tick 400, so every pause ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/runtime/renderer.h"
#include "engine/script/engine.h"
#include "tests/support/fake_host.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Checks what may reach the host while recording as usual.
struct CheckingHost : FakeHost {
  bool controls_allowed = false;  // environment values may hold any byte
  void host_put_text(const char* text, int count) override {
    check(count >= 1 && count <= 256);
    if (!controls_allowed) {
      for (int i = 0; i < count; ++i) check(static_cast<unsigned char>(text[i]) >= 32);
    }
    FakeHost::host_put_text(text, count);
  }
  void host_goto(int16_t x, int16_t y) override {
    check(x >= 1 && y >= 1);
    FakeHost::host_goto(x, y);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  const TextRole role = static_cast<TextRole>((flags & 3) % 3);
  const bool elite = (flags & 4) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  CheckingHost host;
  host.clear_allowed = (flags & 8) != 0 ? 1 : 0;
  host.end_at_tick = 400;
  host.variables = {{"NAME", "Benjamin"}, {"CODES", "@14@*~X~\xfd\xfc%1,1%_99_"}};
  host.on_action = [&host](const std::string&) {
    host.cursor_x = 1;
    host.cursor_y = 24;
  };
  host.controls_allowed = text.find("^%") != std::string::npos;

  Engine e{host};
  render_text(e, text.c_str(), role, elite);

  check(e.out.count == 0);
  check(e.out.elite == (elite ? 1 : 0));
  check(e.out.cursor_x >= 1 && e.out.cursor_y >= 1);
  // Log off comes only from the text itself, never from a macro value, and nothing follows it.
  const size_t end = text.find('\0');
  const std::string drawn = text.substr(0, end);
  for (size_t i = 0; i < host.calls.size(); ++i) {
    if (host.calls[i] != "log_off") continue;
    check(drawn.find('\xfd') != std::string::npos);
    check(i + 1 == host.calls.size());
    check(e.run.caller_gone == 1);
  }
  check(host.ticks <= 400);  // no wait outlives the call
  return 0;
}
