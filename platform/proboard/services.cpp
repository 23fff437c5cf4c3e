// The slots and PC services that pbsim serves to a module, and the caller they play.
#include <poll.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <utility>

#include "engine/script/dos_path.h"
#include "engine/script/script.h"
#include "pex/menu_lookup.h"
#include "pex/records.h"
#include "pex/slots.h"
#include "platform/pc/ticks.h"
#include "platform/proboard/pbsim.h"

// Plays the host for a module: it fills the slot table the module calls through and answers from
// one PbSim. Slot functions receive no context, so they find their state through this pointer,
// which pbsim_bind_services must set before any slot is called. Output is funnelled through
// pbsim_send_raw to the transcript, the line and the emulated screen; input arrives through
// pbsim_read_input as caller bytes or local keys. pbsim_place_profile puts the caller's records
// into simulated memory, where the output functions look up the terminal type. After the run,
// pbsim_key_report describes the first key the module stored.
PbSim* pbsim_active = nullptr;

namespace {

// Dereferences without a check, so it may be used only after pbsim_bind_services.
PbSim& sim() {
  return *pbsim_active;
}

constexpr uint32_t text_screen_linear = far_linear(far_address(colour_text_segment, 0));
// Divisions by this drop the fraction: 2500 elapsed ticks count as 2 minutes.
constexpr uint32_t ticks_per_minute = 1092;  // 18.2 * 60

uint32_t linear_of(uint16_t segment) {
  return far_linear(far_address(segment, 0));
}
// This is the copy in simulated memory, which the module can change through pc_far_pointer, and
// not the profile's own. It holds the caller's data once pbsim_place_profile has run.
uint8_t* user_record(PbSim& s) {
  return s.memory.data() + linear_of(pbsim_user_segment);
}
uint8_t* config_record(PbSim& s) {
  return s.memory.data() + linear_of(pbsim_config_segment);
}
const uint8_t* user_record(const PbSim& s) {
  return s.memory.data() + linear_of(pbsim_user_segment);
}
const uint8_t* config_record(const PbSim& s) {
  return s.memory.data() + linear_of(pbsim_config_segment);
}

// The caller's option flags as they stand now; the module may have forced an emulation.
uint32_t option_flags(PbSim& s) {
  return load_u32(user_record(s), user_option_flags);
}
bool avatar_caller(PbSim& s) {
  return (option_flags(s) & option_avatar) != 0;
}
// Avatar wins when both option bits are set, so at most one of avatar_caller and ansi_caller is
// true; a plain terminal is neither.
bool ansi_caller(PbSim& s) {
  return !avatar_caller(s) && (option_flags(s) & option_ansi) != 0;
}
// A baud rate of 0 marks a local login. The rate comes from the profile, so a change the module
// makes to its own host data does not turn one kind of caller into the other.
bool remote_caller(const PbSim& s) {
  return load_i32(s.profile.host_data, host_data_baud) != 0;
}

// Formats in two passes: the first measures, the second writes. A va_list cannot be walked twice,
// so the measuring pass uses a copy. An empty result and a formatting error both give an empty
// string.
std::string vformat(const char* format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n <= 0) return "";
  // The extra byte is for the terminator vsnprintf writes, and the resize below drops it again:
  // "%d" with 42 gives n = 2, a buffer of 3 and a text of 2.
  std::string text(static_cast<size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.resize(static_cast<size_t>(n));
  return text;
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
void show_screen_file(PbSim& s, const char* name) {
  std::string dir = load_text(config_record(s), 117, 61);
  // An empty directory gets no separator, which would otherwise turn the bare name into a path
  // from the root.
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  static constexpr const char* avatar[] = {".AVT", ".ANS", ".ASC"};
  static constexpr const char* ansi[] = {".ANS", ".ASC"};
  static constexpr const char* plain[] = {".ASC"};
  // The first variant that opens is the one shown, even when it holds no bytes; the plainer ones
  // are tried just when opening fails.
  const auto try_list = [&](const char* const* extensions, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      std::FILE* file = open_dos_file(dir + name + extensions[i], "rb");
      if (!file) continue;
      std::string bytes;
      // Byte 26 is the DOS end-of-file mark, so whatever follows it in the file is not sent. c is
      // an int so that a byte 0xFF is not taken for EOF.
      for (int c; (c = std::fgetc(file)) != EOF && c != 26;) bytes += static_cast<char>(c);
      std::fclose(file);
      pbsim_send_raw(s, bytes);
      return true;
    }
    return false;
  };
  // The counts must match the lengths of the arrays above, since try_list sees bare pointers.
  const bool shown = avatar_caller(s) ? try_list(avatar, 3)
                     : ansi_caller(s) ? try_list(ansi, 2)
                                      : try_list(plain, 1);
  if (!shown) pbsim_log_line(s, 1, std::string("pbsim: screen file ") + name + " not found");
}

// Any one sign of a lost caller is enough. The last test can read pending input, so asking for the
// carrier may move bytes into the queues.
bool carrier(PbSim& s) {
  if (s.logged_off) return false;
  if (s.line && !s.line->connected()) return false;
  // A negative hangup_at means no hang-up is planned. With 1000 the carrier is there at 999
  // elapsed ticks and gone at 1000.
  if (s.hangup_at >= 0 && pbsim_elapsed(s) >= static_cast<uint32_t>(s.hangup_at)) return false;
  // An unattended remote call whose keys have all been read is a caller who hung up.
  if (s.tick_limit == 0 && remote_caller(s) && pbsim_input_exhausted(s)) return false;
  return true;
}

// Gives the module a reason to finish: 0 after a log-off, at the tick limit, or when a local login
// has run out of input. A remote caller out of input loses the carrier instead.
int16_t minutes_left(PbSim& s) {
  const uint32_t elapsed = pbsim_elapsed(s);
  if (s.logged_off) return 0;
  // Tested before the sum below, so time the module adds cannot carry the run past its limit.
  if (s.tick_limit > 0 && elapsed >= static_cast<uint32_t>(s.tick_limit)) return 0;
  // A local login that can get no more keys has nothing left to do: its time is up.
  if (s.tick_limit == 0 && !remote_caller(s) && pbsim_input_exhausted(s)) return 0;
  // With 60 minutes in the profile, steps adding up to 5 and 3276 ticks elapsed, this is 60 + 5 -
  // 3 = 62. It goes below zero when the caller overstays, and the clamp keeps it within the 16
  // bits returned.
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
  const std::string text = vformat(format, args);
  va_end(args);
  send_to_caller(sim(), text);
  // The count is of the formatted text; a form feed that send_to_caller expands for an ANSI caller
  // still counts as one.
  return static_cast<int16_t>(text.size());
}

void serve_log(int16_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  pbsim_log_line(sim(), level, text);
}

void serve_menu_function(int16_t number, const char* data) {
  PbSim& s = sim();
  // data is joined into strings below, which a null pointer would break.
  if (!data) data = "";
  if (number == 5) {
    show_screen_file(s, data);
    return;
  }
  // Functions other than 5 leave a line in the log and have no other effect.
  pbsim_log_line(s, 1, "pbsim: menu function " + std::to_string(number) + " \"" + data + "\"");
}

// Control returns to the module. It learns of the log-off from carrier and minutes_left, which
// report no carrier and no time from here on.
void serve_log_off() {
  PbSim& s = sim();
  s.logged_off = true;
  pbsim_log_line(s, 1, "pbsim: the caller is logged off");
}

// Returns 0 and leaves the record untouched for an unknown number or a null record. The name is
// copied without a terminator and relies on the zeros from memset, so it must be shorter than size
// less name_offset.
int16_t area_name(const std::map<int, std::string>& areas, int16_t number, uint8_t* record,
                  uint32_t size, uint32_t name_offset) {
  const auto it = areas.find(number);
  if (it == areas.end() || !record) return 0;
  std::memset(record, 0, size);
  std::memcpy(record + name_offset, it->second.data(), it->second.size());
  return 1;
}

int16_t serve_message_area(int16_t number, uint8_t* record) {
  return area_name(sim().profile.message_areas, number, record, message_area_record_size, 4);
}

int16_t serve_file_area(int16_t number, uint8_t* record) {
  return area_name(sim().profile.file_areas, number, record, file_area_record_size, 0);
}

// This is the highest area number, not how many areas exist: areas 1, 2 and 7 give 7. A module
// that counts up to it reaches them all and gets 0 from area_name for the gaps.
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
  // Steps add up over the run, and a negative one takes time away. The sum is stored before the
  // log line so that the minutes shown there include it.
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
  // Steps made by serve_time_step change the time left, not the time online.
  return static_cast<int16_t>(s.profile.time_online + pbsim_elapsed(s) / ticks_per_minute);
}

int16_t serve_carrier() {
  return carrier(sim()) ? 1 : 0;
}

int16_t serve_caller_key_waiting() {
  PbSim& s = sim();
  // Input is fetched first, or bytes that arrived since the last call would be missed. Keys in the
  // local keyboard queue do not count here.
  pbsim_read_input(s);
  return s.caller_bytes.empty() ? 0 : 1;
}

// The local keyboard first, then the caller; a local extended key reads as its scan code * 256.
int16_t serve_key_read() {
  PbSim& s = sim();
  pbsim_read_input(s);
  BiosKey key;
  if (key_take(s.keyboard, key)) return static_cast<int16_t>(bios_key_code(key));
  // 0 means no key; the call does not wait for one.
  if (s.caller_bytes.empty()) return 0;
  const uint8_t byte = s.caller_bytes.front();
  s.caller_bytes.pop_front();
  return byte;
}

// The position counts from 1, with the column in x. Both sequences want the row first: x = 10, y =
// 5 gives an ANSI caller ESC[5;10H and an Avatar caller the bytes 16 08 05 0A. A plain terminal
// gets nothing.
void serve_cursor(int16_t x, int16_t y) {
  PbSim& s = sim();
  if (avatar_caller(s)) {
    pbsim_send_raw(s, std::string{'\x16', '\x08', static_cast<char>(y), static_cast<char>(x)});
  } else if (ansi_caller(s)) {
    pbsim_send_raw(s, "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H");
  }
}

// The attribute is a PC text attribute: bits 0-2 foreground, bit 3 bright, bits 4-6 background,
// bit 7 blink. A plain terminal gets nothing.
void serve_colour(int16_t attribute) {
  PbSim& s = sim();
  const uint8_t a = static_cast<uint8_t>(attribute);
  if (avatar_caller(s)) {
    // The Avatar colour command carries seven bits, so blink follows as a command of its own.
    std::string bytes{'\x16', '\x01', static_cast<char>(a & 0x7F)};
    if (a & 0x80) bytes += "\x16\x02";
    pbsim_send_raw(s, bytes);
  } else if (ansi_caller(s)) {
    // The PC numbers colours with blue as 1 and red as 4, ANSI the other way round; the table
    // swaps those two bits.
    static constexpr char ansi_digit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    // The leading 0 resets what an earlier call set, or bright and blink would stay on. Attribute
    // 0x1E becomes ESC[0;1;33;44m, bright yellow on blue.
    std::string bytes = "\x1b[0";
    if (a & 0x08) bytes += ";1";
    if (a & 0x80) bytes += ";5";
    bytes += ";3";
    bytes += ansi_digit[a & 7];
    bytes += ";4";
    bytes += ansi_digit[(a >> 4) & 7];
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

// The C library as ProBoard hands it on; file names are DOS names.
int32_t serve_long_multiply(int32_t a, int32_t b) {
  // Unsigned arithmetic makes an overflow wrap to the low 32 bits, where signed overflow is
  // undefined: 65536 * 65536 gives 0.
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}
// Both quotients that C++ leaves undefined get a fixed answer: division by zero gives 0, and
// INT32_MIN / -1, which does not fit, gives INT32_MIN. On some processors either would end the
// program.
int32_t serve_long_divide(int32_t a, int32_t b) {
  if (b == 0) return 0;
  if (a == INT32_MIN && b == -1) return INT32_MIN;
  return a / b;
}
std::FILE* serve_fopen(const char* name, const char* mode) {
  return open_dos_file(name, mode);
}
char* serve_fgets(char* buffer, int16_t size, std::FILE* file) {
  return std::fgets(buffer, size, file);
}
int16_t serve_fclose(std::FILE* file) {
  return static_cast<int16_t>(std::fclose(file));
}
uint16_t serve_fread(void* buffer, uint16_t size, uint16_t count, std::FILE* file) {
  return static_cast<uint16_t>(std::fread(buffer, size, count, file));
}
int16_t serve_fprintf(std::FILE* file, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vfprintf(file, format, args);
  va_end(args);
  return static_cast<int16_t>(n);
}
int16_t serve_sprintf(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int n = std::vsprintf(buffer, format, args);
  va_end(args);
  return static_cast<int16_t>(n);
}
int16_t serve_rename(const char* from, const char* to) {
  return static_cast<int16_t>(
      std::rename(resolve_dos_path(from).c_str(), resolve_dos_path(to).c_str()));
}
// std::isalpha is defined for unsigned char values and EOF, so a negative value from a signed
// character is answered with 0 before it gets there.
int16_t serve_isalpha(int16_t c) {
  return c >= 0 && c < 256 && std::isalpha(c) ? 1 : 0;
}
int16_t serve_isdigit(int16_t c) {
  return c >= '0' && c <= '9' ? 1 : 0;
}
int16_t serve_unlink(const char* name) {
  return static_cast<int16_t>(::unlink(resolve_dos_path(name).c_str()));
}
int16_t serve_atoi(const char* text) {
  return static_cast<int16_t>(std::atoi(text));
}
int32_t serve_atol(const char* text) {
  return static_cast<int32_t>(std::atol(text));
}
void serve_free(void* block) {
  std::free(block);
}
void* serve_malloc(uint16_t size) {
  return std::malloc(size);
}
char* serve_getenv(const char* name) {
  return std::getenv(name);
}
void* serve_memcpy(void* to, const void* from, uint16_t size) {
  return std::memcpy(to, from, size);
}
char* serve_strcpy(char* to, const char* from) {
  return std::strcpy(to, from);
}
char* serve_strncpy(char* to, const char* from, uint16_t size) {
  return std::strncpy(to, from, size);
}
char* serve_strcat(char* to, const char* from) {
  return std::strcat(to, from);
}
char* serve_strchr(const char* text, int16_t c) {
  return const_cast<char*>(std::strchr(text, static_cast<char>(c)));
}
char* serve_strrchr(const char* text, int16_t c) {
  return const_cast<char*>(std::strrchr(text, static_cast<char>(c)));
}
void* serve_memset(void* block, int16_t c, uint16_t size) {
  return std::memset(block, c, size);
}
uint16_t serve_strlen(const char* text) {
  return static_cast<uint16_t>(std::strlen(text));
}
int16_t serve_strnicmp(const char* a, const char* b, uint16_t size) {
  return static_cast<int16_t>(strncasecmp(a, b, size));
}
int32_t serve_time(int32_t* out) {
  const int32_t now = static_cast<int32_t>(std::time(nullptr));
  if (out) *out = now;
  return now;
}
// The result is one static record, as with the C function, so the next call overwrites it. The
// time is copied into a time_t because the module's value has 32 bits and time_t may be wider.
std::tm* serve_localtime(const int32_t* time) {
  static std::tm result;
  const std::time_t t = time ? *time : 0;
  return localtime_r(&t, &result);
}

// The PC services.

uint32_t pc_tick_count() {
  PbSim& s = sim();
  return s.clock ? s.clock() : pc_ticks();
}

uint8_t pc_video_mode_byte() {
  return pc_video_mode;
}

// The screen counts from 1 and this answer from 0. The clamp keeps a cursor standing past the last
// column on that column.
void pc_cursor_position(uint8_t* column, uint8_t* row) {
  const PbSim& s = sim();
  *column = static_cast<uint8_t>(std::clamp<int>(s.screen.cursor_x, 1, screen_columns) - 1);
  *row = static_cast<uint8_t>(std::clamp<int>(s.screen.cursor_y, 1, screen_rows) - 1);
}

// The key stays in the queue, so pc_key_take returns the same one next. When 0 is returned, scan
// and character are not written.
int16_t pc_key_peek(uint8_t* scan, uint8_t* character) {
  PbSim& s = sim();
  pbsim_read_input(s);
  BiosKey key;
  if (!key_peek(s.keyboard, key)) return 0;
  *scan = key.scan;
  *character = key.character;
  return 1;
}

int16_t pc_key_take(uint8_t* scan, uint8_t* character) {
  PbSim& s = sim();
  pbsim_read_input(s);
  BiosKey key;
  if (!key_take(s.keyboard, key)) return 0;
  *scan = key.scan;
  *character = key.character;
  return 1;
}

// The key is kept twice: in keys_left for the report after the run, and in the keyboard queue,
// where the module can still read it back.
int16_t pc_key_store(uint8_t scan, uint8_t character) {
  PbSim& s = sim();
  s.keys_left.push_back(BiosKey{scan, character});
  key_store(s.keyboard, scan, character);
  return 1;
}

// Waits about one tick on whatever the caller is attached to; without a pause a module that polls
// for keys would keep the processor busy. The console is updated before the wait so that output
// already sent is visible during it.
void pc_release_slice() {
  PbSim& s = sim();
  if (s.line) {
    s.line->wait(tick_ms);
  } else if (s.console_open) {
    console_update(s.console, s.screen);
    console_wait(s.console, tick_ms);
  } else {
    // tv_nsec must stay below one second, so tick_ms has to be under 1000; 55 ms would be
    // 55000000.
    timespec pause{0, tick_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
}

// Translates a far address into a host pointer and the number of bytes that may be used from
// there. A null pointer goes with an available count of 0.
uint8_t* pc_far_pointer(uint32_t far, uint32_t* available) {
  PbSim& s = sim();
  *available = 0;
  if (far == 0) return nullptr;
  const uint32_t linear = far_linear(far);
  // The text screen lives in its own buffer, so it is matched before general memory. An address
  // 160 bytes into it gives video_buffer + 160 and 160 bytes less than the buffer's size.
  if (linear >= text_screen_linear && linear < text_screen_linear + video_buffer_size) {
    *available = text_screen_linear + video_buffer_size - linear;
    return s.screen.video_buffer + (linear - text_screen_linear);
  }
  if (linear >= pbsim_memory_size) return nullptr;
  *available = pbsim_memory_size - linear;
  return s.memory.data() + linear;
}

// The entries are matched to the members of PcServices by position, so their order must follow
// that declaration.
constexpr PcServices pc_services = {pc_tick_count,    pc_video_mode_byte, pc_cursor_position,
                                    pc_key_peek,      pc_key_take,        pc_key_store,
                                    pc_release_slice, pc_far_pointer};

const PcServices* serve_pc_services() {
  return &pc_services;
}

// Slots the module may call that pbsim does not serve: the run stops, naming the slot.

const char* slot_name(int slot) {
  switch (slot) {
    case slot_int86:
      return "int86";
    default:
      return "a slot ProBoard does not define";
  }
}

// The console is closed before the message goes to stderr, so that the text is not written while
// the simulated screen is still in use.
[[noreturn]] void unserved(int slot) {
  PbSim& s = sim();
  if (s.console_open) console_close(s.console, s.screen);
  if (s.log) std::fflush(s.log);
  if (s.transcript) std::fflush(s.transcript);
  std::fprintf(stderr, "pbsim: the module called slot %d (%s), which pbsim does not serve\n", slot,
               slot_name(slot));
  std::exit(pbsim_exit_unserved);
}

// A called function is not told which slot it was reached through. Putting the number in the type
// gives a separate function per slot, which can then name itself.
template <int N, typename F>
struct Trap;
template <int N, typename R, typename... A>
struct Trap<N, R (*)(A...)> {
  static R call(A...) { unserved(N); }
};
// Slots such as printf take variable arguments, and their function type does not match the
// specialisation above.
template <int N, typename R, typename... A>
struct Trap<N, R (*)(A..., ...)> {
  static R call(A..., ...) { unserved(N); }
};

// Puts a trap without parameters in each entry of the table, so no slot is left as an empty
// pointer.
template <size_t... I>
void fill_undefined(SlotEntry* table, std::index_sequence<I...>) {
  ((table[I] = reinterpret_cast<SlotEntry>(&Trap<static_cast<int>(I), void (*)()>::call)), ...);
}

// Replaces the traps of the defined slots with ones that have the slot's real signature, so that
// the call matches the function it reaches.
template <size_t... I>
void fill_defined(SlotEntry* table, std::index_sequence<I...>) {
  ((table[defined_slots[I]] = reinterpret_cast<SlotEntry>(
        &Trap<defined_slots[I], typename SlotType<defined_slots[I]>::type>::call)),
   ...);
}

// The parameter type comes from the slot number, so a function with the wrong signature fails to
// compile here, before the cast hides its type.
template <int N>
void serve(SlotEntry* table, typename SlotType<N>::type f) {
  table[N] = reinterpret_cast<SlotEntry>(f);
}

}  // namespace

void pbsim_bind_services(PbSim& s, SlotEntry* table) {
  // The address is kept, not a copy, so s must outlive the calls the module makes.
  pbsim_active = &s;
  // The order goes from general to specific, and each step overwrites the one before. A slot
  // without a serve line below, such as int86, keeps its trap and stops the run.
  fill_undefined(table, std::make_index_sequence<service_table_size>());
  fill_defined(table, std::make_index_sequence<std::size(defined_slots)>());
  serve<slot_long_multiply>(table, serve_long_multiply);
  serve<slot_long_divide>(table, serve_long_divide);
  serve<slot_fopen>(table, serve_fopen);
  serve<slot_fgets>(table, serve_fgets);
  serve<slot_fclose>(table, serve_fclose);
  serve<slot_putchar>(table, serve_putchar);
  serve<slot_fread>(table, serve_fread);
  serve<slot_printf>(table, serve_printf);
  serve<slot_fprintf>(table, serve_fprintf);
  serve<slot_sprintf>(table, serve_sprintf);
  serve<slot_rename>(table, serve_rename);
  serve<slot_isalpha>(table, serve_isalpha);
  serve<slot_isdigit>(table, serve_isdigit);
  serve<slot_unlink>(table, serve_unlink);
  serve<slot_atoi>(table, serve_atoi);
  serve<slot_atol>(table, serve_atol);
  serve<slot_free>(table, serve_free);
  serve<slot_malloc>(table, serve_malloc);
  serve<slot_getenv>(table, serve_getenv);
  serve<slot_memcpy>(table, serve_memcpy);
  serve<slot_strcpy>(table, serve_strcpy);
  serve<slot_strncpy>(table, serve_strncpy);
  serve<slot_strcat>(table, serve_strcat);
  serve<slot_strchr>(table, serve_strchr);
  serve<slot_strrchr>(table, serve_strrchr);
  serve<slot_memset>(table, serve_memset);
  serve<slot_strlen>(table, serve_strlen);
  serve<slot_strnicmp>(table, serve_strnicmp);
  serve<slot_time>(table, serve_time);
  serve<slot_localtime>(table, serve_localtime);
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
  serve<slot_pc_services>(table, serve_pc_services);
}

void pbsim_place_profile(PbSim& s, uint8_t* host_data) {
  const Profile& p = s.profile;
  // The raw records go in first; the pointers and the limits count in the host data are then
  // overwritten further down. Copying later would bring back the profile's own values.
  std::memcpy(host_data, p.host_data, host_data_size);
  std::memcpy(user_record(s), p.user, user_record_size);
  std::memcpy(config_record(s), p.config, config_record_size);

  uint8_t* limits = s.memory.data() + linear_of(pbsim_limits_segment);
  const size_t count = std::min(p.limits.size(), pbsim_limits_capacity);
  for (size_t i = 0; i < count; ++i) {
    uint8_t* entry = limits + i * limits_record_size;
    // Clearing the entry leaves zeros in the fields not set here and after an id shorter than 5
    // bytes.
    std::memset(entry, 0, limits_record_size);
    store_u16(entry, 0, p.limits[i].level);
    store_u16(entry, 2, p.limits[i].time);
    store_u16(entry, 4, p.limits[i].download);
    std::memcpy(entry + 8, p.limits[i].id.data(), std::min<size_t>(p.limits[i].id.size(), 5));
  }
  store_u32(host_data, host_data_user, far_address(pbsim_user_segment, 0));
  store_u32(host_data, host_data_config, far_address(pbsim_config_segment, 0));
  store_u32(host_data, host_data_limits, far_address(pbsim_limits_segment, 0));
  // This is the count after the cap, so the module is not sent past the entries written above.
  store_u16(host_data, host_data_limits_count, static_cast<uint16_t>(count));

  const std::pair<uint32_t, const std::string*> texts[] = {
      {host_data_current_menu, &p.current_menu},
      {host_data_first_name, &p.first_name},
      {host_data_previous_user, &p.previous_user},
      {host_data_start_dir, &p.start_dir},
      {host_data_system_dir, &p.system_dir}};
  for (size_t i = 0; i < std::size(texts); ++i) {
    // Segments 0x10 apart are 256 bytes apart in real-mode addressing, so a text and its
    // terminator must fit in that space or run into the next one.
    const uint16_t segment = static_cast<uint16_t>(pbsim_text_segment + i * 0x10);
    uint8_t* text = s.memory.data() + linear_of(segment);
    const std::string& value = *texts[i].second;
    // A longer text is cut to the capacity, and the zero goes after it, so the space must hold one
    // byte more than the capacity.
    const size_t n = std::min(value.size(), profile_host_text_capacity);
    std::memcpy(text, value.data(), n);
    text[n] = 0;
    store_u32(host_data, texts[i].first, far_address(segment, 0));
  }
}

uint32_t pbsim_elapsed(const PbSim& s) {
  const uint32_t now = s.clock ? s.clock() : pc_ticks();
  // The tick count starts again at midnight. A run begun 40 ticks before midnight and now at tick
  // 100 has lasted 140. One wrap can be told apart, so the result holds for runs shorter than a
  // day.
  return now >= s.start_ticks ? now - s.start_ticks : now + ticks_per_day - s.start_ticks;
}

// Output to the caller passes through here, so the transcript, the line and the emulated screen
// receive the same bytes in the same order.
void pbsim_send_raw(PbSim& s, const std::string& bytes) {
  if (bytes.empty()) return;
  if (s.transcript) std::fwrite(bytes.data(), 1, bytes.size(), s.transcript);
  if (s.line) s.line->send(bytes);
  for (char c : bytes) term_feed(s.screen, s.term, static_cast<uint8_t>(c));
  // The terminal emulation keeps its own position. Copying it to the screen is what lets
  // pc_cursor_position report where the output ended.
  screen_set_cursor(s.screen, s.term.x, s.term.y);
}

// Collects what has arrived from one source: the line if there is one, otherwise the console,
// either decoded into keys or as raw caller bytes.
void pbsim_read_input(PbSim& s) {
  if (s.line) {
    s.line->read(s.caller_bytes);
    return;
  }
  if (!s.console_open || s.console.input_ended) return;
  if (!s.terminal_is_caller) {
    console_read_keys(s.console, s.keyboard);
    return;
  }
  // The caller's bytes go to the module as their terminal sent them; the module itself reads
  // the cursor sequences.
  for (;;) {
    pollfd p{s.console.in_fd, POLLIN, 0};
    // A timeout of 0 asks without waiting. The loop goes on until nothing is ready, so input
    // longer than the 256-byte buffer is taken in one call.
    const int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    uint8_t bytes[256];
    // A descriptor that is not open is treated as end of input, with n = 0, rather than read from.
    const ssize_t n = (p.revents & POLLNVAL) ? 0 : read(s.console.in_fd, bytes, sizeof bytes);
    if (n > 0) {
      s.caller_bytes.insert(s.caller_bytes.end(), bytes, bytes + n);
    } else if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      s.console.input_ended = true;
      return;
    } else {
      return;
    }
  }
}

// True when no further key can come, which carrier and minutes_left take as the end of an
// unattended run. Pending input is read first, so bytes that have just arrived still count.
bool pbsim_input_exhausted(PbSim& s) {
  // A caller on a line may always send more while connected; a dropped line is a lost carrier.
  if (s.line) return false;
  pbsim_read_input(s);
  // A console that was never opened counts as finished, but keys already queued keep the answer
  // false until the module has read them.
  const bool terminal_done = !s.console_open || console_input_ended(s.console);
  return terminal_done && s.caller_bytes.empty() && s.keyboard.keys.empty();
}

void pbsim_log_line(PbSim& s, int level, const std::string& text) {
  if (!s.log) return;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::fprintf(s.log, "[%d] %02d:%02d:%02d %s%s\n", level, local.tm_hour, local.tm_min,
               local.tm_sec, s.log_prefix.c_str(), text.c_str());
  // Flushed line by line, so the log is complete up to the last event if the run ends abruptly.
  std::fflush(s.log);
}

namespace {

// Codes from 256 up are extended keys, named from the table or by scan code. Printable characters
// appear in quotes; a space, control characters and codes above 126 are given in hex, since they
// would not show clearly.
std::string key_name(BiosKey key) {
  char text[64];
  const KeyCode code = bios_key_code(key);
  static constexpr std::pair<KeyCode, const char*> names[] = {
      {key_home, "Home"},   {key_up, "Up"},   {key_left, "Left"},
      {key_right, "Right"}, {key_end, "End"}, {key_down, "Down"}};
  if (code >= 256) {
    for (const auto& [k, name] : names) {
      if (k == code) {
        std::snprintf(text, sizeof text, "%s (scan code 0x%02X)", name, key.scan);
        return text;
      }
    }
    std::snprintf(text, sizeof text, "extended key (scan code 0x%02X)", key.scan);
  } else if (code > 32 && code < 127) {
    std::snprintf(text, sizeof text, "'%c' (character 0x%02X, scan code 0x%02X)", code, code,
                  key.scan);
  } else {
    std::snprintf(text, sizeof text, "character 0x%02X (scan code 0x%02X)", code, key.scan);
  }
  return text;
}

// The 1-based number of the first item of the menu that takes key for a caller of this level
// and these flags; 0 when none does, -1 when the file cannot be read.
int menu_item_for(const std::string& directory, const std::string& menu, KeyCode key,
                  uint16_t level, uint32_t flags) {
  std::FILE* file = open_dos_file(directory + menu + ".PBM", "rb");
  if (!file) return -1;
  uint8_t item[kMenuItemSize];
  // A file shorter than the header counts as unreadable (-1), while one with a header and no items
  // gives 0.
  if (std::fread(item, 1, kMenuHeaderSize, file) != static_cast<size_t>(kMenuHeaderSize)) {
    std::fclose(file);
    return -1;
  }
  for (int number = 1; std::fread(item, 1, sizeof item, file) == sizeof item; ++number) {
    // Both sides are folded, so an item with hotkey 'Q' also answers 'q'.
    if (fold_case(item[kItemHotkey]) != fold_case(key)) continue;
    const uint16_t min_level = load_u16(item, kItemMinLevel);
    const uint16_t max_level = load_u16(item, kItemMaxLevel);
    // The level range includes both ends, and a maximum of 0 leaves it open above.
    if (level < min_level || (max_level != 0 && level > max_level)) continue;
    const uint32_t required = load_u32(item, kItemRequiredFlags);
    // With flags 0110, an item requiring 0010 passes, one requiring 0011 does not, and one
    // forbidding 0100 is skipped.
    if ((flags & required) != required || (flags & load_u32(item, kItemForbiddenFlags)) != 0)
      continue;
    std::fclose(file);
    return number;
  }
  std::fclose(file);
  return 0;
}

}  // namespace

// Describes the first key stored through pc_key_store; later ones are not reported. The caller's
// level and flags come from simulated memory, so changes the module made to them during the run
// decide which item is found.
std::string pbsim_key_report(const PbSim& s) {
  if (s.keys_left.empty()) return "pbsim: no key left for ProBoard\n";
  const BiosKey key = s.keys_left.front();
  std::string report = "pbsim: key left for ProBoard: " + key_name(key) + "\n";
  const KeyCode code = bios_key_code(key);
  // These codes are answered here because menu hotkeys are compared as characters.
  if (code >= 256 || code == 0) {
    report += "pbsim: ProBoard's menus have no item for an extended key\n";
    return report;
  }
  KeyAllowedSources sources;
  sources.user = user_record(s);
  sources.config = config_record(s);
  // The pointer refers to the profile's string, so it is valid as long as s is unchanged.
  sources.current_menu = s.profile.current_menu.c_str();
  sources.system_dir = s.profile.system_dir;
  if (!sources.system_dir.empty() && sources.system_dir.back() != '\\') sources.system_dir += '\\';
  const std::string directory = proboard_menu_directory(sources);
  const uint16_t level = load_u16(user_record(s), 96);
  const uint32_t flags = load_u32(user_record(s), 604);
  // The current menu has precedence: GLOBAL is searched only when it gives no usable item or
  // cannot be read.
  for (const std::string& menu : {s.profile.current_menu, std::string("GLOBAL")}) {
    const int item = menu_item_for(directory, menu, code, level, flags);
    if (item > 0) {
      return report + "pbsim: ProBoard would run item " + std::to_string(item) + " of menu " +
             menu + " (" + directory + menu + ".PBM)\n";
    }
    report += item == 0
                  ? "pbsim: menu " + menu + " has no item for this key that the caller may use\n"
                  : "pbsim: menu file " + directory + menu + ".PBM cannot be read\n";
  }
  return report;
}
