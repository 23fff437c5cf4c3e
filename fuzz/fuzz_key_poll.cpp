// Arbitrary caller bytes and local keystrokes through the module's key poll, with the online
// check and the pushback between polls. Input layout:
//   byte 0       switches: 1 local login (baud 0), 2 local cursor keys off, 4 inactivity limit
//   byte 1       how many (scan, character) pairs of local keystrokes follow (modulo what is left)
//   then         the local keystrokes, then the caller's bytes; every fourth caller byte arrives
//                a few ticks after the one before it, so the 9-tick waits see gaps
// Checks: every answer is 0, a character, or one of the six navigation keys; every poll ends
// within the waits it may take; every key is used up by the end.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>

#include "pex/proboard_host.h"
#include "pex/records.h"
#include "pex/slots.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

struct Timed {
  uint16_t value;
  uint32_t at;
};

struct Machine {
  uint32_t ticks = 0;
  std::deque<Timed> local;   // scan << 8 | character
  std::deque<Timed> caller;  // bytes
  uint8_t memory[0x11000] = {};
} m;

uint32_t tick_count() {
  return m.ticks;
}
uint8_t video_mode() {
  return 3;
}
void cursor_position(uint8_t* c, uint8_t* r) {
  *c = *r = 0;
}
int16_t key_peek(uint8_t* scan, uint8_t* character) {
  if (m.local.empty() || m.local.front().at > m.ticks) return 0;
  *scan = static_cast<uint8_t>(m.local.front().value >> 8);
  *character = static_cast<uint8_t>(m.local.front().value);
  return 1;
}
int16_t key_take(uint8_t* scan, uint8_t* character) {
  if (!key_peek(scan, character)) return 0;
  m.local.pop_front();
  return 1;
}
int16_t key_store(uint8_t, uint8_t) {
  return 1;
}
void release_slice() {
  ++m.ticks;
}
uint8_t* far_pointer(uint32_t far, uint32_t* available) {
  const uint32_t linear = far_linear(far);
  *available = 0;
  if (far == 0 || linear >= sizeof m.memory) return nullptr;
  *available = static_cast<uint32_t>(sizeof m.memory - linear);
  return m.memory + linear;
}
void wait_input(uint16_t ticks) {
  uint32_t until = m.ticks + ticks;
  if (!m.local.empty()) until = std::min(until, std::max(m.local.front().at, m.ticks));
  if (!m.caller.empty()) until = std::min(until, std::max(m.caller.front().at, m.ticks));
  m.ticks = until;
}
constexpr PcServices pc = {tick_count, video_mode,    cursor_position, key_peek,  key_take,
                           key_store,  release_slice, far_pointer,     wait_input};
const PcServices* pc_services() {
  return &pc;
}

int16_t carrier() {
  return 1;
}
int16_t time_left() {
  return 10;
}
int16_t caller_key_waiting() {
  return !m.caller.empty() && m.caller.front().at <= m.ticks ? 1 : 0;
}
int16_t key_read() {
  if (!m.local.empty() && m.local.front().at <= m.ticks) {
    const uint16_t key = m.local.front().value;
    m.local.pop_front();
    const uint8_t character = static_cast<uint8_t>(key);
    return static_cast<int16_t>(character == 0 || character == 0xE0 ? key & 0xFF00 : character);
  }
  if (!m.caller.empty() && m.caller.front().at <= m.ticks) {
    const uint16_t byte = m.caller.front().value;
    m.caller.pop_front();
    return static_cast<int16_t>(byte);
  }
  return 0;
}
void no_op() {}
void time_step(int16_t) {}

template <int N>
void serve(SlotEntry* table, typename SlotType<N>::type f) {
  table[N] = reinterpret_cast<SlotEntry>(f);
}

bool navigation_key(KeyCode k) {
  return k == key_home || k == key_up || k == key_left || k == key_right || k == key_end ||
         k == key_down;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  m.ticks = 0;
  m.local.clear();
  m.caller.clear();
  SlotEntry table[service_table_size] = {};
  serve<slot_pc_services>(table, pc_services);
  serve<slot_carrier>(table, carrier);
  serve<slot_time_left>(table, time_left);
  serve<slot_caller_key_waiting>(table, caller_key_waiting);
  serve<slot_key_read>(table, key_read);
  serve<slot_key_taken>(table, no_op);
  serve<slot_time_step>(table, time_step);

  uint8_t host_data[host_data_size] = {};
  store_u32(host_data, host_data_baud, (data[0] & 1) ? 0 : 2400);
  store_u32(host_data, host_data_config, far_address(0x1000, 0));
  store_u16(m.memory + 0x10000, config_inactivity, (data[0] & 4) ? 1 : 0);

  size_t at = 2;
  const size_t pairs = std::min<size_t>(data[1], (size - at) / 2);
  for (size_t i = 0; i < pairs; ++i, at += 2)
    m.local.push_back({static_cast<uint16_t>(data[at] << 8 | data[at + 1]), 0});
  uint32_t arrival = 0;
  for (size_t i = 0; at < size; ++at, ++i) {
    if (i % 4 == 3) arrival += data[at] % 12;
    m.caller.push_back({data[at], arrival});
  }

  ProBoardHost host(table, host_data);
  const char* const arguments[] = {"VANDREL", "-H"};
  host.begin_call((data[0] & 2) ? 2 : 1, arguments);
  const bool local_login = data[0] & 1;
  for (int polls = 0; polls < 4 * static_cast<int>(size) + 64; ++polls) {
    const uint32_t before = m.ticks;
    const KeyCode k = host.host_poll_key();
    check(k < 256 || navigation_key(k));
    check(m.ticks - before <= 3 * 9);  // at most three short waits
    host.host_keep_running();
    const bool caller_done = m.caller.empty() || local_login;
    if (m.local.empty() && caller_done && host.host_poll_key() == 0) break;
    if (m.local.empty() && !m.caller.empty() && m.caller.front().at > m.ticks)
      m.ticks = m.caller.front().at;  // nothing to do until the next byte arrives
  }
  check(m.local.empty());
  if (!local_login) check(m.caller.empty());
  return 0;
}
