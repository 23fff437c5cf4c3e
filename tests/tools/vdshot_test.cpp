// vdshot: a dump with known cells gives a 720x400 picture whose pixels at those cells have the
// colours the screen shows; blink shows steady; the cursor mark; the program's files and errors;
// SAUCE texts in code page 437; an ANSI file of the example's screen used by a script, shown and
// read back without a warning.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <png.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/sauce.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/picture.h"
#include "tools/screen_picture.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

Picture picture_of(const std::vector<uint8_t>& dump, bool mark_cursor) {
  std::vector<uint8_t> png;
  std::string error;
  EXPECT_TRUE(screen_picture(dump.data(), mark_cursor, png, error)) << error;
  return decode(png);
}

TEST(ScreenPicture, CellsInTheirColours) {
  std::vector<uint8_t> d = blank_dump();
  for (int c = 0; c < 16; ++c) {
    set_cell(d, c + 1, 1, full_block, static_cast<uint8_t>(c));      // foregrounds
    set_cell(d, c + 1, 2, ' ', static_cast<uint8_t>((c & 7) << 4));  // backgrounds
  }
  set_cell(d, 80, 25, full_block, 0x1E);  // yellow on blue, the last cell
  set_cell(d, 40, 13, 'A', 0x4F);         // white A on red

  const Picture p = picture_of(d, false);
  ASSERT_EQ(picture_width, p.width);
  ASSERT_EQ(picture_height, p.height);
  ASSERT_EQ(720, p.width);
  ASSERT_EQ(400, p.height);
  for (int c = 0; c < 16; ++c) {
    EXPECT_EQ(vga[c], p.middle(c + 1, 1)) << "foreground " << c;
    EXPECT_EQ(vga[c & 7], p.middle(c + 1, 2)) << "background " << (c & 7);
  }
  EXPECT_EQ(vga[14], p.middle(80, 25));
  EXPECT_EQ(vga[14], p.at(80, 25, 8, 15));  // line graphics fill the ninth column, as on a VGA
  EXPECT_EQ(vga[4], p.at(40, 13, 0, 0));    // the A's corner is background
  EXPECT_EQ(vga[0], p.middle(1, 3));        // an untouched cell: a space on black
  EXPECT_EQ(vga[0], p.at(1, 3, 0, 0));
}

// Blinking cells show steady, on their own background: a blink bit over black is not dark grey,
// and over red it is red, not the bright red the bit would make with iCE colours.
TEST(ScreenPicture, BlinkShowsSteadyOnItsBackground) {
  std::vector<uint8_t> d = blank_dump();
  set_cell(d, 1, 1, ' ', 0x80);
  set_cell(d, 2, 1, ' ', 0xC0);
  set_cell(d, 3, 1, full_block, 0x8C);  // blinking light red on black
  set_cell(d, 4, 1, ' ', 0xF0);
  const Picture p = picture_of(d, false);
  EXPECT_EQ(vga[0], p.middle(1, 1));
  EXPECT_EQ(vga[4], p.middle(2, 1));
  EXPECT_EQ(vga[12], p.middle(3, 1));
  EXPECT_EQ(vga[7], p.middle(4, 1));
}

// The cursor mark inverts the cursor rows of its cell, whatever the cell shows, and nothing else.
TEST(ScreenPicture, CursorMark) {
  std::vector<uint8_t> d = blank_dump();
  set_cell(d, 5, 3, ' ', 0x11);  // a cell the menu hid the cursor on: blue on blue
  d[4000] = 5;
  d[4001] = 3;
  const Picture plain = picture_of(d, false);
  const Picture marked = picture_of(d, true);
  ASSERT_EQ(720, marked.width);
  const Rgb inverted_blue = {255, 255, 85};
  for (int px = 0; px < picture_cell_width; ++px) {
    EXPECT_EQ(vga[1], marked.at(5, 3, px, cursor_first_row - 1));
    EXPECT_EQ(inverted_blue, marked.at(5, 3, px, cursor_first_row));
    EXPECT_EQ(inverted_blue, marked.at(5, 3, px, cursor_last_row));
    EXPECT_EQ(vga[1], marked.at(5, 3, px, cursor_last_row + 1));
  }
  EXPECT_EQ(plain.at(4, 3, 8, cursor_first_row), marked.at(4, 3, 8, cursor_first_row));
  EXPECT_EQ(plain.at(6, 3, 0, cursor_first_row), marked.at(6, 3, 0, cursor_first_row));

  // A cursor off the screen marks nothing.
  d[4000] = 81;
  EXPECT_FALSE(dump_cursor_on_screen(d.data()));
  EXPECT_EQ(picture_of(d, false).rgb, picture_of(d, true).rgb);
}

CommandRun run_vdshot(const TempDir& dir, const std::string& args) {
  return run_command("cd '" + dir.path() + "' && '" + std::string(VDSHOT_PATH) + "' " + args +
                     " 2>&1");
}

TEST(VdshotProgram, WritesThePictureBesideTheDumpOrWhereToldAndRefusesOtherFiles) {
  TempDir dir;
  std::vector<uint8_t> d = blank_dump();
  set_cell(d, 1, 1, full_block, 0x0E);
  dir.write("VDPLAY.SCR", std::string(d.begin(), d.end()));

  CommandRun r = run_vdshot(dir, "VDPLAY.SCR");
  EXPECT_EQ(0, r.exit_code) << r.out;
  const std::string png = dir.read("VDPLAY.png");
  const Picture p = decode(std::vector<uint8_t>(png.begin(), png.end()));
  EXPECT_EQ(720, p.width);
  EXPECT_EQ(vga[14], p.middle(1, 1));

  r = run_vdshot(dir, "VDPLAY.SCR -o shot.png --cursor");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_TRUE(dir.exists("shot.png"));

  dir.write("SHORT.SCR", std::string(4000, ' '));
  r = run_vdshot(dir, "SHORT.SCR");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("vdshot: SHORT.SCR is no screen dump: it must be exactly 4002 bytes\n", r.out);
  EXPECT_FALSE(dir.exists("SHORT.png"));

  r = run_vdshot(dir, "NONE.SCR");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("vdshot: cannot open NONE.SCR: No such file or directory\n", r.out);
  ASSERT_EQ(0, mkfifo((dir.path() + "/PIPE.SCR").c_str(), 0600));
  r = run_vdshot(dir, "PIPE.SCR");  // refused at once, not waited on
  EXPECT_EQ("vdshot: cannot open PIPE.SCR: is not a regular file\n", r.out);

  r = run_vdshot(dir, "");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_THAT(r.out, HasSubstr("vdshot INPUT [-o FILE]"));

  for (const char* help : {"--help", "-h", "VDPLAY.SCR --help"}) {
    r = run_vdshot(dir, std::string(help) + " 2>/dev/null");
    EXPECT_EQ(0, r.exit_code) << help;
    EXPECT_THAT(r.out, HasSubstr("vdshot INPUT [-o FILE]")) << help;
  }
}

// Art out and back in through the program: a dump as ANSI and BIN and back to a dump, the SAUCE
// of a screen file told, and an output that would overwrite the input refused.
TEST(VdshotProgram, ArtFilesOutAndIn) {
  TempDir dir;
  std::vector<uint8_t> d = blank_dump();
  for (int x = 1; x <= 80; ++x) set_cell(d, x, 3, static_cast<uint8_t>(0xB0 + x % 3), 0x9E);
  dir.write("VDPLAY.SCR", std::string(d.begin(), d.end()));

  CommandRun r = run_vdshot(dir, "VDPLAY.SCR --format ans --title 'Main menu' --author Sysop");
  EXPECT_EQ(0, r.exit_code) << r.out;
  r = run_vdshot(dir, "VDPLAY.ans --format=scr -o back.scr");
  EXPECT_EQ(0, r.exit_code) << r.out;
  // The row blinks: written as blink, without the iCE flag that would make it bright background.
  EXPECT_EQ(0u, r.out.find("VDPLAY.ans: SAUCE \"Main menu\" by Sysop, ")) << r.out;
  EXPECT_THAT(r.out, ::testing::EndsWith(", 80x25\n"));
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4000), dir.read("back.scr").substr(0, 4000));

  r = run_vdshot(dir, "VDPLAY.SCR --format bin -o art.bin");
  EXPECT_EQ(0, r.exit_code) << r.out;
  r = run_vdshot(dir, "art.bin --format scr");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ(std::string(d.begin(), d.begin() + 4000), dir.read("art.scr").substr(0, 4000));

  // A screen file 132 columns wide, drawn as the player would draw it.
  const std::string wide = "\x1b[1;31m\xDB\xDB\xDB\xDB\x1a";
  const std::string record = "SAUCE00" + std::string("Wide one") + std::string(27, ' ') +
                             std::string(40, ' ') + "19960704" +
                             std::string("\x0b\0\0\0\x01\x01\x84\0\x19\0\0\0\0\0\0\0", 16) +
                             std::string(22, '\0');
  ASSERT_EQ(128u, record.size());
  dir.write("WIDE.ANS", wide + record);
  r = run_vdshot(dir, "WIDE.ANS");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ(
      "WIDE.ANS: SAUCE \"Wide one\", 1996-07-04, 132x25\n"
      "WIDE.ANS: warning: its SAUCE says it is 132 columns wide: callers' screens are 80, so "
      "its rows will not line up\n",
      r.out);
  const std::string png = dir.read("WIDE.png");
  EXPECT_EQ(vga[12], decode(std::vector<uint8_t>(png.begin(), png.end())).middle(1, 1));

  // A screen file whose record asks for iCE colours keeps them in the file written from it.
  Sauce ice;
  ice.data_type = sauce_type_character;
  ice.file_type = sauce_file_ansi;
  ice.info[0] = 80;
  ice.info[1] = 25;
  ice.flags = sauce_flag_ice;
  const std::vector<uint8_t> ice_record = sauce_encode(ice);
  dir.write("ICE.ANS", "\x1b[5;41mHi" + std::string(ice_record.begin(), ice_record.end()));
  r = run_vdshot(dir, "ICE.ANS --format ans -o ice2.ans");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_THAT(r.out, HasSubstr("warning: its SAUCE asks for iCE colours"));
  Sauce sauce;
  size_t content = 0;
  const std::string ice2 = dir.read("ice2.ans");
  ASSERT_TRUE(
      sauce_read(reinterpret_cast<const uint8_t*>(ice2.data()), ice2.size(), sauce, content));
  EXPECT_TRUE(sauce_ice(sauce));

  r = run_vdshot(dir, "VDPLAY.ans --format ans");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ("vdshot: VDPLAY.ans would overwrite its own input: name another with -o\n", r.out);
  r = run_vdshot(dir, "VDPLAY.SCR --format gif");
  EXPECT_EQ(2, r.exit_code);
}

// --title, --author and --group are stored in code page 437, as art editors read them, up to the
// length of their field in that code page; a character the code page lacks, a byte that is not
// UTF-8 or a text too long is refused and nothing is written. The default title is the input's
// name, a character the code page lacks shown as '?'.
TEST(VdshotProgram, SauceTextsInCodePage437) {
  TempDir dir;
  const std::vector<uint8_t> d = blank_dump();
  dir.write("MEN\xC3\x9C.SCR", std::string(d.begin(), d.end()));
  dir.write("ALL\xE2\x98\x83.SCR", std::string(d.begin(), d.end()));
  struct Case {
    std::string args;
    int exit_code;
    std::string message;  // the output, or for a refusal its first line
    std::string title, author, group;
  };
  const std::string e35 = [] {
    std::string s;
    for (int i = 0; i < 35; ++i) s += "\xC3\xA9";
    return s;
  }();
  const Case cases[] = {
      {"'MEN\xC3\x9C.SCR' --title 'Ren\xC3\xA9' --author 'J\xC3\xBCrgen' --group 'Caf\xC3\xA9 "
       "Men\xC3\xBC'",
       0, "", "Ren\x82", "J\x81rgen", "Caf\x82 Men\x81"},
      {"'MEN\xC3\x9C.SCR'", 0, "", "MEN\x9A", "", ""},
      {"'ALL\xE2\x98\x83.SCR' --title '" + e35 + "'", 0, "", std::string(35, '\x82'), "", ""},
      {"'ALL\xE2\x98\x83.SCR'", 0, "", "ALL?", "", ""},
      {"'MEN\xC3\x9C.SCR' --author 'Snow\xE2\x98\x83'", 2,
       "vdshot: --author: character 5: \xE2\x98\x83 (U+2603) has no form in code page 437\n", "",
       "", ""},
      {"'MEN\xC3\x9C.SCR' --title 'Caf\xE9'", 2,
       "vdshot: --title: character 4: the byte 0xE9 is not text in UTF-8\n", "", "", ""},
      {"'MEN\xC3\x9C.SCR' --group " + std::string(21, 'g'), 2,
       "vdshot: --group: 21 characters: the SAUCE record holds 20\n", "", "", ""},
      {"'MEN\xC3\x9C.SCR' --title '" + e35 + "\xC3\xA9'", 2,
       "vdshot: --title: 36 characters: the SAUCE record holds 35\n", "", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    for (const char* name : {"OUT.ANS", "OUT.BIN"}) {
      const std::string format = std::string(name) == "OUT.ANS" ? "ans" : "bin";
      const CommandRun r = run_vdshot(dir, c.args + " --format " + format + " -o " + name);
      EXPECT_EQ(c.exit_code, r.exit_code) << r.out;
      EXPECT_EQ(c.message, r.out);
      if (c.exit_code != 0) {
        EXPECT_FALSE(dir.exists(name));
        continue;
      }
      const std::string file = dir.read(name);
      Sauce sauce;
      size_t content = 0;
      ASSERT_TRUE(
          sauce_read(reinterpret_cast<const uint8_t*>(file.data()), file.size(), sauce, content));
      EXPECT_EQ(c.title, sauce.title);
      EXPECT_EQ(c.author, sauce.author);
      EXPECT_EQ(c.group, sauce.group);
      std::remove((dir.path() + "/" + name).c_str());
    }
  }
}

// The round trip of the example's screen with a blinking NEW: vdplay's dump as an ANSI file, used
// by a script as its screen file, gives no warning from vsccheck, vdview or vdshot, and reads
// back as the same screen, and vdplay running the script ends on the same screen as the example.
// vdview notes the hint row's arrows, unless they were written as look-alikes.
TEST(VdshotProgram, ExampleScreenRoundTripWithoutWarnings) {
  TempDir dir;
  const auto run = [&](const std::string& command) {
    return run_command("cd '" + dir.path() + "' && " + command + " </dev/null 2>&1");
  };
  CommandRun r = run("cp " VANDREL_SOURCE_DIR "/examples/*.VSC " VANDREL_SOURCE_DIR
                     "/examples/*.ANS . && '" VDPLAY_PATH
                     "' --fast -T100 MAIN && mv VDPLAY.SCR "
                     "MAIN.SCR");
  ASSERT_EQ(0, r.exit_code) << r.out;
  const std::string dump = dir.read("MAIN.SCR");
  ASSERT_EQ(4002u, dump.size());
  ASSERT_NE(std::string::npos, dump.find("N\x8C"));  // NEW, blinking bright red

  r = run_vdshot(dir, "MAIN.SCR --format ans -o SHOT.ANS");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ("", r.out);
  dir.write("SHOT.VSC", "noloop\nshow \"SHOT.ANS\"\ntask \"\"\n  wait 18\n");
  r = run("'" VSCCHECK_PATH "' SHOT.VSC");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_EQ("", r.out);
  r = run("'" VDVIEW_PATH "' SHOT.ANS");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("warning"))) << r.out;
  EXPECT_THAT(r.out, HasSubstr("note: 4 cells hold \u25b2\u25bc\u25c4\u25ba"))
      << r.out;  // the hint row
  // With look-alikes there is nothing left to note; --printable is for ANSI files only.
  r = run_vdshot(dir, "MAIN.SCR --format ans --printable -o PRINT.ANS");
  EXPECT_EQ(0, r.exit_code) << r.out;
  r = run("'" VDVIEW_PATH "' PRINT.ANS");
  EXPECT_THAT(r.out, Not(HasSubstr("note"))) << r.out;
  r = run_vdshot(dir, "MAIN.SCR --format bin --printable");
  EXPECT_EQ(2, r.exit_code);
  EXPECT_EQ("vdshot: --printable is for --format ans\n", r.out);
  r = run_vdshot(dir, "SHOT.ANS --format scr -o BACK.SCR");
  EXPECT_EQ(0, r.exit_code) << r.out;
  EXPECT_THAT(r.out, Not(HasSubstr("warning"))) << r.out;
  EXPECT_EQ(dump.substr(0, 4000), dir.read("BACK.SCR").substr(0, 4000));

  // The example's script with the file in place of its own screen.
  std::string script = dir.read("MAIN.VSC");
  const size_t show = script.find("show \"MAIN.ANS\"");
  ASSERT_NE(std::string::npos, show);
  dir.write("SHOT.VSC", script.replace(show, 15, "show \"SHOT.ANS\""));
  r = run("'" VDPLAY_PATH "' --fast -T100 SHOT");
  EXPECT_EQ(0, r.exit_code) << r.out;
  std::string played = dir.read("VDPLAY.SCR");
  ASSERT_EQ(4002u, played.size());
  // The clock (column 73 of row 2) shows the minute, which may have turned since the first run.
  for (int x = 73; x <= 77; ++x) played[(80 + x - 1) * 2] = dump[(80 + x - 1) * 2];
  EXPECT_EQ(dump.substr(0, 4000), played.substr(0, 4000));
}

}  // namespace
