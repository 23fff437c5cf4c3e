// The built vdplay on a pseudo-terminal: what the real terminal shows at the end of a run and in a
// window smaller than the screen.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using ::testing::HasSubstr;

namespace {

const std::string vdplay = VANDREL_BINARY_DIR "/player/vdplay";

// vdplay started on a new pseudo-terminal of the given size, in directory dir.
class PtyRun {
 public:
  PtyRun(const std::string& dir, std::vector<std::string> args, int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    pid_ = forkpty(&fd_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      std::vector<char*> argv = {const_cast<char*>(vdplay.c_str())};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      if (chdir(dir.c_str()) == 0) execv(vdplay.c_str(), argv.data());
      _exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) close(fd_);
  }

  bool started() const { return pid_ > 0; }
  // Everything the terminal received so far.
  const std::string& seen() const { return seen_; }
  // Reads until marker has arrived after byte from (at most 10 s); answers whether it did.
  bool read_until(const std::string& marker, size_t from = 0) {
    for (int i = 0; i < 200 && seen_.find(marker, from) == std::string::npos; ++i) read_some(50);
    return seen_.find(marker, from) != std::string::npos;
  }
  void type(const std::string& keys) {
    ASSERT_EQ(keys.size(), write(fd_, keys.data(), keys.size()));
  }
  void resize(int columns, int rows) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(columns);
    size.ws_row = static_cast<unsigned short>(rows);
    ioctl(fd_, TIOCSWINSZ, &size);  // the kernel tells the program with SIGWINCH
  }
  // Waits for the end (at most 10 s), reading what is left; the exit code, or -1.
  int finish() {
    for (int i = 0; i < 1000; ++i) {
      read_some(10);
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        while (read_some(100)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      usleep(10000);
    }
    return -1;
  }

 private:
  bool read_some(int wait_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n <= 0) return false;
    seen_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int fd_ = -1;
  std::string seen_;
};

const char* const menu_script =
    "menu \"@7,112@%10,5%Alpha\"\nhelp \"%1,24%Alpha's help\"\nreturnkey A\n"
    "menu \"@7,112@%10,6%Beta\"\nreturnkey B\n";

}  // namespace

TEST(TerminalTest, TheShellPromptStartsOnACleanLineBelowTheScreen) {
  TempDir dir;
  dir.write("MAIN.VSC", menu_script);
  for (const bool unattended : {false, true}) {
    std::vector<std::string> args = {"-K|", "MAIN"};
    if (unattended) args.insert(args.begin(), "-T5");
    PtyRun run(dir.path(), args, 80, 25);
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.read_until("press a key")) << unattended;
    if (!unattended) run.type("x");  // the report waits for a key
    EXPECT_EQ(0, run.finish());
    // The status line stays on the screen; the terminal's cursor ends on column 1 of the line
    // below row 25, whatever cursor the screen itself ends with.
    const std::string& out = run.seen();
    const std::string end = "\x1b[25;1H\r\n";
    EXPECT_EQ(out.size() - end.size(), out.rfind(end)) << unattended;
    EXPECT_LT(out.rfind("press a key"), out.rfind(end));
  }
  // The dump keeps the cursor where the engine left it: after the help text.
  const std::string dump = dir.read("VDPLAY.SCR");
  ASSERT_EQ(4002u, dump.size());
  EXPECT_EQ(13, dump[4000]);
  EXPECT_EQ(24, dump[4001]);
}

TEST(TerminalTest, ASmallWindowGetsANoticeAndTheMenuWhenItGrows) {
  TempDir dir;
  dir.write("MAIN.VSC", menu_script);
  PtyRun run(dir.path(), {"MAIN"}, 60, 20);
  ASSERT_TRUE(run.started());
  ASSERT_TRUE(run.read_until("The window is 60x20: make it at least 80x25 to see the menu."));
  run.type("\x1b[B");  // the menu goes on underneath: Down
  run.resize(80, 24);  // still a row short
  ASSERT_TRUE(run.read_until("The window is 80x24", run.seen().size()));
  EXPECT_EQ(std::string::npos, run.seen().find("Alpha"));

  const size_t before = run.seen().size();
  run.resize(100, 30);
  ASSERT_TRUE(run.read_until("Beta", before));
  const std::string repaint = run.seen().substr(before);
  EXPECT_THAT(repaint, HasSubstr("\x1b[2J"));  // a full repaint, not just changes
  EXPECT_THAT(repaint, HasSubstr("Alpha"));

  run.type("\r");  // Enter on Beta
  ASSERT_TRUE(run.read_until("Key 'B' would go to ProBoard", before));
  run.type("x");
  EXPECT_EQ(0, run.finish());
}
