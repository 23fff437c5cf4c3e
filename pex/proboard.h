// What the module and ProBoard agree on: the module header that ProBoard finds at load, the
// service table, the host-data block with its record pointers, and the PC services that this
// build takes from the loader instead of from the BIOS.
//
// Native layout of this build: the header holds native pointers (so its offsets differ from the
// DOS image's), while the host-data block and every record keep their DOS bytes exactly. Record
// pointers inside the host-data block stay 4-byte far pointers (offset, then segment) into the
// loader's DOS-like memory; the module turns them into real pointers only through
// PcServices::far_pointer, which checks them against the bounds of that memory.
#pragma once

#include <cstdint>

#include "pex/record_layout.h"

// The size of the host-data block in this build, in bytes; the records' layout is in
// record_layout.h.
constexpr uint32_t host_data_size = 144;

// The SDK version the header carries and the loader insists on.
constexpr uint16_t pex_sdk_version = 215;
// The header word "PB" as it stands before the loader overwrites it ('P' first in memory).
constexpr uint16_t pex_pb_word = 0x4250;
// The one exported symbol of a module: a PexHeader.
constexpr const char* pex_header_symbol = "pex_header";

// Entries in the service table; slot N is entry N.
constexpr int service_table_size = 256;
// The entry beyond the slots ProBoard defines through which the loader hands over PcServices:
// a function taking nothing and answering const PcServices*.
constexpr int pc_services_slot = 255;

// One entry of the service table. Each slot has its own function type (slots.h); the table holds
// them as this generic pointer type and the typed wrappers convert back before the call.
using SlotEntry = void (*)();

// The module header: exit routine, start-up routine, the "PB" word the loader overwrites, main
// entry, service table, host-data block and SDK version, in the order of the DOS header.
struct PexHeader {
  void (*exit_routine)();
  void (*startup_routine)();
  uint16_t pb_word;  // pex_pb_word until the loader writes its own value over it
  int (*main_entry)(int argc, const char* const* argv);  // argv[0] is the module's name
  SlotEntry* service_table;  // service_table_size entries, filled by the loader
  uint8_t* host_data;        // host_data_size bytes, filled by the loader
  uint16_t sdk_version;      // pex_sdk_version
};

// Offsets of the fields of the host-data block. Far pointers are 4 bytes: offset, segment.
constexpr uint32_t host_data_user = 0;                 // far pointer to the UserRecord
constexpr uint32_t host_data_user_record_number = 12;  // 16-bit signed
constexpr uint32_t host_data_limits = 16;              // far pointer to the LimitsRecord array
constexpr uint32_t host_data_limits_count = 20;        // 16-bit signed
constexpr uint32_t host_data_user_count = 32;          // 16-bit signed
constexpr uint32_t host_data_node_number = 36;         // 16-bit signed
constexpr uint32_t host_data_current_menu = 40;        // far pointer to text
constexpr uint32_t host_data_first_name = 44;          // far pointer to text
constexpr uint32_t host_data_previous_user = 48;       // far pointer to text
constexpr uint32_t host_data_start_dir = 52;           // far pointer to text
constexpr uint32_t host_data_system_dir = 56;          // far pointer to text
constexpr uint32_t host_data_config = 60;              // far pointer to the ConfigRecord
constexpr uint32_t host_data_version = 64;             // 16-bit unsigned
constexpr uint32_t host_data_baud = 68;                // 32-bit signed; 0 for a local login

// A far address as it is stored: offset in the low word, segment in the high word.
constexpr uint32_t far_address(uint16_t segment, uint16_t offset) {
  return (static_cast<uint32_t>(segment) << 16) | offset;
}
// The linear address of a far address: segment * 16 + offset.
constexpr uint32_t far_linear(uint32_t far) {
  return (far >> 16) * 16 + (far & 0xFFFF);
}

// Segments of the PC's text screen: B000h when the video-mode byte is 7, B800h otherwise.
constexpr uint16_t mono_text_segment = 0xB000;
constexpr uint16_t colour_text_segment = 0xB800;

// The PC's own services that the DOS module takes from the BIOS and DOS; in this build the loader
// supplies them through entry pc_services_slot. A DOS build replaces only these and the frame.
struct PcServices {
  // The BIOS tick count (0040:006C): 18.2 ticks a second since midnight.
  uint32_t (*tick_count)();
  // The BIOS video-mode byte (0040:0049).
  uint8_t (*video_mode)();
  // The cursor of text page 0, 0-based (interrupt 10h, function 03h).
  void (*cursor_position)(uint8_t* column, uint8_t* row);
  // Copies the oldest keystroke without taking it; 0 when none waits (interrupt 16h, 01h).
  int16_t (*key_peek)(uint8_t* scan, uint8_t* character);
  // Takes the oldest keystroke; 0 when none waits (interrupt 16h, 00h, never waiting here).
  int16_t (*key_take)(uint8_t* scan, uint8_t* character);
  // Stores a keystroke behind the others; 0 when the buffer is full (interrupt 16h, 05h).
  int16_t (*key_store)(uint8_t scan, uint8_t character);
  // Gives the rest of the time slice back (interrupt 2Fh, AX = 1680h).
  void (*release_slice)();
  // The real address of a far address (offset, segment) in the loader's DOS memory and, in
  // *available, the bytes from there to the end of that memory; nullptr for the far address 0
  // and for one outside the memory. The text screen is at B800:0000 (or B000:0000).
  uint8_t* (*far_pointer)(uint32_t far, uint32_t* available);
  // Gives the processor back until the caller or the local keyboard may have sent something, or
  // until ticks ticks have passed, whichever comes first; it may also return early. A DOS build
  // releases the time slice in a loop until a key waits or the ticks have passed.
  void (*wait_input)(uint16_t ticks);
};
