// vdview run without a terminal: the file is played, the end of input stands for the key, and
// the SAUCE record and the symbols below 32 on the screen are told; a missing file and a wrong
// command line fail.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/sauce.h"
#include "tests/support/pty_job.h"
#include "tests/support/run_command.h"
#include "tests/support/temp_dir.h"

using ::testing::HasSubstr;

namespace {

CommandRun run_vdview(const TempDir& dir, const std::string& args) {
  return run_command("cd '" + dir.path() + "' && '" VDVIEW_PATH "' " + args + " </dev/null 2>&1");
}

TEST(VdviewProgram, ShowsTellsAndFails) {
  TempDir dir;
  Sauce sauce;
  sauce.title = "Logon";
  sauce.author = "Sysop";
  sauce.data_type = sauce_type_character;
  sauce.file_type = sauce_file_ansi;
  sauce.info[0] = 80;
  sauce.info[1] = 25;
  sauce.flags = sauce_flag_ice;
  const std::vector<uint8_t> record = sauce_encode(sauce);
  dir.write("LOGON.ANS", "\x1b[5;41mHi" + std::string(record.begin(), record.end()));
  dir.write("PLAIN.ASC", "Hello\r\n");

  CommandRun r = run_vdview(dir, "LOGON.ANS");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      "\nLOGON.ANS: SAUCE \"Logon\" by Sysop, 80x25, iCE colours\n"
      "LOGON.ANS: warning: its SAUCE asks for iCE colours: bright backgrounds that a "
      "caller's terminal may show as blinking\n",
      r.out);
  r = run_vdview(dir, "PLAIN.ASC");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ("", r.out);
  // The PC's symbols that terminals of today take as control codes, each named once.
  dir.write("HINT.ASC", "\x1e\x1f move \x11\x10 \x1e\r\n");
  r = run_vdview(dir, "HINT.ASC");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_EQ(
      "HINT.ASC: note: 5 cells hold \u25b2\u25bc\u25c4\u25ba: terminals of today (xterm, tmux, "
      "most "
      "telnet programs) take these as control codes and do not show them; vdshot --format ans "
      "--printable writes look-alikes\n",
      r.out);
  r = run_vdview(dir, "NONE.ANS");
  EXPECT_EQ(1, r.exit_code);
  EXPECT_EQ("vdview: cannot open NONE.ANS: No such file or directory\n", r.out);
  r = run_vdview(dir, "");
  EXPECT_EQ(2, r.exit_code);
  r = run_vdview(dir, "--help");
  EXPECT_EQ(0, r.exit_code);
  EXPECT_THAT(r.out, HasSubstr("vdview FILE"));
}

// On a terminal the view says which key ends it, on row 25, and ends with that key.
TEST(VdviewProgram, OnATerminalSaysWhichKeyEndsIt) {
  TempDir dir;
  dir.write("ART.ASC", "Hello\r\n");
  PtyJob job(dir.path(), {VDVIEW_PATH, "ART.ASC"});
  ASSERT_TRUE(job.started());
  ASSERT_TRUE(job.read_until("vdview: any key ends the view", 10000)) << job.output;
  job.type("x");
  EXPECT_EQ(0, job.wait_exit(10000)) << job.output;
}

}  // namespace
