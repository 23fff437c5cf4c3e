// A ProBoard for the binding's tests: a service table of recording functions, the host-data
// block and the records as bytes in a DOS-like memory, a virtual tick clock, the local BIOS
// keyboard and the caller's bytes. Every slot call becomes one readable line in `calls`
// (`colour 12`, `cursor 10,5`, `printf "%s" -> "Alpha"`). One instance at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "pex/proboard.h"
#include "platform/pc/key_queue.h"

class FakeProBoard {
 public:
  FakeProBoard();
  ~FakeProBoard();
  FakeProBoard(const FakeProBoard&) = delete;
  FakeProBoard& operator=(const FakeProBoard&) = delete;

  SlotEntry table[service_table_size] = {};
  uint8_t host_data[host_data_size] = {};
  std::vector<uint8_t> memory;  // 1 MB; the text screen at B800:0000 (and B000:0000)

  // The records in memory, which the host-data block points to.
  uint8_t* user();
  uint8_t* config();
  void set_baud(int32_t baud);
  void set_option_flags(uint32_t flags);
  uint32_t option_flags();
  void set_inactivity(int16_t seconds);
  void set_system_dir(const std::string& dir);
  void set_current_menu(const std::string& menu);
  // Writes character and attribute into the text screen cell (x, y) at segment.
  void set_cell(int x, int y, uint8_t character, uint8_t attribute,
                uint16_t segment = colour_text_segment);

  std::vector<std::string> calls;

  // The virtual clock: reading it costs nothing; each time-slice release moves it by one tick,
  // a wait for input to the first key that comes within the wait, or by the whole wait.
  uint32_t ticks = 0;
  int slices = 0;
  std::vector<uint16_t> waits;  // the ticks asked for by each wait for input

  // Keys. A key becomes visible once `ticks` has reached its tick.
  struct LocalKey {
    BiosKey key;
    uint32_t at_tick;
  };
  struct CallerByte {
    uint8_t byte;
    uint32_t at_tick;
  };
  std::deque<LocalKey> local;
  std::deque<CallerByte> caller;
  void type_local(uint8_t scan, uint8_t character, uint32_t at_tick = 0) {
    local.push_back({{scan, character}, at_tick});
  }
  void send_caller(const std::string& bytes, uint32_t at_tick = 0) {
    for (char c : bytes) caller.push_back({static_cast<uint8_t>(c), at_tick});
  }
  int key_reads = 0;            // calls of the key-read service
  int waiting_checks = 0;       // calls of the caller-key-waiting service
  std::vector<BiosKey> stored;  // keys put into the keyboard buffer

  // Answers of the services.
  int16_t carrier = 1;
  int16_t time_left = 60;
  int16_t rip = 0;
  uint8_t video_mode = 3;
  uint8_t cursor_column = 0, cursor_row = 0;  // 0-based, as the BIOS gives them
  bool pc_services = true;                    // false: the table has no PC-services entry
};
