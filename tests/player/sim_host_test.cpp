// The player's host on its console screen, without a terminal.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "player/player.h"
#include "tests/support/temp_dir.h"

namespace {

// Kept at namespace scope so that a test can move the time by assignment; the fixture sets it back
// to 0, so no test inherits another's time.
uint32_t stopped_clock_value = 0;
uint32_t stopped_clock() {
  return stopped_clock_value;
}

// Puts a host on a player whose screen lives in memory. A test calls the host and then reads p's
// screen, cursor and settings; since the clock stands still, ticks pass only when a test changes
// stopped_clock_value or uses the fast clock.
class PlayerHostTest : public ::testing::Test {
 protected:
  // Must stay declared before host, which is built from it: members are initialised in the order
  // of declaration.
  Player p;
  PlayerHost host{p};

  PlayerHostTest() {
    p.tick_limit = 1000;  // prompts never wait
    p.clock = stopped_clock;
    stopped_clock_value = 0;
  }

  // Row y as text, trailing spaces cut.
  std::string row(int y) const {
    // Coordinates count from 1, and a cell is two bytes, character then attribute. For a blank row
    // find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty string.
    std::string s;
    for (int x = 1; x <= 80; ++x)
      s += static_cast<char>(p.screen.video_buffer[screen_offset(x, y)]);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  uint8_t attribute(int x, int y) const { return p.screen.video_buffer[screen_offset(x, y) + 1]; }
  std::string status() const { return row(25); }
};

}  // namespace

TEST_F(PlayerHostTest, PutTextDrawsControlCharactersAndWrapsAndScrolls) {
  host.host_set_color(0x1E);
  host.host_put_text("A\r\nB", 4);
  // CR and LF take a cell like any other character, so four bytes fill columns 1 to 4 and leave
  // the cursor on 5.
  EXPECT_EQ("A\r\nB", row(1));
  EXPECT_EQ(0x1E, attribute(4, 1));
  EXPECT_EQ(5, p.host_cursor_x);
  EXPECT_EQ(5, p.screen.cursor_x);  // the hardware cursor follows
  EXPECT_EQ(1, p.screen.cursor_y);

  host.host_goto(1, 1);
  const std::string eighty_one(81, 'x');
  host.host_put_text(eighty_one.data(), 81);
  // Eighty of the 81 characters fill row 1; the last lands on column 1 of row 2, which puts the
  // cursor on column 2 there.
  EXPECT_EQ(2, p.host_cursor_x);
  EXPECT_EQ(2, p.host_cursor_y);

  host.host_goto(80, 25);
  host.host_put_text("yz", 2);  // y fills the last cell, z scrolls
  EXPECT_EQ(std::string(79, ' ') + "y", row(24));
  EXPECT_EQ("z", row(25));
  // The row that scrolls in is filled with light grey, not with the 0x1E still set as the colour.
  EXPECT_EQ(7, attribute(2, 25));
  EXPECT_EQ("x", row(1));  // the old row 2 moved up
}

TEST_F(PlayerHostTest, ClearScreenUsesLightGreyButKeepsTheColour) {
  host.host_set_color(0x1F);
  host.host_put_text("abc", 3);
  host.host_clear_screen();
  EXPECT_EQ("", row(1));
  EXPECT_EQ(7, attribute(1, 1));
  // The "d" lands on column 1 although "abc" had moved the cursor to 4: clearing also sends the
  // cursor home.
  host.host_put_text("d", 1);
  EXPECT_EQ(0x1F, attribute(1, 1));
}

TEST_F(PlayerHostTest, HiddenCursorRepaintsOnlyABlankCellLeftOfColumn80) {
  host.host_set_color(0x1E);
  host.host_goto(79, 1);
  host.host_put_text("  ", 2);
  host.host_place_cursor(80, 1, true);
  // Column 80 keeps its colour even though the cell is blank and the cursor hidden.
  EXPECT_EQ(0x1E, attribute(80, 1));
  host.host_place_cursor(79, 1, true);
  // The background also becomes the foreground, so the cursor has nothing to show: 0x1E has
  // background 1, which gives 0x11.
  EXPECT_EQ(0x11, attribute(79, 1));
  EXPECT_EQ(79, p.host_cursor_x);
  host.host_goto(5, 5);
  host.host_put_text("Q", 1);
  host.host_place_cursor(5, 5, true);
  // A cell with a character in it is left alone, since repainting would make the Q unreadable.
  EXPECT_EQ(0x1E, attribute(5, 5));
  host.host_goto(6, 5);
  host.host_put_text(" ", 1);
  host.host_place_cursor(6, 5, false);
  EXPECT_EQ(0x1E, attribute(6, 5));
}

TEST_F(PlayerHostTest, StatusLineReports) {
  // Each report is a call paired with the row 25 it must leave. A key is quoted only if it is
  // visible: 65 becomes 'A', while Enter, the space and the extended key 0x4800 (18432) appear as
  // numbers.
  struct Case {
    std::function<void()> call;
    const char* status;
  } cases[] = {
      {[&] { host.host_pass_key(13); }, " Key #13 would go to ProBoard - press a key"},
      {[&] { host.host_pass_key(65); }, " Key 'A' would go to ProBoard - press a key"},
      {[&] { host.host_pass_key(0x4800); }, " Key #18432 would go to ProBoard - press a key"},
      {[&] { host.host_pass_key(32); }, " Key #32 would go to ProBoard - press a key"},
      {[&] { host.host_menu_function(5, ""); }, " ProBoard function 5 would run - press a key"},
      {[&] { host.host_menu_function(7, "abc"); },
       " ProBoard function 7 \"abc\" would run - press a key"},
      {[&] { host.host_run_pex("TOP /N"); }, " PEX TOP /N would run here - press a key"},
      {[&] { host.host_send_rip("MENU"); }, " RIP file MENU would be sent - press a key"},
      {[&] { host.host_log_off(); }, " The caller would be logged off - press a key"},
      {[&] { host.host_message("ERROR -> x"); }, " ERROR -> x - press a key"},
  };
  for (const Case& c : cases) {
    c.call();
    EXPECT_EQ(c.status, status());
    // The last column has the bar's colour too, so the bar spans the whole row, and a shorter
    // report leaves nothing of a longer one before it.
    EXPECT_EQ(0x70, attribute(80, 25));
  }
  EXPECT_EQ(1, p.host_cursor_x);  // reports move no cursor
  EXPECT_EQ(1, p.screen.cursor_x);
}

TEST_F(PlayerHostTest, LogAndUserdoesOnlyWithRuntimeInfo) {
  host.host_log("Vandrel: running X");
  host.host_userdoes("Browsing");
  EXPECT_EQ("", status());
  p.show_runtime_info = true;
  host.host_log("Vandrel: running X");
  EXPECT_EQ("Vandrel: running X", status());
  // Seventy characters go in and 60 come out: the text is cut so that the line stays within the
  // row. A log line, unlike this one, gets no leading space.
  host.host_userdoes(std::string(70, 'u').c_str());
  EXPECT_EQ(" userdoes: " + std::string(60, 'u'), status());
}

TEST_F(PlayerHostTest, Variables) {
  char out[256];
  // The names are matched without regard to case, but the flag names are stricter: FLAG3 and flagA
  // are known, the mixed Flag3 is not. An unknown name answers 0 and still leaves an empty string
  // in out.
  struct Case {
    const char* name;
    int known;
    const char* value;
  } cases[] = {{"bbsname", 1, "My BBS"}, {"CURFILEAREA#", 1, "1"}, {"PrevUser", 1, "Jane Doe"},
               {"FLAG3", 1, "+"},        {"flagA", 1, "+"},        {"Flag3", 0, ""},
               {"NOSUCH", 0, ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(c.known, host.expand_variable(c.name, out, 255)) << c.name;
    EXPECT_STREQ(c.value, out) << c.name;
  }
  // The limit counts characters without the closing zero: 4 gives "John" and writes five bytes.
  // That is why the 256-byte buffer is passed with 255.
  EXPECT_EQ(1, host.expand_variable("NAME", out, 4));
  EXPECT_STREQ("John", out);
  host.expand_variable("date", out, 255);
  // Only the shape is checked, as month-day-year, so the test does not depend on the date.
  EXPECT_TRUE(std::regex_match(out, std::regex("[01][0-9]-[0-3][0-9]-[0-9][0-9]"))) << out;
  host.expand_variable("FULLTIME", out, 255);
  EXPECT_TRUE(std::regex_match(out, std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]"))) << out;
}

TEST_F(PlayerHostTest, KeysFromTheQueueWithUnknownExtendedKeysLost) {
  // key_store takes the scan code first, then the character. Up has character 0, so the poll
  // answers with the scan code in the high byte, 0x4800.
  key_store(p.keys, scan_up, 0);
  key_store(p.keys, 0x3B, 0);  // F1
  key_store(p.keys, scan_end, 0xE0);
  key_store(p.keys, scan_enter, 13);
  key_store(p.keys, 0, 0xE0);  // alpha typed on a UTF-8 terminal
  EXPECT_EQ(0x4800, host.host_poll_key());
  // F1 is taken from the queue but answered with 0, just like an empty queue; the next poll goes
  // on to End.
  EXPECT_EQ(0, host.host_poll_key());
  EXPECT_EQ(0x4F00, host.host_poll_key());
  EXPECT_EQ(13, host.host_poll_key());
  // The character 0xE0 marks an extended key only together with a scan code. With scan code 0 it
  // is the letter itself.
  EXPECT_EQ(0xE0, host.host_poll_key());
  EXPECT_EQ(0, host.host_poll_key());
}

// -T counts the ticks the clock moves on, look by look: across midnight too, and none for a clock
// set back.
TEST_F(PlayerHostTest, TickLimitCountsAcrossMidnightAndAClockSetBack) {
  struct Case {
    const char* what;
    uint32_t start;
    std::vector<uint32_t> readings;  // the clock at each look
    std::vector<int> running;        // host_keep_running at each
  };
  const uint32_t day = ticks_per_day;
  const Case cases[] = {
      {"to the limit", 50, {149, 150}, {1, 0}},
      {"across midnight", day - 50, {day - 1, 0, 49, 50}, {1, 1, 1, 0}},
      {"a clock set back", 1000, {1090, 908, 910, 917, 918}, {1, 1, 1, 1, 0}},
  };
  p.tick_limit = 100;
  for (const Case& c : cases) {
    stopped_clock_value = c.start;
    player_start_clock(p);
    for (size_t i = 0; i < c.readings.size(); ++i) {
      stopped_clock_value = c.readings[i];
      EXPECT_EQ(c.running[i], host.host_keep_running()) << c.what << ", look " << i;
    }
  }
  p.tick_limit = -5;  // never reached in practice
  player_start_clock(p);
  stopped_clock_value = 1000000;
  EXPECT_EQ(1, host.host_keep_running());
}

TEST_F(PlayerHostTest, ScreenFilesFromTheScriptDirectoryOrVdplayAnsi) {
  TempDir script_dir, art_dir;
  // The literal is split because "a" is a hex digit: in one piece, \x1e would swallow the start of
  // "avatar".
  script_dir.write("MENU.AVT",
                   "\x16\x01\x1e"
                   "avatar");  // ^V^A attribute 0x1E
  art_dir.write("menu.asc", "plain");
  art_dir.write("MENU.ANS", "\x1b[0;1;33mansi");
  // The slash belongs to the value here, while the directory in VDPLAY_ANSI is given without one.
  p.script_dir = script_dir.path() + "/";
  // A value inherited from the shell would turn the search away from script_dir.
  unsetenv("VDPLAY_ANSI");
  host.host_show_file("MENU");
  EXPECT_EQ("avatar", row(1));
  EXPECT_EQ(0x1E, p.host_color);
  EXPECT_EQ(7, p.host_cursor_x);

  host.host_goto(1, 2);
  setenv("VDPLAY_ANSI", art_dir.path().c_str(), 1);  // a backslash is added to it
  // The same name now finds MENU.ANS: the variable replaces the script directory, and ANSI is
  // preferred to the plain menu.asc beside it.
  host.host_show_file("MENU");
  EXPECT_EQ("ansi", row(2));
  // ANSI 33 is colour 6 on the PC, and bold adds 8: 14, or 0x0E, on black.
  EXPECT_EQ(0x0E, attribute(1, 2));

  p.show_runtime_info = true;
  host.host_show_file("GONE");
  EXPECT_EQ(" show: GONE not found", status());
  // The environment belongs to the process and would outlast this test.
  unsetenv("VDPLAY_ANSI");
}

// A screen file shown again from the same screen is not interpreted again, and leaves what it
// left the first time; shown from another screen, or changed on the disk (by the same name and
// size), it is played anew.
TEST_F(PlayerHostTest, AScreenFileShownAgainLeavesWhatPlayingItLeft) {
  TempDir dir;
  p.script_dir = dir.path() + "/";
  unsetenv("VDPLAY_ANSI");
  dir.write("ART.ANS", "\x1b[2;1H\x1b[1;33mone\x1b[s");
  const auto show_at = [&](int16_t x, int16_t y) {
    host.host_goto(x, y);
    host.host_show_file("ART");
  };
  show_at(5, 5);
  const Player before = p;  // the screen, state and colour after playing it once
  show_at(5, 5);            // from another screen: the first play left "one" on row 2
  show_at(5, 5);            // from the same one as the second
  EXPECT_EQ(2u, p.screen_plays.interpreted());
  EXPECT_EQ(0, std::memcmp(before.screen.video_buffer, p.screen.video_buffer,
                           sizeof p.screen.video_buffer));
  EXPECT_EQ(before.host_color, p.host_color);
  EXPECT_EQ(before.host_cursor_x, p.host_cursor_x);
  EXPECT_EQ(before.host_cursor_y, p.host_cursor_y);
  EXPECT_EQ(before.term.saved_x, p.term.saved_x);

  const std::filesystem::file_time_type stamp =
      std::filesystem::last_write_time(dir.path() + "/ART.ANS");
  dir.write("ART.ANS", "\x1b[2;1H\x1b[1;33mtwo\x1b[s");
  std::filesystem::last_write_time(dir.path() + "/ART.ANS", stamp);  // same name, size and time
  show_at(5, 5);
  EXPECT_EQ(3u, p.screen_plays.interpreted());  // its change time is not the same
  EXPECT_EQ("two", row(2));
}

TEST_F(PlayerHostTest, FastClockJumpsOneTickPerWaitAndTheTimeOfDayFollows) {
  p.fast = true;
  p.tick_limit = 3;
  stopped_clock_value = 100;
  player_start_clock(p);
  p.start_wall = {1000, 500000000};
  char before[16], after[16];
  host.expand_variable("FULLTIME", before, 15);
  host.host_release_slice(SliceWait{});  // the engine waits: the next tick is there at once
  host.host_release_slice(SliceWait{});
  EXPECT_EQ(102u, host.host_ticks());
  EXPECT_EQ(1, host.host_keep_running());
  host.host_release_slice(SliceWait{});
  EXPECT_EQ(0, host.host_keep_running());
  // 18 more ticks are about one second of wall-clock time for TIME, DATE and the log.
  for (int i = 0; i < 18; ++i) host.host_release_slice(SliceWait{});
  EXPECT_EQ(1001, player_wall_time(p).tv_sec);  // 21 ticks are 1.153 s, from 1000.5
  host.expand_variable("FULLTIME", after, 15);
  EXPECT_STRNE(before, after);

  // Midnight comes as on DOS: the count starts again from 0, and the run goes on to its limit.
  p.tick_limit = 2;
  stopped_clock_value = ticks_per_day - 1;
  player_start_clock(p);
  host.host_release_slice(SliceWait{});
  EXPECT_EQ(0u, host.host_ticks());
  EXPECT_EQ(1, host.host_keep_running());
  host.host_release_slice(SliceWait{});
  EXPECT_EQ(0, host.host_keep_running());

  // Empty polls alone move the clock only after more than any timeslice allows between releases.
  const uint32_t now = host.host_ticks();
  for (int i = 0; i < 32767; ++i) EXPECT_EQ(0, host.host_poll_key());
  EXPECT_EQ(now, host.host_ticks());
  host.host_poll_key();
  EXPECT_EQ(now + 1, host.host_ticks());
}

TEST_F(PlayerHostTest, LogFileGetsEveryRuntimeLineWithOrWithoutTheStatusLine) {
  TempDir dir;
  std::string reason;
  ASSERT_TRUE(run_log_open(p.log, dir.path() + "/run.log", reason)) << reason;
  host.host_log("Vandrel: running MAIN.VSC");
  // Split for the same reason as any hex escape before a hex digit: the "c" of "crits" would
  // become part of \x82.
  host.host_userdoes(
      "Reading \x82"
      "crits");  // e acute in code page 437
  host.host_show_file("GONE");
  // The log gives the ticks since the start after the plus sign, so only the last line shows 7.
  stopped_clock_value = 7;
  host.host_pass_key('R');
  EXPECT_EQ(" Key 'R' would go to ProBoard - press a key", status());  // nothing else without -L
  EXPECT_TRUE(run_log_close(p.log));
  // Date, time with milliseconds, ticks, text. The wall-clock part is checked for shape alone; the
  // two groups are compared below.
  const std::regex line("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} \\+(\\d+) (.*)");
  std::vector<std::string> texts, ticks;
  std::istringstream in(dir.read("run.log"));
  for (std::string l; std::getline(in, l);) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(l, m, line)) << l;
    ticks.push_back(m[1]);
    texts.push_back(m[2]);
  }
  // The log holds the texts without the status line's leading space, and in UTF-8: byte 0x82 has
  // become U+00E9.
  EXPECT_EQ(std::vector<std::string>({"Vandrel: running MAIN.VSC", "userdoes: Reading \u00e9crits",
                                      "show: GONE not found",
                                      "Key 'R' would go to ProBoard - press a key"}),
            texts);
  EXPECT_EQ(std::vector<std::string>({"0", "0", "0", "7"}), ticks);
}

TEST(FileWatcherTest, OneChangePerSettledBurstWithInotifyAndByPolling) {
  for (bool use_inotify : {true, false}) {
    TempDir dir;
    const std::string path = dir.write("MAIN.VSC", "one");
    FileWatcher w;
    watcher_open(w, use_inotify);
    EXPECT_EQ(use_inotify, watcher_fd(w) >= 0);
    watcher_add(w, path);
    watcher_add(w, dir.path() + "/ART.ANS");  // not there yet
    // Read once and then advanced by hand, so settling times pass without the test sleeping.
    int64_t now = watcher_now_ms();
    EXPECT_FALSE(watcher_changed(w, now));

    dir.write("OTHER.TXT", "not watched");
    dir.write("VNDLSTAT.1", "neither");
    // Two looks a second apart, because a change is reported only once it has settled: a single
    // look could miss a wrong one.
    for (int i = 0; i < 2; ++i) {
      now += 1000;
      EXPECT_FALSE(watcher_changed(w, now));
    }

    // Truncate and write in three parts, then close: one change, after the close.
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      for (const char* part : {"a longer ", "second ", "version"}) {
        // The flush brings each part into the file at once, so the looks find it growing, 9, 16,
        // then 23 bytes, and must hold the report back.
        out << part << std::flush;
        now += watch_poll_ms;  // the polling fallback looks in between
        EXPECT_FALSE(watcher_changed(w, now)) << use_inotify;
      }
    }
    int changes = 0;
    // Forty looks over 400 ms give a change time to settle. Summing the answers catches a missed
    // report and a doubled one alike.
    for (int step = 0; step < 40; ++step) {
      now += 10;
      changes += watcher_changed(w, now);
    }
    EXPECT_EQ(1, changes) << use_inotify;

    // Replaced by a rename, and a screen file that appears: one change each.
    for (const char* name : {"MAIN.VSC", "ART.ANS"}) {
      // The new content is written under a name that is not watched, so only the rename may count.
      dir.write("new.tmp", "third");
      std::filesystem::rename(dir.path() + "/new.tmp", dir.path() + "/" + name);
      changes = 0;
      for (int step = 0; step < 40; ++step) {
        now += 10;
        changes += watcher_changed(w, now);
      }
      EXPECT_EQ(1, changes) << use_inotify << name;
    }
    watcher_close(w);
  }
}

// The directory of a watched file is moved away or removed and made again: that is a change, and
// edits in the new directory are seen as in the old one; edits in the old one, wherever it went,
// are no longer a change.
TEST(FileWatcherTest, AReplacedDirectoryIsWatchedAgain) {
  namespace fs = std::filesystem;
  // One act on the directory and the number of changes the watcher must report after it.
  struct Step {
    const char* what;
    std::function<void(const std::string& root)> act;
    int changes;
  };
  const auto make = [](const std::string& dir, const char* text) {
    fs::create_directory(dir);
    std::ofstream(dir + "/MAIN.VSC", std::ios::binary) << text;
  };
  const auto edit = [](const std::string& path) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << "edited";
  };
  const Step moved_away = {"moved away", [](auto& r) { fs::rename(r + "/menus", r + "/old"); }, 1};
  const Step edit_new = {"edit in the new one", [&](auto& r) { edit(r + "/menus/MAIN.VSC"); }, 1};
  const Step edit_old = {"edit in the old one", [&](auto& r) { edit(r + "/old/MAIN.VSC"); }, 0};
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"moved away, later made again",
       {moved_away,
        {"made again", [&](auto& r) { make(r + "/menus", "two"); }, 1},
        edit_new,
        edit_old}},
      {"moved away and another renamed in",
       {{"replaced",
         [&](auto& r) {
           // The new directory is prepared beside the old one, and both renames happen before the
           // watcher looks again, so it sees one replacement, not a loss and a return.
           make(r + "/next", "two");
           fs::rename(r + "/menus", r + "/old");
           fs::rename(r + "/next", r + "/menus");
         },
         1},
        edit_new,
        edit_old}},
      // More events than inotify keeps, so that the news of the move is lost.
      {"moved away and another renamed in while events were lost",
       {{"replaced",
         [&](auto& r) {
           make(r + "/next", "two");
           for (const char* name : {"/menus/a", "/menus/b"}) std::ofstream(r + name) << name;
           // Two files take turns because inotify merges an event with an identical one just
           // before it; touching one file would not fill the queue.
           for (int i = 0; i < 20000; ++i) {
             fs::last_write_time(r + (i % 2 ? "/menus/a" : "/menus/b"), fs::file_time_type{});
           }
           fs::rename(r + "/menus", r + "/old");
           fs::rename(r + "/next", r + "/menus");
         },
         1},
        edit_new,
        edit_old}},
      {"removed and made again",
       {{"replaced",
         [&](auto& r) {
           // Here no old directory is left to edit, so the last step edits the new one again, to
           // show that the watch lasts beyond one report.
           fs::remove_all(r + "/menus");
           make(r + "/menus", "two");
         },
         1},
        edit_new,
        edit_new}},
  };
  for (bool use_inotify : {true, false}) {
    for (const auto& c : cases) {
      // A fresh directory per case and mode, since the steps rename and delete what is in it.
      TempDir root;
      make(root.path() + "/menus", "one");
      FileWatcher w;
      watcher_open(w, use_inotify);
      watcher_add(w, root.path() + "/menus/MAIN.VSC");
      int64_t now = watcher_now_ms();
      EXPECT_FALSE(watcher_changed(w, now));
      for (const Step& step : c.steps) {
        step.act(root.path());
        int changes = 0;
        for (int i = 0; i < 40; ++i) {
          now += 10;
          changes += watcher_changed(w, now);
        }
        EXPECT_EQ(step.changes, changes)
            << c.name << ", " << step.what << ", inotify " << use_inotify;
      }
      watcher_close(w);
    }
  }
}

// What a caller's terminal receives (caller_output): a PC-style terminal fed those bytes shows
// the player's own screen, and a screen file goes out as its own bytes up to its end-of-file
// mark, however the player draws it.
TEST_F(PlayerHostTest, TheCallersBytesDrawThePlayersScreen) {
  TempDir dir;
  p.script_dir = dir.path() + "/";
  unsetenv("VDPLAY_ANSI");
  const std::string art =
      "\x1b[4;1H\x1b[1;36m" + std::string(80, '#') + "\r\nnext row\x1b[0;5;41m!";
  dir.write("ART.ANS", art + "\x1a" + "SAUCE00 not for the caller");
  std::string sent;
  p.caller_output = [&sent](const char* bytes, size_t count) { sent.append(bytes, count); };

  host.host_put_text("gone", 4);
  host.host_clear_screen();
  host.host_set_color(0x1E);
  host.host_goto(3, 2);
  host.host_put_text("Hello", 5);
  host.host_show_file("ART");
  host.host_put_text(" after the file", 15);
  host.host_set_color(0xC7);
  host.host_goto(75, 24);
  host.host_put_text("wraps round", 11);
  host.host_set_color(0x07);
  host.host_place_cursor(60, 20, true);

  EXPECT_NE(std::string::npos, sent.find(art));
  EXPECT_EQ(std::string::npos, sent.find("SAUCE00"));
  Screen caller;
  TerminalState t;
  for (const char c : sent) term_feed(caller, t, static_cast<uint8_t>(c));
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x) {
      const int at = screen_offset(x, y);
      ASSERT_EQ(p.screen.video_buffer[at], caller.video_buffer[at]) << x << "," << y;
      ASSERT_EQ(p.screen.video_buffer[at + 1], caller.video_buffer[at + 1]) << x << "," << y;
    }
  EXPECT_EQ(60, t.x);
  EXPECT_EQ(20, t.y);
}
