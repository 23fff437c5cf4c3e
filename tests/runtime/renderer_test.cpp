/*
 * Renders short texts with embedded codes through a real Engine and compares the host calls they
 * cause, in order. Plain characters gather in an output buffer that is sent before a code acts on
 * the host, so the split into put_text calls shows where a flush happened. Colour and position
 * values are also checked directly, without rendering. Cursor, mark, elite flag and caller_gone
 * live in the engine and outlast a single render, so cases that share a fixture depend on what ran
 * before them.
 */
#include "engine/runtime/renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/script/engine.h"
#include "tests/support/fake_host.h"

namespace {

using Calls = std::vector<std::string>;

// A struct keeps the members public, which expect_logs needs because it works on the fixture from
// outside.
struct RendererTest : ::testing::Test {
  FakeHost host;
  Engine e{host};

  // Draws text on a fresh engine state and returns what the host saw.
  Calls render(const std::string& text, TextRole role = role_normal, bool elite = false) {
    // Only the call log is emptied here. The cursor and caller_gone carry over from an earlier
    // render in the same test.
    host.calls.clear();
    render_text(e, text.c_str(), role, elite);
    EXPECT_EQ(0, e.out.count) << "output left in the buffer after: " << text;
    return host.calls;
  }
};

struct LogCase {
  const char* text;
  Calls calls;
};

void expect_logs(RendererTest& t, const std::vector<LogCase>& cases) {
  for (const LogCase& c : cases) {
    // Positions with an empty half use the current cursor: "abc%,5%" gives goto 4,5 only when the
    // text starts in column 1.
    t.e.out.cursor_x = 1;
    t.e.out.cursor_y = 1;
    EXPECT_EQ(c.calls, t.render(c.text)) << "text: " << c.text;
  }
}

TEST_F(RendererTest, PlainCharactersAndDroppedControls) {
  // Of an escape sequence only the escape byte itself is dropped, so "[2J" comes out as text. A
  // tab becomes one space, and bytes from 0x7f up pass unchanged.
  expect_logs(*this, {
                         {"Hello", {"put_text \"Hello\""}},
                         {"", {}},
                         {"a\r\nb\x1b[2Jc", {"put_text \"ab[2Jc\""}},
                         {"a\tb", {"put_text \"a b\""}},
                         {"\x01\x07\x08\x0c\x1f", {}},
                         {"\x7f\x80\xfe\xff", {"put_text \"\x7f\x80\xfe\xff\""}},
                     });
}

TEST_F(RendererTest, DoubledCodeCharactersAreLiteralAndLoneOnesDropped) {
  // A pair is consumed first, so "@@@" gives one literal and a lone character that is dropped. A
  // code character without a partner takes no following text with it.
  expect_logs(*this, {
                         {"a@@b", {"put_text \"a@b\""}},
                         {"%%&&^^~~$$__**", {"put_text \"%&^~$_*\""}},
                         {"\xfc\xfc\xfd\xfd", {"put_text \"\xfc\xfd\""}},
                         {"100%% sure", {"put_text \"100% sure\""}},
                         {"mail@host", {"put_text \"mailhost\""}},
                         {"a_b", {"put_text \"ab\""}},
                         {"@@@", {"put_text \"@\""}},
                         {"x$", {"put_text \"x\""}},
                     });
}

TEST_F(RendererTest, LongTextGoesOutInRunsOf256) {
  const std::string text(300, 'x');
  const Calls calls = render(text);
  ASSERT_EQ(2u, calls.size());
  EXPECT_EQ("put_text \"" + std::string(256, 'x') + "\"", calls[0]);
  EXPECT_EQ("put_text \"" + std::string(44, 'x') + "\"", calls[1]);
}

TEST_F(RendererTest, NothingIsDrawnOnceTheCallerIsGone) {
  e.run.caller_gone = 1;
  EXPECT_EQ(Calls{}, render("Hello@14@*\xfc"));
  EXPECT_EQ(Calls{}, render(std::string()));
  host.calls.clear();
  // Calls render_text directly because render takes a std::string, which cannot be built from a
  // null pointer.
  render_text(e, nullptr, role_normal, false);
  EXPECT_TRUE(host.calls.empty());
}

TEST_F(RendererTest, EliteFlagMapsTextButNotLiteralsAndStaysSet) {
  // The doubled @@ and ** come out as they are while the letters around them are mapped. The flag
  // stays in e.out.elite until the next render sets it from its own argument.
  EXPECT_EQ((Calls{"put_text \"\x9F\x69\xEF\xEE @\x92*\x92\""}),
            render("Fine @@a**a", role_plain, true));
  EXPECT_EQ(1, e.out.elite);
  EXPECT_EQ((Calls{"put_text \"Fine\""}), render("Fine", role_plain, false));
  EXPECT_EQ(0, e.out.elite);
}

TEST_F(RendererTest, ColourCodesFlushFirstAndRejectedOnesChangeNothing) {
  // WHITE-BLUE-BLINK is 15 + 1 * 16 + 128 = 159. A rejected colour does not even flush, so the
  // text on both sides of "@300@" goes out in one call.
  expect_logs(*this, {
                         {"@14@Hi", {"set_color 14", "put_text \"Hi\""}},
                         {"ab@WHITE-BLUE-BLINK@cd",
                          {"put_text \"ab\"", "set_color 159", "put_text \"cd\""}},
                         {"a@300@b", {"put_text \"ab\""}},
                         {"a@WHITE-YELLOW@b", {"put_text \"ab\""}},
                         {"a@ @b", {"put_text \"ab\""}},
                         {"@ light red @x", {"set_color 12", "put_text \"x\""}},
                     });
}

// The first half of a pair serves the normal and plain roles, the second the highlighted one; a
// single colour serves both. An empty half sets no colour. The split is at the first comma, which
// leaves "2,3" as the second half of "1,2,3".
TEST_F(RendererTest, ColourPairsChooseByRole) {
  struct Case {
    const char* text;
    TextRole role;
    Calls calls;
  } cases[] = {
      {"@7,112@Opt", role_normal, {"set_color 7", "put_text \"Opt\""}},
      {"@7,112@Opt", role_highlighted, {"set_color 112", "put_text \"Opt\""}},
      {"@7,112@Opt", role_plain, {"set_color 7", "put_text \"Opt\""}},
      {"@YELLOW,WHITE-BLUE@O", role_highlighted, {"set_color 31", "put_text \"O\""}},
      {"@7,@Opt", role_normal, {"set_color 7", "put_text \"Opt\""}},
      {"@7,@Opt", role_highlighted, {"put_text \"Opt\""}},
      {"@,112@Opt", role_normal, {"put_text \"Opt\""}},
      {"@14@Opt", role_highlighted, {"set_color 14", "put_text \"Opt\""}},
      {"@1,2,3@O", role_highlighted, {"put_text \"O\""}},  // "2,3" is no colour
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.calls, render(c.text, c.role)) << c.text << " role " << c.role;
}

// A value is foreground + 16 * background, plus 128 for blink, and -1 means no colour.
// HELLTUERKIS-ROT is 11 + 4 * 16 = 75. A first part above 15 is taken as a whole attribute, so
// "20-1" stays 20 while "100-BLINK" still gains 128. A background above 7 rejects the whole body.
TEST(ColourSpecValue, AllForms) {
  struct Case {
    const char* body;
    int16_t value;
  } cases[] = {
      {"WHITE-BLUE-BLINK", 159},
      {"YELLOW", 14},
      {"30", 30},
      {"0", 0},
      {"255", 255},
      {"256", -1},
      {"300", -1},
      {"99999999999", -1},
      {"WHITE-YELLOW", -1},  // background above 7
      {"15-8", -1},
      {"20-1", 20},  // raw attribute, background ignored
      {"100-BLINK", 228},
      {"-BLUE", 16},  // empty part before '-' is black
      {"white-blue", 31},
      {"WEISS-BLAU", 31},
      {"gelb", 14},
      {"Hellgrau", 7},
      {"DUNKELGRAU", 8},
      {"HELLTUERKIS-ROT", 75},
      {"BLINK", 128},
      {"128", 128},
      {"BLINK-BLUE", 144},  // blink in any position, the foreground stays black
      {"blue-blink", 129},
      {"YELLOW-BLUE-128", 158},
      {" Y ELL\tOW ", 14},
      {"", -1},
      {" \t ", -1},
      {"12a", -1},
      {"PURPLE", -1},
      {"RED-PURPLE", -1},
      {"1-2-3-4-X", 33},  // text after a fourth '-' is discarded
      {"1-2-3-X", -1},    // the third part is still valued
      {"1-2-300", 33},    // and ignored once valued
      {"1--", 1},
      {"+5", -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, colour_spec_value(c.body, static_cast<int>(std::strlen(c.body))))
        << "body \"" << c.body << "\"";
}

TEST(ColourSpecValue, OnlyTheGivenLengthCounts) {
  EXPECT_EQ(14, colour_spec_value("YELLOW-BLUE", 6));
  EXPECT_EQ(-1, colour_spec_value("YELLOW", 0));
}

// An empty word is 0 here, whereas an empty colour body is -1. A number too large for int16_t
// stops at 32767 instead of wrapping round to a value that could pass as a colour.
TEST(ColourWordValue, Words) {
  struct Case {
    const char* word;
    int16_t value;
  } cases[] = {
      {"", 0},
      {"7", 7},
      {"0012", 12},
      {"12a", -1},
      {"BLINK", 128},
      {"blink", 128},
      {"BLACK", 0},
      {"SCHWARZ", 0},
      {"WHITE", 15},
      {"weiss", 15},
      {"ROT", 4},
      {"LIGHTMAGENTA", 13},
      {"HELLVIOLETT", 13},
      {"PURPLE", -1},
      {"-1", -1},
      {"99999999", 32767},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, colour_word_value(c.word)) << c.word;
}

// Blanks are removed before the number is read, so " 1 2 " is 12. Reading stops at the first other
// character, a body without digits gives 0, and large values stop at the int16_t limits.
TEST_F(RendererTest, PositionValue) {
  e.start.start_x = 7;
  e.start.start_y = 9;
  struct Case {
    const char* body;
    int16_t value;
  } cases[] = {
      {"", 0},          {"5", 5},           {"-3", -3},     {"+4", 4},     {"12abc", 12},
      {"abc", 0},       {" 1 2 ", 12},      {"STARTX", 7},  {"starty", 9}, {" START\tX", 7},
      {"99999", 32767}, {"-99999", -32768}, {"STARTXY", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.value, position_value(e, c.body, static_cast<int>(std::strlen(c.body)))) << c.body;
}

TEST_F(RendererTest, AbsolutePositions) {
  e.start.start_x = 7;
  e.start.start_y = 9;
  // Coordinates below 1 are raised to 1, but there is no upper limit at the screen edge: 200,60
  // goes out as given.
  expect_logs(*this, {
                         {"%10,5%X", {"goto 10,5", "put_text \"X\""}},
                         {"abc%,5%", {"put_text \"abc\"", "goto 4,5"}},
                         {"%0,0%", {"goto 1,1"}},
                         {"%-3,2%", {"goto 1,2"}},
                         {"%STARTX,STARTY%", {"goto 7,9"}},
                         {"% 12 , 3 %", {"goto 12,3"}},
                         {"%20%", {"goto 20,1"}},
                         {"%xyz%", {"goto 1,1"}},
                         {"%200,60%", {"goto 200,60"}},
                     });
  render("%30,4%ab%,6%");
  EXPECT_EQ(32, e.out.cursor_x);
  EXPECT_EQ(6, e.out.cursor_y);
}

// Each text first goes to 10,3, so no case depends on the one before. Up 5 from row 3 would be -2
// and stops at 1. A missing distance still sends a goto to the same place, while an unknown
// direction sends none.
TEST_F(RendererTest, RelativeMoves) {
  struct Case {
    const char* text;
    Calls calls;
  } cases[] = {
      {"%10,3%&U5&", {"goto 10,3", "goto 10,1"}},
      {"%10,3%&d2&", {"goto 10,3", "goto 10,5"}},
      {"%10,3%&L100&", {"goto 10,3", "goto 1,3"}},
      {"%10,3%&R 1 0&", {"goto 10,3", "goto 20,3"}},
      {"%10,3%&X5&", {"goto 10,3"}},
      {"%10,3%ab&R2&", {"goto 10,3", "put_text \"ab\"", "goto 14,3"}},
      {"%10,3%&D&", {"goto 10,3", "goto 10,3"}},
      {"%10,3%&D99999999999&", {"goto 10,3", "goto 10,32767"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.calls, render(c.text)) << c.text;
}

struct MacroTest : RendererTest {
  MacroTest() {
    // CODES holds characters that would set a colour, set the mark, show a file, log off and move
    // the cursor if a value were scanned.
    host.variables = {
        {"NAME", "Benjamin"}, {"CITY", "Ulm"}, {"ID", "42"}, {"CODES", "@14@*~MAIN~\xfd%1,1%"}};
    host.environment["VANDREL_RENDER_TEST"] = "from env";
  }
};

// A positive width pads on the right, a negative one on the left, and a second colon centres with
// the odd space on the right: 11 - 8 leaves 3, split into 1 and 2. Padding stops at 200
// characters, hence 8 + 192 for width 250. A width of 0 or without digits leaves the value as it
// is.
TEST_F(MacroTest, ValuesWidthsAndAlignment) {
  struct Case {
    const char* text;
    std::string written;
  } cases[] = {
      {"^NAME^", "Benjamin"},
      {"^ N A M E ^", "Benjamin"},
      {"^name^", "Benjamin"},
      {"^NAME:5^", "Benja"},
      {"^NAME:10^", "Benjamin  "},
      {"^NAME:-10^", "  Benjamin"},
      {"^NAME::11^", " Benjamin  "},
      {"^CITY::10^", "   Ulm    "},
      {"^ID:-6^", "    42"},
      {"^NAME:0^", "Benjamin"},
      {"^NAME:-^", "Benjamin"},
      {"^NAME::-4^", "Benjamin"},
      {"^NAME:250^", "Benjamin" + std::string(192, ' ')},
      {"[^UNKNOWN^]", "[]"},
      {"[^UNKNOWN:4^]", "[    ]"},
      {"^INFO^", "Vandrel 1.00"},
      {"^info:-14^", "  Vandrel 1.00"},
      {"^VDL^", "1.00"},
      {"^%VANDREL_RENDER_TEST^", "from env"},
      {"^%VANDREL_RENDER_TEST:4^", "from"},
      {"[^%VANDREL_RENDER_UNSET^]", "[]"},
      {"[^%VANDREL_RENDER_UNSET:3^]", "[   ]"},
  };
  for (const Case& c : cases) {
    render(c.text);
    EXPECT_EQ(c.written, host.text_written()) << c.text;
  }
}

TEST_F(MacroTest, ValuesAreNeverScannedForCodes) {
  EXPECT_EQ((Calls{"put_text \"[@14@*~MAIN~\xfd%1,1%]\""}), render("[^CODES^]"));
  EXPECT_EQ(0, e.run.caller_gone);
  EXPECT_EQ(0, e.render.mark_set);
}

TEST_F(MacroTest, EliteAppliesToValues) {
  EXPECT_EQ((Calls{"put_text \"B\xEE\xEFJ\x92Mi\xEF\""}), render("^NAME^", role_normal, true));
}

TEST_F(MacroTest, ValuesAreCutAt255AndNamesAt39) {
  host.variables["LONG"] = std::string(300, 'v');
  render("^LONG^");
  EXPECT_EQ(std::string(255, 'v'), host.text_written());

  host.environment["VANDREL_RENDER_LONG"] = std::string(300, 'w');
  render("^%VANDREL_RENDER_LONG^");
  EXPECT_EQ(std::string(255, 'w'), host.text_written());

  // The name in the text has 42 characters, and its first 39 are enough to find the variable.
  const std::string name39(39, 'N');
  host.variables[name39] = "found";
  render("^" + name39 + "XYZ^");
  EXPECT_EQ("found", host.text_written());
}

// A host that fills the whole buffer and forgets the terminating zero for an unknown name.
struct SloppyHost : FakeHost {
  // Writes max_length + 1 bytes and no zero, so the buffer needs room for both and the caller has
  // to end the string itself. The result 0 must suppress the value although the buffer is full.
  int expand_variable(const char* name, char* out, int max_length) override {
    std::memset(out, 'q', static_cast<size_t>(max_length) + 1);
    return std::strcmp(name, "KNOWN") == 0 ? 1 : 0;
  }
};

TEST(MacroHost, ValueBufferIsBoundedWhateverTheHostWrites) {
  SloppyHost host;
  Engine e{host};
  render_text(e, "[^UNKNOWN^]", role_normal, false);
  EXPECT_EQ("[]", host.text_written());
  host.calls.clear();
  render_text(e, "^KNOWN^", role_normal, false);
  EXPECT_EQ(std::string(255, 'q'), host.text_written());
}

TEST_F(RendererTest, ScreenFilesAndModulesReadTheCursorBack) {
  host.on_action = [this](const std::string&) {
    host.cursor_x = 1;
    host.cursor_y = 20;
  };
  EXPECT_EQ((Calls{"put_text \"ab\"", "show_file MAIN", "get_cursor", "put_text \"cd\""}),
            render("ab~MAIN.ANS~cd"));
  EXPECT_EQ(3, e.out.cursor_x);
  EXPECT_EQ(20, e.out.cursor_y);

  // The extension is cut only from the file name, so the dot in the directory SCR.V2 stays. Module
  // names keep theirs.
  expect_logs(*this, {
                         {"~ SUB\\MY FILE.ANS ~", {"show_file SUB\\MYFILE", "get_cursor"}},
                         {"~C:\\SCR.V2\\MAIN~", {"show_file C:\\SCR.V2\\MAIN", "get_cursor"}},
                         {"$MYPEX$", {"run_pex MYPEX", "get_cursor"}},
                         {"$DOOR.PEX$", {"run_pex DOOR.PEX", "get_cursor"}},
                     });
}

TEST_F(RendererTest, ScreenFileAndModuleBodiesLongerThan78AreSkipped) {
  const std::string body78(78, 'F');
  const std::string body79(79, 'F');
  EXPECT_EQ((Calls{"show_file " + body78, "get_cursor"}), render("~" + body78 + "~"));
  EXPECT_EQ((Calls{"run_pex " + body78, "get_cursor"}), render("$" + body78 + "$"));
  // The whole code is skipped, both delimiters included, and the text around it goes out in one
  // call.
  EXPECT_EQ((Calls{"put_text \"ab\""}), render("a~" + body79 + "~b"));
  EXPECT_EQ((Calls{"put_text \"ab\""}), render("a$" + body79 + "$b"));
}

TEST_F(RendererTest, PauseFlushesAndWaits) {
  // "ab" is sent before the wait begins. The clock runs on across the renders below: 18, then 18 +
  // 10 = 28.
  EXPECT_EQ((Calls{"put_text \"ab\"", "put_text \"cd\""}), render("ab_18_cd"));
  EXPECT_EQ(18u, host.ticks);
  render("_ 1 0_");
  EXPECT_EQ(28u, host.ticks);
  render("_abc_");  // no number: no wait
  EXPECT_EQ(28u, host.ticks);
}

TEST_F(RendererTest, APauseThatOutlastsTheCallStopsTheText) {
  host.end_at_tick = 40;
  EXPECT_EQ((Calls{"put_text \"ab\""}), render("ab_-1_cd"));  // negative: until the call ends
  EXPECT_EQ(1, e.run.caller_gone);
  EXPECT_EQ(40u, host.ticks);
}

TEST_F(RendererTest, MarkTakesTheCursorAfterTheTextBeforeIt) {
  EXPECT_EQ((Calls{"goto 10,5", "put_text \"ab\"", "put_text \"cd\""}), render("%10,5%ab*cd"));
  EXPECT_EQ(1, e.render.mark_set);
  EXPECT_EQ(12, e.render.mark_x);
  EXPECT_EQ(5, e.render.mark_y);
}

TEST_F(RendererTest, ClearScreenOnlyWhenTheCallerAllowsIt) {
  e.out.cursor_x = 30;
  e.out.cursor_y = 7;
  // The literal is split because a hex escape would take the following "cd" as more digits.
  // Clearing puts the cursor at 1,1, and "cd" moves it to column 3.
  EXPECT_EQ((Calls{"put_text \"ab\"", "clear_screen", "put_text \"cd\""}), render("ab\xfc"
                                                                                  "cd"));
  EXPECT_EQ(3, e.out.cursor_x);
  EXPECT_EQ(1, e.out.cursor_y);

  host.clear_allowed = 0;
  // A refused clear still flushes but leaves the cursor alone, so it moves on from 3 by two
  // letters twice, to 7.
  EXPECT_EQ((Calls{"put_text \"ab\"", "put_text \"cd\""}), render("ab\xfc"
                                                                  "cd"));
  EXPECT_EQ(7, e.out.cursor_x);
}

TEST_F(RendererTest, LogOffEndsTheTextAtOnce) {
  EXPECT_EQ((Calls{"put_text \"ab\"", "log_off"}), render("ab\xfd"
                                                          "cd@14@~MAIN~"));
  EXPECT_EQ(1, e.run.caller_gone);
  EXPECT_EQ(Calls{}, render("more"));
}

}  // namespace
