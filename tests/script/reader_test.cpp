/*
 * Checks how script text becomes the model of settings, global keys, menu options and tasks. Most
 * tests pass bytes from memory through load_script_bytes and then look at e.script or, after a
 * failure, at e.reader.error_text; two go through load_script and the file system. A load takes
 * the text line by line, matches a keyword at the start of the line, splits the rest into
 * parameters and stores the values, stopping at the first error. The number, key and parameter
 * parsers are also called on their own with tables of inputs.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace std::string_literals;

class ReaderTest : public ::testing::Test {
 protected:
  // Messages take the script's name from this field and not from the path that is opened, so it
  // has to be set before a load.
  void SetUp() override { e.reader.script_name = "MAIN.VSC"; }

  // Loads text as the script MAIN.VSC.
  bool load(const std::string& text) { return load_script_bytes(e, text.data(), text.size()); }
  // Loads text, which must fail, and answers the message.
  std::string error_of(const std::string& text) {
    EXPECT_FALSE(load(text)) << text;
    return e.reader.error_text;
  }
  // Access through at() throws if the load built too few options, so a wrong count fails the test
  // instead of reading past the table.
  const MenuOption& option(size_t i) const { return e.script.options.at(i); }

  TempDir dir;
  FakeHost host;
  // The engine is built from the host, and members are constructed in the order of their
  // declaration, so the host must stand above it.
  Engine e{host};
};

std::string repeat(const std::string& line, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += line;
  return out;
}

TEST_F(ReaderTest, ScriptUsingEveryKeywordFillsTheModel) {
  ASSERT_TRUE(
      load("; Main menu\n"
           "\tglobalhotkeys \"QG\"\n"
           "globalkey #27,X\n"
           "startmenu 2\n"
           "show \"MAIN.ANS\"\n"
           "numeric\nstatic\nelitemenu\nelitetask\nnofresh\nnoloop\nnocheck\nnoglobalcheck\nlog\n"
           "forceansi\n"
           "hide 79,24,1\n"
           "printstart \"start\"\nprintend \"end\"\nuserdoes \"Browsing\"\ntimeslice 4\n"
           "menu \"@1,1Files\"\n"
           "  help \"The file areas\"\n"
           "  hotkey F\n  returnkey #18432\n  function 12,\"/A=3\"\n  restart\n"
           "  leftgoto 2\n  rightgoto 3\n  upgoto 4\n  downgoto 5\n"
           "  leftkey a\n  rightkey b\n  upkey c\n  downkey d\n"
           "task \"Tick\"\nwait 18\n"
           "menu \"Mail\"\n"));
  EXPECT_EQ("", e.reader.error_text);

  const ScriptSettings& s = e.script.settings;
  EXPECT_EQ(2, s.start_option);
  // The reader cuts the extension of a show file, so MAIN.ANS is stored as MAIN.
  EXPECT_EQ("MAIN", s.show_file.value_or("absent"));
  EXPECT_EQ(1, s.numeric);
  EXPECT_EQ(1, s.static_option);
  EXPECT_EQ(1, s.elite_menu);
  EXPECT_EQ(1, s.elite_task);
  EXPECT_EQ(1, s.no_fresh);
  EXPECT_EQ(1, s.no_loop);
  EXPECT_EQ(1, s.no_check);
  EXPECT_EQ(1, s.no_global_check);
  EXPECT_EQ(1, s.log);
  EXPECT_EQ(1, s.emulation);
  EXPECT_EQ(1, s.hide_enabled);
  EXPECT_EQ(79, s.hide_x);
  EXPECT_EQ(24, s.hide_y);
  EXPECT_EQ(1, s.hide_keep_visible);
  EXPECT_EQ("start", s.print_start.value_or("absent"));
  EXPECT_EQ("end", s.print_end.value_or("absent"));
  EXPECT_EQ("Browsing", s.userdoes_text.value_or("absent"));
  EXPECT_EQ(4, s.timeslice);

  // The quoted list "QG" gives two entries whose value is the key itself, and the globalkey line
  // adds a third with a value of its own.
  ASSERT_EQ(3u, e.script.global_keys.size());
  EXPECT_EQ('Q', e.script.global_keys[0].key);
  EXPECT_EQ('G', e.script.global_keys[1].value);
  EXPECT_EQ(27, e.script.global_keys[2].key);
  EXPECT_EQ('X', e.script.global_keys[2].value);

  ASSERT_EQ(2u, e.script.options.size());
  const MenuOption& files = option(0);
  EXPECT_EQ("@1,1Files", files.text);
  EXPECT_EQ("The file areas", files.help.value_or("absent"));
  EXPECT_EQ('F', files.hotkey);
  // 18432 is 0x4800, an extended key with a zero low byte, which a script can write only in the
  // number form.
  EXPECT_EQ(key_up, files.return_key);
  EXPECT_EQ(12, files.function);
  EXPECT_EQ("/A=3", files.function_data.value_or("absent"));
  EXPECT_EQ(1, files.restart);
  EXPECT_EQ(2, files.goto_option[direction_left]);
  EXPECT_EQ(3, files.goto_option[direction_right]);
  EXPECT_EQ(4, files.goto_option[direction_up]);
  EXPECT_EQ(5, files.goto_option[direction_down]);
  EXPECT_EQ('a', files.direction_key[direction_left]);
  EXPECT_EQ('b', files.direction_key[direction_right]);
  EXPECT_EQ('c', files.direction_key[direction_up]);
  EXPECT_EQ('d', files.direction_key[direction_down]);

  // The second option has no lines of its own after its menu line, so it shows that nothing
  // carries over from the option before it.
  const MenuOption& mail = option(1);
  EXPECT_EQ("Mail", mail.text);
  EXPECT_FALSE(mail.help.has_value());
  EXPECT_FALSE(mail.function_data.has_value());
  EXPECT_EQ(0, mail.hotkey);
  EXPECT_EQ(0, mail.restart);

  ASSERT_EQ(1u, e.script.tasks.size());
  EXPECT_EQ("Tick", e.script.tasks[0].text);
  EXPECT_EQ(18, e.script.tasks[0].wait);
}

// Every message, with its full text and line number.
TEST_F(ReaderTest, ErrorMessages) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {
      {"; menu\n\nbogus 1\nmenu \"A\"\n", "ERROR -> Unknown keyword in line 3 (MAIN.VSC)"},
      {"1menu \"A\"\n", "ERROR -> Unknown keyword in line 1 (MAIN.VSC)"},
      {"\"menu\" \"A\"\n", "ERROR -> Unknown keyword in line 1 (MAIN.VSC)"},
      {"menu Files\n", "ERROR -> \" expected in line 1 (MAIN.VSC)"},
      {"menu ; \"Files\"\n", "ERROR -> \" expected in line 1 (MAIN.VSC)"},
      {"menu \"A\"\nhelp \"unclosed\n", "ERROR -> \" expected in line 2 (MAIN.VSC)"},
      {"menu \"A\"\nfunction 5,\"data\n", "ERROR -> \" expected in line 2 (MAIN.VSC)"},
      {"menu \"ends in escaped quote\xF8\"\n", "ERROR -> \" expected in line 1 (MAIN.VSC)"},
      {"noloopx\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"restart 1\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"globalkey a,b,c\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"globalkey a,b,c,d\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"globalkey a,b,c,d,e\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"globalkey \"a\" b\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"hide 1\n", "ERROR -> Too few parameters in line 1 (MAIN.VSC)"},
      {"hide 1,,3\n", "ERROR -> Too few parameters in line 1 (MAIN.VSC)"},
      {"menu \"A\"\nfunction 5,\n", "ERROR -> Too few parameters in line 2 (MAIN.VSC)"},
      {"menu \"A\"\nhotkey ; none\n", "ERROR -> Too few parameters in line 2 (MAIN.VSC)"},
      {"hide ,5\n", "ERROR -> Too few parameters in line 1 (MAIN.VSC)"},
      {"startmenu ,3\n", "ERROR -> Too many parameters in line 1 (MAIN.VSC)"},
      {"help \"x\"\nmenu \"A\"\n", "ERROR -> Keyword outside block in line 1 (MAIN.VSC)"},
      {"task \"T\"\ndownkey x\n", "ERROR -> Keyword outside block in line 2 (MAIN.VSC)"},
      {"menu \"A\"\nwait 5\n", "ERROR -> Keyword outside block in line 2 (MAIN.VSC)"},
      // The parameter checks come before the block check.
      {"help\n", "ERROR -> \" expected in line 1 (MAIN.VSC)"},
      {"wait\n", "ERROR -> Too few parameters in line 1 (MAIN.VSC)"},
      {"", "ERROR -> No menu or task defined (MAIN.VSC)"},
      {"; only globals\n\nglobalkey a\nstartmenu 2\nlog\n",
       "ERROR -> No menu or task defined (MAIN.VSC)"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.error, error_of(c.script)) << c.script;
}

TEST_F(ReaderTest, FileThatCannotBeOpenedOrRead) {
  EXPECT_FALSE(load_script(e, (dir.path() + "/MISSING.VSC").c_str()));
  EXPECT_EQ("ERROR -> Could not open VSC-file (MAIN.VSC)", e.reader.error_text);

  // A directory opens on some systems but cannot be read: no partial script may come of it.
  e.reader.error_text.clear();
  // The text was cleared just before, so the message checked next must come from this second load.
  EXPECT_FALSE(load_script(e, dir.path().c_str()));
  EXPECT_EQ("ERROR -> Could not open VSC-file (MAIN.VSC)", e.reader.error_text);
}

// The menu line after the bogus one is never reached, which leaves two options. A caller therefore
// has to go by the result of the load, not by whether the tables hold anything.
TEST_F(ReaderTest, ErrorEndsTheLoadAndKeepsWhatWasBuilt) {
  EXPECT_EQ("ERROR -> Unknown keyword in line 3 (MAIN.VSC)",
            error_of("menu \"A\"\nmenu \"B\"\nbogus\nmenu \"C\"\n"));
  ASSERT_EQ(2u, e.script.options.size());
  EXPECT_EQ("B", option(1).text);

  // The next load starts afresh: no stale message, no options of the failed load.
  ASSERT_TRUE(load("task \"T\"\n"));
  EXPECT_EQ("", e.reader.error_text);
  EXPECT_TRUE(e.script.options.empty());
}

// What follows the matched keyword is treated as its parameter text. For a keyword that takes a
// quoted text, the letters up to the quote are skipped, as "item" is in menuitem; for the others
// they are the parameter, so hotkeyX sets the key X.
TEST_F(ReaderTest, KeywordsIgnoreCaseAndLongestPrefixWins) {
  ASSERT_TRUE(
      load("MENU \"one\"\n"
           "Menu \"two\"\n"
           "menuitem \"three\"\n"  // "menu"
           "hotkeyX\n"             // "hotkey" with X
           "HelpMe \"h\"\n"        // "help"
           "globalkeys\n"          // "globalkey" with s, not "globalhotkeys"
           "GLOBALHOTKEYS \"z\"\n"));
  ASSERT_EQ(3u, e.script.options.size());
  EXPECT_EQ("three", option(2).text);
  EXPECT_EQ('X', option(2).hotkey);
  EXPECT_EQ("h", option(2).help.value_or("absent"));
  ASSERT_EQ(2u, e.script.global_keys.size());
  EXPECT_EQ('s', e.script.global_keys[0].key);
  EXPECT_EQ('z', e.script.global_keys[1].key);
}

// Reading stops after the first quoted text, so the open quote later in the menu line is no error.
// Semicolons and commas inside the quotes are plain text and neither start a comment nor separate
// parameters.
TEST_F(ReaderTest, QuotedKeywordSkipsToTheQuoteAndIgnoresTheRest) {
  ASSERT_TRUE(
      load("menu = \"Files\", more words \"and an open quote\n"
           "help:\"a;b,c\" ; comment\n"
           "task\"T\"x\n"));
  EXPECT_EQ("Files", option(0).text);
  EXPECT_EQ("a;b,c", option(0).help.value_or("absent"));
  EXPECT_EQ("T", e.script.tasks.at(0).text);
}

TEST_F(ReaderTest, EscapeByteTakesTheNextCharacterLiterally) {
  ASSERT_TRUE(
      load("menu \"say \xF8\"hi\xF8\"\"\n"  // escaped quotes inside a quoted text
           "function 1,a\xF8,b\xF8;c\n"     // escaped separators inside a bare text
           "hotkey \xF8\n"                  // at the end of the line: an ordinary byte
           "menu \"B\"\n"
           "function 2,x \xF8 \n"     // an escaped blank is not trimmed
           "returnkey \xF8\xF8\n"));  // escaped escape
  EXPECT_EQ("say \"hi\"", option(0).text);
  EXPECT_EQ("a,b;c", option(0).function_data.value_or("absent"));
  EXPECT_EQ(0xF8, option(0).hotkey);
  // The result has two blanks: the plain one after x, and the escaped one, which stops the
  // trimming before it reaches the other.
  EXPECT_EQ("x  ", option(1).function_data.value_or("absent"));
  EXPECT_EQ(0xF8, option(1).return_key);
}

TEST_F(ReaderTest, EmptyQuotedTextIsPresentAndOmittedTextIsAbsent) {
  ASSERT_TRUE(
      load("menu \"\"\nhelp \"\"\nhotkey \"\"\nfunction 3,\"\"\n"
           "menu \"B\"\nfunction 4,data\nfunction 5\n"
           "printstart \"\"\n"));
  EXPECT_EQ("", option(0).text);
  // Compared with an optional that holds an empty text, an absent help would differ; a plain
  // comparison through value_or("") could not tell the two apart.
  EXPECT_EQ(std::optional<std::string>(""), option(0).help);
  // An empty text has no first byte, so the key becomes 0, the value that matches no key.
  EXPECT_EQ(0, option(0).hotkey);
  EXPECT_EQ(std::optional<std::string>(""), option(0).function_data);
  EXPECT_FALSE(option(1).help.has_value());
  // A one-parameter "function" keeps the earlier data.
  EXPECT_EQ(5, option(1).function);
  EXPECT_EQ("data", option(1).function_data.value_or("absent"));
  EXPECT_EQ(std::optional<std::string>(""), e.script.settings.print_start);
  EXPECT_FALSE(e.script.settings.print_end.has_value());
}

TEST_F(ReaderTest, LaterTextsReplaceEarlierOnes) {
  ASSERT_TRUE(
      load("show \"OLD.ANS\"\nshow \"SUB.V2\\NEW\"\nuserdoes \"a\"\nuserdoes \"b\"\n"
           "menu \"A\"\nhelp \"first\"\nhelp \"second\"\n"
           "forceavatar\nforceansi\n"));
  // The dot belongs to the directory SUB.V2, so nothing is cut from this name.
  EXPECT_EQ("SUB.V2\\NEW", e.script.settings.show_file.value_or("absent"));
  EXPECT_EQ("b", e.script.settings.userdoes_text.value_or("absent"));
  EXPECT_EQ("second", option(0).help.value_or("absent"));
  // The two force keywords write the same field, 1 for forceansi and 2 for forceavatar, and the
  // last one wins. The next load has them in the other order.
  EXPECT_EQ(1, e.script.settings.emulation);
  ASSERT_TRUE(load("forceansi\nforceavatar\ntask \"T\"\n"));
  EXPECT_EQ(2, e.script.settings.emulation);
}

// Hiding is on in the cases where both coordinates are above zero. The position is stored even
// when it turns hiding off, and a line without a third parameter sets the keep flag back to 0:
// after "hide 10,5,1", the line "hide 10,0" leaves 0, 10, 0 and 0.
TEST_F(ReaderTest, HideIsDecidedByItsLastLine) {
  struct Case {
    const char* lines;
    int enabled, x, y, keep;
  } cases[] = {
      {"hide 10,5\n", 1, 10, 5, 0},
      {"hide 10,5,1\n", 1, 10, 5, 1},
      {"hide 10,0\n", 0, 10, 0, 0},
      {"hide -1,5\n", 0, -1, 5, 0},
      {"hide 10,5,1\nhide 10,0\n", 0, 10, 0, 0},
      {"hide 10,0\nhide 3,4\n", 1, 3, 4, 0},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(load(std::string(c.lines) + "task \"T\"\n")) << c.lines;
    const ScriptSettings& s = e.script.settings;
    EXPECT_EQ(c.enabled, s.hide_enabled) << c.lines;
    EXPECT_EQ(c.x, s.hide_x) << c.lines;
    EXPECT_EQ(c.y, s.hide_y) << c.lines;
    EXPECT_EQ(c.keep, s.hide_keep_visible) << c.lines;
  }
}

// The second script has no settings at all, so what is read afterwards is either a default or left
// over from the first. Only the hide position 7,8 survives, with hiding itself switched off. The
// start option and the time slice go back to 1, not to 0.
TEST_F(ReaderTest, LoadResetsSettingsButTheHidePosition) {
  ASSERT_TRUE(
      load("hide 7,8,1\nstartmenu 3\ntimeslice 9\nlog\nstatic\nforceansi\nshow \"X\"\n"
           "task \"T\"\n"));
  ASSERT_TRUE(load("task \"T\"\n"));
  const ScriptSettings& s = e.script.settings;
  EXPECT_EQ(0, s.hide_enabled);
  EXPECT_EQ(7, s.hide_x);
  EXPECT_EQ(8, s.hide_y);
  EXPECT_EQ(0, s.hide_keep_visible);
  EXPECT_EQ(1, s.start_option);
  EXPECT_EQ(1, s.timeslice);
  EXPECT_EQ(0, s.log);
  EXPECT_EQ(0, s.static_option);
  EXPECT_EQ(0, s.emulation);
  EXPECT_FALSE(s.show_file.has_value());
}

// A value is first reduced to a signed 16-bit number and only then checked: 40000 becomes 40000 -
// 65536 = -25536, and 65537 becomes 1. Negative waits and time slices turn into 0, while start,
// goto and function numbers keep their sign.
TEST_F(ReaderTest, NumbersWrapToSixteenBitsAndNegativeWaitsBecomeZero) {
  ASSERT_TRUE(
      load("startmenu 40000\n"
           "timeslice -4\n"
           "menu \"A\"\nleftgoto 65537\nrightgoto -2\nupgoto 12abc\ndowngoto \" +7\"\n"
           "function 99999999999999999999\n"
           "task \"T\"\nwait -5\n"
           "task \"U\"\nwait 32768\n"
           "task \"V\"\nwait x\n"));
  EXPECT_EQ(-25536, e.script.settings.start_option);
  EXPECT_EQ(0, e.script.settings.timeslice);
  EXPECT_EQ(1, option(0).goto_option[direction_left]);
  EXPECT_EQ(-2, option(0).goto_option[direction_right]);
  EXPECT_EQ(12, option(0).goto_option[direction_up]);
  EXPECT_EQ(7, option(0).goto_option[direction_down]);
  // 10^20 - 1 modulo 65536 is 65535, that is -1.
  EXPECT_EQ(-1, option(0).function);
  EXPECT_EQ(0, e.script.tasks[0].wait);
  // 32768 wraps to -32768 before the check for negative waits, so the longest wait a script can
  // ask for is 32767.
  EXPECT_EQ(0, e.script.tasks[1].wait);  // wrapped below zero
  EXPECT_EQ(0, e.script.tasks[2].wait);
}

// Blanks may stand before the sign but not after it, and at most one sign is taken, so "- 5" and
// "--5" have no digits where they are expected and give 0. The first character that is no digit
// ends the number. Beyond 16 bits the value wraps: -32769 gives 32767.
TEST(ParseNumber, DecimalWithBlanksAndSign) {
  struct Case {
    const char* text;
    int16_t value;
  } cases[] = {{"0", 0},          {"123", 123},      {"  -45", -45}, {"\t+6", 6},
               {"7x9", 7},        {"", 0},           {"-", 0},       {"x1", 0},
               {"32767", 32767},  {"32768", -32768}, {"65535", -1},  {"65536", 0},
               {"-32769", 32767}, {"- 5", 0},        {"--5", 0},     {"1 2", 1}};
  for (const Case& c : cases) EXPECT_EQ(c.value, parse_number(c.text)) << c.text;
}

// The number form needs a digit right after the hash; otherwise the hash itself is the key, as in
// "#-5". Numbers wrap at 65536, so "#65537" is key 1. The byte 0x81 must come out as 0x81 and not
// as a negative value extended to 16 bits.
TEST(ParseKey, HashNumberOrFirstByte) {
  struct Case {
    const char* text;
    KeyCode key;
  } cases[] = {{"#27", 27},   {"#18432", key_up}, {"#", '#'}, {"#x", '#'},
               {"#-5", '#'},  {"AB", 'A'},        {"", 0},    {"\x81", 0x81},
               {"#65537", 1}, {"#0", 0},          {"#3x", 3}, {"x#3", 'x'}};
  for (const Case& c : cases) EXPECT_EQ(c.key, parse_key(c.text)) << c.text;
}

// A comma always announces another parameter, so "a," has two, the second empty, while a blank or
// comment-only text has none. With quoted_keyword set, only the first quoted text is taken and
// whatever follows it is ignored.
TEST(SplitParameters, BareAndQuotedParameters) {
  struct Case {
    const char* text;
    bool quoted_keyword;
    std::vector<std::string> expected;  // "q:" marks a quoted parameter
  } cases[] = {
      {"", false, {}},
      {"  ; comment", false, {}},
      {"a", false, {"a"}},
      {" a , b\t,c  ", false, {"a", "b", "c"}},
      {"a b;c", false, {"a b"}},
      {"a,", false, {"a", ""}},
      {"a,,b", false, {"a", "", "b"}},
      {"\"x;y,z\",w", false, {"q:x;y,z", "w"}},
      {"\"\"", false, {"q:"}},
      {"\"a\" , \"b\" ;", false, {"q:a", "q:b"}},
      {"1,2,3,4", false, {"1", "2", "3", "4"}},
      {"\"only\" junk, \"and more", true, {"q:only"}},
      {"\"a\",b", true, {"q:a"}},
  };
  FakeHost host;
  Engine e(host);
  for (const Case& c : cases) {
    ParameterList list;
    const int count = split_parameters(e, c.text, 5, c.quoted_keyword, list);
    std::vector<std::string> got;
    // The mark keeps a quoted parameter apart from a bare one with the same text, since the two
    // would otherwise compare equal.
    for (int i = 0; i < count; ++i)
      got.push_back((list.items[i].quoted ? "q:" : "") + std::string(list.items[i].text));
    EXPECT_EQ(c.expected, got) << c.text;
    // A failed split answers -1, which also leaves the collected list empty and would pass for the
    // cases without parameters, so the count is compared as well.
    EXPECT_EQ(static_cast<int>(c.expected.size()), count) << c.text;
    EXPECT_EQ("", e.reader.error_text) << c.text;
  }
}

// The splitter itself refuses a fifth parameter; lower limits depend on the keyword, which it
// isn't given. After a closing quote only a comma, a comment or the end of the text may follow, so
// two quoted texts in a row are one too many.
TEST(SplitParameters, ErrorsReportTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"1,2,3,4,5", "ERROR -> Too many parameters in line 7 (X.VSC)"},
      {"\"a\"b", "ERROR -> Too many parameters in line 7 (X.VSC)"},
      {"\"a\" \"b\"", "ERROR -> Too many parameters in line 7 (X.VSC)"},
      {"a,\"open", "ERROR -> \" expected in line 7 (X.VSC)"},
  };
  FakeHost host;
  Engine e(host);
  e.reader.script_name = "X.VSC";
  for (const Case& c : cases) {
    ParameterList list;
    EXPECT_EQ(-1, split_parameters(e, c.text, 7, false, list)) << c.text;
    EXPECT_EQ(c.error, e.reader.error_text) << c.text;
  }
}

TEST_F(ReaderTest, OverlongLinesAreReadInPiecesThatEachCount) {
  // 1023 characters fill one read; the line feed after them is a read (a blank line) of its own.
  const std::string full = ";" + std::string(1022, 'x');
  // The first read takes the 1023 characters, the second the lone line feed, and bogus comes with
  // the third.
  EXPECT_EQ("ERROR -> Unknown keyword in line 3 (MAIN.VSC)", error_of(full + "\nbogus\n"));
  // With CR LF endings the pair counts as one character, as in a DOS text file.
  const std::string shorter = ";" + std::string(1021, 'x');
  EXPECT_EQ("ERROR -> Unknown keyword in line 2 (MAIN.VSC)", error_of(shorter + "\r\nbogus\r\n"));
  // The rest of a long line is parsed as a line.
  EXPECT_EQ("ERROR -> Unknown keyword in line 2 (MAIN.VSC)", error_of(full + "bogus\n"));
  ASSERT_TRUE(load(full + "task \"rest\"\n"));
  EXPECT_EQ("rest", e.script.tasks.at(0).text);
  // A quoted text cut by the read is unclosed.
  EXPECT_EQ("ERROR -> \" expected in line 1 (MAIN.VSC)",
            error_of("menu \"" + std::string(1100, 'a') + "\"\n"));
  // A text that fills the whole read is kept whole.
  const std::string text(1023 - 7, 'b');
  // The keyword, the blank and the two quotes take 7 of the 1023 characters, which leaves 1016 for
  // the text.
  ASSERT_TRUE(load("menu \"" + text + "\"\n"));
  EXPECT_EQ(text, option(0).text);
}

// A carriage return, the byte 0x1A or a zero byte ends the text of a line, and what follows up to
// the line feed is dropped. That is why none of the bogus words in the first script is reported.
TEST_F(ReaderTest, LineEndsAtCarriageReturnSubstituteOrZeroByte) {
  ASSERT_TRUE(
      load("menu \"A\"\x1A junk \"x\n"
           "\x1A bogus\n"
           "restart\r bogus\n"
           "menu \"B\"\r\n"
           "hotkey q\rbogus\r\n"));
  ASSERT_EQ(2u, e.script.options.size());
  EXPECT_EQ(1, option(0).restart);
  EXPECT_EQ('q', option(1).hotkey);
  // The line after a substitute byte is still read: it does not end the file.
  EXPECT_EQ("ERROR -> Unknown keyword in line 3 (MAIN.VSC)",
            error_of("menu \"A\"\nrestart\x1A\nbogus\n"));
  // A zero byte ends its line; the lines after it are counted as read.
  EXPECT_EQ("ERROR -> Unknown keyword in line 3 (MAIN.VSC)",
            error_of("menu \"A\"\nrestart\0 bogus\nbogus\n"s));
  // The s suffix keeps the zero byte inside the string, where a plain literal would end at it. The
  // closing quote lies behind that byte, so the reader never sees it.
  EXPECT_EQ("ERROR -> \" expected in line 1 (MAIN.VSC)", error_of("menu \"A\0\"\n"s));
}

TEST_F(ReaderTest, CapacitiesOfTheFormat) {
  ASSERT_TRUE(load(repeat("menu \"o\"\n", 128) + repeat("task \"t\"\n", 512)));
  EXPECT_EQ(128u, e.script.options.size());
  EXPECT_EQ(512u, e.script.tasks.size());

  EXPECT_EQ("ERROR -> Too many \"menu\" defined in line 129 (MAIN.VSC)",
            error_of(repeat("menu \"o\"\n", 129)));
  // The line that was one too many adds nothing, and the 128 options before it stay.
  EXPECT_EQ(128u, e.script.options.size());
  EXPECT_EQ("ERROR -> Too many \"task\" defined in line 514 (MAIN.VSC)",
            error_of("; tasks\n" + repeat("task \"t\"\n", 513)));
}

TEST_F(ReaderTest, GlobalKeyTableHoldsOneHundredTwentyEightDistinctKeys) {
  std::string keys;
  // The keys 256 to 383 lie above one byte and are compared whole, so key 353, which is 0x161,
  // does not collide with the letter 'a'.
  for (int i = 0; i < 128; ++i) keys += "globalkey #" + std::to_string(256 + i) + "\n";
  // Redefining a key in a full table only updates it; letters match in either case.
  ASSERT_TRUE(load("globalkey a,1\n" + keys.substr(keys.find('\n') + 1) +
                   "globalkey A,2\nglobalhotkeys \"aaa\"\ntask \"T\"\n"));
  // The first of the 128 generated lines was cut off to make room for 'a', which fills the table
  // exactly. The later lines for 'A' and "aaa" find that entry by its folded key and change only
  // its value, last to 'a'.
  ASSERT_EQ(128u, e.script.global_keys.size());
  EXPECT_EQ('a', e.script.global_keys[0].key);
  EXPECT_EQ('a', e.script.global_keys[0].value);

  EXPECT_EQ("ERROR -> Too many global hotkeys defined in line 130 (MAIN.VSC)",
            error_of("task \"T\"\n" + keys + "globalkey z\n"));
  // Digits and the upper half of the code page: more than 128 keys that differ when folded.
  std::string bytes = "0123456789";
  // Ten digits and 128 upper bytes make 138 keys. Six accented pairs fold together, which leaves
  // 132, still more than the table holds.
  for (int b = 0x80; b <= 0xFF; ++b) {
    if (b == 0xF8) bytes += '\xF8';  // escaped, as it would otherwise escape the next byte
    bytes += static_cast<char>(b);
  }
  EXPECT_EQ("ERROR -> Too many global hotkeys defined in line 2 (MAIN.VSC)",
            error_of("task \"T\"\nglobalhotkeys \"" + bytes + "\"\n"));
  EXPECT_EQ(128u, e.script.global_keys.size());
}

// Entries keep the order in which their keys first appear. The blank inside the quotes is a key
// like the others, and 'A' adds no entry because it matches 'a'.
TEST_F(ReaderTest, GlobalHotkeysTakeEveryByteInOrder) {
  ASSERT_TRUE(load("globalhotkeys \"ab A\x81\"\ntask \"T\"\n"));
  ASSERT_EQ(4u, e.script.global_keys.size());
  EXPECT_EQ('a', e.script.global_keys[0].key);
  EXPECT_EQ('A', e.script.global_keys[0].value);  // updated by the later "A"
  EXPECT_EQ('b', e.script.global_keys[1].key);
  EXPECT_EQ(' ', e.script.global_keys[2].key);
  EXPECT_EQ(0x81, e.script.global_keys[3].key);
}

// The reader keeps the current option and the current task apart, so opening one kind of block
// does not close the other. In the last line, "wait 4" still goes to T2 although a menu was opened
// in between.
TEST_F(ReaderTest, BlocksStayOpenUntilTheNextLineOfTheirKind) {
  ASSERT_TRUE(
      load("menu \"A\"\ntask \"T1\"\nhotkey x\n"  // option keyword after a task: still option A
           "menu \"B\"\nwait 9\n"                 // wait after a menu: still task T1
           "task \"T2\"\nmenu \"C\"\nwait 4\n"));
  EXPECT_EQ('x', option(0).hotkey);
  EXPECT_EQ(9, e.script.tasks[0].wait);
  EXPECT_EQ(4, e.script.tasks[1].wait);
}

// The blank line and the final bogus line make the count part of the check: if CR LF counted as
// two line ends, the second message would name a later line.
TEST_F(ReaderTest, CrLfAndLfFilesReadAlike) {
  const std::string lf = "; c\nmenu \"A\"\nhelp \"h\"\n\ntask \"T\"\nwait 3\nbogus\n";
  std::string crlf;
  for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const std::string expected = "ERROR -> Unknown keyword in line 7 (MAIN.VSC)";
  EXPECT_EQ(expected, error_of(lf));
  EXPECT_EQ(expected, error_of(crlf));
  // The failed load keeps what it had built, so the text read from the CR LF form can still be
  // checked.
  EXPECT_EQ("h", option(0).help.value_or("absent"));
}

TEST_F(ReaderTest, FileIsFoundByItsDosName) {
  std::filesystem::create_directory(dir.path() + "/Menus");
  dir.write("Menus/Main.Vsc", "menu \"found\"\n");
  // The path uses a backslash and capitals while the directory and file on disk are in mixed case,
  // so the load must resolve both parts without regard to case, also on systems whose file names
  // are case-sensitive.
  ASSERT_TRUE(load_script(e, (dir.path() + "\\MENUS\\MAIN.VSC").c_str()));
  EXPECT_EQ("found", option(0).text);
  EXPECT_EQ("MAIN.VSC", e.reader.script_name);
}

// Releasing is not the same as the reset at the start of a load: numbers and flags such as the
// start option stay readable, and only the tables and the four optional texts go.
TEST_F(ReaderTest, ReleaseEmptiesTablesAndTextsButKeepsSettings) {
  ASSERT_TRUE(load(
      "startmenu 3\ntimeslice 5\nstatic\nnoloop\nshow \"S\"\nprintstart \"p\"\nprintend \"q\"\n"
      "userdoes \"u\"\nglobalkey a\nmenu \"A\"\ntask \"T\"\n"));
  release_script(e.script);
  EXPECT_TRUE(e.script.options.empty());
  EXPECT_TRUE(e.script.tasks.empty());
  EXPECT_TRUE(e.script.global_keys.empty());
  const ScriptSettings& s = e.script.settings;
  // An optional tests true whenever it holds a value, even an empty text, so this demands that all
  // four are absent and not merely emptied.
  EXPECT_FALSE(s.show_file || s.print_start || s.print_end || s.userdoes_text);
  EXPECT_EQ(3, s.start_option);
  EXPECT_EQ(5, s.timeslice);
  EXPECT_EQ(1, s.static_option);
  EXPECT_EQ(1, s.no_loop);
}

}  // namespace
