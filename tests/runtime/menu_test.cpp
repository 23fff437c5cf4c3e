// Roads through one menu: keys in, host calls out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "engine/runtime/script_run.h"
#include "engine/script/engine.h"
#include "tests/support/fake_host.h"
#include "tests/support/temp_dir.h"

using Calls = std::vector<std::string>;

namespace {

// Members are built in declaration order, so host has to stay above e, which is constructed from
// it. A test that calls run twice uses the same engine and the same call log both times.
class MenuTest : public ::testing::Test {
 protected:
  FakeHost host;
  Engine e{host};
  TempDir dir;

  // A menu with options goes on waiting for keys, so the host has to end the call once the queue
  // is empty. Tests that end by the clock or by poll count switch this off first.
  MenuTest() { host.end_when_keys_run_out = true; }

  // Runs script text as MAIN.VSC and answers run_script's result.
  int run(const std::string& script) { return run_script(e, dir.write("MAIN.VSC", script)); }

  // Every call but the key polls.
  Calls without_key_polls() const {
    Calls out;
    // The space in the prefix matters: it drops "key Down" but keeps "key_allowed 'A'".
    for (const auto& c : host.calls)
      if (c.rfind("key ", 0) != 0) out.push_back(c);
    return out;
  }

  // The calls after the last one that is marker (e.g. the key that started a step), leaving out
  // key polls. A marker that was never called fails the test.
  Calls after(const std::string& marker) const {
    // The search runs backwards to find the last occurrence. base() of that reverse iterator is
    // the element just after the match, so the copy below starts past the marker.
    const auto last = std::find(host.calls.rbegin(), host.calls.rend(), marker);
    if (last == host.calls.rend()) {
      ADD_FAILURE() << "no call " << marker;
      return {};
    }
    Calls out;
    for (auto c = last.base(); c != host.calls.end(); ++c)
      if (c->rfind("key ", 0) != 0) out.push_back(*c);
    return out;
  }
};

// Colour 7 is for an option that is not current and 112 for the current one. Hotkeys are lower
// case and return keys upper case, so after typing 'a' a pending 'A' shows that the value came
// from returnkey. The closing newline lets a test append script lines.
const char* const two_options =
    "menu \"@7,112@%10,5%Alpha\"\n"
    "help \"%1,24%Help A\"\n"
    "hotkey a\n"
    "returnkey A\n"
    "menu \"@7,112@%10,6%Beta\"\n"
    "help \"%1,24%Help B\"\n"
    "hotkey b\n"
    "returnkey B\n";

}  // namespace

TEST_F(MenuTest, OpeningDrawsScreenPrintStartOptionsHighlightHelpThenParks) {
  // Puts the host's cursor at 3,4, which get_cursor hands back after the screen file. "Hi" moves
  // it two columns to 5,4, the asterisk marks that spot, and place_cursor parks there at the end.
  // The current option is drawn after the other one.
  host.on_action = [&](const std::string&) { host.cursor_x = 3, host.cursor_y = 4; };
  EXPECT_EQ(result_ended, run(std::string("show \"MAINSCR.ANS\"\n"
                                          "printstart \"Hi*\"\n") +
                              two_options));
  const Calls expected = {"terminal_mode",        "show_file MAINSCR", "get_cursor",
                          "put_text \"Hi\"",      "set_color 7",       "goto 10,6",
                          "put_text \"Beta\"",    "set_color 112",     "goto 10,5",
                          "put_text \"Alpha\"",   "goto 1,24",         "put_text \"Help A\"",
                          "place_cursor 5,4 hide"};
  EXPECT_EQ(expected, host.calls);
}

TEST_F(MenuTest, NoFreshDrawsOnlyTheCurrentOptionAndTheFirstMoveDrawsTheOldOne) {
  host.queue_key(key_down);
  // Beta stays undrawn until Down reaches it. The move draws the option being left in 7 and the
  // one being entered in 112, so Alpha appears a second time.
  run(std::string("nofresh\n") + two_options);
  EXPECT_EQ(Calls({"terminal_mode", "set_color 112", "goto 10,5", "put_text \"Alpha\"", "goto 1,24",
                   "put_text \"Help A\"", "set_color 7", "goto 10,5", "put_text \"Alpha\"",
                   "set_color 112", "goto 10,6", "put_text \"Beta\"", "goto 1,24",
                   "put_text \"Help B\""}),
            without_key_polls());
}

TEST_F(MenuTest, MovesRedrawTwoOptionsAndMovingToTheCurrentOneDrawsNothing) {
  host.queue_key(key_up);    // first option: nothing above it
  host.queue_key(key_home);  // already current
  host.queue_key(key_end);
  run(two_options);
  EXPECT_EQ(Calls({"set_color 7", "goto 10,5", "put_text \"Alpha\"", "set_color 112", "goto 10,6",
                   "put_text \"Beta\"", "goto 1,24", "put_text \"Help B\""}),
            after("key End"));
  Calls between;
  bool in = false;
  for (const auto& c : host.calls) {
    if (c == "key Up")
      in = true;
    else if (c == "key End")
      break;
    else if (in && c != "key Home")
      between.push_back(c);
  }
  // The streamed message is evaluated only when the expectation fails, so front() is not called on
  // an empty vector.
  EXPECT_TRUE(between.empty()) << between.front();
}

// Alpha starts in column 10 and is five letters long, so its asterisk marks 15,5. Beta has no
// asterisk, and the cursor goes back to that mark instead of resting behind Beta at 14,6.
TEST_F(MenuTest, CursorRestsAtTheOldOptionsMarkAfterMovingToAnOptionWithout) {
  host.queue_key(key_down);
  run("menu \"%10,5%Alpha*\"\nmenu \"%10,6%Beta\"\n");
  EXPECT_EQ(Calls({"goto 10,5", "put_text \"Alpha\"", "goto 10,6", "put_text \"Beta\"",
                   "place_cursor 15,5 hide"}),
            after("key Down"));
}

TEST_F(MenuTest, HidePositionWinsOverMarksAndCanKeepTheCursorVisible) {
  run("hide 79,24\nmenu \"Alpha*\"\n");
  EXPECT_EQ("place_cursor 79,24 hide", host.calls.back());
  host.calls.clear();
  run("hide 79,24,1\nmenu \"Alpha*\"\n");
  EXPECT_EQ("place_cursor 79,24", host.calls.back());
}

// Each case: script lines after two_options, keys, expected pending key and result, and the
// calls the road must contain in this order.
struct DispatchCase {
  // Also becomes the suffix of the generated test name, so two cases must still differ after each
  // character other than a letter or digit has turned into an underscore.
  const char* name;
  std::string extra;
  std::vector<KeyCode> keys;
  int result;
  KeyCode pending;
  Calls must_contain;
};

class DispatchTest : public MenuTest, public ::testing::WithParamInterface<DispatchCase> {};

TEST_P(DispatchTest, Road) {
  const DispatchCase& c = GetParam();
  // Refuses 'B' and 'X' whatever the global flag says. Option 1 with its return key 'A' can
  // therefore be chosen, and option 2 with 'B' cannot unless the script says nocheck.
  host.key_allowed_answer = [](KeyCode key, bool) { return key != 'B' && key != 'X'; };
  for (KeyCode k : c.keys) host.queue_key(k);
  EXPECT_EQ(c.result, run(std::string(two_options) + c.extra + "log\n")) << c.name;
  EXPECT_EQ(c.pending, e.start.pending_key) << c.name;
  // Matches must_contain as a subsequence: a host call advances at by one or is ignored. With two
  // expected calls, at reaches 2 only if both came in that order.
  size_t at = 0;
  for (const auto& call : host.calls)
    if (at < c.must_contain.size() && call == c.must_contain[at]) ++at;
  EXPECT_EQ(c.must_contain.size(), at)
      << c.name << ": missing " << (at < c.must_contain.size() ? c.must_contain[at] : "");
}

// Some cases prove a state by a later key. After a refused 'b', Enter asks for 'B' again, so the
// bar did move to option 2. With downgoto 3 and only two options, the second Down changes nothing
// and Enter still meets option 2. With downkey X, the second Down returns 'X' although the host
// would refuse it. For 'G' with the value #13 the log shows 71, the code of the typed letter,
// while the pending key is 13.
INSTANTIATE_TEST_SUITE_P(
    Keys, DispatchTest,
    ::testing::Values(
        DispatchCase{"hotkey in either case",
                     "",
                     {'A'},
                     result_chosen,
                     'A',
                     {"key_allowed 'A' global", "log Vandrel: option 1 selected"}},
        DispatchCase{
            "refused option keeps the bar",
            "",
            {'b', 13},
            result_ended,
            0,
            {"key_allowed 'B' global", "log Vandrel: option 2 not allowed for this user", "key #13",
             "key_allowed 'B' global", "log Vandrel: option 2 not allowed for this user"}},
        DispatchCase{"hotkey on an extended code takes Up away",
                     "menu \"Gamma\"\nhotkey #18432\n",
                     {key_up},
                     result_chosen,
                     0,
                     {"put_text \"Gamma\"", "log Vandrel: option 3 selected"}},
        DispatchCase{"direction key without permission check",
                     "downkey X\n",
                     {key_down, key_down},
                     result_chosen,
                     'X',
                     {"key Down", "log Vandrel: cursor key on option 2"}},
        DispatchCase{"global key with its value, logged as typed",
                     "globalkey g,#13\n",
                     {'G'},
                     result_chosen,
                     13,
                     {"key_allowed #13 global", "log Vandrel: global key 71"}},
        DispatchCase{
            "refused global Enter falls through to select the option",
            "globalkey #13,X\n",
            {13},
            result_chosen,
            'A',
            {"key_allowed 'X' global", "key_allowed 'A' global", "log Vandrel: option 1 selected"}},
        DispatchCase{"numeric digit moves down",
                     "numeric\n",
                     {'2', 13},
                     result_ended,
                     0,
                     {"put_text \"Beta\"", "log Vandrel: option 2 not allowed for this user"}},
        DispatchCase{"numeric digit that is a global key is taken by it",
                     "numeric\nglobalkey 2,Z\n",
                     {'2'},
                     result_chosen,
                     'Z',
                     {"log Vandrel: global key 50"}},
        DispatchCase{"refused global digit does nothing at all",
                     "numeric\nglobalkey 2,X\n",
                     {'2', 13},
                     result_chosen,
                     'A',
                     {"key_allowed 'X' global", "log Vandrel: option 1 selected"}},
        DispatchCase{"goto outside the options does nothing",
                     "downgoto 3\n",
                     {key_down, key_down, 13},
                     result_ended,
                     0,
                     {"log Vandrel: option 2 not allowed for this user"}},
        DispatchCase{"space wraps to the first option",
                     "",
                     {' ', ' ', 13},
                     result_chosen,
                     'A',
                     {"log Vandrel: option 1 selected"}},
        DispatchCase{"line feed is ignored",
                     "",
                     {10, 13},
                     result_chosen,
                     'A',
                     {"log Vandrel: option 1 selected"}},
        DispatchCase{"nocheck lets a refused key through",
                     "nocheck\n",
                     {'b'},
                     result_chosen,
                     'B',
                     {"log Vandrel: option 2 selected"}},
        DispatchCase{"noglobalcheck asks without the global flag",
                     "noglobalcheck\n",
                     {'a'},
                     result_chosen,
                     'A',
                     {"key_allowed 'A'"}},
        DispatchCase{"function then key",
                     "menu \"Gamma\"\nhotkey c\nfunction 7,data\nreturnkey #13\n",
                     {'c', 'z'},
                     result_chosen,
                     13,
                     {"log Vandrel: option 3 selected (function)", "menu_function 7 \"data\""}}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(MenuTest, RestartRedrawsTheMenuWithTheSameOptionAndTheFirstTaskAgain) {
  host.queue_key(key_down);
  host.queue_key(13);
  host.queue_key('q');
  // Down makes B current and Enter runs its function; restart then draws the whole menu again. A
  // comes before B in that redraw because the current option is drawn last, which shows that B was
  // kept.
  const int r =
      run("task \"T1\"\nwait 100\ntask \"T2\"\n"
          "menu \"%1,1%A\"\nmenu \"%1,2%B\"\nrestart\nfunction 3\n"
          "globalkey q\n");
  EXPECT_EQ(result_chosen, r);
  EXPECT_EQ('q', e.start.pending_key);
  EXPECT_EQ(Calls({"menu_function 3 \"\"", "goto 1,1", "put_text \"A\"", "goto 1,2",
                   "put_text \"B\"", "put_text \"T1\"", "key_allowed 'q' global"}),
            after("key #13"));
}

TEST_F(MenuTest, FunctionThatEndsTheCallEndsTheMenuWithoutKey) {
  host.queue_key(13);
  // The function's host call swaps in an answer of 0, so the call is over when the function
  // returns. The return key x is then not handed on.
  host.on_action = [&](const std::string&) { host.keep_running_answer = [] { return 0; }; };
  EXPECT_EQ(result_ended, run("menu \"A\"\nfunction 9\nreturnkey x\n"));
  EXPECT_EQ(0, e.start.pending_key);
}

// Stamps every piece of text with the virtual clock at which it went out.
struct ClockedHost : FakeHost {
  std::vector<std::pair<std::string, uint32_t>> texts;
  void host_put_text(const char* t, int n) override {
    texts.push_back({std::string(t, static_cast<size_t>(n)), ticks});
    FakeHost::host_put_text(t, n);
  }
};

TEST(Tasks, TakeTurnsByTheirWaitsAndStartAgainAfterTheLast) {
  ClockedHost clocked;
  // Falls between two texts: A is back at 55 and waits 18, so B would not be due before 73.
  clocked.end_at_tick = 60;
  Engine engine(clocked);
  TempDir d;
  run_script(engine, d.write("T.VSC",
                             "task \"A\"\nwait 18\ntask \"B\"\nwait 36\ntask \"C\"\nwait 0\n"
                             "menu \"M\"\n"));
  const std::vector<std::pair<std::string, uint32_t>> expected = {
      {"M", 0}, {"A", 0}, {"B", 18}, {"C", 54}, {"A", 55}};  // C's wait of 0: the next pass
  EXPECT_EQ(expected, clocked.texts);
}

// Sleeps through each release for as long as the engine says nothing can change: until its timed
// wait ends, the next key comes or the call ends.
struct SleepingHost : ClockedHost {
  // Moves the clock in one jump to the earliest moment at which something can happen. With ticks
  // at 0, an end at 120, a key at 40 and 18 ticks left to wait, until goes from 120 to 40 to 18.
  void host_release_slice(const SliceWait& wait) override {
    ++slices_released;
    ASSERT_TRUE(wait.releasing);
    uint32_t until = end_at_tick >= 0 ? static_cast<uint32_t>(end_at_tick) : ticks + 1;
    if (!keys.empty()) until = std::min(until, keys.front().at_tick);
    if (wait.timed) until = std::min(until, ticks + slice_wait_ticks_left(wait, ticks));
    // The clock moves by at least one tick even when something is already due; otherwise the run
    // could stay at one tick for good.
    ticks = std::max(until, ticks + 1);
  }
};

TEST(Tasks, AHostThatSleepsUntilTheEngineSaysItIsDueSeesTheSameTextsAtTheSameTicks) {
  const char* scripts[] = {
      "task \"A_5_a\"\nwait 18\ntask \"B\"\nwait 36\nmenu \"M\"\nmenu \"N\"\n",
      "noloop\ntask \"A\"\nwait 7\ntask \"B_9_b\"\nwait 4\n",
      "menu \"M\"\nmenu \"N\"\n",
  };
  for (const char* script : scripts) {
    SCOPED_TRACE(script);
    TempDir d;
    const std::string path = d.write("T.VSC", script);
    ClockedHost every_tick;
    SleepingHost sleeper;
    // Each host gets its own Engine, so nothing carries over. The cast gives both list elements
    // one type, without which the loop's list type could not be deduced.
    for (ClockedHost* host : {&every_tick, static_cast<ClockedHost*>(&sleeper)}) {
      host->end_at_tick = 120;
      host->queue_key(key_down, 40);
      Engine engine(*host);
      run_script(engine, path);
    }
    EXPECT_EQ(every_tick.texts, sleeper.texts);
    EXPECT_EQ(every_tick.ticks, sleeper.ticks);
    EXPECT_LT(3 * sleeper.slices_released, every_tick.slices_released);  // it did sleep
  }
}

TEST_F(MenuTest, NoLoopWithoutOptionsEndsAfterTheLastTasksWait) {
  host.end_when_keys_run_out = false;
  host.end_at_tick = 1000;
  // After 18 + 36 = 54 ticks there is nothing left to wait for. The end at 1000 is only a backstop
  // against a run that fails to stop.
  EXPECT_EQ(result_nothing, run("noloop\ntask \"A\"\nwait 18\ntask \"B\"\nwait 36\n"));
  EXPECT_EQ("AB", host.text_written());
  EXPECT_EQ(54u, host.ticks);
}

TEST_F(MenuTest, NoLoopWithOptionsLeavesTheLastTaskStanding) {
  host.end_when_keys_run_out = false;
  host.end_at_tick = 200;
  // One option is enough to keep the menu open after the last task, so the run lasts until the
  // call ends at tick 200. M comes first because options are drawn before the tasks start.
  EXPECT_EQ(result_ended, run("noloop\ntask \"A\"\nwait 5\ntask \"B\"\nwait 5\nmenu \"M\"\n"));
  EXPECT_EQ("MAB", host.text_written());
}

TEST_F(MenuTest, TasksAloneEndOnAnyKeyButLineFeedAndIgnoreGlobalKeys) {
  host.end_when_keys_run_out = false;
  host.end_at_tick = 500;
  host.queue_key(10, 5);
  host.queue_key('g', 7);
  // The line feed at tick 5 has no effect and 'g' at tick 7 ends the run. Without options the
  // global key is not handed on, so pending_key stays 0.
  EXPECT_EQ(result_nothing, run("globalkey g\ntask \"A\"\nwait 2\ntask \"B\"\nwait 2\n"));
  EXPECT_EQ(0, e.start.pending_key);
  EXPECT_EQ(7u, host.ticks);
}

TEST_F(MenuTest, IdlePollsReleaseTheSliceEveryTimesliceAndCarryOver) {
  host.end_when_keys_run_out = false;
  host.keep_running_answer = [&] { return host.polls < 10 ? 1 : 0; };
  run("timeslice 3\nmenu \"M\"\n");
  // Ten idle polls with a timeslice of 3 give three releases, and one poll is left over in
  // idle_polls.
  EXPECT_EQ(3, host.slices_released);
  EXPECT_EQ(1, e.input.idle_polls);
  // Without this reset keep_running_answer would end the second run at once.
  host.polls = 0;
  host.slices_released = 0;
  run("timeslice 0\nmenu \"M\"\n");
  EXPECT_EQ(0, host.slices_released);
  EXPECT_EQ(1, e.input.idle_polls);
}
