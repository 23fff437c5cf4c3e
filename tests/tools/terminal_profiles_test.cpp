// The terminal profiles against the terminals they model: `modern` cell for cell against libvterm
// driven directly and, for ASCII art, against tmux's own screen; vdshot --terminal pictures.
#include "tools/terminal_profiles.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/cp437.h"
#include "platform/pc/emulator.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/faulty_art.h"
#include "tests/tools/picture.h"

namespace {

std::string file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The screen files to try: the example's and the faulty ones.
std::vector<std::pair<std::string, std::string>> art_files() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* name : {"MAIN.ANS", "WELCOME.ANS", "FILELIST.ASC"})
    files.push_back({name, file_bytes(VANDREL_SOURCE_DIR "/examples/" + std::string(name))});
  for (const FaultyArt& f : faulty_art()) files.push_back({f.name, f.bytes});
  return files;
}

// A cell as a terminal shows it: a glyph and the 16-colour indexes of its text and background
// (bold as the bright half), reverse video applied.
struct Shown {
  char32_t glyph;
  int fg;
  int bg;
  bool blink;
};

Shown pc_cell_shown(const uint8_t* cell) {
  const uint8_t c = cell[0];
  const char32_t g = c == 0 || c == 255 ? U' ' : cp437_unicode[c];
  return {g, pc_to_ansi_color(cell[1]) + (cell[1] & 8), pc_to_ansi_color(cell[1] >> 4),
          (cell[1] & 0x80) != 0};
}

// A colour index of -1 is one beyond the 16 (256 colours, 24-bit), which the profiles take as the
// nearest of the 16: only the glyph is compared there.
bool same(const Shown& a, const Shown& b) {
  if (a.glyph != b.glyph || a.blink != b.blink) return false;
  if (a.bg >= 0 && b.bg >= 0 && a.bg != b.bg) return false;
  return a.glyph == U' ' || a.fg < 0 || b.fg < 0 || a.fg == b.fg;
}

// libvterm on its own: rows x 80, the bytes as a code page 437 terminal takes them, from the
// cursor placed at (1, start_row).
std::vector<Shown> libvterm_screen(const std::string& played, int rows, int start_row) {
  std::unique_ptr<VTerm, void (*)(VTerm*)> vt(vterm_new(rows, 80), &vterm_free);
  vterm_set_utf8(vt.get(), 1);
  VTermScreen* screen = vterm_obtain_screen(vt.get());
  vterm_screen_reset(screen, 1);
  std::string input = "\x1b[" + std::to_string(start_row) + ";1H";
  for (const char ch : played) {
    const uint8_t b = static_cast<uint8_t>(ch);
    input += b < 128 ? std::string(1, ch) : std::string(cp437_glyph_utf8(b));
  }
  vterm_input_write(vt.get(), input.data(), input.size());
  std::vector<Shown> cells;
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < 80; ++x) {
      VTermScreenCell c{};
      vterm_screen_get_cell(screen, VTermPos{y, x}, &c);
      const auto index = [](const VTermColor& col, int fallback) {
        if (VTERM_COLOR_IS_DEFAULT_FG(&col) || VTERM_COLOR_IS_DEFAULT_BG(&col)) return fallback;
        return VTERM_COLOR_IS_INDEXED(&col) && col.indexed.idx < 16
                   ? static_cast<int>(col.indexed.idx)
                   : -1;
      };
      int fg = index(c.fg, 7), bg = index(c.bg, 0);
      if (c.attrs.bold && fg < 8) fg += 8;
      if (c.attrs.reverse) std::swap(fg, bg);
      const char32_t g = c.chars[0] == 0 || c.chars[0] == 0xA0 ? U' ' : c.chars[0];
      cells.push_back({g, fg, bg < 0 ? -1 : bg & 7, c.attrs.blink != 0});
    }
  return cells;
}

TEST(TerminalProfiles, TheTableNamesPcFirstAndTheModernTerminals) {
  const std::vector<TerminalProfile>& p = terminal_profiles();
  ASSERT_EQ(3u, p.size());
  EXPECT_STREQ("pc", p[0].name);
  EXPECT_EQ(24, find_terminal_profile("modern-24")->rows);
  EXPECT_TRUE(find_terminal_profile("modern")->deferred_wrap);
  EXPECT_EQ(nullptr, find_terminal_profile("vt52"));
}

TEST(TerminalProfiles, PcIsThePlayersOwnScreen) {
  TempDir dir;
  for (const auto& [name, bytes] : art_files()) {
    Screen screen;
    TerminalState t;
    int16_t x = 1, y = 1;
    uint16_t attribute = 7;
    ASSERT_TRUE(term_play_file(screen, t, dir.write(name, bytes).c_str(), x, y, attribute));
    const ProfileScreen pc = render_on_profile(terminal_profiles()[0], played_part(bytes), 1, 1);
    EXPECT_EQ(0, std::memcmp(screen.video_buffer, pc.cells, video_buffer_size)) << name;
  }
}

TEST(TerminalProfiles, ModernAgreesWithLibvtermCellForCell) {
  for (const char* profile_name : {"modern", "modern-24"}) {
    const TerminalProfile& profile = *find_terminal_profile(profile_name);
    for (const auto& [name, bytes] : art_files()) {
      const std::string played = played_part(bytes);
      int x = 1, y = 1;
      screen_file_start(profile, played, x, y);
      const ProfileScreen s = render_on_profile(profile, played, x, y);
      const std::vector<Shown> direct = libvterm_screen(played, profile.rows, y);
      int differing = 0;
      for (int row = 1; row <= profile.rows; ++row)
        for (int column = 1; column <= 80; ++column)
          if (!same(pc_cell_shown(s.cells + screen_offset(column, row)),
                    direct[(row - 1) * 80 + column - 1]) &&
              differing++ == 0)
            ADD_FAILURE() << profile_name << " " << name << ": cell " << column << "," << row;
      EXPECT_EQ(0, differing) << profile_name << " " << name;
    }
  }
}

// tmux's screen, read back with capture-pane -e: each cell's character and colours.
class TmuxScreen {
 public:
  explicit TmuxScreen(int rows) : rows_(rows) {}
  bool run(const TempDir& dir, const std::string& file, int start_row) {
    // A server of its own each time: a server that is ending still holds its socket.
    static int runs = 0;
    const std::string sock = dir.path() + "/tmux" + std::to_string(++runs) + ".sock";
    const std::string conf = dir.write("tmux.conf", "set -g status off\n");
    const std::string tmux = "tmux -S '" + sock + "' -f '" + conf + "' ";
    // The pane's line discipline passes the bytes as they are (no LF to CR LF), as a caller's
    // terminal gets them over the line.
    const std::string pane = "stty raw -echo -opost; printf '\\033[" + std::to_string(start_row) +
                             ";1H'; cat '" + file + "'; " + tmux + "wait-for -S shown; sleep 60";
    if (run_command(tmux + "new-session -d -x 80 -y " + std::to_string(rows_) + " \"" + pane + "\"")
            .exit_code != 0)
      return false;
    const bool shown = run_command("timeout 20 " + tmux + "wait-for shown").exit_code == 0;
    captured_ = run_command(tmux + "capture-pane -p -e").out;
    run_command(tmux + "kill-server");
    return shown;
  }
  // The cells, parsed from the capture: text and SGR sequences, a line a row.
  std::vector<Shown> cells() const {
    std::vector<Shown> out(static_cast<size_t>(rows_) * 80, Shown{U' ', 7, 0, false});
    int fg = 7, bg = 0;
    bool bold = false, blink = false, reverse = false;
    int row = 0, column = 0;
    for (size_t i = 0; i < captured_.size() && row < rows_; ++i) {
      const char c = captured_[i];
      if (c == '\n') {
        ++row;
        column = 0;
      } else if (c == '\x1b' && i + 1 < captured_.size() && captured_[i + 1] == '[') {
        size_t end = captured_.find('m', i);
        std::string params = captured_.substr(i + 2, end - i - 2) + ";";
        std::vector<int> ps;
        for (size_t from = 0, semi; (semi = params.find(';', from)) != std::string::npos;
             from = semi + 1)
          ps.push_back(semi == from ? 0 : std::stoi(params.substr(from, semi - from)));
        for (size_t k = 0; k < ps.size(); ++k) {
          const int p = ps[k];
          if (p == 38 || p == 48) {  // 256 colours (5;n) or 24-bit (2;r;g;b)
            (p == 38 ? fg : bg) = -1;
            k += k + 1 < ps.size() && ps[k + 1] == 2 ? 4 : 2;
          } else if (p == 0) {
            fg = 7, bg = 0, bold = blink = reverse = false;
          } else if (p == 1) {
            bold = true;
          } else if (p == 5) {
            blink = true;
          } else if (p == 7) {
            reverse = true;
          } else if (p >= 30 && p <= 37) {
            fg = p - 30;
          } else if (p == 39) {
            fg = 7;
          } else if (p >= 40 && p <= 47) {
            bg = p - 40;
          } else if (p == 49) {
            bg = 0;
          } else if (p >= 90 && p <= 97) {
            fg = p - 90 + 8;
          }
        }
        i = end;
      } else if (column < 80) {
        int f = fg >= 0 && fg < 8 && bold ? fg + 8 : fg, b = bg;
        if (reverse) std::swap(f, b);
        out[static_cast<size_t>(row) * 80 + column++] = {static_cast<char32_t>(c), f,
                                                         b < 0 ? -1 : b & 7, blink};
      }
    }
    return out;
  }

 private:
  int rows_;
  std::string captured_;
};

TEST(TerminalProfiles, ModernAgreesWithTmuxOnAsciiArt) {
  if (run_command("command -v tmux >/dev/null").exit_code != 0)
    GTEST_SKIP() << "tmux is not installed (scripts/setup.sh installs it)";
  TempDir dir;
  std::vector<std::pair<std::string, std::string>> files;
  for (const FaultyArt& f : faulty_art())
    if (f.ascii) files.push_back({f.name, f.bytes});
  files.push_back({"COLOURS.ANS",
                   "\x1b[2J\x1b[H\x1b[1;31mbright red\x1b[0;44m on blue \x1b[0m\x1b[5;33mblink"
                   "\x1b[0m\r\n\x1b[7mreverse\x1b[0m \x1b[92mgreen\x1b[0m\x1b[3;70Hplaced"});
  for (const char* profile_name : {"modern", "modern-24"}) {
    const TerminalProfile& profile = *find_terminal_profile(profile_name);
    for (const auto& [name, bytes] : files) {
      const std::string played = played_part(bytes);
      int x = 1, y = 1;
      screen_file_start(profile, played, x, y);
      const ProfileScreen s = render_on_profile(profile, played, x, y);
      TmuxScreen tmux(profile.rows);
      ASSERT_TRUE(tmux.run(dir, dir.write(name, played), y)) << name;
      const std::vector<Shown> seen = tmux.cells();
      int differing = 0;
      for (int row = 1; row <= profile.rows; ++row)
        for (int column = 1; column <= 80; ++column) {
          Shown want = pc_cell_shown(s.cells + screen_offset(column, row));
          const Shown got = seen[static_cast<size_t>(row - 1) * 80 + column - 1];
          // The capture leaves out the blanks at the end of a row, whatever their colour.
          if (got.glyph == U' ' && want.glyph == U' ') continue;
          if (!same(want, got) && differing++ == 0)
            ADD_FAILURE() << profile_name << " " << name << ": cell " << column << "," << row
                          << " tmux " << static_cast<uint32_t>(got.glyph) << "/" << got.fg << "/"
                          << got.bg << ", profile " << static_cast<uint32_t>(want.glyph) << "/"
                          << want.fg << "/" << want.bg;
        }
      EXPECT_EQ(0, differing) << profile_name << " " << name;
    }
  }
}

TEST(VdshotTerminal, AllDrawsTheProfilesSideBySideWithTheDifferingRowsMarked) {
  TempDir dir;
  const FaultyArt& full_row = faulty("FULLROW.ANS");
  const std::string art = dir.write(full_row.name, full_row.bytes);
  const CommandRun r = run_command(std::string(VDSHOT_PATH) + " --terminal all " + art + " -o " +
                                   dir.path() + "/all.png");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.out.find("modern: rows that differ from pc: 2 3"));
  const std::string png = dir.read("all.png");
  const Picture p = decode(std::vector<uint8_t>(png.begin(), png.end()));
  // Three panes of 80 columns, two columns between them; a title row and a legend row.
  ASSERT_EQ((3 * 80 + 4) * picture_cell_width, p.width);
  ASSERT_EQ(27 * picture_cell_height, p.height);
  // The mark before the modern pane (column 81, one row down for the titles): on row 2, not 5.
  const auto red_in = [&](int x, int y) {
    for (int py = 0; py < picture_cell_height; ++py)
      for (int px = 0; px < picture_cell_width; ++px)
        if (p.at(x, y, px, py)[0] > 200 && p.at(x, y, px, py)[1] < 120) return true;
    return false;
  };
  EXPECT_TRUE(red_in(81, 3));
  EXPECT_FALSE(red_in(81, 6));
  // The 24-row terminal alone: a picture 24 rows high.
  ASSERT_EQ(0, run_command(std::string(VDSHOT_PATH) + " --terminal modern-24 " + art + " -o " +
                           dir.path() + "/24.png")
                   .exit_code);
  const std::string png24 = dir.read("24.png");
  EXPECT_EQ(24 * picture_cell_height,
            decode(std::vector<uint8_t>(png24.begin(), png24.end())).height);
  EXPECT_EQ(2,
            run_command(std::string(VDSHOT_PATH) + " --terminal vt52 " + art + " 2>&1").exit_code);
  // A dump goes to the terminals as vdshot's ANSI file of it, which they all show alike.
  std::vector<uint8_t> dump = blank_dump();
  set_cell(dump, 80, 1, full_block, 0x1E);
  set_cell(dump, 1, 2, 'x', 0x07);
  const std::string scr = dir.write("SHOT.SCR", std::string(dump.begin(), dump.end()));
  const CommandRun d = run_command(std::string(VDSHOT_PATH) + " --terminal all " + scr + " -o " +
                                   dir.path() + "/shot.png");
  EXPECT_EQ(0, d.exit_code);
  EXPECT_NE(std::string::npos, d.out.find("modern-24: shows it as pc does")) << d.out;
}

TEST(VdshotTerminal, PcShowsIceColoursWhereTheRecordAsksForThemAndTodaysTerminalsBlink) {
  TempDir dir;
  Sauce ice;
  ice.data_type = sauce_type_character;
  ice.file_type = sauce_file_ansi;
  ice.flags = sauce_flag_ice;
  const std::string art = dir.write("ICE.ANS", with_sauce("\x1b[5;44m   \x1b[0m", ice));
  const CommandRun r = run_command(std::string(VDSHOT_PATH) + " --terminal all " + art + " -o " +
                                   dir.path() + "/all.png");
  ASSERT_EQ(0, r.exit_code);
  EXPECT_NE(std::string::npos, r.out.find("modern: rows that differ from pc: 1\n")) << r.out;
  const std::string png = dir.read("all.png");
  const Picture p = decode(std::vector<uint8_t>(png.begin(), png.end()));
  EXPECT_EQ(vga[9], p.middle(1, 2));   // pc: a bright blue background
  EXPECT_EQ(vga[1], p.middle(83, 2));  // modern: blue, blinking
}

}  // namespace

// Sequences libvterm alone does not survive: a repeat of the last character (CSI b) before any
// character is drawn, which it repeats for ever and a terminal of today not at all; more than 16
// parameters, which it stores past its room; numbers past its long. The built vdshot must finish
// on each, and the screen show what the row expects.
TEST(TerminalProfiles, SequencesLibvtermAloneDoesNotSurviveAreTakenSafely) {
  struct Row {
    const char* bytes;
    const char* row_1;  // the first row's text, to its last non-blank
  };
  const Row rows[] = {
      {"\x1b[b", ""},
      {"\x1b[5b", ""},
      {"\x1b[44m\x1b[5bX", "X"},
      {"\x1b]0;title\x07\x1b[3bY", "Y"},
      {"\x1b(B\x1b[3bZ", "Z"},
      {"\x1b[2J\x1b[H\x1b[b2J=", "2J="},
      {"A\x1b[3b", "AAAA"},  // after a character the repeat is libvterm's own
      // More parameters than libvterm has room for: the first 16 are kept (the 44 is past them).
      {"x\x1b[;;;;;;;;;;;;;;;;;;;;;;3t", "x"},
      {"\x1b[1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;1;44mX", "X"},
      {"\x1b[999999999999999999999999999999CX",
       "                                                                               X"},
  };
  TempDir dir;
  for (const Row& row : rows) {
    const std::string art = dir.write("REP.ANS", row.bytes);
    const CommandRun r = run_command("timeout 20 " + std::string(VDSHOT_PATH) +
                                     " --terminal modern " + art + " -o " + dir.path() + "/r.png");
    ASSERT_EQ(0, r.exit_code) << row.bytes;
    const ProfileScreen s = render_on_profile(*find_terminal_profile("modern"), row.bytes, 1, 1);
    std::string text;
    for (int column = 1; column <= 80; ++column)
      text += static_cast<char>(s.cells[screen_offset(column, 1)]);
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(row.row_1, text) << row.bytes;
    // Nothing painted past the text: a repeat that was dropped leaves no coloured blanks.
    for (int column = static_cast<int>(text.size()) + 1; column <= 80; ++column)
      EXPECT_EQ(0, s.cells[screen_offset(column, 1) + 1] & 0x70) << row.bytes << " " << column;
  }
}
