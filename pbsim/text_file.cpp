#include "pbsim/text_file.h"

#include <time.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/text_file_codes.h"
#include "pbsim/pbsim.h"
#include "pbsim/services_internal.h"
#include "pbsim/visit.h"
#include "pex/records.h"
#include "platform/pc/ticks.h"

namespace {

struct LetterVariable {
  char letter;
  const char* variable;
};

// ^F: the caller's record.
constexpr LetterVariable caller_letters[] = {
    {'A', "NAME"},         {'B', "CITY"},       {'C', "PASSWORD"},   {'D', "DATAPHONE"},
    {'E', "VOICEPHONE"},   {'G', "LASTTIME"},   {'M', "NUMPOSTED"},  {'O', "LEVEL"},
    {'P', "NUMCALLS"},     {'Q', "NUMUPLOADS"}, {'R', "KBUPLOADED"}, {'S', "NUMDOWNLOADS"},
    {'T', "KBDOWNLOADED"}, {'U', "TMONLINE"},
};
// ^K: the system. G, the day of the week, is no variable of the module (weekday()).
constexpr LetterVariable system_letters[] = {
    {'B', "PREVUSER"}, {'H', "NUMUSERS"}, {'I', "TIME"},
    {'J', "DATE"},     {'K', "TMONLINE"}, {'M', "MINUSEDTODAY"},
};
constexpr char weekday_letter = 'G';

template <size_t N>
const char* lookup(const LetterVariable (&table)[N], char letter) {
  const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (const LetterVariable& row : table)
    if (row.letter == upper) return row.variable;
  return nullptr;
}

}  // namespace

const char* text_file_caller_variable(char letter) {
  return lookup(caller_letters, letter);
}

const char* text_file_system_variable(char letter) {
  return lookup(system_letters, letter);
}

TextFileEnd show_text_file(const std::string& bytes, TextFileCaller& caller) {
  using namespace text_file_code;
  std::string run;  // bytes not sent yet
  const auto flush = [&] {
    if (!run.empty()) caller.send(run);
    run.clear();
  };
  bool stoppable = true, more = false;
  int lines = 0;  // since the screen was cleared or the last more-prompt
  for (size_t i = 0; i < bytes.size();) {
    const unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (const size_t length = text_file_sequence_length(bytes, i)) {
      run.append(bytes, i, length);
      i += length;
      continue;
    }
    ++i;
    switch (b) {
      case wait_enter:
        flush();
        if (!caller.wait_for_enter()) return TextFileEnd::call_over;
        break;
      case no_stop:
        stoppable = false;
        break;
      case stop_allowed:
        stoppable = true;
        break;
      case more_on:
        more = true;
        break;
      case more_off:
        more = false;
        break;
      case bell:
        run += static_cast<char>(bell);
        break;
      case clear:
        flush();
        caller.clear_screen();
        lines = 0;
        break;
      case pause_second:
        flush();
        if (!caller.pause_one_second()) return TextFileEnd::call_over;
        break;
      case caller_value:
      case system_value: {
        if (i == bytes.size()) break;  // a code without its letter at the end: nothing
        const char letter = bytes[i++];
        if (b == system_value &&
            std::toupper(static_cast<unsigned char>(letter)) == weekday_letter) {
          run += caller.weekday();
          break;
        }
        const char* name = b == caller_value ? text_file_caller_variable(letter)
                                             : text_file_system_variable(letter);
        if (name) run += caller.variable(name);
        break;
      }
      case '\n':
        run += '\n';
        ++lines;
        flush();
        if (stoppable && caller.stop_key_typed()) return TextFileEnd::stopped;
        if (more && caller.more_prompt_wanted() && lines >= caller.screen_rows() - 1) {
          lines = 0;
          if (!caller.more()) return TextFileEnd::stopped;
        }
        break;
      default:
        run += static_cast<char>(b);
        break;
    }
  }
  flush();
  return TextFileEnd::shown;
}

// ---- The stand-in's caller ---------------------------------------------------------------------

namespace {

class PbsimTextFileCaller : public TextFileCaller {
 public:
  explicit PbsimTextFileCaller(PbSim& s) : s_(s) {}

  void send(const std::string& bytes) override { pbsim_send_raw(s_, bytes); }
  void clear_screen() override { pbsim_send_text(s_, "\f"); }

  bool wait_for_enter() override {
    for (;;) {
      uint8_t key = 0;
      if (!next_key(key)) return false;
      if (key == '\r') return true;
    }
  }

  bool pause_one_second() override {
    const uint32_t from = pbsim_elapsed(s_);
    for (;;) {
      const uint32_t passed = pbsim_elapsed(s_) - from;
      if (passed >= ticks_of_seconds(1)) return true;
      if (call_over()) return false;
      wait_ms(static_cast<int>(milliseconds_of_ticks_rounded_up(ticks_of_seconds(1) - passed)),
              false);
    }
  }

  bool stop_key_typed() override {
    pbsim_read_input(s_);
    BiosKey key;
    if (key_peek(s_.keyboard, key)) {
      if (key.character != 'S' && key.character != 's') return false;
      key_take(s_.keyboard, key);
      return true;
    }
    if (s_.caller_bytes.empty()) return false;
    const uint8_t byte = s_.caller_bytes.front();
    if (byte != 'S' && byte != 's') return false;
    s_.caller_bytes.pop_front();
    return true;
  }

  bool more() override {
    pbsim_send_raw(s_, text_file_more_prompt);
    uint8_t key = 0;
    const bool answered = next_key(key);
    // The prompt is wiped, so that the file goes on where it stood.
    pbsim_send_raw(
        s_, "\r" + std::string(std::char_traits<char>::length(text_file_more_prompt), ' ') + "\r");
    return answered && key != 'n' && key != 'N';
  }

  int screen_rows() override {
    const uint16_t rows = load_u16(user_record(s_), user_screen_length);
    return rows == 0 ? 24 : rows;
  }
  bool more_prompt_wanted() override {
    return (load_u32(user_record(s_), user_option_flags) & option_more_prompt) != 0;
  }
  std::string variable(const char* name) override { return pbsim_variable(s_, name); }
  std::string weekday() override {
    static constexpr const char* names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                            "Thursday", "Friday", "Saturday"};
    const time_t now = pc_wall_time().tv_sec;
    tm local{};
    localtime_r(&now, &local);
    return names[local.tm_wday % 7];
  }

 private:
  bool call_over() { return s_.logged_off || pbsim_ticks_until_call_ends(s_) == 0; }

  // Waits up to ms for the caller (or a tick's time when nothing can come); false when no input
  // can ever come and no_input_ends.
  bool wait_ms(int ms, bool no_input_ends) {
    if (s_.line) {
      pbsim_present(s_);
      s_.line->wait(ms);
    } else if (s_.console_open && !console_input_ended(s_.console)) {
      console_update(s_.console, s_.screen);
      console_wait(s_.console, ms);
    } else {
      if (no_input_ends) return false;
      timespec pause{ms / 1000, (ms % 1000) * 1000000L};
      nanosleep(&pause, nullptr);
    }
    return true;
  }

  // The next key of the caller (or of the keyboard buffer); waits, within the system's
  // inactivity limit. False once the call has ended, or when no key can come any more.
  bool next_key(uint8_t& key) {
    const int16_t limit = load_i16(config_record(s_), config_inactivity);
    const uint32_t since = pbsim_elapsed(s_);
    for (;;) {
      pbsim_read_input(s_);
      BiosKey bios;
      if (key_take(s_.keyboard, bios)) {
        key = bios.character;
        return true;
      }
      if (!s_.caller_bytes.empty()) {
        key = s_.caller_bytes.front();
        s_.caller_bytes.pop_front();
        return true;
      }
      if (call_over()) return false;
      if (limit > 0 && pbsim_elapsed(s_) - since > ticks_of_seconds(static_cast<uint16_t>(limit))) {
        pbsim_log_line(s_, 1,
                       "pbsim: the caller typed nothing for " + std::to_string(limit) +
                           " seconds at a shown file: the call ends");
        s_.logged_off = true;
        if (s_.visit) s_.visit->over = true;
        return false;
      }
      if (!wait_ms(tick_ms, true)) return false;
    }
  }

  PbSim& s_;
};

}  // namespace

void pbsim_show_text(PbSim& s, const std::string& bytes) {
  PbsimTextFileCaller caller(s);
  if (show_text_file(bytes, caller) == TextFileEnd::stopped)
    pbsim_log_line(s, 1, "pbsim: the caller stopped the file");
}
