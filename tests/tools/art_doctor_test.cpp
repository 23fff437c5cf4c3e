// The art doctor through the built programs: vsccheck names each fault of a screen file at its row
// with what each terminal makes of it, and vdshot --fix writes art that every profile shows as the
// player does (or says why it cannot).
#include "tools/art_doctor.h"
#include "tools/screen_art.h"

#include <gtest/gtest.h>

#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"
#include "tests/tools/faulty_art.h"

namespace {

std::string script_showing(const std::string& file) {
  return "show \"" + file + "\"\nmenu \"%1,1%One\"\n  function 1\n";
}

// vsccheck's screen-file lines for a script that shows art, not those about its menu.
std::string check(const TempDir& dir, const std::string& art) {
  const std::string name = art.substr(0, art.find('.'));
  const std::string script = dir.write(name + ".VSC", script_showing(art));
  const std::string out = run_command(std::string(VSCCHECK_PATH) + " " + script).out;
  std::string lines;
  for (size_t from = 0, end; (end = out.find('\n', from)) != std::string::npos; from = end + 1)
    if (out.find("[screen-file]", from) < end) lines += out.substr(from, end + 1 - from);
  return lines;
}

// Every profile's screen of the mended bytes against the player's screen of the original.
std::string disagreements(const std::string& original, const std::string& mended, bool printable) {
  ProfileScreen want = render_on_profile(terminal_profiles()[0], played_part(original), 1, 1);
  if (printable)
    for (int i = 0; i < video_buffer_size; i += 2)
      want.cells[i] = printable_look_alike(want.cells[i]);
  std::string found;
  for (const TerminalProfile& p : terminal_profiles()) {
    const ProfileScreen s = render_screen_file(p, played_part(mended));
    for (int y = 1; y <= p.rows; ++y)
      for (int x = 1; x <= 80; ++x)
        if (!cells_look_alike(want.cells + screen_offset(x, y), s.cells + screen_offset(x, y))) {
          found +=
              std::string(p.name) + " at " + std::to_string(x) + "," + std::to_string(y) + "\n";
          x = 81, y = p.rows + 1;
        }
  }
  return found;
}

TEST(ArtDoctor, VsccheckNamesEachFaultAtItsRow) {
  TempDir dir;
  for (const FaultyArt& f : faulty_art()) {
    dir.write(f.name, f.bytes);
    const std::string out = check(dir, f.name);
    for (const std::string& piece : f.finding)
      EXPECT_NE(std::string::npos, out.find(piece)) << f.name << ": " << piece << "\n" << out;
    EXPECT_NE(std::string::npos, out.find("fix: ")) << out;
  }
}

TEST(ArtDoctor, ArtThatEveryTerminalShowsAlikeGetsNoFinding) {
  TempDir dir;
  // The example's screens, and art that places the cursor after its full rows.
  for (const char* name : {"MAIN.ANS", "WELCOME.ANS"})
    run_command("cp " VANDREL_SOURCE_DIR "/examples/" + std::string(name) + " " + dir.path());
  dir.write("PLACED.ANS", "\x1b[2J\x1b[H" + std::string(80, '=') + "\x1b[2;1Hsecond");
  for (const char* name : {"MAIN.ANS", "WELCOME.ANS", "PLACED.ANS"})
    EXPECT_EQ("", check(dir, name)) << name;
}

TEST(ArtDoctor, ScreenFilesOfMegabytesAreDrawnOnEveryProfile) {
  // 3 MB of text in one run: libvterm would take it onto its stack at once.
  TempDir dir;
  dir.write("LONG.ANS", std::string(3 << 20, 'A'));
  dir.write("LONG.VSC", script_showing("LONG.ANS"));
  const CommandRun r = run_command(std::string(VSCCHECK_PATH) + " " + dir.path() + "/LONG.VSC");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_NE(std::string::npos, r.out.find("screen file LONG.ANS scrolls the screen up")) << r.out;
  EXPECT_EQ(0, run_command(std::string(VDSHOT_PATH) + " --terminal all " + dir.path() +
                           "/LONG.ANS -o " + dir.path() + "/long.png")
                   .exit_code);
}

TEST(ArtDoctor, FixWritesArtEveryProfileShowsAsThePlayerDoes) {
  TempDir dir;
  for (const FaultyArt& f : faulty_art()) {
    const std::string in = dir.write(f.name, f.bytes);
    const std::string out = dir.path() + "/FIXED.ANS";
    const CommandRun r =
        run_command(std::string(VDSHOT_PATH) + " --fix " + in + " -o " + out + " 2>&1");
    ASSERT_EQ(0, r.exit_code) << f.name << r.out;
    const std::string fixed = dir.read("FIXED.ANS");
    const std::string left = disagreements(f.bytes, fixed, false);
    if (f.mendable) {
      EXPECT_EQ("", left) << f.name;
      EXPECT_EQ(std::string::npos, r.out.find("cannot be mended")) << f.name << r.out;
      // Checked again, the mended file has nothing left to say.
      EXPECT_EQ("", check(dir, "FIXED.ANS")) << f.name;
    } else {
      EXPECT_NE("", left) << f.name;
      EXPECT_NE(std::string::npos, r.out.find("cannot be mended for every terminal")) << r.out;
    }
  }
  // The 25th row cannot be mended for a 24-row terminal, and the others agree.
  const FaultyArt& row25 = faulty("ROW25.ANS");
  const CommandRun r =
      run_command(std::string(VDSHOT_PATH) + " --fix " + dir.write(row25.name, row25.bytes) +
                  " -o " + dir.path() + "/R.ANS 2>&1");
  EXPECT_NE(std::string::npos, r.out.find("the picture fills row 25, which a 24-row terminal "
                                          "(modern-24) does not have"));
  EXPECT_EQ("modern-24 at 5,1\n", disagreements(row25.bytes, dir.read("R.ANS"), false));
  // Symbols below 32 and tabs agree everywhere once written as look-alikes.
  for (const char* name : {"TAB.ANS", "SYMBOL.ANS"}) {
    dir.write(name, faulty(name).bytes);
    ASSERT_EQ(0, run_command(std::string(VDSHOT_PATH) + " --fix --printable " + dir.path() + "/" +
                             name + " -o " + dir.path() + "/P.ANS")
                     .exit_code);
    EXPECT_EQ("", disagreements(dir.read(name), dir.read("P.ANS"), true)) << name;
  }
}

TEST(ArtDoctor, FixKeepsTheRecordAndSetsItToTheArt) {
  TempDir dir;
  const FaultyArt& record = faulty("RECORD.ANS");
  ASSERT_EQ(0, run_command(std::string(VDSHOT_PATH) + " --fix " +
                           dir.write(record.name, record.bytes) + " -o " + dir.path() + "/F.ANS")
                   .exit_code);
  const std::string fixed = dir.read("F.ANS");
  Sauce s;
  size_t content = 0;
  ASSERT_TRUE(sauce_read(reinterpret_cast<const uint8_t*>(fixed.data()), fixed.size(), s, content));
  EXPECT_EQ("Wrong record", s.title);
  EXPECT_EQ("Tester", s.author);
  EXPECT_EQ(80, s.info[0]);
  EXPECT_EQ(25, s.info[1]);
  EXPECT_FALSE(sauce_ice(s));
  EXPECT_EQ("IBM VGA", s.font);
  // What followed the end-of-file mark is gone; the mark and the record are all there is after it.
  const FaultyArt& trail = faulty("TRAIL.ANS");
  ASSERT_EQ(0, run_command(std::string(VDSHOT_PATH) + " --fix " +
                           dir.write(trail.name, trail.bytes) + " -o " + dir.path() + "/T.ANS")
                   .exit_code);
  const std::string t = dir.read("T.ANS");
  EXPECT_EQ(std::string::npos, t.find("garbage"));
  EXPECT_EQ(t.size() - 129, t.find('\x1a'));
}

}  // namespace
