// SAUCE: the 128-byte record that ANSI editors append to a screen file after a Ctrl-Z (byte 26),
// telling its title, author, group, date, kind, size in characters and rendering flags. A block
// of comment lines ("COMNT" and 64 bytes a line) may stand between the Ctrl-Z and the record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t sauce_record_size = 128;
constexpr size_t sauce_comment_line_size = 64;

// Data types and the file types used with them.
constexpr uint8_t sauce_type_character = 1;    // file type 0 ASCII, 1 ANSI, 2 ANSImation, 5 Avatar
constexpr uint8_t sauce_type_binary_text = 5;  // the file type holds the width / 2
constexpr uint8_t sauce_file_ascii = 0;
constexpr uint8_t sauce_file_ansi = 1;
constexpr uint8_t sauce_file_avatar = 5;

// Flag bits of TFlags for character and binary text.
constexpr uint8_t sauce_flag_ice = 0x01;        // bit 7 of an attribute is a bright background
constexpr uint8_t sauce_flag_spacing_9 = 0x04;  // letters 9 pixels wide (VGA)
constexpr uint8_t sauce_flag_spacing_mask = 0x06;

struct Sauce {
  std::string title;       // at most 35 bytes
  std::string author;      // at most 20
  std::string group;       // at most 20
  std::string date;        // "CCYYMMDD", or empty
  uint32_t file_size = 0;  // bytes before the Ctrl-Z
  uint8_t data_type = 0;
  uint8_t file_type = 0;
  uint16_t info[4] = {};  // TInfo1 to TInfo4; for character data 1 is the width, 2 the height
  uint8_t comment_lines = 0;
  uint8_t flags = 0;
  std::string font;  // TInfoS, at most 22 bytes, e.g. "IBM VGA"
  std::vector<std::string> comments;
};

// Finds a SAUCE record at the end of data. True and sauce filled when there is one ("SAUCE00" at
// 128 bytes from the end); content_size then receives the size of the picture proper, the bytes
// before the Ctrl-Z (or, when none is found, before the comment block or the record). Comment
// lines are read when their block is where the record says.
bool sauce_read(const uint8_t* data, size_t size, Sauce& sauce, size_t& content_size);
// sauce_read for the file at path; false when the file cannot be read or has no record (error tells
// which; empty for a file without a record). Only a regular file of at most screen_file_limit
// bytes is read.
bool sauce_read_file(const std::string& path, Sauce& sauce, size_t& content_size,
                     std::string& error);

// Ctrl-Z, the comment block (when sauce.comments is not empty) and the record, ready to append
// to a file whose content is sauce.file_size bytes. Texts longer than their field are cut;
// comments are cut at 255 lines of 64 bytes.
std::vector<uint8_t> sauce_encode(const Sauce& sauce);

// Width and height in characters: TInfo1 and TInfo2 for character data; for binary text the
// width is twice the file type and the height follows from the content size. 0 when not stated.
int sauce_width(const Sauce& sauce, size_t content_size);
int sauce_height(const Sauce& sauce, size_t content_size);
bool sauce_ice(const Sauce& sauce);

// What a sysop should know of a screen file's record before callers see it, one sentence a
// finding (empty when nothing is wrong): a width other than 80 columns (callers' screens are 80
// wide) and iCE colours (which a caller's terminal may show as blinking).
std::vector<std::string> sauce_findings(const Sauce& sauce, size_t content_size);
// Title, author, group, date and size in one line, for a report. The texts are shown as a PC
// shows their code page 437 bytes, in UTF-8: a control character appears as its PC symbol and
// never acts on the terminal.
std::string sauce_summary(const Sauce& sauce, size_t content_size);
