// The 80x25 screen primitives and the ANSI/Avatar interpreter: whole rows and the cursor after
// each input, including the boundary cases of wrapping, scrolling and malformed sequences.
#include "platform/pc/emulator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "tests/pc/screen_helpers.h"

using namespace std::string_literals;

namespace {

// The loop variable is unsigned so that bytes from 0x80 up reach term_feed as 128 to 255 and not
// as negative values. All parser state stays in t, so two calls in a row act like one call with
// the joined input; the cut test depends on this.
void feed(Screen& s, TerminalState& t, const std::string& bytes) {
  for (unsigned char b : bytes) term_feed(s, t, b);
}

// Comparing a pair puts both coordinates in one failure message. The order is column, then row,
// the reverse of the parameters of an H sequence.
std::pair<int, int> at(int x, int y) {
  return {x, y};
}

const std::string blank = full_row("");
// Attribute rows are written as runs of hex attribute, star and cell count, left to right. The
// counts of a full row add up to 80, as in "07*2 47*78".
const std::string grey = "07*80";

TEST(ScreenTest, StartsBlankAndIgnoresCellsOffTheScreen) {
  Screen s;
  for (int y = 1; y <= 25; ++y) {
    EXPECT_EQ(blank, row_text(s, y));
    EXPECT_EQ(grey, row_attributes(s, y));
  }
  EXPECT_EQ(1, s.cursor_x);
  EXPECT_EQ(1, s.cursor_y);

  Screen before = s;
  // Coordinates are 1-based, so 0 and 81 lie just outside the columns, and 0 and 26 just outside
  // the rows.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-1, -1}}) {
    screen_put_cell(s, static_cast<int16_t>(x), static_cast<int16_t>(y), 'X', 0x1F);
  }
  EXPECT_EQ(0, std::memcmp(before.video_buffer, s.video_buffer, video_buffer_size));

  screen_put_cell(s, 80, 25, 'Z', 0x4E);
  // Each cell takes two bytes, character first and attribute second. Column 80 of row 25 is at (24
  // * 80 + 79) * 2 = 3998.
  EXPECT_EQ('Z', s.video_buffer[3998]);
  EXPECT_EQ(0x4E, s.video_buffer[3999]);
}

TEST(ScreenTest, ClearScrollAndCursor) {
  Screen s;
  screen_set_cursor(s, 7, 9);
  screen_clear(s, 0x1E);
  EXPECT_EQ("1E*80", row_attributes(s, 1));
  EXPECT_EQ(7, s.cursor_x);  // clearing leaves the cursor alone
  EXPECT_EQ(9, s.cursor_y);

  screen_put_cell(s, 3, 2, 'B', 0x1E);
  screen_put_cell(s, 5, 25, 'Z', 0x1E);
  screen_scroll_up(s);
  EXPECT_EQ(full_row("  B"), row_text(s, 1));
  EXPECT_EQ(full_row("    Z"), row_text(s, 24));
  EXPECT_EQ(blank, row_text(s, 25));
  EXPECT_EQ(grey, row_attributes(s, 25));  // the new row ignores the colour in use

  // Only the upper bounds are enforced: 81 becomes 80 and 26 becomes 25, while zero and negative
  // values pass through, so (-3, 30) ends as (-3, 25).
  const std::vector<std::pair<std::pair<int, int>, std::pair<int, int>>> cursor_cases = {
      {{81, 26}, {80, 25}}, {{300, 5}, {80, 5}}, {{0, 0}, {0, 0}}, {{-3, 30}, {-3, 25}}};
  for (auto [in, out] : cursor_cases) {
    screen_set_cursor(s, static_cast<int16_t>(in.first), static_cast<int16_t>(in.second));
    EXPECT_EQ(out, at(s.cursor_x, s.cursor_y)) << in.first << "," << in.second;
  }
}

// One input and the state expected after its last byte. Rows that a case doesn't list are not
// checked, so a case that must prove a row stayed empty lists it with an empty text.
struct FeedCase {
  const char* name;
  // A std::string, because some inputs contain NUL bytes. Such literals need the s suffix, or the
  // conversion from a C string would stop at the first NUL. Literals are split after a hex escape
  // when the next character is itself a hex digit, since the escape would otherwise absorb it.
  std::string input;
  // The interpreter's own position in TerminalState, not the cursor stored in Screen.
  int x, y;
  // The colour in force after the input. It can differ from the colour of cells already drawn,
  // which the attribute runs check.
  int attribute;
  std::vector<std::pair<int, std::string>> rows;        // row number, text (padded to 80)
  std::vector<std::pair<int, std::string>> attributes;  // row number, attribute runs
};

// One case per entry reads better than one field per line.
// clang-format off
const std::vector<FeedCase> feed_cases = {
    {"text advances the cursor", "Hello", 6, 1, 7, {{1, "Hello"}, {2, ""}}, {{1, grey}}},
    {"cr lf", "ab\r\ncd", 3, 2, 7, {{1, "ab"}, {2, "cd"}}, {}},
    {"lf keeps the column", "ab\ncd", 5, 2, 7, {{1, "ab"}, {2, "  cd"}}, {}},
    {"backspace moves without erasing and stops at column 1", "abc\b\bX\b\b\bY", 2, 1, 7,
     {{1, "YXc"}}, {}},
    {"nul and bel are ignored, tab is drawn", "a\0\x07"s "b\tc", 5, 1, 7, {{1, "ab\tc"}}, {}},
    {"other control bytes are drawn", "\x01\x1A\x1C\x7F\xFF", 6, 1, 7,
     {{1, "\x01\x1A\x1C\x7F\xFF"}}, {}},
    {"form feed clears in grey and resets the colour", "\x1b[44mab\x0c" "c", 2, 1, 7,
     {{1, "c"}}, {{1, grey}, {25, grey}}},
    {"esc and the byte after it are dropped", "a\x1b" "cb\x1b\x1b[1m", 6, 1, 7,
     {{1, "ab[1m"}}, {}},
    {"2J clears in the current colour", "\x1b[44mxx\x1b[2J", 1, 1, 0x17, {{1, ""}},
     {{1, "17*80"}, {25, "17*80"}}},
    {"J with any other parameter does nothing", "ab\x1b[J\x1b[1J\x1b[0J\x1b[3J", 3, 1, 7,
     {{1, "ab"}}, {}},
    {"K erases to the end of the line in the current colour", "abcdef\x1b[4D\x1b[41m\x1b[K", 3,
     1, 0x47, {{1, "ab"}}, {{1, "07*2 47*78"}}},
    {"1K erases to the end of the line too", "abcdef\x1b[4D\x1b[1K", 3, 1, 7, {{1, "ab"}}, {}},
    {"characters take the colour of their time", "\x1b[1;31mR\x1b[mN", 3, 1, 7, {{1, "RN"}},
     {{1, "0C*1 07*79"}}},
    {"?7h changes nothing", "\x1b[?7ha", 2, 1, 7, {{1, "a"}}, {{1, grey}}},
    {"space and = inside a sequence are skipped", "\x1b[= 1mA", 2, 1, 0x0F, {{1, "A"}},
     {{1, "0F*1 07*79"}}},
    {"H with a missing row", "\x1b[;5HX", 6, 1, 7, {{1, "    X"}}, {}},
    {"H with oversized parameters", "\x1b[30;99H", 80, 25, 7, {}, {}},
    {"H alone goes home", "abc\x1b[H", 1, 1, 7, {}, {}},
    {"H with one parameter", "\x1b[5H", 1, 5, 7, {}, {}},
    {"f with zero parameters", "\x1b[9;9f\x1b[0;0f", 1, 1, 7, {}, {}},
    {"A counts up", "\x1b[10;10H\x1b[3A", 10, 7, 7, {}, {}},
    {"A with 0 moves one row", "\x1b[10;10H\x1b[0A", 10, 9, 7, {}, {}},
    {"A stops at row 1", "\x1b[10;10H\x1b[99A", 10, 1, 7, {}, {}},
    {"B stops at row 25 without scrolling", "top\x1b[10;10H\x1b[99B", 10, 25, 7, {{1, "top"}},
     {}},
    {"C stops at column 80", "\x1b[10;10H\x1b[99C", 80, 10, 7, {}, {}},
    {"D without parameter moves one column", "\x1b[10;10H\x1b[D", 9, 10, 7, {}, {}},
    {"D stops at column 1", "\x1b[10;10H\x1b[99D", 1, 10, 7, {}, {}},
    {"s and u", "\x1b[5;10Hab\x1b[s\x1b[Hc\x1b[uX", 13, 5, 7,
     {{1, "c"}, {5, "         abX"}}, {}},
    {"u before any s goes to 1,1", "abc\x1b[uX", 2, 1, 7, {{1, "Xbc"}}, {}},
    {"unknown final bytes are consumed", "\x1b[5ZA\x1b[1;2;3qB", 3, 1, 7, {{1, "AB"}}, {}},
    {"a control byte can end a sequence", "\x1b[1\nA", 2, 1, 7, {{1, "A"}, {2, ""}}, {}},
    {"column 80 wraps at once", "\x1b[1;80HX", 1, 2, 7, {{1, std::string(79, ' ') + "X"}},
     {}},
    {"drawing the last cell of row 25 scrolls", "\x1b[25;80H\x1b[44mZ", 1, 25, 0x17,
     {{24, std::string(79, ' ') + "Z"}, {25, ""}}, {{24, "07*79 17*1"}, {25, grey}}},
    {"lf at row 25 scrolls and keeps the column", "top\x1b[25;10Hx\n", 11, 25, 7,
     {{1, ""}, {24, "         x"}, {25, ""}}, {}},
    {"cr never scrolls", "top\x1b[25;1Habc\r", 1, 25, 7, {{1, "top"}, {25, "abc"}}, {}},
    {"^V^A sets the attribute", "\x16\x01\x1F" "ab", 3, 1, 0x1F, {{1, "ab"}},
     {{1, "1F*2 07*78"}}},
    {"^V^B sets blink", "\x16\x02" "a", 2, 1, 0x87, {}, {{1, "87*1 07*79"}}},
    {"^V^C ^V^D ^V^E ^V^F move one step",
     "\x1b[5;5H\x16\x03\x16\x03\x16\x05\x16\x06\x16\x06\x16\x04", 6, 4, 7, {}, {}},
    {"^V^C and ^V^E stop at the top left", "\x16\x03\x16\x05", 1, 1, 7, {}, {}},
    {"^V^D and ^V^F stop at the bottom right without scrolling",
     "top\x1b[25;80H\x16\x04\x16\x06", 80, 25, 7, {{1, "top"}}, {}},
    {"^V^G erases to the end of the line", "abcdef\x1b[4D\x1b[41m\x16\x07", 3, 1, 0x47,
     {{1, "ab"}}, {{1, "07*2 47*78"}}},
    {"^V^H takes row then column", "\x16\x08\x05\x0a" "X", 11, 5, 7, {{5, "         X"}}, {}},
    {"^V^H off the screen draws nothing until the wrap", "\x16\x08\x00\x4f" "XYZ"s, 2, 1, 7,
     {{1, "Z"}}, {}},
    {"unknown ^V command swallows one byte", "\x16\x09" "Zab\x16\xFF" "Zc", 4, 1, 7,
     {{1, "abc"}}, {}},
    {"^V then 0 reads the next byte as the command", "\x16\x00\x01\x1F"s "a", 2, 1, 0x1F,
     {{1, "a"}}, {{1, "1F*1 07*79"}}},
    {"^Y with count 0 draws nothing", "\x19x\x00"s "a", 2, 1, 7, {{1, "a"}}, {}},
    {"^Y with count 200 draws across three lines", "\x19x\xC8", 41, 3, 7,
     {{1, std::string(80, 'x')}, {2, std::string(80, 'x')}, {3, std::string(40, 'x')}}, {}},
    {"^Y repeats a control byte as a character", "\x19\x1b\x03", 4, 1, 7,
     {{1, "\x1b\x1b\x1b"}}, {}},
    {"a parameter that wraps to 10", "\x1b[65546;3H", 3, 10, 7, {}, {}},
    {"a relative move by a wrapped parameter moves one step", "\x1b[10;10H\x1b[40000A", 10, 9,
     7, {}, {}},
    {"a position with a wrapped row goes to row 1", "\x1b[40000;5H", 5, 1, 7, {}, {}},
};
// clang-format on

TEST(EmulatorTest, FeedCases) {
  for (const FeedCase& c : feed_cases) {
    SCOPED_TRACE(c.name);
    // A new screen and state for each case, so that no colour, saved position or half-read
    // sequence carries over to the next one.
    Screen s;
    TerminalState t;
    feed(s, t, c.input);
    // Some expected positions need arithmetic. Row 65546 is 65536 too large for 16 bits and leaves
    // 10; 40000 read as a signed 16-bit number is -25536, which counts as one step or as row 1. ^Y
    // with count 200 fills 80 + 80 + 40 cells and stops at column 41 of row 3. ^V^H with row 0,
    // column 79 loses X and Y off the screen, then wraps to row 1, where Z appears.
    EXPECT_EQ(at(c.x, c.y), at(t.x, t.y));
    EXPECT_EQ(c.attribute, t.attribute);
    // Each input in the table has to complete its last sequence, or this check fails. Unfinished
    // sequences are covered by the tests that follow.
    EXPECT_EQ(term_parse_normal, t.state);
    for (const auto& [row, text] : c.rows) EXPECT_EQ(full_row(text), row_text(s, row)) << row;
    for (const auto& [row, runs] : c.attributes) EXPECT_EQ(runs, row_attributes(s, row)) << row;
    EXPECT_EQ(1, s.cursor_x);  // the hardware cursor moves only at the end of a file
    EXPECT_EQ(1, s.cursor_y);
  }
}

// A sequence may stop at any byte, with other drawing in between (the status line), and still
// come out the same.
TEST(EmulatorTest, SequencesSurviveBeingCutAnywhere) {
  const std::vector<std::string> inputs = {"\x1b[1;31mR\x1b[5;7HX",
                                           "\x16\x08\x03\x04"
                                           "A\x16\x01\x1E"
                                           "B",
                                           "\x19Z\x05\x1b[2;3H\x1b[44m\x1b[K"};
  for (const std::string& input : inputs) {
    Screen whole;
    TerminalState whole_state;
    feed(whole, whole_state, input);
    // The reference screen gets the same extra cell, so the whole buffers can be compared. No
    // input draws on row 25 or scrolls, so the cell stays where it was put whether it is drawn
    // before or after the rest.
    screen_put_cell(whole, 40, 25, '!', 0x70);
    // The bounds include 0 and the full length, where one half is empty and the extra cell is
    // drawn before or after the entire input.
    for (size_t cut = 0; cut <= input.size(); ++cut) {
      Screen s;
      TerminalState t;
      feed(s, t, input.substr(0, cut));
      // This writes to the screen directly while t may be in the middle of a sequence. It must
      // leave position, colour and collected parameters as they are for the second half to
      // continue correctly.
      screen_put_cell(s, 40, 25, '!', 0x70);
      feed(s, t, input.substr(cut));
      ASSERT_EQ(0, std::memcmp(whole.video_buffer, s.video_buffer, video_buffer_size))
          << "cut at " << cut;
      ASSERT_EQ(at(whole_state.x, whole_state.y), at(t.x, t.y));
      ASSERT_EQ(whole_state.attribute, t.attribute);
    }
  }
}

TEST(EmulatorTest, FullScreenScrollsWhenItsLastCellIsDrawn) {
  Screen s;
  TerminalState t;
  std::string input = "\x1b[1;37;44m";
  // 2000 characters are exactly 80 * 25 cells, with one letter per row from A to Y. The last one
  // fills column 80 of row 25 and causes the only scroll.
  for (int i = 0; i < 2000; ++i) input += static_cast<char>('A' + (i / 80) % 26);
  feed(s, t, input);
  for (int y = 1; y <= 24; ++y) {
    // After the scroll, row y holds what was drawn on row y + 1. Row 1 therefore shows B, and row
    // 24 shows Y.
    EXPECT_EQ(std::string(80, static_cast<char>('A' + y % 26)), row_text(s, y)) << y;
    EXPECT_EQ("1F*80", row_attributes(s, y)) << y;
  }
  EXPECT_EQ(blank, row_text(s, 25));
  // The row that scrolls in is grey although 0x1F is still the current colour.
  EXPECT_EQ(grey, row_attributes(s, 25));
  EXPECT_EQ(1, t.x);
  EXPECT_EQ(25, t.y);
  EXPECT_EQ(0x1F, t.attribute);
}

TEST(EmulatorTest, SeventeenthParameterFoldsIntoTheSixteenth) {
  Screen s;
  TerminalState t;
  // The final byte is held back so that the collected parameters can be inspected while the
  // sequence is still open.
  feed(s, t, "\x1b[1;2;3;4;5;6;7;8;9;10;11;12;13;14;15;16;17");
  EXPECT_EQ(term_parse_control, t.state);
  EXPECT_EQ(16, t.parameter_count);
  EXPECT_EQ(15, t.parameters[14]);
  // With the list full, the last separator opens no new slot and the digits of 17 are appended to
  // the 16 already there: 16, 161, 1617.
  EXPECT_EQ(1617, t.parameters[15]);
  feed(s, t, "H");
  EXPECT_EQ(at(2, 1), at(t.x, t.y));  // row 1, column 2
}

// A starting attribute, the text between the bracket and the m, and the attribute expected
// afterwards. The low four bits are the foreground with 0x08 as intensity, bits 4 to 6 the
// background, and 0x80 is blink.
struct SgrCase {
  int from;
  const char* parameters;
  int to;
};

TEST(EmulatorTest, SgrTable) {
  // Parameters apply from left to right, so "31;0;32" loses the red at the 0 and ends as 0x02. A
  // plain colour keeps the intensity bit: 39 turns 0x1C into 0x1F, and "30;40" turns 0x4F into
  // 0x08. 49 clears the background but keeps blink, 0x9E to 0x8E, and 7 swaps the two halves, 0x9E
  // to 0xE9. In "38;5;196" each number stands alone, so only the 5 has an effect, and it sets
  // blink.
  const std::vector<SgrCase> cases = {
      {0x1F, "", 0x07},          {0x1F, "0", 0x07},       {0x07, "1;31", 0x0C},
      {0x07, "1", 0x0F},         {0x07, "5", 0x87},       {0x07, "6", 0x87},
      {0x9E, "7", 0xE9},         {0x17, "7", 0x71},       {0x0F, "22", 0x07},
      {0x87, "25", 0x07},        {0x0F, "34", 0x09},      {0x1C, "39", 0x1F},
      {0x07, "43", 0x67},        {0x9E, "49", 0x8E},      {0x10, "93", 0x1E},
      {0x97, "90", 0x98},        {0x07, "4", 0x07},       {0x07, "38;5;196", 0x87},
      {0x07, "1;5;33;44", 0x9E}, {0x07, "31;0;32", 0x02}, {0x4F, "30;40", 0x08},
      {0x07, "-1", 0x07},
  };
  for (const SgrCase& c : cases) {
    Screen s;
    TerminalState t;
    // Set directly, so that the starting colour doesn't depend on the sequences under test.
    t.attribute = static_cast<uint16_t>(c.from);
    feed(s, t, "\x1b["s + c.parameters + "m");
    EXPECT_EQ(c.to, t.attribute) << std::hex << c.from << " with " << c.parameters;
  }
}

// Gives each test its own temporary directory, screen and terminal state. Within one test s and t
// live on from file to file, which the test of the saved position relies on.
class PlayFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vandrel_pc_XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    dir_ = pattern;
  }
  void TearDown() override {
    // rmdir removes only an empty directory, so the files go first. A test that creates a file
    // without write_file would leave the directory behind.
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_.c_str());
  }
  // Writes the bytes unchanged, including NUL and line ends, and records the path for TearDown.
  std::string write_file(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    files_.push_back(path);
    return path;
  }

  Screen s;
  TerminalState t;
  std::string dir_;
  std::vector<std::string> files_;
};

TEST_F(PlayFileTest, StartsAtTheCallersCursorAndColourAndHandsThemBack) {
  const std::string path = write_file("A.ANS", "ab\x1b[31m");
  int16_t x = 10, y = 3;
  uint16_t attribute = 0x1E;
  // Position and colour are passed in and out: drawing starts from them, and on success they
  // receive the values at the end of the file.
  ASSERT_EQ(1, term_play_file(s, t, path.c_str(), x, y, attribute));
  EXPECT_EQ(full_row("         ab"), row_text(s, 3));
  EXPECT_EQ("07*9 1E*2 07*69", row_attributes(s, 3));
  EXPECT_EQ(12, x);
  EXPECT_EQ(3, y);
  // Red replaces only the colour bits of 0x1E. Background 1 and the intensity bit stay, which
  // gives 0x1C.
  EXPECT_EQ(0x1C, attribute);
  EXPECT_EQ(12, s.cursor_x);
  EXPECT_EQ(3, s.cursor_y);
}

TEST_F(PlayFileTest, CtrlZEndsTheFileAndBytesAreRaw) {
  const std::string path = write_file("Z.ANS",
                                      "a\r\nb\x1A"
                                      "cd\r\n");
  int16_t x = 1, y = 1;
  uint16_t attribute = 7;
  ASSERT_EQ(1, term_play_file(s, t, path.c_str(), x, y, attribute));
  EXPECT_EQ(full_row("a"), row_text(s, 1));
  // The letters after 0x1A must not show up behind the b. The feed table expects the same byte to
  // be drawn, so ending at it belongs to term_play_file and not to term_feed.
  EXPECT_EQ(full_row("b"), row_text(s, 2));
  EXPECT_EQ(blank, row_text(s, 3));
  EXPECT_EQ(2, x);
  EXPECT_EQ(2, y);
}

TEST_F(PlayFileTest, EmptyFileStillPlacesTheHardwareCursor) {
  const std::string path = write_file("EMPTY.ANS", "");
  int16_t x = 5, y = 7;
  uint16_t attribute = 0x1F;
  ASSERT_EQ(1, term_play_file(s, t, path.c_str(), x, y, attribute));
  EXPECT_EQ(5, x);
  EXPECT_EQ(7, y);
  EXPECT_EQ(0x1F, attribute);
  EXPECT_EQ(5, s.cursor_x);
  EXPECT_EQ(7, s.cursor_y);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(blank, row_text(s, row));
}

TEST_F(PlayFileTest, MissingFileChangesNothing) {
  // Moves position, saved position and colour away from their defaults, so that a reset on the
  // failure path would show up in the comparison below.
  feed(s, t, "\x1b[4;9H\x1b[s\x1b[44m");
  const TerminalState before = t;
  int16_t x = 5, y = 7;
  uint16_t attribute = 0x1F;
  EXPECT_EQ(0, term_play_file(s, t, (dir_ + "/NONE.ANS").c_str(), x, y, attribute));
  EXPECT_EQ(5, x);
  EXPECT_EQ(7, y);
  EXPECT_EQ(0x1F, attribute);
  EXPECT_EQ(1, s.cursor_x);
  EXPECT_EQ(0, std::memcmp(&before, &t, sizeof t));
}

TEST_F(PlayFileTest, SavedPositionOutlivesAFileButAnUnfinishedSequenceDoesNot) {
  int16_t x = 1, y = 1;
  uint16_t attribute = 7;
  // The temporary string from write_file lives until the end of the full expression, so its
  // c_str() stays valid during the call.
  ASSERT_EQ(1, term_play_file(s, t, write_file("1.ANS", "\x1b[5;6H\x1b[s\x1b[H").c_str(), x, y,
                              attribute));
  // The restored position is the one the first file saved, row 5 and column 6. The file then
  // breaks off inside a colour sequence.
  ASSERT_EQ(1,
            term_play_file(s, t, write_file("2.ANS", "\x1b[uX\x1b[1;3").c_str(), x, y, attribute));
  EXPECT_EQ(full_row("     X"), row_text(s, 5));
  ASSERT_EQ(1, term_play_file(s, t, write_file("3.ANS", "1mY").c_str(), x, y, attribute));
  // Had the sequence survived, "1m" would have completed "1;31m" and only a red Y would follow the
  // X. Instead all three bytes are drawn as text from column 7, where the second file stopped, and
  // the colour remains 7.
  EXPECT_EQ(full_row("     X1mY"), row_text(s, 5));
  EXPECT_EQ(7, attribute);
}

TEST_F(PlayFileTest, CallersCursorKeepsAPositionOffTheScreenButTheHardwareCursorIsCapped) {
  int16_t x = 1, y = 1;
  uint16_t attribute = 7;
  ASSERT_EQ(
      1, term_play_file(s, t, write_file("FAR.AVT", "\x16\x08\xC8\xC8").c_str(), x, y, attribute));
  EXPECT_EQ(200, x);
  EXPECT_EQ(200, y);
  EXPECT_EQ(80, s.cursor_x);
  EXPECT_EQ(25, s.cursor_y);
}

}  // namespace

namespace {

// term_draws answers for every byte what the normal state does with it: draws it at the cursor
// and moves on, or acts on it and draws nothing.
TEST(EmulatorTest, DrawsAnswersForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    Screen s;
    // The background differs from the terminal's colour 7, so the attribute shows whether the cell
    // was written. Without this, a drawn space would look the same as an untouched blank cell.
    screen_clear(s, 0x1E);
    TerminalState t;
    // Column 5 of row 3 is away from the edges, so drawing one character cannot wrap or scroll,
    // and backspace or carriage return has room to move.
    t.x = 5;
    t.y = 3;
    term_feed(s, t, static_cast<uint8_t>(b));
    const uint8_t* cell = s.video_buffer + screen_offset(5, 3);
    // All three signs are needed. Form feed, for example, leaves a grey cell here too, but the
    // character doesn't match and the cursor doesn't end at column 6.
    const bool drew = cell[0] == b && cell[1] == 7 && t.x == 6;
    EXPECT_EQ(drew, term_draws(static_cast<uint8_t>(b))) << "byte " << b;
  }
}

}  // namespace
