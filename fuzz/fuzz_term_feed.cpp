// Arbitrary bytes as a screen file through term_feed, one byte at a time. The first two bytes
// give the starting column and row (0 to 255, as an Avatar position may leave them). After every
// byte the interpreter must hold a cursor in 0..255, an attribute that fits a byte and a parser
// state within its bounds, and the screen must not have been written past its 4000 bytes (the
// hardware cursor that follows them is a canary).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/pc/emulator.h"
#include "platform/pc/screen.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

constexpr int16_t canary_x = 0x5A5A;
constexpr int16_t canary_y = -0x5A5B;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Screen* screen = new Screen;  // on the heap alone, so a write before it is caught too
  screen->cursor_x = canary_x;
  screen->cursor_y = canary_y;
  TerminalState t;
  size_t i = 0;
  if (size >= 2) {
    t.x = data[0];
    t.y = data[1];
    i = 2;
  }
  for (; i < size; ++i) {
    term_feed(*screen, t, data[i]);
    check(t.x >= 0 && t.x <= 255 && t.y >= 0 && t.y <= 255);
    check(t.attribute <= 0xFF);
    check(t.saved_x >= 0 && t.saved_x <= 255 && t.saved_y >= 0 && t.saved_y <= 255);
    check(t.parameter_count >= 0 && t.parameter_count <= term_max_parameters);
    check(t.avatar_argument_count >= 0 && t.avatar_argument_count <= 2);
    check(t.state <= term_parse_avatar_repeat);
    check(screen->cursor_x == canary_x && screen->cursor_y == canary_y);
  }
  delete screen;
  return 0;
}
