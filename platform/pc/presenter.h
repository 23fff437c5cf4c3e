// Mirrors a Screen onto a real terminal: code page 437 glyphs as UTF-8, attributes as SGR colours,
// only the cells that changed since the last update. Pure: it appends the bytes to a string and
// keeps its own copy of what the terminal shows; writing them out is the caller's business.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/screen.h"

// What the terminal shows, as far as the presenter knows.
struct Presenter {
  uint8_t shown[video_buffer_size] = {};
  bool valid = false;  // false: the terminal content is unknown, repaint everything
  int cursor_x = 0;    // terminal cursor; 0 when unknown
  int cursor_y = 0;
  int attribute = -1;       // the PC attribute the terminal's SGR state draws in; -1 unknown
  int cursor_visible = -1;  // -1 unknown, 0 hidden, 1 shown
};

// Bytes that hand the terminal back: default colours, cursor shown, line wrap on. The cursor
// stays where it is.
constexpr const char* presenter_release_bytes = "\x1b[0m\x1b[?25h\x1b[?7h";

// Forgets what the terminal shows, so the next update clears it and repaints every cell.
void presenter_invalidate(Presenter& p);
// Appends to out the bytes that make the terminal show s: the first update (and the first after
// presenter_invalidate) clears the terminal, turns off line wrap and draws all 2000 cells; later
// ones draw only changed cells. Then the terminal cursor goes to the hardware cursor, or is
// hidden while that lies off the screen. Appends nothing when nothing changed.
void presenter_update(Presenter& p, const Screen& s, std::string& out);
// Appends presenter_release_bytes and forgets the terminal's colour state.
void presenter_release(Presenter& p, std::string& out);
// The SGR sequence that switches the terminal from attribute from (-1: unknown) to attribute to:
// PC colours as ANSI colours, intensity as the bright colours 90-97, bit 7 as blink.
void presenter_sgr(int from, uint8_t to, std::string& out);
