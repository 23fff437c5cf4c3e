/*
 * Answers a ProBoardHost's slot calls from one object in the test process. Slots are plain
 * function pointers without an object, so the functions here reach the live FakeProBoard through a
 * single global pointer, which the constructor sets and the destructor clears. The constructor
 * also fills the service table and writes the records' far addresses into the host-data block.
 * Output slots add lines to calls, key slots take from the two queues, and the PC services cover
 * clock, keyboard and memory. Here the clock moves just in pc_release_slice and pc_wait_input, so
 * a wait ends at a predictable tick.
 */
#include "tests/pex/fake_proboard.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "pex/records.h"
#include "pex/slots.h"

namespace {

// The instance built last takes over all slots. When it is destroyed the pointer becomes null and
// an older instance is not put back, so a host must not call its slots after that.
FakeProBoard* fake = nullptr;

// A segment step is 16 bytes, so these numbers also fix how much room each block has: 1024 bytes
// for the user record, 7168 for the configuration and 256 for the system directory before the menu
// name begins.
constexpr uint16_t user_segment = 0x1000;
constexpr uint16_t config_segment = 0x1040;
constexpr uint16_t system_dir_segment = 0x1200;
constexpr uint16_t menu_segment = 0x1210;

uint8_t* at(std::vector<uint8_t>& memory, uint16_t segment) {
  return memory.data() + far_linear(far_address(segment, 0));
}

// Control characters written so that a call line stays on one line.
std::string shown(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Where char is signed, a byte of 128 or more would be negative and fall under the test for
    // less than 32. Unsigned, it is copied as it stands.
    const uint8_t b = static_cast<uint8_t>(c);
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\f') {
      out += "\\f";
    } else if (b < 32) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string vformat(const char* format, va_list args) {
  // Longer text is cut to 1023 characters, so a test that compares longer output needs a bigger
  // buffer. Ending the argument list is left to the caller.
  char text[1024];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

int16_t fake_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  // The format is recorded beside the result, so a test can tell text passed as an argument from
  // text used as the format itself.
  fake->calls.push_back("printf " + shown(format) + " -> " + shown(text));
  return static_cast<int16_t>(text.size());
}

int16_t fake_putchar(int16_t c) {
  fake->calls.push_back("putchar " + std::to_string(c));
  return c;
}

void fake_log(int16_t level, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = vformat(format, args);
  va_end(args);
  fake->calls.push_back("log " + std::to_string(level) + " " + shown(format) + " -> " +
                        shown(text));
}

void fake_menu_function(int16_t number, const char* data) {
  fake->calls.push_back("menu_function " + std::to_string(number) + " " + shown(data));
}
void fake_log_off() {
  fake->calls.push_back("log_off");
}
void fake_time_step(int16_t step) {
  fake->calls.push_back("time_step " + std::to_string(step));
}
int16_t fake_time_left() {
  return fake->time_left;
}
int16_t fake_carrier() {
  return fake->carrier;
}
void fake_cursor(int16_t x, int16_t y) {
  fake->calls.push_back("cursor " + std::to_string(x) + "," + std::to_string(y));
}
void fake_colour(int16_t attribute) {
  fake->calls.push_back("colour " + std::to_string(attribute));
}
void fake_rip_send(const char* name) {
  fake->calls.push_back("rip_send " + shown(name));
}
int16_t fake_rip_detect() {
  return fake->rip;
}
void fake_key_taken() {
  fake->calls.push_back("key_taken");
}

int16_t fake_file_area(int16_t number, uint8_t* record) {
  // Area 3 is the one area that exists. For others the record is left untouched and 0 tells the
  // host there is none.
  if (number != 3) return 0;
  std::memset(record, 0, file_area_record_size);
  std::strcpy(reinterpret_cast<char*>(record), "Uploads");
  return 1;
}
int16_t fake_message_area(int16_t, uint8_t*) {
  return 0;
}
int16_t fake_area_count() {
  return 7;
}
int16_t fake_time_online() {
  return 12;
}

int16_t fake_caller_key_waiting() {
  // Counted even when no key waits, so a test can prove that the host did not ask at all.
  ++fake->waiting_checks;
  return !fake->caller.empty() && fake->caller.front().at_tick <= fake->ticks ? 1 : 0;
}

int16_t fake_key_read() {
  ++fake->key_reads;
  // Local keys go before the caller's bytes. In both queues just the front entry is looked at, so
  // an entry with a later tick holds back those queued behind it.
  if (!fake->local.empty() && fake->local.front().at_tick <= fake->ticks) {
    const BiosKey key = fake->local.front().key;
    fake->local.pop_front();
    return static_cast<int16_t>(bios_key_code(key));
  }
  if (!fake->caller.empty() && fake->caller.front().at_tick <= fake->ticks) {
    const uint8_t byte = fake->caller.front().byte;
    fake->caller.pop_front();
    return byte;
  }
  return 0;
}

uint32_t pc_tick_count() {
  return fake->ticks;
}
uint8_t pc_video_mode() {
  return fake->video_mode;
}
void pc_cursor_position(uint8_t* column, uint8_t* row) {
  *column = fake->cursor_column;
  *row = fake->cursor_row;
}
// Leaves the key in the queue, so the host can look at a key and still leave it to ProBoard's key
// read. When no key is due, the two outputs are not written.
int16_t pc_key_peek(uint8_t* scan, uint8_t* character) {
  if (fake->local.empty() || fake->local.front().at_tick > fake->ticks) return 0;
  *scan = fake->local.front().key.scan;
  *character = fake->local.front().key.character;
  return 1;
}
int16_t pc_key_take(uint8_t* scan, uint8_t* character) {
  if (!pc_key_peek(scan, character)) return 0;
  fake->local.pop_front();
  return 1;
}
int16_t pc_key_store(uint8_t scan, uint8_t character) {
  fake->stored.push_back({scan, character});
  return 1;
}
void pc_release_slice() {
  ++fake->slices;
  ++fake->ticks;
}
uint8_t* pc_far_pointer(uint32_t far, uint32_t* available) {
  const uint32_t linear = far_linear(far);
  *available = 0;
  // Address 0 stands for no record, although it would lie inside the memory. For a valid address
  // available is the distance to the end of memory: FFFF:0000 is linear 0xFFFF0 and has 16 bytes
  // left.
  if (far == 0 || linear >= fake->memory.size()) return nullptr;
  *available = static_cast<uint32_t>(fake->memory.size() - linear);
  return fake->memory.data() + linear;
}

void pc_wait_input(uint16_t ticks) {
  fake->waits.push_back(ticks);
  // The clock moves to the first key that comes within the wait, or by the whole wait.
  uint32_t until = fake->ticks + ticks;
  // The inner max keeps a key that was due earlier from turning the clock back: it ends the wait
  // at the present tick. At tick 100 with a wait of 18, a key due at 110 stops the clock at 110,
  // and one due at 130 leaves it at 118.
  if (!fake->local.empty())
    until = std::min(until, std::max(fake->local.front().at_tick, fake->ticks));
  if (!fake->caller.empty())
    until = std::min(until, std::max(fake->caller.front().at_tick, fake->ticks));
  fake->ticks = until;
}

constexpr PcServices pc = {pc_tick_count,    pc_video_mode,  pc_cursor_position,
                           pc_key_peek,      pc_key_take,    pc_key_store,
                           pc_release_slice, pc_far_pointer, pc_wait_input};

const PcServices* fake_pc_services() {
  return fake->pc_services ? &pc : nullptr;
}

// The parameter type comes from the slot number, so a function with the wrong signature does not
// compile. The cast then drops that type, and a call is valid just after casting the entry back to
// it.
template <int N>
void serve(SlotEntry* table, typename SlotType<N>::type f) {
  table[N] = reinterpret_cast<SlotEntry>(f);
}

}  // namespace

// 0x100000 bytes are the 1 MB a real-mode address space spans, all zero at the start. Records and
// strings rely on that for their empty fields and ending NULs.
FakeProBoard::FakeProBoard() : memory(0x100000) {
  fake = this;
  serve<slot_printf>(table, fake_printf);
  serve<slot_putchar>(table, fake_putchar);
  serve<slot_log>(table, fake_log);
  serve<slot_menu_function>(table, fake_menu_function);
  serve<slot_log_off>(table, fake_log_off);
  serve<slot_time_step>(table, fake_time_step);
  serve<slot_time_left>(table, fake_time_left);
  serve<slot_time_online>(table, fake_time_online);
  serve<slot_carrier>(table, fake_carrier);
  serve<slot_caller_key_waiting>(table, fake_caller_key_waiting);
  serve<slot_key_read>(table, fake_key_read);
  serve<slot_cursor>(table, fake_cursor);
  serve<slot_colour>(table, fake_colour);
  serve<slot_rip_send>(table, fake_rip_send);
  serve<slot_rip_detect>(table, fake_rip_detect);
  serve<slot_key_taken>(table, fake_key_taken);
  serve<slot_file_area>(table, fake_file_area);
  serve<slot_message_area>(table, fake_message_area);
  serve<slot_file_area_count>(table, fake_area_count);
  serve<slot_message_area_count>(table, fake_area_count);
  serve<slot_pc_services>(table, fake_pc_services);

  // The block holds far addresses, not pointers, so the host can reach the records just through
  // pc_far_pointer.
  store_u32(host_data, host_data_user, far_address(user_segment, 0));
  store_u32(host_data, host_data_config, far_address(config_segment, 0));
  store_u32(host_data, host_data_system_dir, far_address(system_dir_segment, 0));
  store_u32(host_data, host_data_current_menu, far_address(menu_segment, 0));
  store_u16(host_data, host_data_node_number, 1);
  set_baud(38400);
  set_option_flags(option_ansi);
}

FakeProBoard::~FakeProBoard() {
  fake = nullptr;
}

uint8_t* FakeProBoard::user() {
  return at(memory, user_segment);
}
uint8_t* FakeProBoard::config() {
  return at(memory, config_segment);
}
void FakeProBoard::set_baud(int32_t baud) {
  store_u32(host_data, host_data_baud, static_cast<uint32_t>(baud));
}
void FakeProBoard::set_option_flags(uint32_t flags) {
  store_u32(user(), user_option_flags, flags);
}
uint32_t FakeProBoard::option_flags() {
  return load_u32(user(), user_option_flags);
}
void FakeProBoard::set_inactivity(int16_t seconds) {
  store_u16(config(), config_inactivity, static_cast<uint16_t>(seconds));
}
void FakeProBoard::set_system_dir(const std::string& dir) {
  // Clearing first removes the rest of a longer earlier path and supplies the ending NUL, which
  // the copy does not bring. The path must therefore stay under 256 characters.
  std::memset(at(memory, system_dir_segment), 0, 256);
  std::memcpy(at(memory, system_dir_segment), dir.data(), dir.size());
}
void FakeProBoard::set_current_menu(const std::string& menu) {
  std::memset(at(memory, menu_segment), 0, 256);
  std::memcpy(at(memory, menu_segment), menu.data(), menu.size());
}
void FakeProBoard::set_cell(int x, int y, uint8_t character, uint8_t attribute, uint16_t segment) {
  // Cells count from 1 and take two bytes, character first. Cell 79,24 lies at (23 * 80 + 78) * 2
  // = 3836. The position is not checked against the screen size.
  uint8_t* cell = at(memory, segment) + ((y - 1) * 80 + (x - 1)) * 2;
  cell[0] = character;
  cell[1] = attribute;
}
