// vsccheck: one small script per finding, the examples clean, the reader's messages unchanged,
// the line numbers the reader counts, and the program's exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "platform/pc/sauce.h"
#include "tests/support/fake_host.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tools/script_check.h"

using ::testing::HasSubstr;

namespace {

// A script, what vsccheck says about it (file name "S.VSC"), and which result it gives.
struct Case {
  // Becomes the test's name once each character that is not a letter or digit is turned into an
  // underscore. Two names that differ in punctuation alone would collide, and GoogleTest refuses
  // duplicate names.
  const char* name;
  const char* script;
  // The whole output, in order. An empty list also stands for the result check_clean and a filled
  // one for check_warnings, so a script that fails to load does not fit this table.
  std::vector<std::string> expected;
};

// Two options at fixed places with a colour pair each, and a help text of one width: clean.
#define TWO_OPTIONS                \
  "menu \"%1,1%@7,112@One\"\n"     \
  "  help \"%1,20%@7@Help one\"\n" \
  "menu \"%1,2%@7,112@Two\"\n"     \
  "  help \"%1,20%@7@Help two\"\n"

const Case cases[] = {
    {"clean", TWO_OPTIONS, {}},
    {"link past the last option",
     TWO_OPTIONS "  downgoto 3\n  upgoto -1\n",
     {"S.VSC:5: warning: option 2: downgoto 3 is not an option number (1 to 2), so Down does "
      "nothing here [link]",
      "S.VSC:6: warning: option 2: upgoto -1 is not an option number (1 to 2), so Up does nothing "
      "here [link]"}},
    {"start option past the last option",
     "startmenu 3\n" TWO_OPTIONS,
     {"S.VSC:1: warning: startmenu 3 is not an option number (1 to 2), so the menu starts on "
      "option 1 [link]"}},
    {"start option without options",
     "startmenu 2\ntask \"%1,1%hi\"\nwait 18\n",
     {"S.VSC:1: warning: startmenu 2, but the script has no options [link]"}},
    {"second option with the same hotkey",
     TWO_OPTIONS "menu \"%1,3%@7,112@Six\"\n  hotkey S\n  help \"%1,20%@7@Help six\"\n"
                 "menu \"%1,4%@7,112@Seven\"\n  hotkey s\n  help \"%1,20%@7@Help 7  \"\n",
     {"S.VSC:9: warning: option 4: hotkey s is already the hotkey of option 3, which is found "
      "first: this option never gets it [key]"}},
    {"hotkey that is a cursor key",
     TWO_OPTIONS "  hotkey #20480\n",
     {"S.VSC:5: warning: option 2: hotkey #20480 (Down) takes that key away from moving the light "
      "bar down [key]"}},
    {"hotkey Enter",
     TWO_OPTIONS "  hotkey #13\n",
     {"S.VSC:5: warning: option 2: hotkey #13 (Enter) takes that key away from choosing the "
      "highlighted option [key]"}},
    {"numeric digit as a hotkey",
     "numeric\n" TWO_OPTIONS "  hotkey 2\n",
     {"S.VSC:6: warning: option 2: hotkey 2 takes that key away from moving the light bar down "
      "(numeric) [key]"}},
    {"digits without numeric are plain keys", TWO_OPTIONS "  hotkey 2\nglobalkey 8\n", {}},
    {"numeric digit that is a global key",
     "numeric\nglobalhotkeys \"?8\"\n" TWO_OPTIONS,
     {"S.VSC:2: warning: global key 8 takes that key away from moving the light bar up "
      "(numeric) [key]"}},
    {"global key that a hotkey takes first",
     TWO_OPTIONS "  hotkey ?\nglobalkey #20480\nglobalhotkeys \"x?\"\n",
     {"S.VSC:6: warning: global key #20480 (Down) takes that key away from moving the light bar "
      "down [key]",
      "S.VSC:7: warning: global key ? is the hotkey of option 2, which is taken first: the global "
      "key is never used [key]"}},
    {"options that overlap",
     TWO_OPTIONS "menu \"%3,2%@7,112@Three\"\n  help \"%1,20%@7@Help 3  \"\n",
     {"S.VSC:5: warning: option 3 overlaps option 2 at column 3, row 2 [overlap]"}},
    {"option past column 80",
     "menu \"%75,1%@7,112@Too long\"\n",
     {"S.VSC:1: warning: option 1: the text runs past column 80 of row 1 and wraps into the next "
      "row [edge]"}},
    {"pauses, even endless ones, are drawn through",
     "menu \"%75,1%@7,112@_-1_Too_9_ long\"\n",
     {"S.VSC:1: warning: option 1: the text runs past column 80 of row 1 and wraps into the next "
      "row [edge]",
      "S.VSC:1:20: warning: option 1: _-1_ (columns 20 and 23) is a negative pause: the menu waits "
      "until the call ends [code]"}},
    {"option ending in column 80 does not wrap", "menu \"%73,1%@7,112@Exactly\"\n", {}},
    {"help text that scrolls the screen",
     "menu \"%1,1%@7,112@One\"\n  help \"%71,25%@7@0123456789\"\n",
     {"S.VSC:2: warning: option 1: the help text writes column 80 of row 25, which scrolls the "
      "whole screen up [edge]"}},
    {"option below row 25",
     "menu \"%5,26%@7,112@Gone\"\n",
     {"S.VSC:1: warning: option 1: the text is drawn at column 5, row 26, off the 80x25 screen "
      "[edge]"}},
    {"help texts of different widths at one place",
     "menu \"%1,1%@7,112@One\"\n  help \"%1,20%@7@A long help text\"\n"
     "menu \"%1,2%@7,112@Two\"\n  help \"%1,20%@7@Short\"\n"
     "menu \"%1,3%@7,112@Three\"\n",
     {"S.VSC:4: warning: option 2: when the light bar moves here from option 1, 11 cells of "
      "option 1's help text stay on the screen (the first at column 6, row 20) [help-width]",
      "S.VSC:5: warning: option 3: when the light bar moves here from options 1 or 2, up to 16 "
      "cells of their help texts stay on the screen (the first at column 1, row 20): this option "
      "has no help text to cover them [help-width]"}},
    {"one help text one cell wider than the others: one finding, at its line",
     "menu \"%1,1%@7,112@One\"\n  help \"%1,20%@7@Help one\"\n"
     "menu \"%1,2%@7,112@Two\"\n  help \"%1,20%@7@Help two!\"\n"
     "menu \"%1,3%@7,112@Six\"\n  help \"%1,20%@7@Help six\"\n"
     "menu \"%1,4%@7,112@Ten\"\n  help \"%1,20%@7@Help ten\"\n",
     {"S.VSC:4: warning: option 2: the help text is wider than what the other options draw "
      "there: when the light bar moves on to any other option, up to 1 cell of it stays on the "
      "screen (the first at column 9, row 20) [help-width]"}},
    {"help text that the option's normal form clears is no tail",
     "menu \"%1,1%@7,112@One@7@           \"\n  help \"%5,1%@7@<-- one\"\n"
     "menu \"%1,2%@7,112@Two@7@           \"\n  help \"%5,2%@7@<-- two\"\n",
     {"S.VSC:2: warning: option 1: the help text is drawn over the option's own text at column 5, "
      "row 1 [overlap]",
      "S.VSC:4: warning: option 2: the help text is drawn over the option's own text at column 5, "
      "row 2 [overlap]"}},
    {"help text over another option",
     "menu \"%1,1%@7,112@One\"\n  help \"%1,2%@7@Help\"\nmenu \"%1,2%@7,112@Two\"\n"
     "  help \"%1,2%@7@Help\"\n",
     {"S.VSC:2: warning: option 1: the help text is drawn over option 2 at column 1, row 2 "
      "[overlap]",
      "S.VSC:4: warning: option 2: the help text is drawn over the option's own text at column 1, "
      "row 2 [overlap]"}},
    {"tasks over an option and over the help texts' place, each named once",
     TWO_OPTIONS "task \"%1,2%@7@xx%3,20%yy%1,1%zz\"\n  wait 9\ntask \"%20,5%fine\"\n  wait 9\n",
     {"S.VSC:5: warning: task 1 is drawn over option 2 at column 1, row 2 [overlap]",
      "S.VSC:5: warning: task 1 is drawn over the help text of option 1 at column 3, row 20: the "
      "next help text covers it again [overlap]"}},
    {"option without a place of its own",
     "menu \"%1,1%@7,112@One\"\nmenu \"@7,112@ and two\"\n",
     {"S.VSC:2: warning: option 2: the text does not start at a place of its own (%x,y%), so it "
      "is drawn wherever the cursor was, and its highlighted form does not cover its normal "
      "form [place]"}},
    {"column alone is no place of its own",
     "menu \"%1,1%@7,112@One\"\nmenu \"%1%@7,112@Two\"\n",
     {"S.VSC:2: warning: option 2: the text does not start at a place of its own (%x,y%), so it "
      "is drawn wherever the cursor was, and its highlighted form does not cover its normal "
      "form [place]"}},
    {"no light bar",
     "menu \"%1,1%@YELLOW@One\"\n",
     {"S.VSC:1: warning: option 1: the highlighted form looks exactly like the normal form, so "
      "the light bar does not show (a colour pair @normal,highlighted@ makes one) [light-bar]"}},
    {"text before the first colour",
     "menu \"%1,1%>@7,112@One\"\n",
     {"S.VSC:1: warning: option 1: in both forms, column 1 of row 1 keeps the colour of whatever "
      "was drawn before it: the text sets no colour of its own there [colour]"}},
    {"colour pair without a valid second colour",
     "menu \"%1,1%@7,@One\"\n",
     {"S.VSC:1: warning: option 1: in the highlighted form, column 1 of row 1 keeps the colour of "
      "whatever was drawn before it: the text sets no colour of its own there [colour]"}},
    {"missing screen files",
     "show \"NOSUCH.ANS\"\nmenu \"%1,1%@7,112@One~ALSO.ANS~\"\ntask \"~ALSO~~ALSO~\"\nwait 9\n",
     {"S.VSC:1: warning: show: screen file NOSUCH is missing: no NOSUCH.ANS, NOSUCH.AVT or "
      "NOSUCH.ASC in DIR/ [screen-file]",
      "S.VSC:2: warning: option 1: screen file ALSO is missing: no ALSO.ANS, ALSO.AVT or ALSO.ASC "
      "in DIR/ [screen-file]",
      "S.VSC:3: warning: task 1: screen file ALSO is missing: no ALSO.ANS, ALSO.AVT or ALSO.ASC in "
      "DIR/ [screen-file]"}},
    {"screen files under any of the player's extensions",
     "show \"THERE\"\nprintstart \"~there.avt~\"\nmenu \"%1,2%@7,112@One\"\n",
     {}},
    {"tasks that all wait 0",
     "task \"%1,1%one\"\ntask \"%1,1%two\"\n",
     {"S.VSC:1: warning: all 2 tasks wait 0 ticks: they are drawn over each other again and "
      "again without a pause [task]"}},
    {"one task that waits 0",
     TWO_OPTIONS "task \"%1,10%clock\"\n",
     {"S.VSC:5: warning: task 1 waits 0 ticks: it is drawn again and again without a pause "
      "[task]"}},
    {"tasks that wait 0 once through", "noloop\ntask \"%1,1%one\"\ntask \"%1,1%two\"\n", {}},
    {"a task that runs past column 80",
     "task \"%70,3%Hello, ^NAME^!\"\nwait 18\n",
     {"S.VSC:1: warning: task 1: the text runs past column 80 of row 3 and wraps into the next "
      "row [edge]"}},
    {"a task that goes on where the one before rested",
     "task \"%1,24%*\"\nwait 9\ntask \"&D1&last row\"\nwait 9\ntask \"&D1&off\"\nwait 9\n",
     {"S.VSC:5: warning: task 3: the text is drawn at column 9, row 26, off the 80x25 screen "
      "[edge]"}},
    {"static without options",
     "static\ntask \"%1,1%hi\"\nwait 18\n",
     {"S.VSC:1: warning: static has no effect: the script has no options [setting]"}},
};

// Holds no state: each case makes its own temporary directory in the test body, so the cases do
// not depend on each other or on their order.
class VsccheckTest : public ::testing::TestWithParam<Case> {};

// The lines vsccheck gives for path, with the directory of the temporary files written as DIR.
void as_in_dir(const TempDir& dir, std::vector<std::string>& lines) {
  // By reference, because the lines are changed in place.
  for (std::string& line : lines) {
    // Replaces one occurrence per pass, since a line can hold the path more than once: before the
    // script's name and again in a message about a screen file. The loop ends because DIR does not
    // contain the path; an empty path would match forever.
    for (size_t at; (at = line.find(dir.path())) != std::string::npos;)
      line.replace(at, dir.path().size(), "DIR");
    // rfind from position 0 tests for a prefix. Only a leading DIR/ goes, so the path before
    // S.VSC:1 shrinks to the bare name, while a directory inside a message stays visible, as in
    // "no NOSUCH.ANS, NOSUCH.AVT or NOSUCH.ASC in DIR/".
    if (line.rfind("DIR/", 0) == 0) line.erase(0, 4);
  }
}
// Goes through check_script, which takes the script from disk, so this is the form for a file that
// was written or is meant to be missing. The result comes back through the last parameter, so that
// the lines can be compared directly inside an EXPECT_EQ.
std::vector<std::string> check(const TempDir& dir, const std::string& path, CheckResult& result) {
  std::vector<std::string> lines;
  result = check_script(path, lines);
  as_in_dir(dir, lines);
  return lines;
}
// The same for a script given as bytes, checked as if it were the file name in dir.
std::vector<std::string> check(const TempDir& dir, const std::string& name,
                               const std::string& bytes, CheckResult& result) {
  // The script itself is never written to disk. It is still given a full path in dir, because
  // screen files are looked for in the script's directory and the findings start with that path.
  const ScriptReport report = analyse_script_bytes(dir.path() + "/" + name, bytes);
  std::vector<std::string> lines;
  // finding_text makes the printed line out of a finding, so both forms of check return lines that
  // can be compared with the same expected texts.
  for (const Finding& f : report.findings) lines.push_back(finding_text(f));
  result = report.result;
  as_in_dir(dir, lines);
  return lines;
}
// Runs one row of the table: sets up the screen files, checks the script as S.VSC, then compares
// both the lines and the result.
TEST_P(VsccheckTest, Finds) {
  unsetenv("VDPLAY_ANSI");  // screen files come from the script's directory
  const Case& c = GetParam();
  TempDir dir;
  // Present for every row but named only by the one about the player's extensions: show "THERE"
  // gives no extension, and ~there.avt~ gives one in lower case. NOSUCH and ALSO must stay
  // unwritten, as another row expects them to be missing.
  dir.write("THERE.ASC", "x");
  dir.write("there.avt", "x");
  CheckResult result;
  const std::vector<std::string> lines = check(dir, "S.VSC", c.script, result);
  // Compares whole lists, so an extra finding, a missing one or a changed order fails as much as a
  // changed text does.
  EXPECT_EQ(c.expected, lines);
  EXPECT_EQ(c.expected.empty() ? check_clean : check_warnings, result);
}

// The lambda gives each test a readable name in place of its index, so a single row can be picked
// with a filter: "hotkey Enter" runs as Scripts/VsccheckTest.Finds/hotkey_Enter.
INSTANTIATE_TEST_SUITE_P(Scripts, VsccheckTest, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string name;
                           // The cast matters because isalnum is undefined for a negative char,
                           // which a byte above 127 can be where char is signed.
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// Checks the scripts in the source tree itself, so an edit to an example that brings in a finding
// fails here.
TEST(Vsccheck, ExampleScriptsAreClean) {
  unsetenv("VDPLAY_ANSI");
  for (const char* name : {"MAIN.VSC", "WELCOME.VSC"}) {
    std::vector<std::string> lines;
    // VANDREL_SOURCE_DIR has to be a string literal: it is joined to "/examples/" by the compiler
    // before the std::string is added.
    EXPECT_EQ(check_clean, check_script(VANDREL_SOURCE_DIR "/examples/" + std::string(name), lines))
        << name;
    // Compared as a list and not just by size, so that a failure prints the findings themselves.
    EXPECT_EQ(std::vector<std::string>{}, lines) << name;
  }
}

// A load error gives the player's own message first. For a misplaced keyword a note with the
// reason follows; for a file that cannot be opened there is the message alone.
TEST(Vsccheck, LoadErrorsReadAsThePlayerShowsThem) {
  TempDir dir;
  CheckResult result;
  EXPECT_EQ((std::vector<std::string>{
                "S.VSC: ERROR -> Keyword outside block in line 3 (S.VSC)",
                "S.VSC:3: note: hotkey belongs to an option and goes after that menu's line; no "
                "menu line comes before it here [keyword]"}),
            check(dir, "S.VSC", "; no option yet\n\nhotkey A\n", result));
  EXPECT_EQ(check_error, result);
  // Uses the form that reads from disk, as only that one can fail to open the script.
  EXPECT_EQ(std::vector<std::string>{"NONE.VSC: ERROR -> Could not open VSC-file (NONE.VSC)"},
            check(dir, dir.path() + "/NONE.VSC", result));
  EXPECT_EQ(check_error, result);
}

// The same script is checked twice with nothing changed but the environment variable, so the
// difference in the findings comes from where screen files are looked for.
TEST(Vsccheck, FindsScreenFilesWhereVdplayAnsiPoints) {
  TempDir dir;
  // Lies one directory above the script, so that it is out of reach until VDPLAY_ANSI points to
  // it.
  dir.write("ART.ANS", "x");
  std::filesystem::create_directory(dir.path() + "/sub");
  const std::string path = dir.write("sub/S.VSC", "show \"ART\"\nmenu \"%1,2%@7,112@One\"\n");
  CheckResult result;
  EXPECT_EQ(1u, check(dir, path, result).size());  // not in the script's own directory
  // Takes effect for the check that follows in the same process, so the variable has to be read
  // anew at each check and not kept from the first one. The last argument, 1, overwrites a value
  // that is already there.
  setenv("VDPLAY_ANSI", dir.path().c_str(), 1);
  EXPECT_EQ(std::vector<std::string>{}, check(dir, path, result));
  // The environment is shared by all tests of the process; left set, the variable would send later
  // tests to this test's directory.
  unsetenv("VDPLAY_ANSI");
}

// A screen file whose SAUCE record says it is wider than callers' screens or asks for iCE colours
// is reported once, however many texts show it; one of 80 columns without iCE is not.
TEST(Vsccheck, ScreenFilesWithSauceAgainstCallersScreens) {
  unsetenv("VDPLAY_ANSI");
  TempDir dir;
  Sauce sauce;
  sauce.data_type = sauce_type_character;
  sauce.file_type = sauce_file_ansi;
  // For this file type the first info field is the width in columns, the number the warning
  // quotes; the second is the number of rows.
  sauce.info[0] = 160;
  sauce.info[1] = 25;
  sauce.flags = sauce_flag_ice;
  // The size of the art without the record: the single "x" written in front of it.
  sauce.file_size = 1;
  std::vector<uint8_t> record = sauce_encode(sauce);
  // Built from a begin and an end, because the record is binary: a string made from a plain char
  // pointer would stop at its first zero byte.
  dir.write("WIDE.ANS", "x" + std::string(record.begin(), record.end()));
  // The same record is used again with just the width and the flags changed, so PLAIN.ANS differs
  // from WIDE.ANS in exactly the two things that are reported.
  sauce.info[0] = 80;
  sauce.flags = 0;
  record = sauce_encode(sauce);
  dir.write("PLAIN.ANS", "x" + std::string(record.begin(), record.end()));
  const std::string path =
      dir.write("S.VSC", "show \"WIDE\"\nprintstart \"~WIDE~~PLAIN~\"\nmenu \"%1,5%@7,112@One\"\n");
  CheckResult result;
  EXPECT_EQ((std::vector<std::string>{
                "S.VSC:1: warning: show: screen file DIR/WIDE.ANS: its SAUCE says it is 160 "
                "columns wide: callers' screens are 80, so its rows will not line up [screen-file]",
                "S.VSC:1: warning: show: screen file DIR/WIDE.ANS: its SAUCE asks for iCE "
                "colours: bright backgrounds that a caller's terminal may show as blinking "
                "[screen-file]"}),
            check(dir, path, result));
  EXPECT_EQ(check_warnings, result);
}

// The lines the reader counts, as the observer hears them: blank and comment lines count, a
// physical line of more than 1023 characters is two, and a keyword found as a prefix is named
// as the table spells it.
TEST(KeywordLines, NumberedAsTheReaderCounts) {
  const std::string long_line = "menu \"a\"" + std::string(1020, ' ') + "; more\n";
  // HotkeyR has no space before its value and a capital H: the keyword is found as a prefix in any
  // case, and R is left as the key.
  const std::string script = "; comment\n\r\n" + long_line + "  HotkeyR\n\ttask \"t\"\nwait 9\n";
  FakeHost host;
  Engine e(host);
  std::vector<std::pair<int, std::string>> seen;
  // An assertion that ends the test, since the comparisons below mean nothing if the script did
  // not load. The lambda captures nothing and reaches the list through the context pointer, which
  // is &seen.
  ASSERT_TRUE(load_script_bytes_observed(
      e, script.data(), script.size(),
      [](void* context, int line, const KeywordRow& row) {
        static_cast<std::vector<std::pair<int, std::string>>*>(context)->push_back(
            {line, row.name});
      },
      &seen));
  const std::vector<std::pair<int, std::string>> expected = {
      {3, "menu"}, {5, "hotkey"}, {6, "task"}, {7, "wait"}};
  EXPECT_EQ(expected, seen);
  // Shows that the value was stored on the option as well as the keyword being heard. at() throws
  // if the menu line made no option.
  EXPECT_EQ('R', e.script.options.at(0).hotkey);
}

// The program: every file's lines on standard output, and the worst result as the exit code.
CommandRun run_vsccheck(const std::string& args) {
  // The string is run by a shell, so callers put paths in args in single quotes themselves.
  // Standard error is merged into the output, so a stray message there makes the exact comparisons
  // fail.
  return run_command(std::string("'") + VSCCHECK_PATH + "' " + args + " 2>&1");
}

// The exit codes are 0 for clean, 1 for warnings and 2 for errors, and the highest one among the
// files wins.
TEST(VsccheckProgram, ExitCodeIsTheWorstOfItsFiles) {
  TempDir dir;
  const std::string clean = "'" + dir.write("CLEAN.VSC", TWO_OPTIONS) + "'";
  const std::string warned = "'" + dir.write("WARN.VSC", "static\ntask \"%1,1%x\"\nwait 9\n") + "'";
  // menu without its quoted text does not load, which makes this the file with an error.
  const std::string broken = "'" + dir.write("BAD.VSC", "menu\n") + "'";

  CommandRun r = run_vsccheck(clean);
  EXPECT_EQ(0, r.exit_code);
  // A clean file prints nothing at all, not even its name.
  EXPECT_EQ("", r.out);

  r = run_vsccheck(clean + " " + warned);
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(dir.path() +
                "/WARN.VSC:1: warning: static has no effect: the script has no options [setting]\n",
            r.out);

  // The broken file comes first and the clean one last: checking goes on after an error, the lines
  // keep the order of the arguments, and a later, better result does not lower the 2.
  r = run_vsccheck(broken + " " + warned + " " + clean);
  EXPECT_EQ(2, r.exit_code);
  // The program's output is compared as it is, so the full path stays in front of each line; the
  // name in brackets inside the player's message has no directory.
  EXPECT_EQ(dir.path() + "/BAD.VSC: ERROR -> \" expected in line 1 (BAD.VSC)\n" + dir.path() +
                "/BAD.VSC:1: note: menu takes its text in double quotes: menu \"...\" "
                "[parameter]\n" +
                dir.path() +
                "/WARN.VSC:1: warning: static has no effect: the script has no options [setting]\n",
            r.out);

  // Without a file there is nothing to check: the usage text appears and the code is 2, so a call
  // that lost its arguments does not pass for a clean one.
  r = run_vsccheck("");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_THAT(r.out, HasSubstr("FILE [FILE ...]"));
}

TEST(VsccheckProgram, HelpAndNamesWithoutADotAsThePlayerReadsThem) {
  // The last entry puts the option after a file name: help is given and the exit code is 0,
  // although no X.VSC was written.
  for (const char* help : {"--help", "-h", "X.VSC --help"}) {
    const CommandRun r =
        run_command(std::string("'") + VSCCHECK_PATH + "' " + help + " 2>/dev/null");
    EXPECT_EQ(0, r.exit_code) << help;
    EXPECT_THAT(r.out, HasSubstr("FILE [FILE ...]")) << help;
    EXPECT_THAT(r.out, HasSubstr("-h, --help")) << help;
  }
  TempDir dir;
  dir.write("MAIN.VSC", "static\ntask \"%1,1%x\"\nwait 9\n");
  dir.write("PLAIN", TWO_OPTIONS);  // a file of exactly the name given is taken as it is
  // No file is called just MAIN, so .VSC is added to the name, and the finding is reported under
  // the completed name.
  CommandRun r = run_vsccheck("'" + dir.path() + "/MAIN'");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ(dir.path() +
                "/MAIN.VSC:1: warning: static has no effect: the script has no options [setting]\n",
            r.out);
  r = run_vsccheck("'" + dir.path() + "/PLAIN'");
  EXPECT_EQ(0, r.exit_code) << r.out;
  // Neither NONE nor NONE.VSC exists. The message names NONE.VSC, the name with the extension
  // added, and the code is that of an error.
  r = run_vsccheck("'" + dir.path() + "/NONE'");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ(dir.path() + "/NONE.VSC: ERROR -> Could not open VSC-file (NONE.VSC)\n", r.out);
}

}  // namespace
