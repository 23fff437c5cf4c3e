#include "tools/terminal_profiles.h"

#include <vterm.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/cp437.h"
#include "platform/pc/emulator.h"

namespace {

constexpr uint8_t blank_attribute = 7;

// The VGA's 16 text colours, PC numbering.
constexpr uint8_t vga_palette[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// The PC colour (0 to 15) nearest to an RGB colour.
int nearest_pc_colour(uint8_t r, uint8_t g, uint8_t b) {
  int best = 0;
  long best_distance = -1;
  for (int c = 0; c < 16; ++c) {
    const long dr = r - vga_palette[c][0], dg = g - vga_palette[c][1], db = b - vga_palette[c][2];
    const long d = dr * dr + dg * dg + db * db;
    if (best_distance < 0 || d < best_distance) {
      best = c;
      best_distance = d;
    }
  }
  return best;
}

// A libvterm colour as a PC colour 0 to 15; fallback for the terminal's default.
int pc_colour(VTermScreen* screen, VTermColor colour, bool foreground) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return foreground ? 7 : 0;
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx < 16) {
    const int i = colour.indexed.idx;
    return ansi_to_pc_color[i & 7] | (i & 8);
  }
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return nearest_pc_colour(colour.rgb.red, colour.rgb.green, colour.rgb.blue);
}

// A glyph of libvterm's screen as the code page 437 character that shows it.
uint8_t cp437_of(uint32_t glyph) {
  if (glyph == 0) return ' ';
  if (glyph >= 32 && glyph < 127) return static_cast<uint8_t>(glyph);
  const int c = cp437_from_unicode(glyph);
  return c < 0 ? '?' : static_cast<uint8_t>(c);
}

}  // namespace

bool blank_glyph(uint8_t c) {
  return c == 0 || c == ' ' || c == 255;
}

const std::vector<TerminalProfile>& terminal_profiles() {
  static const std::vector<TerminalProfile> profiles = {
      {"pc", TerminalEngine::pc_emulator, 25, false, true,
       "the player's own PC screen, as ANSI-BBS terminals show files: wrap at once after column "
       "80, ESC[2J goes home, 80x25, blink or iCE colours as the file's SAUCE says"},
      {"modern", TerminalEngine::libvterm, 25, true, false,
       "a terminal of today set to code page 437 (libvterm): wrap deferred to the next "
       "character, ESC[2J leaves the cursor, 80x25"},
      {"modern-24", TerminalEngine::libvterm, 24, true, false,
       "the same with 24 rows (a default terminal window, or one whose status line takes the "
       "last row)"},
  };
  return profiles;
}

const TerminalProfile* find_terminal_profile(const std::string& name) {
  for (const TerminalProfile& p : terminal_profiles())
    if (name == p.name) return &p;
  return nullptr;
}

std::string terminal_profile_names() {
  std::string names;
  for (const TerminalProfile& p : terminal_profiles())
    names += (names.empty() ? "" : ", ") + std::string(p.name);
  return names;
}

ProfileScreen::ProfileScreen() {
  for (int i = 0; i < video_buffer_size; i += 2) {
    cells[i] = ' ';
    cells[i + 1] = blank_attribute;
  }
}

std::vector<uint8_t> ProfileScreen::dump() const {
  std::vector<uint8_t> d(cells, cells + video_buffer_size);
  d.push_back(static_cast<uint8_t>(cursor_x));
  d.push_back(static_cast<uint8_t>(cursor_y));
  return d;
}

std::string played_part(const std::string& file_bytes) {
  const size_t end = std::min(file_bytes.find('\x1a'), screen_file_limit);
  return file_bytes.substr(0, end);
}

void screen_file_start(const TerminalProfile& profile, const std::string& played, int& x, int& y) {
  x = 1;
  y = played.find("\x1b[2J") != std::string::npos || played.find('\f') != std::string::npos
          ? profile.rows
          : 1;
}

// A terminal of the profile kept across writes: the PC's emulator on a screen of its own, or
// libvterm.
struct ProfileTerminal::State {
  const TerminalProfile& profile;
  // pc
  std::unique_ptr<Screen> pc_screen;
  TerminalState pc_state;
  // libvterm
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt{nullptr, &vterm_free};
  VTermScreen* vt_screen = nullptr;
  std::string input;  // the UTF-8 of one write, kept to spare its allocation
  // Control sequences are held to their final byte and given to libvterm (0.1.4) only in a form it
  // survives. It stores a sequence's parameters with no bound, past the 16 it has room for; so a
  // sequence keeps its first 16 parameters here, as a terminal of today ignores those past its
  // own bound, and a number its first nine digits. It repeats the last character drawn for CSI b
  // (REP) and, with none drawn yet, a character of width 0 for ever; a terminal of today repeats
  // nothing there, so is the sequence dropped then.
  enum class Feed { ground, escape, control, overlong, string } feed = Feed::ground;
  bool drawn = false;
  std::string held;    // ESC, or ESC [ and what follows it, not yet given to libvterm
  int separators = 0;  // of the held sequence's parameters
  int digits = 0;      // of its number being read
  bool cut = false;    // past its 16th parameter: digits and separators left out
  explicit State(const TerminalProfile& p) : profile(p) {}

  // Adds byte b, a code page 437 byte, to input as libvterm takes it.
  void put(uint8_t b) {
    if (b < 128)
      input += static_cast<char>(b);
    else
      input +=
          cp437_glyph_utf8(b) == " " ? std::string("\u00a0") : std::string(cp437_glyph_utf8(b));
  }
  void release_held() {
    for (const char c : held) put(static_cast<uint8_t>(c));
    held.clear();
  }
  void take(uint8_t b);
};

void ProfileTerminal::State::take(uint8_t b) {
  constexpr uint8_t esc = 0x1b, cancel = 0x18, substitute = 0x1a;
  constexpr size_t longest_held = 256;
  constexpr int most_separators = 15, most_digits = 9;
  const bool final_byte = b >= 0x40 && b <= 0x7e;
  switch (feed) {
    case Feed::ground:
      if (b == esc) {
        held.assign(1, static_cast<char>(b));
        feed = Feed::escape;
        return;
      }
      drawn = drawn || (b >= 0x20 && b != 0x7f);
      return put(b);
    case Feed::escape:
      if (b == '[') {
        held += static_cast<char>(b);
        separators = digits = 0;
        cut = false;
        feed = Feed::control;
        return;
      }
      release_held();
      if (b == esc) {
        held.assign(1, static_cast<char>(b));
        return;
      }
      if (b == ']' || b == 'P' || b == 'X' || b == '^' || b == '_')
        feed = Feed::string;
      else if (b == cancel || b == substitute || (b >= 0x30 && b <= 0x7e))
        feed = Feed::ground;
      return put(b);
    case Feed::control:
    case Feed::overlong:
      if (b == esc || b == cancel || b == substitute) {
        if (feed == Feed::control) release_held();
        held.clear();
        feed = Feed::ground;
        return take(b);
      }
      if (feed == Feed::overlong) {
        if (final_byte) feed = Feed::ground;
        return;
      }
      if (b >= '0' && b <= '9') {
        if (cut || digits++ >= most_digits) return;
      } else if (b == ';' || b == ':') {
        digits = 0;
        if (cut || separators++ >= most_separators) {
          cut = true;
          return;
        }
      } else {
        digits = 0;
      }
      held += static_cast<char>(b);
      if (final_byte) {
        if (b == 'b' && !drawn)
          held.clear();
        else
          release_held();
        feed = Feed::ground;
      } else if (held.size() > longest_held) {
        held.clear();  // a sequence this long is dropped whole
        feed = Feed::overlong;
      }
      return;
    case Feed::string:
      if (b == esc) {
        held.assign(1, static_cast<char>(b));
        feed = Feed::escape;
        return;
      }
      if (b == 0x07 || b == cancel || b == substitute) feed = Feed::ground;
      return put(b);
  }
}

ProfileTerminal::ProfileTerminal(const TerminalProfile& profile, int x, int y)
    : state_(std::make_unique<State>(profile)) {
  State& s = *state_;
  if (profile.engine == TerminalEngine::pc_emulator) {
    s.pc_screen = std::make_unique<Screen>();
    s.pc_state.x = static_cast<int16_t>(x);
    s.pc_state.y = static_cast<int16_t>(y);
    return;
  }
  s.vt.reset(vterm_new(profile.rows, screen_columns));
  vterm_set_utf8(s.vt.get(), 1);
  s.vt_screen = vterm_obtain_screen(s.vt.get());
  vterm_screen_reset(s.vt_screen, 1);
  // The cursor where the caller's last screen left it.
  const std::string start = "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
  vterm_input_write(s.vt.get(), start.data(), start.size());
}

ProfileTerminal::~ProfileTerminal() = default;

const TerminalProfile& ProfileTerminal::profile() const {
  return state_->profile;
}

void ProfileTerminal::write(const char* bytes, size_t count) {
  State& s = *state_;
  if (s.pc_screen) {
    for (size_t i = 0; i < count; ++i)
      term_feed(*s.pc_screen, s.pc_state, static_cast<uint8_t>(bytes[i]));
    return;
  }
  // A terminal set to code page 437 draws bytes 128 to 255 as its glyphs; the bytes below 128 are
  // ASCII and control codes there as anywhere. libvterm reads UTF-8, so the glyphs go in as such.
  // In pieces: libvterm takes a run of text onto its stack at once (0.1.4 with a variable-length
  // array), which megabytes of text would overflow; a sequence or character split between two
  // pieces is read as one.
  constexpr size_t piece = 1024;
  for (size_t at = 0; at < count; at += piece) {
    s.input.clear();
    for (size_t i = at; i < std::min(count, at + piece); ++i)
      s.take(static_cast<uint8_t>(bytes[i]));
    vterm_input_write(s.vt.get(), s.input.data(), s.input.size());
  }
}

ProfileScreen ProfileTerminal::screen() const {
  const State& s = *state_;
  ProfileScreen out;
  out.rows = s.profile.rows;
  if (s.pc_screen) {
    std::memcpy(out.cells, s.pc_screen->video_buffer, video_buffer_size);
    out.cursor_x = s.pc_state.x;
    out.cursor_y = s.pc_state.y;
    return out;
  }
  for (int row = 1; row <= s.profile.rows; ++row)
    for (int column = 1; column <= screen_columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(s.vt_screen, VTermPos{row - 1, column - 1}, &cell);
      int fg = pc_colour(s.vt_screen, cell.fg, true);
      int bg = pc_colour(s.vt_screen, cell.bg, false);
      if (cell.attrs.reverse) std::swap(fg, bg);
      uint8_t attribute = static_cast<uint8_t>((fg & 7) | ((bg & 7) << 4));
      if ((fg & 8) || cell.attrs.bold) attribute |= 0x08;
      if ((bg & 8) || cell.attrs.blink) attribute |= 0x80;
      uint8_t* c = out.cells + screen_offset(column, row);
      c[0] = cp437_of(cell.chars[0]);
      c[1] = attribute;
    }
  VTermPos cursor{};
  vterm_state_get_cursorpos(vterm_obtain_state(s.vt.get()), &cursor);
  out.cursor_x = cursor.col + 1;
  out.cursor_y = cursor.row + 1;
  return out;
}

ProfileScreen render_on_profile(const TerminalProfile& profile, const std::string& played, int x,
                                int y) {
  ProfileTerminal terminal(profile, x, y);
  terminal.write(played.data(), played.size());
  return terminal.screen();
}

ProfileScreen render_screen_file(const TerminalProfile& profile, const std::string& played) {
  int x = 1, y = 1;
  screen_file_start(profile, played, x, y);
  return render_on_profile(profile, played, x, y);
}

bool cells_look_alike(const uint8_t* a, const uint8_t* b) {
  const bool blank = blank_glyph(a[0]);
  if (blank != blank_glyph(b[0]) || (!blank && a[0] != b[0])) return false;
  if ((a[1] & 0xF0) != (b[1] & 0xF0)) return false;
  return blank || (a[1] & 0x0F) == (b[1] & 0x0F);
}
