// The profile of pbsim: the caller, the system, the per-level limits and the areas that the
// ProBoard stand-in serves to a module, read from readable "FIELD = value" lines. Fields that a
// module variable shows carry that variable's name (NAME, LEVEL, BBSNAME, CURFILEAREA#, ...);
// the others have plain names (terminal, option_flags, access_flags, ...). docs/pbsim.md lists
// them all.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pex/proboard.h"

// One entry of ProBoard's per-level limits.
struct ProfileLimit {
  uint16_t level = 0;
  uint16_t time = 0;      // minutes a day
  uint16_t download = 0;  // kilobytes a day
  std::string id;         // at most 5 characters are shown; 6 bytes are kept
};

// Everything a profile describes, already in ProBoard's byte layout where ProBoard has one.
struct Profile {
  uint8_t user[user_record_size] = {};
  uint8_t config[config_record_size] = {};
  // The host-data block without its far pointers, which the loader adds.
  uint8_t host_data[host_data_size] = {};
  // The texts the host-data block points to.
  std::string current_menu, first_name, previous_user, start_dir, system_dir;
  std::vector<ProfileLimit> limits;
  std::map<int, std::string> file_areas;     // by area number, 1 and up
  std::map<int, std::string> message_areas;  // by area number, 1 and up
  int16_t time_left = 0;                     // minutes when the call starts
  int16_t time_online = 0;                   // minutes when the call starts
  bool rip = false;                          // the caller's terminal answers RIP detection
};

// The longest text a host-data text field may hold.
constexpr size_t profile_host_text_capacity = 79;
// The longest area name.
constexpr size_t profile_area_name_capacity = 80;

// The built-in profile, the starting point of every run: a caller "John Doe" on an ANSI terminal
// at 38400 baud on node 1, with limits and a few areas. Printed by pbsim --show-profile.
extern const char* const default_profile_text;

// Applies the lines of text (a profile file's contents) to p in order; a later line for the
// same field wins. The first LIMIT, FILEAREA or MSGAREA line of text replaces that whole list.
// On the first line it cannot use, answers false with error set to "line N: ..." (p then holds
// the lines before it).
bool profile_apply(Profile& p, const std::string& text, std::string& error);

// A profile holding the built-in defaults.
Profile profile_defaults();

// Reads key bytes written with C-style escapes: \e (Escape), \r, \n, \t, \b, \0, \\ and \xHH
// (one or two hex digits); every other byte stands for itself. False with error set when an
// escape is unknown or incomplete.
bool parse_key_bytes(const std::string& text, std::string& bytes, std::string& error);
