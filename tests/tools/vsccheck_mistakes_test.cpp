// vsccheck on the mistakes sysops make in valid script text: one realistic broken script per
// warning class, each giving its one finding at the line to fix; scripts that use every code
// correctly giving none; load errors with their notes; the UTF-8 converter; JSON and --allow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tools/cp437_convert.h"
#include "tools/script_check.h"

using ::testing::HasSubstr;

namespace {

// Two options with a light bar each and help texts of one width, in code page 437.
#define BASE                       \
  "menu \"%1,1%@7,112@One\"\n"     \
  "  help \"%1,22%@7@Help one\"\n" \
  "menu \"%1,2%@7,112@Two\"\n"     \
  "  help \"%1,22%@7@Help two\"\n"

// The same inside a box drawn from column 1.
#define INSIDE                     \
  "menu \"%3,3%@7,112@One\"\n"     \
  "  help \"%3,22%@7@Help one\"\n" \
  "menu \"%3,4%@7,112@Two\"\n"     \
  "  help \"%3,22%@7@Help two\"\n"

struct Mistake {
  const char* name;
  std::string script;
  int line;
  const char* check;
  const char* words;  // a piece of the message
};

// A screen file of a box 80 columns wide, each row ended with CR LF: the player draws a blank row
// after every full row.
std::string boxed_art(int rows, bool line_ends) {
  std::string art;
  for (int r = 0; r < rows; ++r) {
    art +=
        r == 0 ? "\xC9" + std::string(78, '\xCD') + "\xBB" : "\xBA" + std::string(78, ' ') + "\xBA";
    if (line_ends) art += "\r\n";
  }
  return art;
}

const Mistake mistakes[] = {
    {"lone code character", BASE "  help \"%1,22%@7@R&D help!\"\n", 5, "code", "R&D shows as RD"},
    {"percent signs read as a position",
     "menu \"%3,3%@7,112@ 50% off today, 20% more tomorrow \"\n", 1, "code",
     "goes on at row 20 of the same column"},
    {"misspelt colour name", "menu \"%1,1%@LIGTHBLUE,112@One\"\n", 1, "code",
     "did you mean LIGHTBLUE?"},
    {"background above 7", "menu \"%1,1%@WHITE-YELLOW,112@One\"\n", 1, "code",
     "the background YELLOW is above 7"},
    {"position that is no number", "menu \"%1,1%@7,112@One%x,3%\"\n", 1, "code", "x is no number"},
    {"move without a direction", "menu \"%1,1%@7,112@One&X2&\"\n", 1, "code",
     "none of the directions"},
    {"unknown macro", "menu \"%1,1%@7,112@Hi ^NAEM:10^\"\n", 1, "code",
     "no variable is called NAEM"},
    // The width the renderer takes is the number the text starts with, not its digits joined.
    {"macro width that is no number", "menu \"%1,1%@7,112@Hi ^NAME:1 2^\"\n", 1, "code",
     "its width 1 2 is no number: the field width is 1"},
    {"screen-file code around prose", "menu \"%1,1%@7,112@Home ~ sweet ~ home\"\n", 1, "code",
     "screen file sweet is shown"},
    {"pause that is no number", "menu \"%1,1%@7,112@file_list and_more\"\n", 1, "code",
     "is read as a pause"},
    {"stars around a word", "menu \"%1,1%@7,112@*** News ***\"\n", 1, "code",
     "is the cursor mark, not a star"},
    {"star between blanks", "menu \"%1,1%@7,112@5 * 5 = 25\"\n", 1, "code",
     "the * at column 21 is the cursor mark, not a star"},
    {"lone code character between blanks", BASE "  help \"%1,22%@7@Help & tw\"\n", 5, "code",
     "(nothing shows in its place)"},
    {"percent signs moving a text over the help texts",
     "menu \"%1,1%@7,112@50% off, 22% more\"\n  help \"%1,22%@7@Help one\"\n"
     "menu \"%1,2%@7,112@Two\"\n  help \"%1,22%@7@Help two\"\n",
     1, "code", "is read as a position"},
    {"help text with a macro of no width",
     "menu \"%1,1%@7,112@One\"\n  help \"%1,22%@7@Hi ^NAME^\"\n"
     "menu \"%1,2%@7,112@Two\"\n  help \"%1,22%@7@Help two   \"\n",
     2, "help-width", "depends on ^NAME^, which has no field width"},
    {"log-off code as a superscript two", "menu \"%1,1%@7,112@10m\xFD\"\n", 1, "code",
     "logs the caller off as soon as the menu draws this text"},
    {"escape before a letter",
     "menu \"%1,1%@7,112@25\xF8"
     "C\"\n",
     1, "code", "write \u00b0\u00b0 for a degree sign"},
    {"plural keyword with a key", BASE "  hotkeys R\n", 5, "keyword", "did you mean hotkey R?"},
    {"plural text keyword", "menus \"%1,1%@7,112@One\"\n", 1, "keyword", "write menu"},
    {"function data without a comma", BASE "  function 5 BULLETIN\n", 5, "parameter",
     "Did you mean function 5,BULLETIN"},
    {"key given by name", BASE "  hotkey F1\n", 5, "parameter", "function keys never reach"},
    {"key given as a number without #", BASE "globalkey 27,G\n", 5, "parameter",
     "did you mean #27"},
    {"backslash before a quote", BASE "task \"%1,9%He said \\\"hi\\\" to me\"\nwait 9\n", 5,
     "parameter", "a backslash does not protect"},
    {"text after the closing quote", BASE "  help \"%1,22%@7@Help two\" hotkey 3\n", 5, "parameter",
     "is ignored"},
    {"number that wraps", BASE "  downgoto 65537\n", 5, "parameter", "reads as 1"},
    {"UTF-8 text", BASE "task \"%1,10%Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80\"\nwait 18\n", 5,
     "encoding", "Caf\u251c\u2310 \u0393\u00f6\u00c7\u0393\u00f6\u00c7"},
    {"line longer than the reader takes",
     "menu \"%1,1%@7,112@One\"" + std::string(1020, ' ') + "; more\n", 1, "long-line",
     "reads the rest as line 2"},
    {"link outside the options", BASE "  upgoto 9\n", 5, "link", "upgoto 9"},
    {"hotkey on a cursor key", BASE "  hotkey #18432\n", 5, "key", "Up"},
    {"options over each other", BASE "menu \"%2,2%@7,112@Six\"\n  help \"%1,22%@7@Help six\"\n", 5,
     "overlap", "overlaps option 2"},
    {"help text too wide", BASE "menu \"%1,3%@7,112@Six\"\n  help \"%1,22%@7@Help six!\"\n", 6,
     "help-width", "1 cell of it stays"},
    {"option past column 80", "menu \"%78,1%@7,112@Four\"\n", 1, "edge", "wraps"},
    {"option without a place", "menu \"%1,1%@7,112@One\"\nmenu \"@7,112@Two\"\n", 2, "place",
     "place of its own"},
    {"no light bar", "menu \"%1,1%@14@One\"\n", 1, "light-bar", "light bar does not show"},
    {"text before the first colour", "menu \"%1,1%One@7,112@\"\n", 1, "colour", "keeps the colour"},
    {"missing screen file", "show \"GONE\"\n" BASE, 1, "screen-file", "GONE is missing"},
    {"screen file with a line end after every full row", "show \"CRLF\"\n" INSIDE, 1, "screen-file",
     "its line 1 ends right after a full 80-column row"},
    {"screen file of a text code with a line end after every full row",
     INSIDE "task \"~crlf~\"\nwait 18\n", 5, "screen-file", "its line 1 ends right after"},
    {"screen file past row 25", "show \"TALL\"\n" INSIDE, 1, "screen-file",
     "scrolls the screen up by 3 rows (first at its line 25)"},
    {"file shown just before the menu opens again", BASE "  function 5,NOTE\n  restart\n", 5,
     "screen-file",
     "NOTE.ASC and the menu opens again at once (restart), over it: the file does "
     "not end with ^A"},
    {"option over the border of the art", "show \"BOX\"\nmenu \"%1,2%@7,112@One\"\n", 2, "art",
     "at column 1, row 2: its \u2551 is erased"},
    {"tasks without a wait", BASE "task \"%1,10%news\"\n", 5, "task", "waits 0 ticks"},
    {"timeslice 0", BASE "timeslice 0\n", 5, "setting", "processor core"},
};

class Mistakes : public ::testing::TestWithParam<Mistake> {};

std::string art_dir(TempDir& dir) {
  dir.write("CRLF.ANS", boxed_art(5, true));
  std::string tall;
  for (int row = 0; row < 27; ++row) tall += "\xBA\r\n";
  dir.write("TALL.ANS", tall);
  dir.write("BOX.ANS", boxed_art(5, false));
  dir.write("NOTE.ASC", "\x0cThe note\r\n");  // no ^A at its end
  return dir.path();
}

TEST_P(Mistakes, OneFindingAtTheLineToFix) {
  unsetenv("VDPLAY_ANSI");
  const Mistake& m = GetParam();
  TempDir dir;
  art_dir(dir);
  const ScriptReport report = analyse_script_bytes(dir.path() + "/S.VSC", m.script);
  std::string all;
  for (const Finding& f : report.findings) all += finding_text(f) + "\n";
  ASSERT_EQ(1u, report.findings.size()) << all;
  const Finding& f = report.findings[0];
  EXPECT_EQ(m.line, f.line) << f.message;
  EXPECT_EQ(m.check, f.check) << f.message;
  EXPECT_THAT(f.message, HasSubstr(m.words));
  EXPECT_EQ(check_warnings, report.result);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Mistakes, ::testing::ValuesIn(mistakes),
                         [](const ::testing::TestParamInfo<Mistake>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

// A cause before what follows from it: a screen file whose full rows end in line ends stands
// lower than it was made, and the texts placed on it then miss it; one finding says so and counts
// them. A script saved as UTF-8 draws other characters, so its encoding comes before the art.
TEST(Mistakes, ACauseComesBeforeItsConsequences) {
  unsetenv("VDPLAY_ANSI");
  TempDir dir;
  art_dir(dir);
  const auto classes = [&](const std::string& script) {
    std::vector<std::string> seen;
    for (const Finding& f : analyse_script_bytes(dir.path() + "/S.VSC", script).findings)
      seen.push_back(std::to_string(f.line) + " " + f.check + ": " + f.message);
    return seen;
  };
  const std::vector<std::string> lower = classes(
      "show \"CRLF\"\nmenu \"%1,3%@7,112@One\"\nmenu \"%1,5%@7,112@Two\"\n"
      "menu \"%1,7%@7,112@Six\"\n");
  ASSERT_EQ(1u, lower.size()) << ::testing::PrintToString(lower);
  EXPECT_THAT(lower[0], HasSubstr("1 screen-file: screen file CRLF.ANS: its line 1 ends right "
                                  "after a full 80-column row"));
  EXPECT_THAT(lower[0], HasSubstr("; 3 texts are drawn over its art because of it (their [art] "
                                  "findings left out)"));

  const std::vector<std::string> utf8 = classes(
      "show \"BOX\"\nmenu \"%1,2%@7,112@One\"\nmenu \"%3,3%@7,112@Caf\xC3\xA9 \xE2\x94\x80\"\n");
  ASSERT_EQ(2u, utf8.size()) << ::testing::PrintToString(utf8);
  EXPECT_THAT(utf8[0], HasSubstr("3 encoding: the script is UTF-8 text"));
  EXPECT_THAT(utf8[1], HasSubstr("2 art: option 1 is drawn over the art"));
}

// Every code used as meant, every code character doubled, the escape character where it is
// needed, keys and numbers in all their forms: not one finding.
TEST(Mistakes, CorrectScriptsSayNothing) {
  unsetenv("VDPLAY_ANSI");
  TempDir dir;
  dir.write("ART.ANS", "\x1B[2J");
  const std::string script =
      "; every code as it is meant\n"
      "show \"ART.ANS\"\n"
      "printstart \"~ART~%60,1%@LIGHTCYAN-BLUE@^DATE^ ^TIME:5^@7@%STARTX,STARTY%\"\n"
      "menu \"%2,3%@LIGHTGRAY,BLACK-CYAN@ @YELLOW,WHITE-CYAN@R@7,48@ead 50%% off, R&&D  \"\n"
      "  help \"%2,20%^:62^%2,20%@HELLGRAU@Mail for ^NAME:20^ at ^%HOME:10^ (@@home) ^:10^\"\n"
      "  hotkeyR\n"
      "  returnkey #13\n"
      "  function 60,\"TOP 10\"\n"
      "  downgoto 2\n"
      "menu \"%2,4%@7-1,white-blue-blink@ Files: ~~ $$ __ ** ^^ \xFD\xFD \xFC\xFC 25\xF8\xF8"
      "C\"\n"
      "  help \"%2,20%^:62^%2,20%@14@He said \xF8\"hi\xF8\" ^INFO:25^ ^VDL::6^ \"\n"
      "  hotkey \"2\"\n"
      "  function 5,BULL\xF8,ETIN\n"
      "  leftkey Q\n"
      "menu \"%2,5%*@7,112@&R2&Now&D1&&l2&\"   ; a comment after the text\n"
      "  help \"%2,20%^:62^%2,20%@GELB-BLAU@_9_$ONELINER$@7@\xA0                          \"\n"
      "globalkey #27,G\n"
      "globalhotkeys \"?!\"\n"
      "hide 79,24,1\n"
      "timeslice 4\n"
      "task \"%2,10%@7@Caf\x82 \xC4\xC4 \xB0\xB1\xB2 x\xFD\xFD\"\n"
      "wait 18\n"
      "printend \"@7@%1,24%\xFD\"\n";
  const ScriptReport report = analyse_script_bytes(dir.path() + "/S.VSC", script);
  std::string all;
  for (const Finding& f : report.findings) all += finding_text(f) + "\n";
  EXPECT_EQ("", all);
  EXPECT_EQ(check_clean, report.result);
}

// Code page 437 whose only high bytes happen to form UTF-8 (here ─┐, U+013F) is no UTF-8 text.
TEST(Mistakes, CodePage437ThatLooksLikeUtf8SaysNothing) {
  TempDir dir;
  const ScriptReport report =
      analyse_script_bytes(dir.path() + "/S.VSC", BASE "task \"%1,9%\xC4\xBF\"\nwait 9\n");
  EXPECT_EQ(0u, report.findings.size());
}

TEST(Mistakes, LoadErrorsKeepTheReadersMessageAndGoOn) {
  TempDir dir;
  const std::string path = dir.write(
      "S.VSC", "\xEF\xBB\xBFmenu \"%1,1%@7,112@One\"\nhotky A\nstatics\nmenu \"x\nmneu \"y\"\n");
  const ScriptReport report = analyse_script(path);
  EXPECT_EQ(check_error, report.result);
  std::vector<std::string> got;
  for (const Finding& f : report.findings)
    got.push_back(std::to_string(f.line) + " " + f.check + " " +
                  (f.severity == Severity::error ? f.message : f.message.substr(0, 30)));
  const std::vector<std::string> expected = {
      "1 load ERROR -> Unknown keyword in line 1 (S.VSC)",
      "1 encoding the file starts with a UTF-8 b",
      "2 load ERROR -> Unknown keyword in line 2 (S.VSC)",
      "2 keyword hotky: did you mean hotkey?",
      "3 load ERROR -> Too many parameters in line 3 (S.VSC)",
      "3 keyword statics is read as the keyword",
      "4 load ERROR -> \" expected in line 4 (S.VSC)",
      "4 parameter the text that starts at column",
      "5 load ERROR -> Unknown keyword in line 5 (S.VSC)",
      "5 keyword mneu: did you mean menu?",
  };
  EXPECT_EQ(expected, got);
  EXPECT_EQ(path + ": ERROR -> Unknown keyword in line 1 (S.VSC)",
            finding_text(report.findings[0]));
}

// The reader's bare messages get a note that says what to write.
TEST(Mistakes, LoadErrorsGetANote) {
  const struct {
    const char* script;
    const char* note;
  } cases[] = {
      {"help \"x\"\n",
       "help belongs to an option and goes after that menu's line; no menu line comes before it "
       "here"},
      {"task \"x\"\nhotkey A\n",
       "hotkey belongs to an option and goes after that menu's line; no menu line comes before "
       "it here"},
      {"menu \"%1,1%@7,112@One\"\nwait 18\n",
       "wait belongs to a task and goes after that task's line; no task line comes before it "
       "here"},
      {"menu One\n", "menu takes its text in double quotes; did you mean menu \"One\"?"},
      {"printstart\n", "printstart takes its text in double quotes: printstart \"...\""},
      {"menu \"%1,1%One\n",
       "the text that starts at column 6 has no closing double quote: a text ends at a double "
       "quote on the same line (write \u00b0\" for one inside it)"},
      {"globalkey \"A,G\n",
       "the text that starts at column 11 has no closing double quote: a text ends at a double "
       "quote on the same line (write \u00b0\" for one inside it)"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const ScriptReport report = analyse_script_bytes(dir.path() + "/S.VSC", c.script);
    ASSERT_EQ(2u, report.findings.size()) << c.script;
    EXPECT_EQ(Severity::note, report.findings[1].severity) << c.script;
    EXPECT_EQ(c.note, report.findings[1].message) << c.script;
  }
}

// The byte-order mark's note proposes a command that works on the file: the converter for UTF-8
// behind the mark, cutting the mark off for code page 437 behind it.
TEST(Mistakes, ByteOrderMarkNoteNamesACommandThatWorks) {
  TempDir dir;
  const std::string utf8 = dir.write("U.VSC", "\xEF\xBB\xBFmenu \"Caf\xC3\xA9\"\n");
  const std::string cp437 = dir.write("C.VSC", "\xEF\xBB\xBFmenu \"Caf\x82\"\n");
  EXPECT_THAT(analyse_script(utf8).findings.at(1).message,
              HasSubstr("for instance with: vsccheck --to-cp437 " + utf8 + " OUT"));
  EXPECT_THAT(analyse_script(cp437).findings.at(1).message,
              HasSubstr("The rest is code page 437 already: remove the mark, for instance with: "
                        "tail -c +4 " +
                        cp437 + " > OUT"));
}

TEST(Mistakes, LongLineThatStopsTheLoadIsExplained) {
  TempDir dir;
  const ScriptReport report =
      analyse_script_bytes(dir.path() + "/S.VSC", "menu \"" + std::string(1100, 'x') + "\"\n");
  ASSERT_EQ(2u, report.findings.size());
  EXPECT_EQ("ERROR -> \" expected in line 1 (S.VSC)", report.findings[0].message);
  EXPECT_EQ("long-line", report.findings[1].check);
  EXPECT_THAT(report.findings[1].message, HasSubstr("1107 characters long"));
}

TEST(Mistakes, SilencedByAComment) {
  TempDir dir;
  const ScriptReport report =
      analyse_script_bytes(dir.path() + "/S.VSC", "; vsccheck: allow code, parameter\n" BASE
                                                  "  help \"%1,22%@7@R&D help!\"\nglobalkey 27\n");
  EXPECT_EQ(0u, report.findings.size());
  const ScriptReport unknown =
      analyse_script_bytes(dir.path() + "/T.VSC", "; vsccheck: allow codes\n" BASE);
  ASSERT_EQ(1u, unknown.findings.size());
  EXPECT_EQ("vsccheck: allow codes: there is no such warning class", unknown.findings[0].message);
}

TEST(Mistakes, ScriptDirectoryLongerThanThePlayerKeeps) {
  unsetenv("VDPLAY_ANSI");
  TempDir dir;
  const std::string sub = std::string(80, 'd');
  std::filesystem::create_directory(dir.path() + "/" + sub);
  dir.write(sub + "/ART.ANS", "\x1B[2J");
  const ScriptReport report =
      analyse_script_bytes(dir.path() + "/" + sub + "/S.VSC", "show \"ART\"\n" BASE);
  ASSERT_EQ(1u, report.findings.size());
  EXPECT_EQ("path", report.findings[0].check);
  EXPECT_EQ(0, report.findings[0].line);
  const ScriptReport without_art = analyse_script_bytes(dir.path() + "/" + sub + "/T.VSC", BASE);
  EXPECT_EQ(0u, without_art.findings.size());
}

// Every byte of code page 437 to UTF-8 and back; a character the code page lacks is refused at
// its place.
TEST(Converter, RoundTripsEveryCharacter) {
  std::string all;
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  const std::string utf8 = cp437_to_utf8(all);
  std::string back;
  std::vector<ConvertRefusal> refusals;
  ASSERT_TRUE(utf8_to_cp437(utf8, back, refusals));
  EXPECT_EQ(all, back);
  EXPECT_EQ("Caf\xC3\xA9 \xE2\x94\x80 \xC2\xB0\xC2\xB2\xE2\x81\xBF \xE2\x96\x91",
            cp437_to_utf8("Caf\x82 \xC4 \xF8\xFD\xFC \xB0"));
  ASSERT_TRUE(
      utf8_to_cp437("\xEF\xBB\xBF"
                    "a\xC3\xB1\r\n",
                    back, refusals));
  EXPECT_EQ("a\xA4\r\n", back);  // the byte-order mark is dropped
}

TEST(Converter, RefusesWhatTheCodePageLacks) {
  std::string out;
  std::vector<ConvertRefusal> refusals;
  EXPECT_FALSE(
      utf8_to_cp437("ok\nab\xE6\x97\xA5"
                    "c\xE2\x82\xAC\n",
                    out, refusals));
  ASSERT_EQ(2u, refusals.size());
  EXPECT_EQ(2, refusals[0].line);
  EXPECT_EQ(3, refusals[0].column);
  EXPECT_EQ(5, refusals[1].column);
  EXPECT_THAT(refusals[1].message, HasSubstr("U+20AC"));
  refusals.clear();
  EXPECT_FALSE(utf8_to_cp437("Caf\x82", out, refusals));  // code page 437 already
  EXPECT_EQ(4, refusals.at(0).column);
}

CommandRun vsccheck(const std::string& args) {
  return run_command(std::string("'") + VSCCHECK_PATH + "' " + args + " 2>&1");
}

TEST(VsccheckProgram, ConvertsOrWritesNothing) {
  TempDir dir;
  const std::string in = dir.write("U.VSC", "menu \"%1,1%@7,112@Caf\xC3\xA9\"\n");
  CommandRun r = vsccheck("--to-cp437 '" + in + "' '" + dir.path() + "/C.VSC'");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ("menu \"%1,1%@7,112@Caf\x82\"\n", dir.read("C.VSC"));
  r = vsccheck("--to-utf8 '" + dir.path() + "/C.VSC' '" + dir.path() + "/B.VSC'");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ(dir.read("U.VSC"), dir.read("B.VSC"));

  const std::string bad = dir.write("X.VSC", "menu \"\xE2\x82\xAC 5\"\n");
  r = vsccheck("--to-cp437 '" + bad + "' '" + dir.path() + "/Y.VSC'");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_THAT(r.out, HasSubstr(bad + ":1:7: \xE2\x82\xAC (U+20AC) has no form"));
  EXPECT_FALSE(dir.exists("Y.VSC"));
}

// Each direction on its own kind of input, on the other kind, on an empty file and on a file of
// a byte-order mark alone. A refused conversion leaves an existing output file as it was.
TEST(VsccheckProgram, ConversionsRefuseAFileInTheEncodingAskedFor) {
  const struct {
    const char* name;
    const char* option;
    std::string in;
    int exit_code;
    std::string out;  // what OUT holds afterwards ("OLD" when it is left alone)
    const char* says;
  } cases[] = {
      {"UTF-8 to code page 437", "--to-cp437", "menu \"Caf\xC3\xA9 \xE2\x95\x90\"\n", 0,
       "menu \"Caf\x82 \xCD\"\n", ""},
      {"code page 437 to UTF-8", "--to-utf8", "menu \"Caf\x82 \xCD\xCD\"\n", 0,
       "menu \"Caf\xC3\xA9 \xE2\x95\x90\xE2\x95\x90\"\n", ""},
      {"code page 437 that happens to be UTF-8 to UTF-8", "--to-utf8", "task \"\xC4\xBF\"\n", 0,
       "task \"\xE2\x94\x80\xE2\x94\x90\"\n", ""},
      {"UTF-8 to UTF-8", "--to-utf8", "; box\nmenu \"Caf\xC3\xA9\"\n", 2, "OLD",
       "IN:2:10: the file is UTF-8 already (\xC3\xA9), so nothing is written; to make a code page "
       "437 script of it: vsccheck --to-cp437 IN OUT\n"},
      {"code page 437 to code page 437", "--to-cp437",
       "; \xC9\xCD\xCD\xBB\nmenu \"\xCD\xBB \xCD\xCD\xCD\xCD\"\n", 2, "OLD",
       "IN:1:3: the file is not UTF-8 (the byte 0xC9 is no UTF-8), so it is code page 437 already "
       "and nothing is written; to make a UTF-8 copy for an editor: vsccheck --to-utf8 IN OUT\n"},
      {"empty file to code page 437", "--to-cp437", "", 0, "", ""},
      {"empty file to UTF-8", "--to-utf8", "", 0, "", ""},
      {"byte-order mark alone to code page 437", "--to-cp437", "\xEF\xBB\xBF", 0, "", ""},
      {"byte-order mark alone to UTF-8", "--to-utf8", "\xEF\xBB\xBF", 2, "OLD",
       "IN:1:1: the file is UTF-8 already (a byte-order mark), so nothing is written; to make a "
       "code page 437 script of it: vsccheck --to-cp437 IN OUT\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("IN", c.in);
    dir.write("OUT", "OLD");
    const CommandRun r =
        run_command("cd '" + dir.path() + "' && '" VSCCHECK_PATH "' " + c.option + " IN OUT 2>&1");
    EXPECT_EQ(c.exit_code, r.exit_code) << c.name << ": " << r.out;
    EXPECT_EQ(c.says, r.out) << c.name;
    EXPECT_EQ(c.out, dir.read("OUT")) << c.name;
  }
}

// Columns as the editor shows the line: a code page 437 byte is one character, so is a UTF-8
// sequence in a UTF-8 file, and a byte-order mark is none. A tab reaches the next tab stop of 8
// in the text form and in the words of a message (as GCC and Vim's %v count) and is one character
// in JSON (as VS Code counts).
TEST(VsccheckProgram, ColumnsCountWhatTheEditorShows) {
  const struct {
    const char* name;
    std::string script;
    int line;
    int column;     // in the text form; 0: the text form has none (the reader's message)
    int character;  // in JSON
    const char* check;
    const char* words;  // a piece of the message
  } cases[] = {
      {"code page 437: an accent and box drawing before the mistake",
       "menu \"%1,1%@7,112@Caf\x82 \xC4\xC4 & x\"\n", 1, 27, 27, "code", "the & at column 27"},
      {"UTF-8: the same characters, of 2 and 3 bytes",
       "menu \"%1,1%@7,112@Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 & x\"\n", 1, 27, 27, "code",
       "the & at column 27"},
      {"UTF-8: the warning about the encoding at its first character",
       "menu \"%1,1%@7,112@Caf\xC3\xA9 \xE2\x94\x80\xE2\x94\x80 & x\"\n", 1, 22, 22, "encoding",
       "the script is UTF-8 text"},
      {"UTF-8 behind a byte-order mark", "\xEF\xBB\xBF; Caf\xC3\xA9\n", 1, 6, 6, "encoding",
       "the script is UTF-8 text"},
      {"a tab before the keyword", BASE "\thotkey F1\n", 5, 16, 9, "parameter", "hotkey F1"},
      {"a tab after an accent in UTF-8", "menu \"%1,1%@7,112@Caf\xC3\xA9\t& x\"\n", 1, 25, 24,
       "code", "the & at column 25"},
      {"the reader's error in code page 437", "globalkey \x82,b,c\n", 1, 0, 15, "load",
       "Too many parameters"},
      {"the reader's error in UTF-8", "globalkey \xC3\xA9,b,c\n", 1, 0, 15, "load",
       "Too many parameters"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    dir.write("S.VSC", c.script);
    const std::string run = "cd '" + dir.path() + "' && '" VSCCHECK_PATH "' ";
    const std::string text = run_command(run + "S.VSC").out;
    const std::string json = run_command(run + "--format=json S.VSC").out;
    if (c.column > 0) {
      const std::string at =
          "S.VSC:" + std::to_string(c.line) + ":" + std::to_string(c.column) + ": ";
      bool found = false;
      for (size_t from = text.find(at); from != std::string::npos; from = text.find(at, from + 1)) {
        const std::string line = text.substr(from, text.find('\n', from) - from);
        found = found || (line.find(c.words) != std::string::npos &&
                          line.find(std::string("[") + c.check + "]") != std::string::npos);
      }
      EXPECT_TRUE(found) << c.name << ": no " << at << "... " << c.words << "\n" << text;
    }
    const std::string at =
        "\"line\":" + std::to_string(c.line) + ",\"column\":" + std::to_string(c.character) + ",";
    bool found = false;
    for (size_t from = json.find(at); from != std::string::npos; from = json.find(at, from + 1)) {
      const std::string line = json.substr(from, json.find('\n', from) - from);
      found =
          found || (line.find(c.words) != std::string::npos &&
                    line.find(std::string("\"class\":\"") + c.check + "\"") != std::string::npos);
    }
    EXPECT_TRUE(found) << c.name << ": no " << at << "... " << c.words << "\n" << json;
  }
}

TEST(VsccheckProgram, JsonAndAllow) {
  TempDir dir;
  const std::string path = dir.write("S.VSC", BASE "  hotkey F1\n");
  CommandRun r = vsccheck("--format=json '" + path + "'");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("{\"file\":\"" + path +
                "\",\"line\":5,\"column\":10,\"severity\":\"warning\",\"class\":\"parameter\","
                "\"message\":\"hotkey F1: only the first character counts, so the key is F; "
                "function keys never reach a menu\"}\n",
            r.out);
  r = vsccheck("--allow=parameter,code '" + path + "'");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  r = vsccheck("--allow=params '" + path + "'");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_THAT(r.out, HasSubstr("no warning class is called 'params'"));

  const std::string broken = dir.write("B.VSC", "hide 1,,3\n");
  r = vsccheck("--format=json '" + broken + "'");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ("{\"file\":\"" + broken +
                "\",\"line\":1,\"severity\":\"error\",\"class\":\"load\",\"message\":\"ERROR -> "
                "Too few parameters in line 1 (B.VSC)\"}",
            r.out.substr(0, r.out.find('\n')));
}

// Checking writes nothing: not beside the script, not in the working or temporary directory, not
// anywhere (a file size limit of 0 ends a program that writes to a file), even for a script that
// is read again for later load errors.
TEST(VsccheckProgram, ChecksWithoutCreatingAnyFile) {
  TempDir dir;
  dir.write("S.VSC", "menu \"A\"\nbogus\nhotky A\nmenu \"%1,1%~ART~B\"\nhelp \"@BLUEE@x\"\n");
  dir.write("ART.ANS", "\x1B[2J");
  const auto listing = [&] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      names.push_back(entry.path().filename().string() + " " +
                      std::to_string(std::filesystem::file_size(entry.path())));
    std::sort(names.begin(), names.end());
    return names;
  };
  const std::vector<std::string> before = listing();
  std::filesystem::permissions(
      dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  const CommandRun r = run_command("cd '" + dir.path() + "' && ulimit -f 0 && TMPDIR='" +
                                   dir.path() + "' '" + VSCCHECK_PATH + "' S.VSC 2>&1");
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
  EXPECT_EQ(2, r.exit_code) << r.out;
  EXPECT_THAT(r.out, HasSubstr("S.VSC: ERROR -> Unknown keyword in line 2 (S.VSC)"));
  EXPECT_THAT(r.out, HasSubstr("S.VSC: ERROR -> Unknown keyword in line 3 (S.VSC)"));
  EXPECT_EQ(before, listing());
}

}  // namespace
