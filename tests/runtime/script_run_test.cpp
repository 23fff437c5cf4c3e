// One script from load to release, the argument walk, script location and the state file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/script_run.h"
#include "engine/runtime/state_files.h"
#include "engine/script/engine.h"
#include "engine/startup/startup.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

using Calls = std::vector<std::string>;

namespace {

// Sets or removes the environment variable VSC as the engine sees it.
void set_vsc(FakeHost& host, const char* value) {
  if (value)
    host.environment["VSC"] = value;
  else
    host.environment.erase("VSC");
}

class RunTest : public ::testing::Test {
 protected:
  FakeHost host;
  Engine e{host};
  TempDir dir;

  RunTest() {
    host.end_when_keys_run_out = true;
    host.system_dir = dir.path() + "/";
  }

  // Only the calls that are not drawing or key polls.
  Calls actions() const {
    Calls out;
    for (const auto& c : host.calls) {
      if (c.rfind("put_text", 0) == 0 || c.rfind("key ", 0) == 0 || c.rfind("goto", 0) == 0 ||
          c.rfind("set_color", 0) == 0)
        continue;
      out.push_back(c);
    }
    return out;
  }
};

}  // namespace

TEST_F(RunTest, TerminalAndEmulationPaths) {
  const std::string plain = dir.write("P.VSC", "menu \"M\"\nprintend \"End\"\n");
  const std::string forced =
      dir.write("F.VSC", "forceavatar\nuserdoes \"Reading\"\nmenu \"M\"\nprintend \"End\"\n");

  host.terminal_mode = terminal_plain;
  EXPECT_EQ(result_nothing, run_script(e, plain));
  e.start.ascii_screen = "WELCOME";
  EXPECT_EQ(result_nothing, run_script(e, plain));
  EXPECT_EQ(Calls({"terminal_mode", "terminal_mode", "show_file WELCOME"}), actions());

  host.calls.clear();
  host.queue_key(13);
  host.queue_key('z');  // keeps the call going past the choice
  EXPECT_EQ(result_chosen, run_script(e, forced));
  EXPECT_EQ(Calls({"terminal_mode", "force_emulation 2", "userdoes Reading", "force_emulation 0"}),
            actions());
  EXPECT_EQ("MEnd", host.text_written());

  host.calls.clear();
  host.terminal_mode = terminal_rip;
  e.start.rip_screen = "MENU.RIP";
  EXPECT_EQ(result_nothing, run_script(e, forced));
  EXPECT_EQ(Calls({"terminal_mode", "send_rip MENU.RIP"}), actions());
  e.start.rip_screen.clear();
  host.calls.clear();
  EXPECT_EQ(result_ended, run_script(e, plain));  // RIP without -R runs the menu
  EXPECT_EQ("M", host.text_written());            // no print-end once the call has ended
}

TEST_F(RunTest, LoadFailureIsShownAndCountsAsNothing) {
  EXPECT_EQ(result_nothing, run_script(e, dir.path() + "/NOPE.VSC"));
  EXPECT_EQ(Calls({"message ERROR -> Could not open VSC-file (NOPE.VSC)"}), host.calls);
}

TEST_F(RunTest, LogLinesNameTheScriptFile) {
  host.queue_key(13);
  run_script(e, dir.write("MAIN.VSC", "log\nmenu \"M\"\n"));
  EXPECT_EQ(Calls({"log Vandrel: running MAIN.VSC", "log Vandrel: option 1 selected"}),
            host.calls_starting("log"));
}

TEST(ScriptNames, CutAtTheLastSeparatorAndTo19Characters) {
  FakeHost host;
  Engine e(host);
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\PB\\MENUS\\MAIN.VSC", "MAIN.VSC"},
      {"A:MAIN.VSC", "MAIN.VSC"},
      {"/srv/bbs/menus/MAIN.VSC", "MAIN.VSC"},
      {"C:\\X/Y\\Z.VSC", "Z.VSC"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ.VSC", "ABCDEFGHIJKLMNOPQRS"},
  };
  for (const auto& [path, name] : cases) {
    set_script_names(e, path);
    EXPECT_EQ(name, e.reader.script_name) << path;
  }
  set_script_names(e, std::string(200, 'x'));
  EXPECT_EQ(127u, e.run.script_path.size());
}

TEST(LocateScript, Names) {
  FakeHost host;
  host.system_dir = "C:\\HOST\\";
  struct Case {
    const char* vsc;
    const char* name;
    const char* path;
  } cases[] = {
      {"C:\\SCRIPTS", "MAIN", "C:\\SCRIPTS\\MAIN.VSC"},
      {"C:\\SCRIPTS\\", "MAIN", "C:\\SCRIPTS\\MAIN.VSC"},
      {nullptr, "MAIN", "C:\\HOST\\MAIN.VSC"},
      {"C:\\SCRIPTS", "SUB\\MAIN", "C:\\SCRIPTS\\MAIN.VSC"},
      {nullptr, "SUB\\MAIN", "C:\\HOST\\SUB\\MAIN.VSC"},
      {nullptr, "C:\\V.1\\MAIN", "C:\\V.1\\MAIN.VSC"},
      {nullptr, "MAIN.TXT", "C:\\HOST\\MAIN.TXT"},
      {nullptr, "C:MAIN", "C:MAIN.VSC"},
      {nullptr, "-", "C:\\HOST\\-.VSC"},
      {"/srv/vsc", "sub/main", "/srv/vsc\\main.VSC"},
      {"/srv/vsc/", "MAIN", "/srv/vsc/MAIN.VSC"},
      {nullptr, "/srv/v.1/main", "/srv/v.1/main.VSC"},
      {"", "MAIN", "MAIN.VSC"},
  };
  for (const Case& c : cases) {
    set_vsc(host, c.vsc);
    std::string path;
    EXPECT_TRUE(locate_script(host, c.name, path));
    EXPECT_EQ(c.path, path) << c.name;
  }
  set_vsc(host, nullptr);
  std::string path;
  EXPECT_TRUE(locate_script(host, std::string(155 - 8, 'A'), path));  // 8 + 147 + 4 = 159
  EXPECT_FALSE(locate_script(host, std::string(155 - 7, 'A'), path));
}

TEST_F(RunTest, ArgumentWalkRunsScriptsUntilAChoiceWithOptionsHoldingForLaterScripts) {
  dir.write("TASKS.VSC", "task \"T\"\nwait 1\n");
  dir.write("MAIN.VSC", "menu \"M\"\nreturnkey X\n");
  dir.write("NEVER.VSC", "menu \"N\"\n");
  host.terminal_mode = terminal_plain;
  const char* args1[] = {"VANDREL", "-AWELCOME.ASC", "MAIN", "-aOTHER", "-X", "MAIN"};
  process_arguments(e, 6, args1);
  EXPECT_EQ(Calls({"where", "get_cursor", "terminal_mode", "show_file WELCOME.ASC", "terminal_mode",
                   "show_file OTHER"}),
            actions());

  host.calls.clear();
  host.terminal_mode = terminal_ansi;
  host.queue_key('k');  // ends the tasks-only script
  host.queue_key(13);
  host.queue_key('z');
  const char* args2[] = {"VANDREL", "TASKS", "MAIN", "NEVER"};
  process_arguments(e, 4, args2);
  EXPECT_EQ("TM", host.text_written());
  EXPECT_EQ("pass_key 'X'", host.calls.back());
}

TEST_F(RunTest, NoScriptNamedAndTheModuleEntry) {
  const char* args[] = {"VANDREL", "-H", "-AX"};
  EXPECT_EQ(0, module_main(host, 3, args));
  EXPECT_EQ(Calls({"where", "get_cursor", "message ERROR -> No VSC-file defined (-)",
                   "force_emulation 0"}),
            host.calls);
}

TEST_F(RunTest, KeyIsNotPassedWhenTheCallHasEnded) {
  dir.write("MAIN.VSC", "menu \"M\"\nhotkey m\nreturnkey X\nprintend \"Bye\xFD\"\n");
  host.queue_key('m');
  host.queue_key('z');
  const char* args[] = {"VANDREL", "MAIN"};
  process_arguments(e, 2, args);
  EXPECT_EQ('X', e.start.pending_key);
  EXPECT_EQ("log_off", host.calls.back());
  EXPECT_TRUE(host.calls_starting("pass_key").empty());
}

TEST_F(RunTest, ResumeOptionOpensTheNextScriptOnlyAndTheWalkTellsWhereItEnded) {
  dir.write("TASKS.VSC", "task \"T\"\nwait 1\n");
  dir.write("MAIN.VSC", "startmenu 1\nmenu \"%1,1%A\"\nmenu \"%1,2%B\"\nmenu \"%1,3%C\"\n");
  host.queue_key(' ');  // from the resumed option 3 round to option 1
  const char* main_only[] = {"VANDREL", "MAIN"};
  e.run.resume_option = 3;
  process_arguments(e, 2, main_only);
  EXPECT_EQ(1, e.run.running_argument);
  EXPECT_EQ(1, e.run.ended_option);
  EXPECT_EQ(0, e.run.resume_option);

  // The tasks-only script takes the resume option and has no option to open on.
  Engine again{host};
  host.queue_key('k');
  host.queue_key(' ');
  const char* both[] = {"VANDREL", "TASKS", "MAIN"};
  again.run.resume_option = 3;
  process_arguments(again, 3, both);
  EXPECT_EQ(2, again.run.running_argument);
  EXPECT_EQ(2, again.run.ended_option);  // startmenu 1, then Space
}

// The state file.

class StateTest : public RunTest {
 protected:
  std::string state() const { return dir.read("VNDLSTAT.1"); }
};

TEST_F(StateTest, SavesReadsAndKeepsOtherEntriesInOrder) {
  e.run.script_path = "C:\\PB\\MAIN.VSC";
  EXPECT_EQ(0, read_saved_option(e));
  save_option(e, 3);
  EXPECT_EQ("C:\\PB\\MAIN.VSC=3\r\n", state());
  EXPECT_EQ(3, read_saved_option(e));

  dir.write("VNDLSTAT.1",
            "C:\\PB\\MAIN.VSC=3\r\nhand-made line\r\nC:\\PB\\SUB.VSC=1\nA=B=2\r\nC:\\PB\\X.VSC=9");
  e.run.script_path = "c:\\pb\\main.vsc";
  save_option(e, 5);
  EXPECT_EQ("C:\\PB\\SUB.VSC=1\r\nA=B=2\r\nC:\\PB\\X.VSC=9\r\nc:\\pb\\main.vsc=5\r\n", state());
  EXPECT_FALSE(dir.exists("VNDLTMP.1"));
  e.run.script_path = "A=B";
  EXPECT_EQ(2, read_saved_option(e));

  dir.write("VNDLSTAT.1", "K=1\r\nK=4\r\nL=x\r\n");
  e.run.script_path = "k";
  EXPECT_EQ(4, read_saved_option(e));
  e.run.script_path = "L";
  EXPECT_EQ(0, read_saved_option(e));
}

TEST_F(StateTest, NodesKeepSeparateFiles) {
  e.run.script_path = "MAIN";
  save_option(e, 2);
  host.node_number = 2;
  save_option(e, 7);
  EXPECT_EQ(7, read_saved_option(e));
  host.node_number = 1;
  EXPECT_EQ(2, read_saved_option(e));
}

TEST_F(StateTest, StaticScriptReopensOnTheSavedOptionAndSavesWhateverTheResult) {
  const std::string path = dir.write("S.VSC", "static\nstartmenu 3\nmenu \"A\"\nmenu \"B\"\n");
  e.run.script_path = path;
  save_option(e, 2);
  host.queue_key(key_up);  // ends with the call gone: still saved
  EXPECT_EQ(result_ended, run_script(e, path));
  EXPECT_EQ(1, read_saved_option(e));
}

TEST_F(StateTest, AFailedSaveLeavesTheOldFile) {
  e.run.script_path = "MAIN";
  save_option(e, 2);
  std::filesystem::create_directory(dir.path() + "/VNDLTMP.1");  // cannot be written
  save_option(e, 3);
  EXPECT_EQ("MAIN=2\r\n", state());
}

// The save holds the host's lock from reading the old file to the rename; without it nothing is
// written.
TEST_F(StateTest, SaveHoldsTheNodesLockAndSkipsWithoutIt) {
  e.run.script_path = "MAIN";
  save_option(e, 2);
  const Calls expected = {"lock_file " + dir.path() + "/VNDLLOCK.1", "unlock_file 1"};
  EXPECT_EQ(expected, host.calls);
  host.lock_answer = -1;
  save_option(e, 3);
  EXPECT_EQ("MAIN=2\r\n", state());
}

// What stands at the file names may be left by a killed run or put there by someone else.
TEST_F(StateTest, HostileOrUnreadableFilesAreNeverWrittenThroughOrReplaced) {
  e.run.script_path = "MAIN";
  dir.write("VNDLSTAT.1", "OTHER=4\r\n");

  // A temporary file left by a killed save is replaced.
  dir.write("VNDLTMP.1", "half a fi");
  save_option(e, 2);
  EXPECT_EQ("OTHER=4\r\nMAIN=2\r\n", state());
  EXPECT_FALSE(dir.exists("VNDLTMP.1"));

  // A link at the temporary name: its target stays as it was, the state file a plain file.
  const std::string target = dir.write("precious", "keep me");
  std::filesystem::create_symlink(target, dir.path() + "/VNDLTMP.1");
  save_option(e, 3);
  EXPECT_EQ("keep me", dir.read("precious"));
  EXPECT_EQ("OTHER=4\r\nMAIN=3\r\n", state());
  EXPECT_FALSE(std::filesystem::is_symlink(dir.path() + "/VNDLSTAT.1"));

  // A key with a line break would come back as another script's entry.
  e.run.script_path = "EVIL\r\nOTHER";
  save_option(e, 9);
  EXPECT_EQ("OTHER=4\r\nMAIN=3\r\n", state());
  e.run.script_path = "MAIN";

  // A state file that exists but cannot be read is not replaced by one holding a single entry.
  if (geteuid() != 0) {  // root reads it anyway
    std::filesystem::permissions(dir.path() + "/VNDLSTAT.1", std::filesystem::perms::none);
    save_option(e, 5);
    std::filesystem::permissions(dir.path() + "/VNDLSTAT.1", std::filesystem::perms::owner_all);
    EXPECT_EQ("OTHER=4\r\nMAIN=3\r\n", state());
  }
  std::filesystem::remove(dir.path() + "/VNDLSTAT.1");
  ASSERT_EQ(0, mkfifo((dir.path() + "/VNDLSTAT.1").c_str(), 0600));
  EXPECT_EQ(0, read_saved_option(e));  // returns at once: a FIFO is not opened
  save_option(e, 5);
  EXPECT_TRUE(std::filesystem::is_fifo(dir.path() + "/VNDLSTAT.1"));
  EXPECT_FALSE(dir.exists("VNDLTMP.1"));
}

// A save killed at any moment leaves either the old or the new file, never a partial one.
TEST_F(StateTest, KilledSavesNeverLoseEntries) {
  std::string old_file;
  for (int i = 0; i < 4000; ++i) old_file += "C:\\PB\\SCRIPT" + std::to_string(i) + ".VSC=1\r\n";
  const std::string new_file = old_file + "MAIN=5\r\n";
  for (int round = 0; round < 40; ++round) {
    dir.write("VNDLSTAT.1", old_file);
    // The child says when it starts each save; the kill lands once the round's save has begun,
    // in the first save (old file to new) or in a later one (new file to the same again).
    int started[2];
    ASSERT_EQ(0, pipe(started));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(started[0]);
      e.run.script_path = "MAIN";
      for (;;) {  // the same entry again and again until killed
        (void)!write(started[1], "s", 1);
        save_option(e, 5);
      }
    }
    close(started[1]);
    char c;
    for (int save = 0; save <= round % 4; ++save) ASSERT_EQ(1, read(started[0], &c, 1));
    kill(child, SIGKILL);
    close(started[0]);
    waitpid(child, nullptr, 0);
    const std::string now = state();
    EXPECT_TRUE(now == old_file || now == new_file) << "round " << round << ": " << now.size();
  }
}
