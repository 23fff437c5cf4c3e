// Reading a VSC script file into the engine's script, with exact error messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/script/lexer.h"
#include "engine/script/types.h"

struct Engine;

// The lexical layer (lines, keyword table, parameters, inline codes) is the lexer's; the reader
// carries out what it finds.

// Reads the script file at path (opened by its DOS name) into e.script, after releasing what it
// held and resetting the settings (all but hide_x and hide_y). True on success; on false,
// error_text holds the message and the script holds what was built before the error. The file
// is closed on every path. Never throws.
bool load_script(Engine& e, const char* path);

// Called after each keyword line that a load has carried out, with the line's number and its
// keyword's row of the keyword table; the script already holds what the line made. context is the
// pointer given to load_script_observed.
using KeywordLineObserver = void (*)(void* context, int line, const KeywordRow& row);

// load_script, telling observer about every keyword line it carries out (for tools that point at
// lines; the model itself keeps none). Same result and messages as load_script.
bool load_script_observed(Engine& e, const char* path, KeywordLineObserver observer, void* context);

// load_script and load_script_observed for a script held in memory (size bytes at bytes), read
// exactly as the same bytes in a file would be. Screen files and the rest still come from disk.
bool load_script_bytes(Engine& e, const void* bytes, size_t size);
bool load_script_bytes_observed(Engine& e, const void* bytes, size_t size,
                                KeywordLineObserver observer, void* context);

// A failed load as values: the message players and sysops see (e.reader.error_text), the script's
// file name, the line (0 when the error belongs to no line) and the 1-based column where the reader
// found it (0 when not known). The message is empty after a load that succeeded. The texts stay
// valid until the next load or the next change of the script's name.
struct LoadError {
  const char* message = "";
  const char* file = "";
  int line = 0;
  int column = 0;
};
LoadError load_error(const Engine& e);

// Splits the parameters that start at text (a zero-terminated line remainder) into out. For a
// quoted keyword a first parameter in quotes is the only one and the rest of the line is
// ignored. Returns the number of parameters (0 to 4), or -1 after reporting the error for line.
int split_parameters(Engine& e, const char* text, int line, bool quoted_keyword,
                     ParameterList& out);

// The key a parameter names: "#" and digits give that number (16 bits), else the first byte,
// 0 for an empty text.
KeyCode parse_key(const char* text);

// Formats error_text for message (with " in line N" when line is not 0) and keeps line and
// column in e.reader; always false.
bool report_error(Engine& e, const char* message, int line, int column = 0);
