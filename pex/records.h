// ProBoard's records are byte blocks in the DOS layout: little-endian numbers at fixed offsets
// and NUL-terminated texts. They are read only through these loads, never by casting a struct.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline uint8_t load_u8(const uint8_t* record, size_t offset) {
  return record[offset];
}

inline uint16_t load_u16(const uint8_t* record, size_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

inline int16_t load_i16(const uint8_t* record, size_t offset) {
  return static_cast<int16_t>(load_u16(record, offset));
}

inline uint32_t load_u32(const uint8_t* record, size_t offset) {
  return static_cast<uint32_t>(record[offset]) | (static_cast<uint32_t>(record[offset + 1]) << 8) |
         (static_cast<uint32_t>(record[offset + 2]) << 16) |
         (static_cast<uint32_t>(record[offset + 3]) << 24);
}

inline int32_t load_i32(const uint8_t* record, size_t offset) {
  return static_cast<int32_t>(load_u32(record, offset));
}

inline void store_u16(uint8_t* record, size_t offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void store_u32(uint8_t* record, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// The largest record a reader may ask record_or_zeros to stand in for.
constexpr size_t largest_record_size = 2048;

// record itself, or a block of largest_record_size zeros when the host gave none, so that every
// read of a missing record stays inside a block and finds nothing.
inline const uint8_t* record_or_zeros(const uint8_t* record) {
  static const uint8_t zeros[largest_record_size] = {};
  return record != nullptr ? record : zeros;
}

// The NUL-terminated text at offset, read at most up to limit bytes (the end of its field or of
// the record) so that a text without its terminator never runs past the record.
inline std::string load_text(const uint8_t* record, size_t offset, size_t limit) {
  std::string text;
  for (size_t i = 0; i < limit && record[offset + i] != 0; ++i)
    text += static_cast<char>(record[offset + i]);
  return text;
}
