// The text macros of a script as the module answers them: 85 variables read live from
// ProBoard's records, its host-data block, a few of its services and the clock.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>

#include "pex/proboard.h"

// Everything the variables are read from. Records are ProBoard's byte blocks, borrowed for the
// call; a null record reads as all zero bytes and a null text as an empty one.
struct VariableSources {
  const uint8_t* user = nullptr;    // UserRecord, 1024 bytes
  const uint8_t* config = nullptr;  // ConfigRecord, 2048 bytes
  const uint8_t* limits = nullptr;  // limits_count entries of 28 bytes
  int16_t limits_count = 0;
  int16_t user_record_number = 0, user_count = 0, node_number = 0;
  uint16_t host_version = 0;
  int32_t baud = 0;
  const char *current_menu = "", *first_name = "", *previous_user = "", *start_dir = "",
             *system_dir = "";
  // ProBoard services: file_area is slot 183, message_area slot 138, file_area_count slot 196,
  // message_area_count slot 195, time_left slot 141, time_online slot 142. The area services
  // fill the given record (266 bytes for a file area, 500 for a message area) and answer nonzero
  // when the area exists. A service left empty answers 0.
  std::function<int(int16_t number, uint8_t*record)> file_area, message_area;
  std::function<int()> file_area_count, message_area_count, time_left, time_online;
  // The clock, read once per call; empty means std::time. Seen through localtime_r.
  std::function<std::time_t()> now;
};

// Expands the variable called name (any letter case) into out: answers 1 with its text cut to
// max_length characters, or 0 with an empty text when name is no variable. out must hold
// max_length + 1 bytes; nothing is written beyond them. A negative max_length counts as 0.
int expand_proboard_variable(const VariableSources& s, const char* name, char* out, int max_length);

// The number of variables (85), and the name of variable index (0-based, lookup order), or
// nullptr outside 0 to count - 1.
int proboard_variable_count();
const char* proboard_variable_name(int index);
