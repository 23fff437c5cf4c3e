// ProBoard's menu (.PBM) and language (.PBL) files made without ProBoard, from a readable
// description, so that a sysop or a test can give the module's permission lookup its files.
//
// A menu description has one item per line, in file order:
//   item KEY [min=LEVEL] [max=LEVEL] [require=FLAGS] [forbid=FLAGS]
//            [function=N] [data=TEXT] [text=TEXT]
// KEY is one character (UTF-8 letters are taken in code page 437, so "ä" is 0x84), or a code as
// "0xNN" or "#N" (decimal). LEVEL is 0 to 65535; max=0 means no upper bound. FLAGS are access
// flag letters, A to Z and 1 to 6 (in either letter case), or a number "0xNNNNNNNN". Empty lines
// and lines whose first word begins with "#" are ignored. A TEXT is one word or a quoted one
// ("..." with \" and \\ inside), in UTF-8 that code page 437 can show.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The fields of one menu item: who may use it, and what ProBoard carries out for it; everything
// else of the item is zero.
struct MenuItemSecurity {
  uint8_t hotkey = 0;
  uint16_t min_level = 0;
  uint16_t max_level = 0;  // 0: no upper bound
  uint32_t required_flags = 0;
  uint32_t forbidden_flags = 0;
  uint16_t function = 0;
  std::string data;  // code page 437, at most 159 bytes
  std::string text;  // code page 437, at most 159 bytes
};

// Reads FLAGS (letters and digits, or "0x" and hex digits) into mask; false when text is empty
// or holds anything else, mask then unchanged.
bool parse_access_flags(const std::string& text, uint32_t& mask);

// Reads a menu description into items (replacing them); false with error set to
// "line N: ..." at the first line it cannot read.
bool parse_menu_description(const std::string& text, std::vector<MenuItemSecurity>& items,
                            std::string& error);

// The bytes of a menu file: a 315-byte header of zeros, then one 514-byte item per entry (see
// record_layout.h for where each field lies).
std::string menu_file_bytes(const std::vector<MenuItemSecurity>& items);

// The bytes of a language file whose own menu directory is menu_dir ("" for none): 109 bytes,
// zero but for the directory at offset 48. Answers "" when menu_dir is longer than 60
// characters, the most the module reads.
std::string language_file_bytes(const std::string& menu_dir);
