// Reading a VSC script file into the engine's script, with exact error messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/engine.h"

// The reader's character classes: a blank (space or tab) separates words and parameters; keywords
// are ASCII letters; numbers are ASCII digits. Bytes above 127 are none of them.
inline bool is_script_blank(unsigned char c) {
  return c == ' ' || c == '\t';
}
inline bool is_script_letter(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline bool is_script_digit(unsigned char c) {
  return c >= '0' && c <= '9';
}

// Longest line one read takes, terminator included: longer physical lines are read in pieces,
// and each piece counts as a line of its own.
constexpr int line_buffer_size = 1024;
// The largest script the tools take whole (the checker, the converter): far more than 128
// options and 512 tasks of full lines. The reader itself reads line by line.
constexpr size_t script_file_limit = 4 << 20;

// One parameter of the current line; text points into the owning ParameterList's buffer.
struct Parameter {
  const char* text = nullptr;
  bool quoted = false;  // written in double quotes (and so allowed to be empty)
};

// The parameters of one line; valid until the list is filled again.
struct ParameterList {
  static constexpr int max_parameters = 4;
  Parameter items[max_parameters];
  int count = 0;
  char buffer[line_buffer_size + max_parameters];  // the unescaped texts, each zero-terminated
};

// Reads the script file at path (opened by its DOS name) into e.script, after releasing what it
// held and resetting the settings (all but hide_x and hide_y). True on success; on false,
// error_text holds the message and the script holds what was built before the error. The file
// is closed on every path. Never throws.
bool load_script(Engine& e, const char* path);

// Called after each keyword line that a load has carried out, with the line's number and the name
// of its keyword as the keyword table spells it ("menu", "downgoto", ...); the script already holds
// what the line made. context is the pointer given to load_script_observed.
using KeywordLineObserver = void (*)(void* context, int line, const char* keyword);

// load_script, telling observer about every keyword line it carries out (for tools that point at
// lines; the model itself keeps none). Same result and messages as load_script.
bool load_script_observed(Engine& e, const char* path, KeywordLineObserver observer, void* context);

// Splits the parameters that start at text (a zero-terminated line remainder) into out. For a
// quoted keyword a first parameter in quotes is the only one and the rest of the line is
// ignored. Returns the number of parameters (0 to 4), or -1 after reporting the error for line.
int split_parameters(Engine& e, const char* text, int line, bool quoted_keyword,
                     ParameterList& out);

// The decimal number at the start of text (blanks, one sign, digits), wrapped to 16 bits.
int16_t parse_number(const char* text);

// The key a parameter names: "#" and digits give that number (16 bits), else the first byte,
// 0 for an empty text.
KeyCode parse_key(const char* text);

// One row of the keyword table, as tools that explain a script see it.
// Where a keyword may stand: anywhere, or only after a "menu" line (it belongs to that option)
// or after a "task" line (to that task).
enum class KeywordScope { script, option, task };

struct KeywordRow {
  const char* name;  // as the table spells it, lower case
  int min_parameters;
  int max_parameters;
  bool quoted;  // exactly one text in double quotes
  KeywordScope scope;
};

// The number of keyword rows (36) and row index (0-based, lookup order).
int keyword_row_count();
const KeywordRow& keyword_row(int index);

// The row that a line's keyword word of length letters selects, as the reader looks it up: an
// exact name, else the longest name that starts the word; nullptr when none fits.
const KeywordRow* lookup_keyword(const char* word, size_t length);

// Formats error_text for message (with " in line N" when line is not 0); always false.
bool report_error(Engine& e, const char* message, int line);
