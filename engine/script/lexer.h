// The script language's lexical layer, shared by the reader, the renderer and the tools: the
// lines as the reader counts them, the keyword table, the parameter splitter, the inline codes of
// a text, and the name tables that go with them (the limits: common/engine_limits.h). Standard
// library only; never throws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "common/engine_limits.h"

// The script's character classes: a blank (space or tab) separates words and parameters; keywords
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

// ---- Limits ----------------------------------------------------------------------------------
// Every limit of the engine is in common/engine_limits.h, which this header brings with it.

// The escape character (the degree sign of code page 437): the byte after it is ordinary.
constexpr unsigned char escape_byte = 0xF8;

// ---- Lines -----------------------------------------------------------------------------------

// One line as the reader counts them.
struct ScriptLine {
  int number = 0;  // 1-based
  // The text up to the first CR, LF, Ctrl-Z or zero byte, zero-terminated.
  char text[line_buffer_size];
  size_t length = 0;           // of text
  size_t piece_length = 0;     // bytes the read took, the closing LF included
  bool ends_physical = false;  // the piece ends with a LF or at the end of the script
  bool line_feed = false;      // the piece ends with a LF
  bool continuation = false;   // a later piece of a physical line longer than one read
};

// Reads a script the way a DOS program reads a text file with a fixed line buffer: a carriage
// return before a line feed is dropped, and one read takes at most line_buffer_size - 1 bytes, up
// to and including a line feed. From an open file (buffered here rather than in stdio to keep
// loads fast) or from bytes in memory.
class ScriptLineSource {
 public:
  explicit ScriptLineSource(std::FILE* file) : file_(file) {}
  ScriptLineSource(const void* bytes, size_t size)
      : memory_(static_cast<const unsigned char*>(bytes)), memory_size_(size) {}
  ScriptLineSource(const ScriptLineSource&) = delete;
  ScriptLineSource& operator=(const ScriptLineSource&) = delete;

  // Fills line with the next piece. False at the end of the script or after a read error (see
  // failed).
  bool read(ScriptLine& line);

  // True when the file could not be read to its end.
  bool failed() const { return failed_; }

 private:
  int peek() {
    if (pos_ == len_ && !fill()) return -1;
    return data_[pos_];
  }
  int next() {
    if (pos_ == len_ && !fill()) return -1;
    return data_[pos_++];
  }
  bool fill();

  std::FILE* file_ = nullptr;
  const unsigned char* memory_ = nullptr;
  size_t memory_size_ = 0;
  const unsigned char* data_ = buffer_;
  unsigned char buffer_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
  bool after_cut_ = false;  // the last piece ended neither at a LF nor at the end
  int number_ = 0;
};

// Where a line's first word starts and how many letters of it the keyword lookup takes.
struct LineWord {
  size_t start = 0;    // the first byte that is not a blank
  size_t letters = 0;  // ASCII letters from there, at most max_keyword_letters
};
LineWord line_word(const char* text, size_t length);

// ---- Keywords --------------------------------------------------------------------------------

// Every keyword, in the order of the table.
enum class Keyword : uint8_t {
  menu,
  help,
  hotkey,
  returnkey,
  function,
  restart,
  leftgoto,
  rightgoto,
  upgoto,
  downgoto,
  leftkey,
  rightkey,
  upkey,
  downkey,
  task,
  wait,
  globalhotkeys,
  globalkey,
  startmenu,
  show,
  numeric,
  static_option,
  elitemenu,
  elitetask,
  nofresh,
  noloop,
  nocheck,
  noglobalcheck,
  log,
  forceansi,
  forceavatar,
  hide,
  printstart,
  printend,
  userdoes,
  timeslice,
};

// Where a keyword may stand: anywhere, or only after a "menu" line (it belongs to that option)
// or after a "task" line (to that task).
enum class KeywordScope { script, option, task };

// What a parameter is read as.
enum class ParameterKind : uint8_t {
  none,
  drawn_text,  // a text the renderer draws, with its inline codes
  text,        // a text taken as it is (a function's data, a screen file name, a report)
  keys,        // a text of keys, each byte one
  number,      // a 16-bit decimal number
  key,         // a key: one character, or # and its number
};

struct KeywordRow {
  const char* name;  // as the table spells it, lower case
  int min_parameters;
  int max_parameters;
  bool quoted;  // exactly one text in double quotes
  KeywordScope scope;
  Keyword keyword;
  ParameterKind first;  // the first parameter
  ParameterKind rest;   // every later one
};

// The number of keyword rows (36) and row index (0-based, lookup order).
int keyword_row_count();
const KeywordRow& keyword_row(int index);
const KeywordRow& keyword_row(Keyword k);

// The row that a line's keyword word of length letters selects, as the reader looks it up: an
// exact name, else the longest name that starts the word; nullptr when none fits. Only the first
// max_keyword_letters letters count.
const KeywordRow* lookup_keyword(const char* word, size_t length);

// A line's keyword and where its parameters start, as the reader finds them.
struct KeywordLine {
  LineWord word;
  bool empty = false;               // blanks only, or a comment: no keyword to look for
  const KeywordRow* row = nullptr;  // nullptr: no keyword fits the word ("Unknown keyword")
  // Where the parameters start: right after the keyword's name, or for a quoted keyword at the
  // opening quote of its text, which is looked for up to the end or a ;.
  size_t parameters = 0;
  bool quote_missing = false;  // a quoted keyword found no opening quote ("\" expected")
};
KeywordLine find_keyword_line(const char* text, size_t length);

// ---- Parameters ------------------------------------------------------------------------------

// One parameter of a line; text points into the owning ParameterList's buffer.
struct Parameter {
  const char* text = nullptr;
  const uint16_t* columns = nullptr;  // the 1-based line column of each byte of text, or null
  size_t length = 0;
  int column = 0;       // where it starts on the line: its first byte, or its opening quote
  bool quoted = false;  // written in double quotes (and so allowed to be empty)
};

// The parameters of one line; valid until the list is filled again.
struct ParameterList {
  static constexpr int max_parameters = 4;
  Parameter items[max_parameters];
  int count = 0;
  char buffer[line_buffer_size + max_parameters];  // the unescaped texts, each zero-terminated
  uint16_t columns[line_buffer_size + max_parameters];
};

// Why a line's parameters could not be split.
enum class SplitError : uint8_t { none, too_many, quote_expected };

struct SplitResult {
  int count = 0;  // parameters split (up to the error, if any)
  SplitError error = SplitError::none;
  int column = 0;   // 1-based, where the error was found
  size_t rest = 0;  // after a quoted keyword's text: the offset after its quote, else 0
};

// Splits the parameters of the zero-terminated line that start at offset start into out, by the
// reader's rules: blanks around them dropped, commas between them, a ; ends the line outside
// quotes, the escape byte makes the next byte ordinary. For a quoted keyword a first parameter in
// quotes is the only one and the rest of the line is ignored. Without byte_columns the
// parameters' columns stay null (their start columns are always kept).
SplitResult split_line_parameters(const char* line, size_t start, bool quoted_keyword,
                                  ParameterList& out, bool byte_columns = true);

// ---- Faults ---------------------------------------------------------------------------------

// What was wrong with a parameter or a code body, as its reader found it while reading the value:
// the value stands as the reader and the renderer use it either way, and the checker words the
// fault. Only tools ask for one (a null Fault* costs nothing).
enum class FaultKind : uint8_t {
  none,
  no_number,           // word is no number (a coordinate, a count, a pause, a width, a colour)
  colour_number,       // a colour given as one number above 255
  no_colour_name,      // word names no colour
  colour_above_255,    // the foreground word of a dashed colour is above 255
  background_above_7,  // the background word is above 7
  no_colour,           // no colour for another reason (too long to be read)
  no_direction,        // a move's first character, word, is none of D, U, L, R
  too_long,            // a screen file or module name longer than max_file_body
  negative,            // a negative pause: the wait lasts until the call ends
  wrapped,             // a number beyond 16 bits, read modulo 2^16
  trailing,            // a number followed by more: word is the rest, ignored
  more_characters,     // a key of more than one character: only the first counts
};

struct Fault {
  FaultKind kind = FaultKind::none;
  int column = 0;       // 0-based: where word starts in the body or parameter text
  int number = 0;       // trailing: how many bytes of the text (from its first non-blank) were
                        // read as the number
  int word_length = 0;  // word: the faulty part as the reader took it (blanks dropped where the
                        // reader drops them), zero-terminated
  char word[line_buffer_size] = {};
  explicit operator bool() const { return kind != FaultKind::none; }
  void set(FaultKind k, const char* text, int length, int at);
};

// The decimal number at the start of text (blanks, one sign, digits), wrapped to 16 bits. With
// fault: wrapped, or trailing (the number and the rest), or no_number (the whole text, trimmed).
int16_t parse_number(const char* text, Fault* fault = nullptr);

// A key parameter: one character, or # and its number. With fault: more_characters.
uint16_t key_value(const char* text, Fault* fault = nullptr);

// ---- Inline codes ----------------------------------------------------------------------------

// The codes of a drawn text. The single-character codes act where they stand; the delimited
// codes enclose a body between two of their characters. Written twice, a code character is
// the character itself.
namespace code {
constexpr unsigned char mark = '*';
constexpr unsigned char clear_screen = 252;
constexpr unsigned char log_off = 253;
constexpr unsigned char colour = '@';
constexpr unsigned char position = '%';
constexpr unsigned char move = '&';
constexpr unsigned char macro = '^';
constexpr unsigned char screen_file = '~';
constexpr unsigned char module = '$';
constexpr unsigned char pause = '_';
}  // namespace code

// The delimited code characters, as a zero-terminated string.
constexpr const char* delimited_code_characters = "@%&^~$_";

enum class CodeClass : uint8_t { none, single, delimited };

namespace lexer_detail {
struct CodeTable {
  CodeClass of[256];
};
constexpr CodeTable make_code_table() {
  CodeTable t{};
  for (CodeClass& c : t.of) c = CodeClass::none;
  t.of[code::mark] = t.of[code::clear_screen] = t.of[code::log_off] = CodeClass::single;
  for (const char* p = delimited_code_characters; *p; ++p)
    t.of[static_cast<unsigned char>(*p)] = CodeClass::delimited;
  t.of[0] = CodeClass::single;  // the end of the text stops a run as a code does
  return t;
}
inline constexpr CodeTable code_table = make_code_table();
}  // namespace lexer_detail

inline CodeClass code_class(unsigned char c) {
  return c == 0 ? CodeClass::none : lexer_detail::code_table.of[c];
}

enum class TokenKind : uint8_t {
  end,        // the end of the text
  text,       // a run of bytes that are no code (control characters included)
  literal,    // a code character written twice: the character itself, once
  single,     // a single-character code (code holds which)
  delimited,  // a delimited code with its body
  unpaired,   // a delimited code character without a partner: dropped
};

struct InlineToken {
  TokenKind kind = TokenKind::end;
  unsigned char code = 0;  // the code character of a literal, single, delimited or unpaired token
  const char* start = nullptr;  // the token's first byte
  size_t length = 0;            // its bytes in the text
  const char* body = nullptr;   // a delimited code's body (between its two characters)
  int body_length = 0;
};

// The token at p in a zero-terminated text; the next one starts at token.start + token.length.
inline InlineToken next_inline_token(const char* p) {
  InlineToken t;
  t.start = p;
  const unsigned char c = static_cast<unsigned char>(*p);
  if (c == 0) return t;
  const CodeClass cls = lexer_detail::code_table.of[c];
  if (cls == CodeClass::none) {
    const char* q = p + 1;
    while (lexer_detail::code_table.of[static_cast<unsigned char>(*q)] == CodeClass::none) ++q;
    t.kind = TokenKind::text;
    t.length = static_cast<size_t>(q - p);
    return t;
  }
  t.code = c;
  if (static_cast<unsigned char>(p[1]) == c) {
    t.kind = TokenKind::literal;
    t.length = 2;
    return t;
  }
  if (cls == CodeClass::single) {
    t.kind = TokenKind::single;
    t.length = 1;
    return t;
  }
  const char* close = std::strchr(p + 1, static_cast<char>(c));
  if (close == nullptr) {
    t.kind = TokenKind::unpaired;
    t.length = 1;
    return t;
  }
  t.kind = TokenKind::delimited;
  t.body = p + 1;
  t.body_length = static_cast<int>(close - (p + 1));
  t.length = static_cast<size_t>(close + 1 - p);
  return t;
}

// Colour names: the 16 colours in English (0..15), then in German (16..31), then BLINK (32).
constexpr int colour_name_count = 33;
const char* colour_name(int index);
// Colour 0..15 in the words of a message ("light grey").
const char* colour_words(int colour);

// A colour body's two halves: the normal form's before the first comma, the highlighted form's
// after it; without a comma both are the whole body.
struct ColourHalves {
  const char* normal;
  int normal_length;
  const char* highlighted;
  int highlighted_length;
  bool pair;  // a comma divides the body
};
ColourHalves colour_halves(const char* body, int length);

// Where the colour word that ends a colour body (one still being written) starts: after the comma
// between the halves or the dash between a half's parts that comes last, past blanks.
int colour_word_start(const char* body, int length);

// The text attribute (0..255) named by a colour body (one half) of length bytes, or -1 when it
// is none. With fault, why it is none (an empty body is none without a fault).
int16_t colour_spec_value(const char* body, int length, Fault* fault = nullptr);

// One colour word: 0 when empty, the number for digits, 128 for BLINK, 0..15 for a colour name
// (English or German, any case), -1 otherwise. Numbers beyond 16 bits are reported as 32767.
int16_t colour_word_value(const char* word);

// One coordinate of a position body without blanks and tabs: which word it is, and the number
// otherwise (kept within 16 bits, 0 when empty: "leave this coordinate where it is").
enum class PositionWord : uint8_t { number, start_x, start_y };
// With fault: no_number (the part without its outer blanks) when it is no number, STARTX or STARTY.
PositionWord position_word(const char* body, int length, int16_t& number, Fault* fault = nullptr);

// A position body's two parts at its first comma (y empty without one).
struct PositionParts {
  const char* x;
  int x_length;
  const char* y;
  int y_length;
  bool has_y;
};
PositionParts position_parts(const char* body, int length);

// One part of a position body as an editor changing the place sees it: the part without its outer
// blanks at part[from, to), what position_word reads there, and whether it is written as digits
// alone (then value is the number position_word reads; 0 for an empty part).
struct PositionNumber {
  int from = 0;
  int to = 0;
  PositionWord word = PositionWord::number;
  bool digits = false;
  int value = 0;
};
PositionNumber position_number(const char* part, int length);

// A move body: its direction (folded to upper case, 0 when empty) and its count.
struct MoveCode {
  unsigned char direction = 0;
  int32_t count = 0;
};
// With fault: no_direction, or no_number for the count (without blanks).
MoveCode parse_move(const char* body, int length, Fault* fault = nullptr);

// A pause body: its tick count as the C library would read it, within 32 bits. With fault:
// no_number (the body without its outer blanks), or negative.
int32_t parse_pause(const char* body, int length, Fault* fault = nullptr);

// A macro body (NAME, NAME:width, NAME:-width or NAME::width).
struct MacroCode {
  static constexpr int max_name = max_macro_name;
  enum class Align : uint8_t { left, right, centre };
  char name[max_name + 1] = {};  // without blanks
  bool has_width = false;        // a colon follows the name
  Align align = Align::left;
  int width = 0;  // 0 without one; at most max_macro_width
};
// With fault: no_number for a width that is no number (as written after the colon and the
// alignment character).
void parse_macro(const char* body, int length, MacroCode& out, Fault* fault = nullptr);

// A screen file or module body: its name without blanks (and for a screen file without its
// extension), out holding max_file_body + 1 bytes. False when the body is empty or longer than
// max_file_body, when the code does nothing.
// With fault: too_long.
bool file_code_name(unsigned char which, const char* body, int length, char* out,
                    Fault* fault = nullptr);

// Whether a code body reads like words rather than a code: a blank between two other characters
// (for a screen file or module name, any blank at all, since names have none).
bool body_reads_as_words(unsigned char which, const char* body, int length);

// The decimal value at the start of s as the C library reads it (leading white space, an
// optional sign, digits up to the first non-digit), held within the 32-bit range.
int32_t decimal_value(const char* s);
