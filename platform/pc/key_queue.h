// The PC keyboard buffer: keystrokes as (scan code, character) pairs in the order they were
// stored. Unlike the BIOS's 15-key ring it never fills up.
#pragma once

#include <cstdint>
#include <deque>

#include "host/types.h"

// One keystroke. Extended keys (cursor, function and Alt keys) have character 0.
struct BiosKey {
  uint8_t scan = 0;
  uint8_t character = 0;
  bool operator==(const BiosKey&) const = default;
};

// BIOS scan codes of the keys the terminal decoder produces by name.
enum BiosScan : uint8_t {
  scan_escape = 0x01,
  scan_backspace = 0x0E,
  scan_tab = 0x0F,
  scan_enter = 0x1C,
  scan_alt_m = 0x32,
  scan_space = 0x39,
  scan_f1 = 0x3B,
  scan_home = 0x47,
  scan_up = 0x48,
  scan_page_up = 0x49,
  scan_left = 0x4B,
  scan_right = 0x4D,
  scan_end = 0x4F,
  scan_down = 0x50,
  scan_page_down = 0x51,
  scan_insert = 0x52,
  scan_delete = 0x53,
  scan_ctrl_page_down = 0x76,
  scan_ctrl_page_up = 0x84,
};

// Keystrokes waiting to be read, oldest first.
struct KeyQueue {
  std::deque<BiosKey> keys;
};

// Appends a keystroke (the BIOS "store keystroke" service); never loses one.
void key_store(KeyQueue& q, uint8_t scan, uint8_t character);
// Copies the oldest keystroke into key without taking it; false when none is waiting.
bool key_peek(const KeyQueue& q, BiosKey& key);
// Takes the oldest keystroke into key; false (key untouched) when none is waiting.
bool key_take(KeyQueue& q, BiosKey& key);

// The key code of a keystroke: the character, or scan code * 256 for an extended key (character 0,
// or 0xE0 from a grey key with a scan code).
KeyCode bios_key_code(BiosKey key);
// The keystroke a program stores for a key code: scan code and 0 for 256 and above; for a
// character, scan code 0x1C for 13, 0x01 for 27, 0x39 for 32 and 0 otherwise.
BiosKey bios_key_for_code(KeyCode code);
