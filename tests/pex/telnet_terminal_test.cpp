// Callers with the terminals of today: the real telnet client (inetutils) on an 80x25 UTF-8
// pseudo-terminal sees the node's screen, frames and key hints as glyphs; a window too small gets
// the notice; the terminal types that choose UTF-8; and the hang-ups: the log's carrier line, and
// redials that find their node free.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "pbsim/menu_file.h"
#include "pbsim/telnet_line.h"
#include "tests/support/pbsim_listener.h"
#include "tests/support/pty_job.h"
#include "tests/support/run_command.h"
#include "tests/support/telnet_caller.h"
#include "tests/support/temp_dir.h"
#include "tests/support/today_terminal.h"

using ::testing::HasSubstr;
using ::testing::Not;

namespace {

const std::string pbsim = PBSIM_PATH;
const std::string module = VANDREL_PEX_PATH;

// Three options over a screen file with a double frame, a row that fills all 80 columns (a
// terminal that wraps at once would move everything after it) and the hint row's arrows, which
// are control codes in code page 437.
constexpr const char* menu_script =
    "show \"SCREEN\"\n"
    "hide 79,24\n"
    "menu \"%5,3%@7,112@ Alpha \"\n"
    "  returnkey A\n"
    "menu \"%5,4%@7,112@ Beta  \"\n"
    "  returnkey B\n"
    "menu \"%5,5%@7,112@ Gamma \"\n"
    "  returnkey C\n";

std::string art() {
  std::string a = "\x1b[2J\x1b[1;1H\x1b[1;33m\xc9" + std::string(78, '\xcd') + "\xbb";
  a += "\x1b[10;1H\x1b[0;36m" + std::string(80, '\xc4') + "after";
  a += "\x1b[24;2H\x1b[0;37m\x1e\x1f\x11\x10 move  \x10 Enter choose";
  return a;
}

class TelnetTerminalTest : public ::testing::Test {
 protected:
  TempDir dir;

  TelnetTerminalTest() {
    dir.write("MAIN.VSC", menu_script);
    dir.write("SCREEN.ANS", art());
    std::vector<MenuItemSecurity> items(3);
    items[0].hotkey = 'A';
    items[1].hotkey = 'B';
    items[2].hotkey = 'C';
    dir.write("MAIN.PBM", menu_file_bytes(items));
  }

  std::unique_ptr<PbsimListener> listen(std::vector<std::string> options) {
    options.push_back(module);
    options.push_back("MAIN");
    auto listener = std::make_unique<PbsimListener>(pbsim, dir.path(), options);
    EXPECT_NE(listener->port(), 0) << listener->first_line();
    return listener;
  }

  // The local screen of `pbsim --keys keys` at the end: the node's screen after those keys.
  std::string node_screen(const std::string& keys) {
    const CommandRun run = run_command("cd '" + dir.path() + "' && '" + pbsim + "' -k '" + keys +
                                       "' -d keys.scr '" + module + "' MAIN </dev/null");
    EXPECT_EQ(run.exit_code, 0);
    return dir.read("keys.scr");
  }

  std::string log() { return dir.read("PROBOARD.LOG"); }
};

TEST_F(TelnetTerminalTest, TheTelnetClientInAUtf8TerminalShowsTheNodesScreen) {
  if (access("/usr/bin/telnet", X_OK) != 0)
    GTEST_SKIP() << "no /usr/bin/telnet (Debian: inetutils-telnet; scripts/setup.sh installs it)";
  const std::string first = node_screen("");
  const std::string after_down = node_screen("\\e[B");
  ASSERT_EQ(first.size(), 4002u);
  ASSERT_EQ(after_down.size(), 4002u);
  const auto cells = [](const std::string& dump) {
    return reinterpret_cast<const uint8_t*>(dump.data());
  };

  auto listener = listen({"--nodes", "2"});
  // The client names TERM as its terminal type; the locale makes its terminal a UTF-8 one.
  PtyJob telnet(dir.path(), {"/usr/bin/telnet", "127.0.0.1", std::to_string(listener->port())},
                false, {"TERM=xterm-256color", "LC_ALL=C.UTF-8"});
  ASSERT_TRUE(telnet.started());
  TodayTerminal screen;
  size_t fed = 0;
  const auto shows = [&](const std::string& node, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
      telnet.drain(20);
      screen.feed(telnet.output.substr(fed));
      fed = telnet.output.size();
      if (screen.differences(cells(node)).empty()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
    }
  };
  ASSERT_TRUE(shows(first, 10000)) << screen.differences(cells(first)) << telnet.output;
  EXPECT_EQ(
      screen.row(1), "╔" + [] {
        std::string s;
        for (int i = 0; i < 78; ++i) s += "═";
        return s;
      }() + "╗");
  EXPECT_EQ(screen.row(24), " ▲▼◄► move  ► Enter choose");
  EXPECT_EQ(screen.row(11), "after");

  telnet.type("\x1b[B");
  ASSERT_TRUE(shows(after_down, 10000)) << screen.differences(cells(after_down));
  telnet.type("\r");
  EXPECT_TRUE(telnet.read_until("Connection closed", 10000)) << telnet.output;
  EXPECT_GE(telnet.wait_exit(5000), 0);
  ASSERT_TRUE(listener->wait_childless(5000));
  const std::string text = log();
  EXPECT_THAT(text, HasSubstr("node 1: pbsim: terminal type XTERM-256COLOR\n"));
  EXPECT_THAT(text, HasSubstr("node 1: pbsim: the caller's terminal gets the screen in UTF-8\n"));
  EXPECT_THAT(text, HasSubstr("node 1: pbsim: key left for ProBoard: 'B'"));
}

// A window below 80x25 gets the notice instead of the screen; once the caller makes it large
// enough, the whole screen. --charset utf8 speaks UTF-8 to a terminal that names itself ANSI.
TEST_F(TelnetTerminalTest, ASmallWindowGetsTheNoticeUntilItIsLargeEnough) {
  auto listener = listen({"--charset", "utf8"});
  TelnetClient c;
  c.columns = 60;
  ASSERT_TRUE(telnet_connect(c, listener->port()));
  ASSERT_TRUE(telnet_wait_for(
      c, [&] { return c.data.find("The window is 60x25: make") != std::string::npos; }, 10000))
      << c.data;
  EXPECT_THAT(c.data, HasSubstr("The window is 60x25: make it at least 80x25 to see the menu."));
  EXPECT_EQ(c.data.find("Alpha"), std::string::npos);  // no screen under the notice

  telnet_send_raw(c, std::string("\xff\xfa\x1f\x00\x50\x00\x19\xff\xf0", 9));  // NAWS 80x25
  TodayTerminal screen;
  size_t fed = 0;
  ASSERT_TRUE(telnet_wait_for(
      c,
      [&] {
        screen.feed(c.data.substr(fed));
        fed = c.data.size();
        return screen.row(3) == "     Alpha" && screen.row(1).rfind("╔═", 0) == 0;
      },
      10000))
      << c.data;
  EXPECT_EQ(screen.cell(6, 3).bg.indexed.idx, 7);  // the light bar
  telnet_hang_up(c);
  ASSERT_TRUE(listener->wait_childless(5000));
}

TEST(TelnetTerminalTypes, TodaysTerminalsGetUtf8AndBbsTerminalsCodePage437) {
  struct Case {
    const char* type;
    bool today;
  };
  const Case cases[] = {
      {"XTERM-256COLOR", true},
      {"xterm", true},
      {"screen.xterm-256color", true},
      {"tmux-256color", true},
      {"VT100", true},
      {"vt220", true},
      {"LINUX", true},
      {"rxvt-unicode", true},
      {"st", true},
      {"ANSI", false},
      {"ANSI-BBS", false},
      {"PCANSI", false},
      {"SyncTERM", false},
      {"", false},
      {"dumb", false},
      {"stupid", false},
      {"unknown-thing", false},
      {"vt52x", false},
  };
  for (const Case& c : cases) EXPECT_EQ(telnet_terminal_of_today(c.type), c.today) << c.type;
}

// A caller who hangs up in the menu gets a carrier line with the time on line; each of twenty
// callers who dials the moment the one before hung up finds the one node free.
TEST_F(TelnetTerminalTest, RedialsTheMomentACallEndsAreAllServed) {
  auto listener = listen({"--nodes", "1"});
  for (int call = 1; call <= 20; ++call) {
    TelnetCaller c;
    ASSERT_TRUE(c.connect(listener->port())) << "call " << call;
    ASSERT_TRUE(c.wait_screen([&] { return c.attribute(6, 3) == 0x70; }))
        << "call " << call << ": " << c.client.data;
    telnet_hang_up(c.client);
  }
  ASSERT_TRUE(listener->wait_childless(5000));
  const std::string text = log();
  EXPECT_THAT(text, Not(HasSubstr("refused"))) << text;
  size_t carrier_lines = 0;
  for (size_t at = text.find("node 1: pbsim: carrier lost (the caller hung up) after 0:00:0");
       at != std::string::npos;
       at = text.find("node 1: pbsim: carrier lost (the caller hung up) after 0:00:0", at + 1))
    ++carrier_lines;
  EXPECT_EQ(carrier_lines, 20u) << text;
}

// A caller who sends nothing past the inactivity limit is timed out, and the log says so with
// the time on line.
TEST_F(TelnetTerminalTest, AnIdleCallerIsTimedOutWithALogLine) {
  dir.write("idle.txt", "INACTIVITYTIME = 1\n");
  auto listener = listen({"-p", "idle.txt"});
  TelnetCaller c;
  ASSERT_TRUE(c.connect(listener->port()));
  ASSERT_TRUE(c.wait_screen([&] { return c.attribute(6, 3) == 0x70; }));
  ASSERT_TRUE(telnet_wait_closed(c.client, 10000));
  telnet_hang_up(c.client);
  ASSERT_TRUE(listener->wait_childless(5000));
  EXPECT_THAT(log(), HasSubstr("node 1: pbsim: inactivity timeout (1 seconds without a key) after "
                               "0:00:0"));
  EXPECT_THAT(log(), Not(HasSubstr("carrier lost")));
}

}  // namespace
