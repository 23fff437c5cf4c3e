// ProBoard's own slots, and the caller's output as ProBoard sends it to each kind of terminal.
#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "common/dos_path.h"
#include "host/text_format.h"
#include "pbsim/pbsim.h"
#include "pbsim/services_internal.h"
#include "pbsim/visit.h"
#include "pex/records.h"
#include "pex/variables.h"
#include "platform/pc/ticks.h"
#include "platform/posix/files.h"

namespace {

// The caller's option flags as they stand now; the module may have forced an emulation.
uint32_t option_flags(PbSim& s) {
  return load_u32(user_record(s), user_option_flags);
}
bool avatar_caller(PbSim& s) {
  return (option_flags(s) & option_avatar) != 0;
}
bool ansi_caller(PbSim& s) {
  return !avatar_caller(s) && (option_flags(s) & option_ansi) != 0;
}
bool remote_caller(const PbSim& s) {
  return load_i32(s.profile.host_data, host_data_baud) != 0;
}

// Output of the module, as ProBoard sends it: a form feed clears the caller's screen.
void send_to_caller(PbSim& s, const std::string& text) {
  if (!ansi_caller(s)) {
    pbsim_send_raw(s, text);  // Avatar and plain terminals clear on the form feed itself
    return;
  }
  std::string bytes;
  for (char c : text) {
    if (c == '\f')
      bytes += "\x1b[2J\x1b[H";
    else
      bytes += c;
  }
  pbsim_send_raw(s, bytes);
}

// The screen file name from the text directory in the variant the caller's terminal takes,
// falling back to the plainer ones.
bool show_screen_file(PbSim& s, const char* name) {
  std::string dir = load_text(config_record(s), config_text_dir, config_dir_size);
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  static constexpr const char* avatar[] = {".AVT", ".ANS", ".ASC"};
  static constexpr const char* ansi[] = {".ANS", ".ASC"};
  static constexpr const char* plain[] = {".ASC"};
  const auto try_list = [&](const char* const* extensions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      std::FILE* file = open_dos_file(dir + name + extensions[i], "rb");
      if (!file) continue;
      std::string bytes;
      for (int c; bytes.size() < screen_file_limit && (c = std::fgetc(file)) != EOF && c != 26;)
        bytes += static_cast<char>(c);
      std::fclose(file);
      pbsim_show_text(s, bytes);
      return true;
    }
    return false;
  };
  const bool shown = avatar_caller(s) ? try_list(avatar, 3)
                     : ansi_caller(s) ? try_list(ansi, 2)
                                      : try_list(plain, 1);
  if (!shown) pbsim_log_line(s, 1, std::string("pbsim: screen file ") + name + " not found");
  return shown;
}

bool carrier(PbSim& s) {
  if (s.logged_off) return false;
  if (s.line && !s.line->connected()) return false;
  if (s.hangup_at >= 0 && pbsim_elapsed(s) >= static_cast<uint32_t>(s.hangup_at)) return false;
  // An unattended remote call whose keys have all been read is a caller who hung up.
  if (s.tick_limit == 0 && remote_caller(s) && pbsim_input_exhausted(s)) return false;
  return true;
}

int16_t minutes_left(PbSim& s) {
  const uint32_t elapsed = pbsim_elapsed(s);
  if (s.logged_off) return 0;
  if (s.tick_limit > 0 && elapsed >= static_cast<uint32_t>(s.tick_limit)) return 0;
  // A local login that can get no more keys has nothing left to do: its time is up.
  if (s.tick_limit == 0 && !remote_caller(s) && pbsim_input_exhausted(s)) return 0;
  const int32_t left =
      s.profile.time_left + s.time_steps - static_cast<int32_t>(elapsed / ticks_per_minute);
  return static_cast<int16_t>(std::clamp<int32_t>(left, -32768, 32767));
}

// Slots.

int16_t serve_putchar(int16_t c) {
  send_to_caller(sim(), std::string(1, static_cast<char>(c)));
  return c;
}

int16_t serve_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  send_to_caller(sim(), text);
  return static_cast<int16_t>(text.size());
}

void serve_log(int16_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat_text(format, args);
  va_end(args);
  pbsim_log_line(sim(), level, text);
}

void serve_menu_function(int16_t number, const char* data) {
  PbSim& s = sim();
  if (!data) data = "";
  if (number == 5) {
    show_screen_file(s, data);
    return;
  }
  if (s.visit) {
    pbsim_visit_module_function(s, number, data);
    return;
  }
  pbsim_log_line(s, 1, "pbsim: menu function " + std::to_string(number) + " \"" + data + "\"");
}

void serve_log_off() {
  PbSim& s = sim();
  s.logged_off = true;
  pbsim_log_line(s, 1, "pbsim: the caller is logged off");
}

int16_t area_name(const std::map<int, std::string>& areas, int16_t number, uint8_t* record,
                  uint32_t size, uint32_t name_offset) {
  const auto it = areas.find(number);
  if (it == areas.end() || !record) return 0;
  std::memset(record, 0, size);
  std::memcpy(record + name_offset, it->second.data(), it->second.size());
  return 1;
}

int16_t serve_message_area(int16_t number, uint8_t* record) {
  return area_name(sim().profile.message_areas, number, record, message_area_record_size,
                   message_area_name);
}

int16_t serve_file_area(int16_t number, uint8_t* record) {
  return area_name(sim().profile.file_areas, number, record, file_area_record_size, file_area_name);
}

int16_t area_count(const std::map<int, std::string>& areas) {
  return static_cast<int16_t>(areas.empty() ? 0 : areas.rbegin()->first);
}
int16_t serve_message_area_count() {
  return area_count(sim().profile.message_areas);
}
int16_t serve_file_area_count() {
  return area_count(sim().profile.file_areas);
}

void serve_time_step(int16_t step) {
  PbSim& s = sim();
  s.time_steps = static_cast<int16_t>(s.time_steps + step);
  pbsim_log_line(s, 1,
                 std::string("pbsim: time step ") + (step > 0 ? "+" : "") + std::to_string(step) +
                     ", " + std::to_string(minutes_left(s)) + " minutes left");
}

int16_t serve_time_left() {
  return minutes_left(sim());
}

int16_t serve_time_online() {
  PbSim& s = sim();
  return static_cast<int16_t>(s.profile.time_online + pbsim_elapsed(s) / ticks_per_minute);
}

int16_t serve_carrier() {
  return carrier(sim()) ? 1 : 0;
}

int16_t serve_caller_key_waiting() {
  PbSim& s = sim();
  pbsim_read_input(s);
  return s.caller_bytes.empty() ? 0 : 1;
}

// The local keyboard first, then the caller; a local extended key reads as its scan code * 256.
int16_t serve_key_read() {
  PbSim& s = sim();
  pbsim_read_input(s);
  BiosKey key;
  if (key_take(s.keyboard, key)) return static_cast<int16_t>(bios_key_code(key));
  if (s.caller_bytes.empty()) return 0;
  const uint8_t byte = s.caller_bytes.front();
  s.caller_bytes.pop_front();
  ++s.caller_keys_read;
  return byte;
}

void serve_cursor(int16_t x, int16_t y) {
  PbSim& s = sim();
  if (avatar_caller(s)) {
    pbsim_send_raw(s, std::string{'\x16', '\x08', static_cast<char>(y), static_cast<char>(x)});
  } else if (ansi_caller(s)) {
    pbsim_send_raw(s, "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H");
  }
}

void serve_colour(int16_t attribute) {
  PbSim& s = sim();
  const uint8_t a = static_cast<uint8_t>(attribute);
  if (avatar_caller(s)) {
    std::string bytes{'\x16', '\x01', static_cast<char>(a & 0x7F)};
    if (a & 0x80) bytes += "\x16\x02";
    pbsim_send_raw(s, bytes);
  } else if (ansi_caller(s)) {
    std::string bytes = "\x1b[0";
    if (a & 0x08) bytes += ";1";
    if (a & 0x80) bytes += ";5";
    bytes += ";3";
    bytes += static_cast<char>('0' + pc_to_ansi_color(a));
    bytes += ";4";
    bytes += static_cast<char>('0' + pc_to_ansi_color(a >> 4));
    bytes += "m";
    pbsim_send_raw(s, bytes);
  }
}

void serve_rip_send(const char* name) {
  pbsim_log_line(sim(), 1, std::string("pbsim: RIP file ") + (name ? name : "") + " sent");
}

int16_t serve_rip_detect() {
  return sim().profile.rip ? 1 : 0;
}

void serve_key_taken() {
  ++sim().keys_taken;
}

}  // namespace

uint32_t pbsim_ticks_until_call_ends(PbSim& s) {
  if (!carrier(s) || minutes_left(s) <= 0) return 0;
  const int64_t elapsed = pbsim_elapsed(s);
  int64_t until = INT32_MAX;
  const auto sooner = [&](int64_t at) {
    if (at > elapsed) until = std::min(until, at - elapsed);
  };
  if (s.tick_limit > 0) sooner(s.tick_limit);
  if (s.hangup_at >= 0) sooner(s.hangup_at);
  sooner((int64_t{s.profile.time_left} + s.time_steps) * ticks_per_minute);
  return static_cast<uint32_t>(until);
}

void bind_proboard_slots(SlotEntry* table) {
  serve<slot_putchar>(table, serve_putchar);
  serve<slot_printf>(table, serve_printf);
  serve<slot_menu_function>(table, serve_menu_function);
  serve<slot_log>(table, serve_log);
  serve<slot_log_off>(table, serve_log_off);
  serve<slot_message_area>(table, serve_message_area);
  serve<slot_time_step>(table, serve_time_step);
  serve<slot_time_left>(table, serve_time_left);
  serve<slot_time_online>(table, serve_time_online);
  serve<slot_carrier>(table, serve_carrier);
  serve<slot_caller_key_waiting>(table, serve_caller_key_waiting);
  serve<slot_key_read>(table, serve_key_read);
  serve<slot_file_area>(table, serve_file_area);
  serve<slot_cursor>(table, serve_cursor);
  serve<slot_colour>(table, serve_colour);
  serve<slot_message_area_count>(table, serve_message_area_count);
  serve<slot_file_area_count>(table, serve_file_area_count);
  serve<slot_rip_send>(table, serve_rip_send);
  serve<slot_rip_detect>(table, serve_rip_detect);
  serve<slot_key_taken>(table, serve_key_taken);
}

void pbsim_send_text(PbSim& s, const std::string& text) {
  send_to_caller(s, text);
}

bool pbsim_show_screen_file(PbSim& s, const std::string& name) {
  return show_screen_file(s, name.c_str());
}

std::string pbsim_variable(PbSim& s, const char* name) {
  VariableSources v;
  v.user = user_record(s);
  v.config = config_record(s);
  v.limits = s.memory.data() + linear_of(pbsim_limits_segment);
  v.limits_count =
      static_cast<int16_t>(std::min<size_t>(s.profile.limits.size(), pbsim_limits_capacity));
  const uint8_t* host = s.profile.host_data;
  v.user_record_number = load_i16(host, host_data_user_record_number);
  v.user_count = load_i16(host, host_data_user_count);
  v.node_number = load_i16(host, host_data_node_number);
  v.host_version = load_u16(host, host_data_version);
  v.baud = load_i32(host, host_data_baud);
  const Profile& p = s.profile;
  v.current_menu = p.current_menu.c_str();
  v.first_name = p.first_name.c_str();
  v.previous_user = p.previous_user.c_str();
  v.start_dir = p.start_dir.c_str();
  v.system_dir = p.system_dir.c_str();
  v.file_area = [&p](int16_t number, uint8_t* record) {
    return area_name(p.file_areas, number, record, file_area_record_size, file_area_name);
  };
  v.message_area = [&p](int16_t number, uint8_t* record) {
    return area_name(p.message_areas, number, record, message_area_record_size, message_area_name);
  };
  v.file_area_count = [&p] { return area_count(p.file_areas); };
  v.message_area_count = [&p] { return area_count(p.message_areas); };
  v.time_left = [&s] { return minutes_left(s); };
  v.time_online = [&s] {
    return static_cast<int16_t>(s.profile.time_online + pbsim_elapsed(s) / ticks_per_minute);
  };
  v.now = [] { return pc_wall_time().tv_sec; };  // the wall clock pbsim keeps for the PC
  char out[256];
  expand_proboard_variable(v, name, out, static_cast<int>(sizeof out) - 1);
  return out;
}

void pbsim_send_raw(PbSim& s, const std::string& bytes) {
  if (bytes.empty()) return;
  if (s.transcript) std::fwrite(bytes.data(), 1, bytes.size(), s.transcript);
  // A utf8 caller gets the screen these bytes draw, when the module next looks for a key or
  // gives its time slice back.
  const bool presented = s.line && s.charset == CallerCharset::utf8;
  if (s.line && !presented) s.line->send(bytes);
  for (char c : bytes) term_feed(s.screen, s.term, static_cast<uint8_t>(c));
  screen_set_cursor(s.screen, s.term.x, s.term.y);
  if (presented) s.caller_view_due = true;
}

void pbsim_present(PbSim& s) {
  if (!s.line || s.charset != CallerCharset::utf8) return;
  const int columns = s.line->window_columns(), rows = s.line->window_rows();
  // 0 in NAWS means that the terminal does not know that side.
  const bool small =
      (columns > 0 && columns < console_min_columns) || (rows > 0 && rows < console_min_rows);
  if (small) {
    // The notice stands until the window is large enough; then the whole screen is drawn.
    const std::string window = std::to_string(columns) + "x" + std::to_string(rows);
    if (window != s.caller_window_noticed) {
      // Worded as vdplay words it for the local terminal.
      std::string notice = "The window is " + window + ": make it at least " +
                           std::to_string(console_min_columns) + "x" +
                           std::to_string(console_min_rows) + " to see the menu.";
      if (columns > 0 && notice.size() > static_cast<size_t>(columns))
        notice.resize(static_cast<size_t>(columns));
      s.line->send("\x1b[0m\x1b[?7l\x1b[H\x1b[2J" + notice);
      s.caller_window_noticed = window;
      presenter_invalidate(s.caller_view);
    }
    return;
  }
  if (!s.caller_window_noticed.empty()) {
    s.caller_window_noticed.clear();
    s.caller_view_due = true;
  }
  if (!s.caller_view_due) return;
  s.caller_view_due = false;
  std::string out;
  presenter_update(s.caller_view, s.screen, out);
  s.line->send(out);
}

void pbsim_present_last(PbSim& s) {
  if (!s.line || s.charset != CallerCharset::utf8) return;
  pbsim_present(s);
  std::string out;
  presenter_release(s.caller_view, out);
  out += "\x1b[25;1H\r\n";
  s.line->send(out);
}

void pbsim_log_line(PbSim& s, int level, const std::string& text) {
  if (!s.log) return;
  const std::time_t now = pc_wall_time().tv_sec;
  std::tm local{};
  localtime_r(&now, &local);
  char head[48];
  std::snprintf(head, sizeof head, "[%d] %02d:%02d:%02d ", level, local.tm_hour, local.tm_min,
                local.tm_sec);
  // The whole line goes out in one write() on the log's O_APPEND descriptor, so that the lines
  // of other nodes never land inside it; a line is never longer than a pipe takes at once. A
  // control character in the text (a line end, an escape) would forge or hide lines: it is
  // written as \xHH.
  std::string line = head;
  constexpr size_t room = pbsim_log_line_limit - 4;  // "..." and the line end
  bool cut = false;
  for (const std::string* part : {static_cast<const std::string*>(&s.log_prefix), &text}) {
    for (size_t i = 0; i < part->size() && !cut; ++i) {
      static const char hex[] = "0123456789ABCDEF";
      const auto byte = static_cast<uint8_t>((*part)[i]);
      const bool plain = byte >= 0x20 && byte != 0x7F;
      cut = line.size() + (plain ? 1 : 4) > room;
      if (cut) break;
      if (plain) {
        line += static_cast<char>(byte);
      } else {
        line += "\\x";
        line += hex[byte >> 4];
        line += hex[byte & 15];
      }
    }
  }
  if (cut) line += "...";
  line += '\n';
  if (s.log_held) {
    if (s.held_log.size() + line.size() <= pbsim_held_log_limit) {
      s.held_log += line;
      return;
    }
    pbsim_release_log(s);
  }
  // A line the disk has no room for is taken back whole: never a cut line in the log.
  std::string reason;
  if (!append_whole_line(fileno(s.log), line, reason)) s.log_failed = true;
}

void pbsim_release_log(PbSim& s) {
  s.log_held = false;
  std::string reason;
  // Line by line, so that each goes in whole or not at all.
  for (size_t at = 0; s.log && at < s.held_log.size();) {
    const size_t line_end = s.held_log.find('\n', at);
    const size_t end = line_end == std::string::npos ? s.held_log.size() : line_end + 1;
    if (!append_whole_line(fileno(s.log), s.held_log.substr(at, end - at), reason))
      s.log_failed = true;
    at = end;
  }
  s.held_log.clear();
}
