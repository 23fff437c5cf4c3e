// The service slots: the function type of each slot ProBoard fills, and one typed wrapper per
// slot that calls entry N of the service table. DOS "int" is 16 bits and "long" 32 bits, so
// the types use int16_t and int32_t; results are 16 or 32 bits as in the DOS interface.
//
// An entry the loader left empty (nullptr) is not called: the wrapper answers zero (or nothing),
// so a faulty table cannot make the module jump to address 0.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "pex/proboard.h"

// The registers of the DOS int86 call (slot 52), word registers only.
struct DosRegisters {
  uint16_t ax, bx, cx, dx, si, di, cflag, flags;
};

// SlotType<N>::type is the function-pointer type of slot N.
template <int N>
struct SlotType;

#define VANDREL_SLOT(number, name, signature) \
  constexpr int slot_##name = number;         \
  template <>                                 \
  struct SlotType<number> {                   \
    using type = signature;                   \
  };

// Standard-library slots.
VANDREL_SLOT(0, long_multiply, int32_t (*)(int32_t, int32_t))
VANDREL_SLOT(1, long_divide, int32_t (*)(int32_t, int32_t))
VANDREL_SLOT(9, fopen, std::FILE* (*)(const char* name, const char* mode))
VANDREL_SLOT(13, fgets, char* (*)(char* buffer, int16_t size, std::FILE* file))
VANDREL_SLOT(16, fclose, int16_t (*)(std::FILE* file))
VANDREL_SLOT(23, putchar, int16_t (*)(int16_t c))
VANDREL_SLOT(25, fread, uint16_t (*)(void* buffer, uint16_t size, uint16_t count, std::FILE*))
VANDREL_SLOT(27, printf, int16_t (*)(const char* format, ...))
VANDREL_SLOT(28, fprintf, int16_t (*)(std::FILE* file, const char* format, ...))
VANDREL_SLOT(31, sprintf, int16_t (*)(char* buffer, const char* format, ...))
VANDREL_SLOT(35, rename, int16_t (*)(const char* from, const char* to))
VANDREL_SLOT(40, isalpha, int16_t (*)(int16_t c))
VANDREL_SLOT(42, isdigit, int16_t (*)(int16_t c))
VANDREL_SLOT(52, int86, int16_t (*)(int16_t interrupt, DosRegisters* in, DosRegisters* out))
VANDREL_SLOT(64, unlink, int16_t (*)(const char* name))
VANDREL_SLOT(73, atoi, int16_t (*)(const char* text))
VANDREL_SLOT(74, atol, int32_t (*)(const char* text))
VANDREL_SLOT(79, free, void (*)(void* block))
VANDREL_SLOT(80, malloc, void* (*)(uint16_t size))
VANDREL_SLOT(82, getenv, char* (*)(const char* name))
VANDREL_SLOT(87, memcpy, void* (*)(void* to, const void* from, uint16_t size))
VANDREL_SLOT(89, strcpy, char* (*)(char* to, const char* from))
VANDREL_SLOT(90, strncpy, char* (*)(char* to, const char* from, uint16_t size))
VANDREL_SLOT(91, strcat, char* (*)(char* to, const char* from))
VANDREL_SLOT(97, strchr, char* (*)(const char* text, int16_t c))
VANDREL_SLOT(100, strrchr, char* (*)(const char* text, int16_t c))
VANDREL_SLOT(104, memset, void* (*)(void* block, int16_t c, uint16_t size))
VANDREL_SLOT(105, strlen, uint16_t (*)(const char* text))
VANDREL_SLOT(109, strnicmp, int16_t (*)(const char* a, const char* b, uint16_t size))
VANDREL_SLOT(118, time, int32_t (*)(int32_t* out))
VANDREL_SLOT(122, localtime, std::tm* (*)(const int32_t* time))

// ProBoard slots.
VANDREL_SLOT(131, menu_function, void (*)(int16_t number, const char* data))
VANDREL_SLOT(135, log, void (*)(int16_t level, const char* format, ...))
VANDREL_SLOT(136, log_off, void (*)())
VANDREL_SLOT(138, message_area, int16_t (*)(int16_t number, uint8_t* record))
VANDREL_SLOT(140, time_step, void (*)(int16_t step))
VANDREL_SLOT(141, time_left, int16_t (*)())
VANDREL_SLOT(142, time_online, int16_t (*)())
VANDREL_SLOT(152, carrier, int16_t (*)())
VANDREL_SLOT(153, caller_key_waiting, int16_t (*)())
VANDREL_SLOT(179, key_read, int16_t (*)())
VANDREL_SLOT(183, file_area, int16_t (*)(int16_t number, uint8_t* record))
VANDREL_SLOT(188, cursor, void (*)(int16_t x, int16_t y))
VANDREL_SLOT(189, colour, void (*)(int16_t attribute))
VANDREL_SLOT(195, message_area_count, int16_t (*)())
VANDREL_SLOT(196, file_area_count, int16_t (*)())
VANDREL_SLOT(203, rip_send, void (*)(const char* name))
VANDREL_SLOT(204, rip_detect, int16_t (*)())
VANDREL_SLOT(211, key_taken, void (*)())

// This build's entry for the PC services.
VANDREL_SLOT(255, pc_services, const PcServices* (*)())

#undef VANDREL_SLOT

// Every slot above, in table order; the loader fills these and nothing else.
constexpr int defined_slots[] = {0,   1,   9,   13,  16,  23,  25,  27,  28,  31,  35,  40,  42,
                                 52,  64,  73,  74,  79,  80,  82,  87,  89,  90,  91,  97,  100,
                                 104, 105, 109, 118, 122, 131, 135, 136, 138, 140, 141, 142, 152,
                                 153, 179, 183, 188, 189, 195, 196, 203, 204, 211, 255};

// Entry N of table as its own function type; nullptr when the entry is empty.
template <int N>
typename SlotType<N>::type slot_function(const SlotEntry* table) {
  return reinterpret_cast<typename SlotType<N>::type>(table[N]);
}

// Calls slot N with args; a value-initialised result when the entry is empty.
template <int N, typename... Args>
auto call_slot(const SlotEntry* table, Args... args) {
  using Result = decltype(slot_function<N>(table)(args...));
  const auto f = slot_function<N>(table);
  if (!f) return Result();
  return f(args...);
}

// The typed wrappers, one per slot, each calling entry N of table.

inline int32_t pb_long_multiply(const SlotEntry* t, int32_t a, int32_t b) {
  return call_slot<slot_long_multiply>(t, a, b);
}
inline int32_t pb_long_divide(const SlotEntry* t, int32_t a, int32_t b) {
  return call_slot<slot_long_divide>(t, a, b);
}
inline std::FILE* pb_fopen(const SlotEntry* t, const char* name, const char* mode) {
  return call_slot<slot_fopen>(t, name, mode);
}
inline char* pb_fgets(const SlotEntry* t, char* buffer, int16_t size, std::FILE* file) {
  return call_slot<slot_fgets>(t, buffer, size, file);
}
inline int16_t pb_fclose(const SlotEntry* t, std::FILE* file) {
  return call_slot<slot_fclose>(t, file);
}
// Sends one character to the caller.
inline int16_t pb_putchar(const SlotEntry* t, int16_t c) {
  return call_slot<slot_putchar>(t, c);
}
inline uint16_t pb_fread(const SlotEntry* t, void* buffer, uint16_t size, uint16_t count,
                         std::FILE* file) {
  return call_slot<slot_fread>(t, buffer, size, count, file);
}
// Sends formatted text to the caller; the arguments must match format as for printf.
template <typename... Args>
int16_t pb_printf(const SlotEntry* t, const char* format, Args... args) {
  return call_slot<slot_printf>(t, format, args...);
}
template <typename... Args>
int16_t pb_fprintf(const SlotEntry* t, std::FILE* file, const char* format, Args... args) {
  return call_slot<slot_fprintf>(t, file, format, args...);
}
template <typename... Args>
int16_t pb_sprintf(const SlotEntry* t, char* buffer, const char* format, Args... args) {
  return call_slot<slot_sprintf>(t, buffer, format, args...);
}
inline int16_t pb_rename(const SlotEntry* t, const char* from, const char* to) {
  return call_slot<slot_rename>(t, from, to);
}
inline int16_t pb_isalpha(const SlotEntry* t, int16_t c) {
  return call_slot<slot_isalpha>(t, c);
}
inline int16_t pb_isdigit(const SlotEntry* t, int16_t c) {
  return call_slot<slot_isdigit>(t, c);
}
inline int16_t pb_int86(const SlotEntry* t, int16_t interrupt, DosRegisters* in,
                        DosRegisters* out) {
  return call_slot<slot_int86>(t, interrupt, in, out);
}
inline int16_t pb_unlink(const SlotEntry* t, const char* name) {
  return call_slot<slot_unlink>(t, name);
}
inline int16_t pb_atoi(const SlotEntry* t, const char* text) {
  return call_slot<slot_atoi>(t, text);
}
inline int32_t pb_atol(const SlotEntry* t, const char* text) {
  return call_slot<slot_atol>(t, text);
}
inline void pb_free(const SlotEntry* t, void* block) {
  call_slot<slot_free>(t, block);
}
inline void* pb_malloc(const SlotEntry* t, uint16_t size) {
  return call_slot<slot_malloc>(t, size);
}
inline char* pb_getenv(const SlotEntry* t, const char* name) {
  return call_slot<slot_getenv>(t, name);
}
inline void* pb_memcpy(const SlotEntry* t, void* to, const void* from, uint16_t size) {
  return call_slot<slot_memcpy>(t, to, from, size);
}
inline char* pb_strcpy(const SlotEntry* t, char* to, const char* from) {
  return call_slot<slot_strcpy>(t, to, from);
}
inline char* pb_strncpy(const SlotEntry* t, char* to, const char* from, uint16_t size) {
  return call_slot<slot_strncpy>(t, to, from, size);
}
inline char* pb_strcat(const SlotEntry* t, char* to, const char* from) {
  return call_slot<slot_strcat>(t, to, from);
}
inline char* pb_strchr(const SlotEntry* t, const char* text, int16_t c) {
  return call_slot<slot_strchr>(t, text, c);
}
inline char* pb_strrchr(const SlotEntry* t, const char* text, int16_t c) {
  return call_slot<slot_strrchr>(t, text, c);
}
inline void* pb_memset(const SlotEntry* t, void* block, int16_t c, uint16_t size) {
  return call_slot<slot_memset>(t, block, c, size);
}
inline uint16_t pb_strlen(const SlotEntry* t, const char* text) {
  return call_slot<slot_strlen>(t, text);
}
inline int16_t pb_strnicmp(const SlotEntry* t, const char* a, const char* b, uint16_t size) {
  return call_slot<slot_strnicmp>(t, a, b, size);
}
inline int32_t pb_time(const SlotEntry* t, int32_t* out) {
  return call_slot<slot_time>(t, out);
}
inline std::tm* pb_localtime(const SlotEntry* t, const int32_t* time) {
  return call_slot<slot_localtime>(t, time);
}

// Runs ProBoard's menu function number with data (5 shows a screen file, 60 runs a module).
inline void pb_menu_function(const SlotEntry* t, int16_t number, const char* data) {
  call_slot<slot_menu_function>(t, number, data);
}
// One line in ProBoard's log at level; the arguments must match format as for printf.
template <typename... Args>
void pb_log(const SlotEntry* t, int16_t level, const char* format, Args... args) {
  call_slot<slot_log>(t, level, format, args...);
}
// Logs the caller off.
inline void pb_log_off(const SlotEntry* t) {
  call_slot<slot_log_off>(t);
}
// Fills record (message_area_record_size bytes) for message area number; nonzero when found.
inline int16_t pb_message_area(const SlotEntry* t, int16_t number, uint8_t* record) {
  return call_slot<slot_message_area>(t, number, record);
}
// Moves the caller's time up (+1) or down (-1).
inline void pb_time_step(const SlotEntry* t, int16_t step) {
  call_slot<slot_time_step>(t, step);
}
// Minutes the caller has left; 0 or less ends the call.
inline int16_t pb_time_left(const SlotEntry* t) {
  return call_slot<slot_time_left>(t);
}
// Minutes the caller has been online.
inline int16_t pb_time_online(const SlotEntry* t) {
  return call_slot<slot_time_online>(t);
}
// Nonzero while the caller's carrier is there.
inline int16_t pb_carrier(const SlotEntry* t) {
  return call_slot<slot_carrier>(t);
}
// Nonzero when a key from the caller waits.
inline int16_t pb_caller_key_waiting(const SlotEntry* t) {
  return call_slot<slot_caller_key_waiting>(t);
}
// The next key, local or the caller's, 0 when none; never waits. Only the low byte is a key.
inline int16_t pb_key_read(const SlotEntry* t) {
  return call_slot<slot_key_read>(t);
}
// Fills record (file_area_record_size bytes) for file area number; nonzero when found.
inline int16_t pb_file_area(const SlotEntry* t, int16_t number, uint8_t* record) {
  return call_slot<slot_file_area>(t, number, record);
}
// Moves the caller's cursor to column x, row y (1-based).
inline void pb_cursor(const SlotEntry* t, int16_t x, int16_t y) {
  call_slot<slot_cursor>(t, x, y);
}
// Sets the attribute of later output to the caller.
inline void pb_colour(const SlotEntry* t, int16_t attribute) {
  call_slot<slot_colour>(t, attribute);
}
// The number of message areas.
inline int16_t pb_message_area_count(const SlotEntry* t) {
  return call_slot<slot_message_area_count>(t);
}
// The number of file areas.
inline int16_t pb_file_area_count(const SlotEntry* t) {
  return call_slot<slot_file_area_count>(t);
}
// Sends the RIP file name to the caller.
inline void pb_rip_send(const SlotEntry* t, const char* name) {
  call_slot<slot_rip_send>(t, name);
}
// Nonzero when the caller's terminal does RIP.
inline int16_t pb_rip_detect(const SlotEntry* t) {
  return call_slot<slot_rip_detect>(t);
}
// Tells ProBoard that the module has taken a key.
inline void pb_key_taken(const SlotEntry* t) {
  call_slot<slot_key_taken>(t);
}
// The PC services of this build; nullptr when the loader gave none.
inline const PcServices* pb_pc_services(const SlotEntry* t) {
  return call_slot<slot_pc_services>(t);
}
