// ProBoard's text-file control codes as pbsim shows a file: each code against a recording caller,
// the bytes of ANSI and Avatar sequences left whole, and the values from pbsim's profile.
#include "pbsim/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "common/text_file_codes.h"
#include "pbsim/pbsim.h"

namespace {

// Writes what the file sends and, in brackets, what it asks for; the answers are set per case.
class RecordingCaller : public TextFileCaller {
 public:
  std::string seen;
  bool call_goes_on = true;       // the answer of every wait
  std::deque<bool> stop_keys;     // stop_key_typed's answers, one per line end; then false
  std::deque<bool> more_answers;  // more()'s answers; then true
  int rows = 3;
  bool wants_more = true;

  void send(const std::string& bytes) override { seen += bytes; }
  void clear_screen() override { seen += "[clear]"; }
  bool wait_for_enter() override {
    seen += "[enter]";
    return call_goes_on;
  }
  bool pause_one_second() override {
    seen += "[second]";
    return call_goes_on;
  }
  bool stop_key_typed() override { return next(stop_keys, false); }
  bool more() override {
    seen += "[more]";
    return next(more_answers, true);
  }
  int screen_rows() override { return rows; }
  bool more_prompt_wanted() override { return wants_more; }
  std::string variable(const char* name) override { return std::string("<") + name + ">"; }
  std::string weekday() override { return "<weekday>"; }

 private:
  static bool next(std::deque<bool>& answers, bool otherwise) {
    if (answers.empty()) return otherwise;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
};

TEST(TextFileCodes, EachCodeActsWhereItStandsAlone) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string seen;
    TextFileEnd end = TextFileEnd::shown;
    std::deque<bool> stop_keys = {};
    std::deque<bool> more_answers = {};
    bool call_goes_on = true;
    bool wants_more = true;
  };
  const std::vector<Case> cases = {
      {"text as it is", "Hello\r\n\tthere", "Hello\r\n\tthere"},
      {"^A waits for Enter where it stands", "Read this\x01 then go on",
       "Read this[enter] then go on"},
      {"^A at the end: the file stands until Enter", "The end\x01", "The end[enter]"},
      {"a call that ends at ^A ends the file",
       "a\x01z",
       "a[enter]",
       TextFileEnd::call_over,
       {},
       {},
       false},
      {"S stops the file at a line end", "one\r\ntwo\r\n", "one\r\n", TextFileEnd::stopped, {true}},
      {"^B: S does not stop it",
       "\x02one\r\ntwo\r\n",
       "one\r\ntwo\r\n",
       TextFileEnd::shown,
       {true}},
      {"^C: S stops it again",
       "\x02one\r\n\x03two\r\nthree",
       "one\r\ntwo\r\n",
       TextFileEnd::stopped,
       {true}},
      {"no more-prompt without ^D", "1\n2\n3\n4\n", "1\n2\n3\n4\n"},
      {"^D: the more-prompt after a screen less one row",
       "\x04"
       "1\n2\n3\n4\n5",
       "1\n2\n[more]3\n4\n[more]5"},
      {"^E: off again",
       "\x04"
       "1\n2\n\x05"
       "3\n4\n",
       "1\n2\n[more]3\n4\n"},
      {"no at the more-prompt stops the file",
       "\x04"
       "1\n2\n3\n",
       "1\n2\n[more]",
       TextFileEnd::stopped,
       {},
       {false}},
      {"^D for a caller without the more-prompt",
       "\x04"
       "1\n2\n3\n",
       "1\n2\n3\n",
       TextFileEnd::shown,
       {},
       {},
       true,
       false},
      {"^L clears and starts the rows afresh",
       "\x04"
       "1\n\x0c"
       "2\n3\n",
       "1\n[clear]2\n3\n[more]"},
      {"^G rings the bell", "Ding\x07!", "Ding\x07!"},
      {"^W pauses one second", "Wait\x17 done", "Wait[second] done"},
      {"a call that ends in ^W ends the file",
       "a\x17z",
       "a[second]",
       TextFileEnd::call_over,
       {},
       {},
       false},
      {"^F and a letter: the caller's value",
       "Hi \x06"
       "A from \x06"
       "b!",
       "Hi <NAME> from <CITY>!"},
      {"^F C is the masked password",
       "\x06"
       "C",
       "<PASSWORD>"},
      {"^K and a letter: the system's value",
       "\x0b"
       "J \x0b"
       "I, \x0b"
       "G",
       "<DATE> <TIME>, <weekday>"},
      {"a letter that shows nothing, and a code at the very end", "[\x06Z\x0bZ]\x06", "[]"},
      {"ANSI sequences stay whole", "\x1b[1;33mX\x1b[2J\x1b[5;1H", "\x1b[1;33mX\x1b[2J\x1b[5;1H"},
      {"Avatar colours 1, 6 and 11 are no codes",
       "\x16\x01\x01"
       "a\x16\x01\x06"
       "b\x16\x01\x0b"
       "c",
       "\x16\x01\x01"
       "a\x16\x01\x06"
       "b\x16\x01\x0b"
       "c"},
      {"an Avatar cursor move to row 23, column 1",
       "\x16\x08\x17\x01"
       "x",
       "\x16\x08\x17\x01"
       "x"},
      {"an Avatar repeat of ^W and of ^A",
       "\x19\x17\x05\x19\x01\x02"
       "y",
       "\x19\x17\x05\x19\x01\x02"
       "y"},
      {"Avatar moves without arguments, then a code", "\x16\x03\x01", "\x16\x03[enter]"},
      {"a sequence cut by the end of the file", "z\x16\x08\x01", "z\x16\x08\x01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCaller caller;
    caller.stop_keys = c.stop_keys;
    caller.more_answers = c.more_answers;
    caller.call_goes_on = c.call_goes_on;
    caller.wants_more = c.wants_more;
    EXPECT_EQ(c.end, show_text_file(c.bytes, caller));
    EXPECT_EQ(c.seen, caller.seen);
  }
}

// Every letter after ^F and ^K, by the table of the docs (docs/pbsim.md).
TEST(TextFileCodes, EveryLetterShowsItsValueOrNothing) {
  const std::string caller = "ABCDEGMOPQRSTU", system = "BHIJKM";
  const std::vector<std::string> caller_names = {
      "NAME",  "CITY",     "PASSWORD",   "DATAPHONE",  "VOICEPHONE",   "LASTTIME",     "NUMPOSTED",
      "LEVEL", "NUMCALLS", "NUMUPLOADS", "KBUPLOADED", "NUMDOWNLOADS", "KBDOWNLOADED", "TMONLINE"};
  const std::vector<std::string> system_names = {"PREVUSER", "NUMUSERS", "TIME",
                                                 "DATE",     "TMONLINE", "MINUSEDTODAY"};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    SCOPED_TRACE(std::string(1, letter));
    const size_t c = caller.find(letter), s = system.find(letter);
    const char* f = text_file_caller_variable(letter);
    const char* k = text_file_system_variable(letter);
    EXPECT_EQ(c == std::string::npos ? "" : caller_names[c], f ? f : "");
    EXPECT_EQ(s == std::string::npos ? "" : system_names[s], k ? k : "");
    EXPECT_EQ(f ? f : "", text_file_caller_variable(static_cast<char>(letter + 32)) ?: "");
  }
}

// Whether a file ends waiting for Enter, as vsccheck reads it: ^A standing alone at its end.
TEST(TextFileCodes, AFileEndsWaitingOnlyWithAStandaloneCtrlA) {
  const struct {
    const char* name;
    std::string bytes;
    bool waiting;
  } cases[] = {
      {"^A last", "Read me\x01", true},
      {"^A, then line ends, blanks and zero bytes", "Read me\x01\r\n \t\0", true},
      {"^A, then the end-of-file mark and a SAUCE record", "Read me\x01\x1aSAUCE00\x01", true},
      {"no ^A", "Read me\r\n", false},
      {"^A before the last text", "\x01Read me", false},
      {"an Avatar colour 1 at the end", "Read me\x16\x01\x01", false},
      {"an Avatar repeat of ^A at the end", "Read me\x19\x01\x03", false},
      {"^F with byte 1 as its letter", "Read me\x06\x01", false},
      {"an ANSI sequence after the ^A", "Read me\x01\x1b[0m", false},
      {"an empty file", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(c.waiting, text_file_ends_waiting(c.bytes)) << c.name;
}

int clock_reads = 0;
uint64_t jumping_clock() {
  return static_cast<uint64_t>(++clock_reads) * 20;  // every read more than a second later
}

// pbsim's own caller: the values from its profile as the module's variables read them, the
// password masked, and ^W timed on the call's steady tick clock (a test clock that jumps:
// nothing sleeps).
TEST(TextFileCodes, PbsimShowsTheProfilesValuesAndPausesOnItsClock) {
  PbSim s;
  s.profile = profile_defaults();
  std::string error;
  ASSERT_TRUE(profile_apply(s.profile, "CITY = Springfield\nPASSWORD = hunter2\n", error)) << error;
  SlotEntry table[service_table_size] = {};
  uint8_t host_data[host_data_size] = {};
  pbsim_bind_services(s, table);
  pbsim_place_profile(s, host_data);
  s.steady = jumping_clock;
  s.start_steady = jumping_clock();
  s.tick_limit = 1 << 20;  // the caller stays on the line, though no key comes
  char* sent = nullptr;
  size_t sent_size = 0;
  s.transcript = open_memstream(&sent, &sent_size);
  pbsim_show_text(s,
                  "\x06"
                  "A of \x06"
                  "B, \x06"
                  "C, level \x06"
                  "O, \x06"
                  "P calls");
  const int reads = clock_reads;
  pbsim_show_text(s, "\x17!");
  std::fclose(s.transcript);
  const std::string received(sent, sent_size);
  std::free(sent);
  EXPECT_EQ("John Doe of Springfield, *******, level 10, 42 calls!", received);
  EXPECT_GE(clock_reads - reads, 2);  // the second is measured on the tick clock
}

}  // namespace
