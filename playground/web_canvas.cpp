// The page's picture of the screen: the 80x25 cells in the VGA font as the canvas's RGBA pixels,
// drawn here rather than in the page's JavaScript so that even the first menu, drawn before the
// browser has warmed up any script, goes onto the canvas at once. The page hands over the font
// and the colours once (pg_font, pg_palette) and then asks for the cells whose look changed.
#include <emscripten.h>

#include <cstdint>

extern "C" {
const uint8_t* pg_screen();
int pg_cursor_x();
int pg_cursor_y();
}

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr int cell_width = 9;
constexpr int cell_height = 16;
constexpr int width = columns * cell_width;
constexpr int cursor_top = 13;  // the VGA text cursor's pixel rows within a cell
constexpr int cursor_bottom = 14;

uint16_t glyphs[256 * cell_height];  // 16 rows a character; bit x = pixel x lit
uint32_t palette[16];                // the 16 colours as the canvas stores a pixel
uint32_t canvas[width * rows * cell_height];
uint32_t still[width * rows * cell_height];

// What each cell of canvas shows: character, attribute and flags (1 cursor, 2 blinking text
// lit), or -1 for not drawn yet.
int16_t shown[columns * rows * 3];
bool shown_valid = false;

struct Phase {
  bool text_on;  // blinking text is lit
  int cursor;    // the cell index of the cursor while it is lit, else -1
};

// The blink of the VGA counts 8/70 s steps: the cursor changes every step, blinking text every
// second step.
Phase phase(int blink_frame) {
  const int cx = pg_cursor_x() - 1;
  const int cy = pg_cursor_y() - 1;
  const bool lit = (blink_frame & 1) == 0 && cx >= 0 && cx < columns && cy >= 0 && cy < rows;
  return {(blink_frame & 2) == 0, lit ? cy * columns + cx : -1};
}

// How cell i looks in this phase. The cursor and the blink count only where they change pixels:
// not on a cell whose foreground is its background (how a menu hides the cursor).
int look_flags(int i, uint8_t attribute, const Phase& p) {
  if ((attribute & 15) == ((attribute >> 4) & 7)) return 0;
  return (i == p.cursor ? 1 : 0) | ((attribute & 0x80) && p.text_on ? 2 : 0);
}

void draw_cell(uint32_t* target, int i, uint8_t character, uint8_t attribute, bool text_on,
               bool cursor_on) {
  const uint32_t fg = palette[attribute & 15];
  const uint32_t bg = palette[(attribute >> 4) & 7];
  const bool visible = !(attribute & 0x80) || text_on;
  uint32_t* p = target + (i / columns) * cell_height * width + (i % columns) * cell_width;
  for (int row = 0; row < cell_height; ++row, p += width) {
    unsigned bits = visible ? glyphs[character * cell_height + row] : 0;
    if (cursor_on && row >= cursor_top && row <= cursor_bottom) bits = 0x1ff;
    for (int col = 0; col < cell_width; ++col) p[col] = (bits >> col) & 1 ? fg : bg;
  }
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE uint16_t* pg_font() {
  return glyphs;
}

EMSCRIPTEN_KEEPALIVE uint32_t* pg_palette() {
  shown_valid = false;  // new colours: everything is drawn again
  return palette;
}

EMSCRIPTEN_KEEPALIVE uint32_t* pg_canvas() {
  return canvas;
}

// The number of cells whose look in this blink phase differs from what the canvas shows.
EMSCRIPTEN_KEEPALIVE int pg_changed_cells(int blink_frame) {
  const uint8_t* screen = pg_screen();
  if (!screen) return 0;
  if (!shown_valid) return columns * rows;
  const Phase p = phase(blink_frame);
  int count = 0;
  for (int i = 0; i < columns * rows; ++i) {
    const uint8_t character = screen[2 * i];
    const uint8_t attribute = screen[2 * i + 1];
    if (shown[3 * i] != character || shown[3 * i + 1] != attribute ||
        shown[3 * i + 2] != look_flags(i, attribute, p))
      ++count;
  }
  return count;
}

// Draws the changed cells into pg_canvas(); answers the cells' box as x0 | y0 << 8 | x1 << 16 |
// y1 << 24 (0-based, inclusive), or -1 when nothing changed.
EMSCRIPTEN_KEEPALIVE int pg_draw(int blink_frame) {
  const uint8_t* screen = pg_screen();
  if (!screen) return -1;
  const Phase p = phase(blink_frame);
  int x0 = columns, y0 = rows, x1 = -1, y1 = -1;
  for (int i = 0; i < columns * rows; ++i) {
    const uint8_t character = screen[2 * i];
    const uint8_t attribute = screen[2 * i + 1];
    const int flags = look_flags(i, attribute, p);
    if (shown_valid && shown[3 * i] == character && shown[3 * i + 1] == attribute &&
        shown[3 * i + 2] == flags)
      continue;
    shown[3 * i] = character;
    shown[3 * i + 1] = attribute;
    shown[3 * i + 2] = static_cast<int16_t>(flags);
    draw_cell(canvas, i, character, attribute, p.text_on, i == p.cursor);
    const int x = i % columns;
    const int y = i / columns;
    if (x < x0) x0 = x;
    if (x > x1) x1 = x;
    if (y < y0) y0 = y;
    if (y > y1) y1 = y;
  }
  shown_valid = true;
  if (x1 < 0) return -1;
  return x0 | y0 << 8 | x1 << 16 | y1 << 24;
}

// True while something on the screen blinks visibly: blinking text or the cursor.
EMSCRIPTEN_KEEPALIVE int pg_blinks() {
  const uint8_t* screen = pg_screen();
  if (!screen) return 0;
  const Phase p = phase(0);  // the cursor and blinking text both lit
  for (int i = 0; i < columns * rows; ++i) {
    if (look_flags(i, screen[2 * i + 1], p) != 0) return 1;
  }
  return 0;
}

// The screen as vdshot draws it, into a picture of its own: blinking text steady (the blink
// bit dropped from the attribute), no cursor.
EMSCRIPTEN_KEEPALIVE uint32_t* pg_still_picture() {
  const uint8_t* screen = pg_screen();
  for (int i = 0; i < columns * rows; ++i) {
    const uint8_t character = screen ? screen[2 * i] : 0;
    const uint8_t attribute = screen ? screen[2 * i + 1] & 0x7f : 0;
    draw_cell(still, i, character, attribute, true, false);
  }
  return still;
}

}  // extern "C"
