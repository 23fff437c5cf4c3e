/*
 * Keeps keystrokes first in, first out on a deque, and converts between a (scan, character) pair
 * and the single key code.
 */
#include "platform/pc/key_queue.h"

void key_store(KeyQueue& q, uint8_t scan, uint8_t character) {
  q.keys.push_back(BiosKey{scan, character});
}

bool key_peek(const KeyQueue& q, BiosKey& key) {
  if (q.keys.empty()) return false;
  key = q.keys.front();
  return true;
}

bool key_take(KeyQueue& q, BiosKey& key) {
  if (q.keys.empty()) return false;
  key = q.keys.front();
  q.keys.pop_front();
  return true;
}

KeyCode bios_key_code(BiosKey key) {
  // Up, stored as (0x48, 0), gives 0x4800. A character 0xE0 with scan 0 stays 0xE0, since
  // key_decoder stores typed code page 437 characters that way.
  if (key.character == 0 || (key.character == 0xE0 && key.scan != 0)) {
    return static_cast<KeyCode>(key.scan << 8);
  }
  return key.character;
}

BiosKey bios_key_for_code(KeyCode code) {
  if (code >= 256) return BiosKey{static_cast<uint8_t>(code >> 8), 0};
  switch (code) {
    case key_enter:
      return BiosKey{scan_enter, key_enter};
    case key_escape:
      return BiosKey{scan_escape, key_escape};
    case key_space:
      return BiosKey{scan_space, key_space};
    default:
      return BiosKey{0, static_cast<uint8_t>(code)};
  }
}
