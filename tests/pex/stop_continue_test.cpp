// The built vdplay and pbsim as foreground jobs on a terminal, stopped and continued in quick
// bursts as a shell's job control (or a script of kill commands) may do: after the last continue
// the program runs and answers a key, however the stops and continues fell.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "tests/support/pty_job.h"
#include "tests/support/temp_dir.h"

namespace {

TEST(StopContinueTest, AContinueIsNeverLost) {
  const std::string vdplay = VANDREL_BINARY_DIR "/player/vdplay";
  struct Row {
    const char* what;
    std::vector<std::string> argv;
  };
  const Row rows[] = {
      {"vdplay", {vdplay, "MAIN"}},
      {"pbsim", {PBSIM_PATH, VANDREL_PEX_PATH, "MAIN"}},
  };
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("MAIN.VSC", "menu \"%10,5%@7,112@Alpha\"\nmenu \"%10,6%@7,112@Beta\"\n");
    PtyJob job(dir.path(), row.argv);
    ASSERT_TRUE(job.started()) << row.what;
    ASSERT_TRUE(job.read_until("Beta", 10000)) << row.what << ": " << job.output;
    for (int burst = 0; burst < 20; ++burst) {
      for (int i = 0; i < 5; ++i) {
        kill(job.job(), SIGTSTP);
        kill(job.job(), SIGCONT);
      }
      // The program runs: a key moves the bar and the option is drawn again.
      job.output.clear();
      job.type(burst % 2 == 0 ? "\x1b[B" : "\x1b[A");
      if (!job.read_until(burst % 2 == 0 ? "Beta" : "Alpha", 10000)) {
        ADD_FAILURE() << row.what << ", burst " << burst << ": state " << job.state();
        break;
      }
    }
    kill(job.job(), SIGCONT);  // after a failure: let it run to its end
    kill(job.job(), SIGTERM);
    EXPECT_EQ(128 + SIGTERM, job.wait_exit(10000)) << row.what;
  }
}

}  // namespace
