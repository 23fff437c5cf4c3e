#include "engine/script/lexer.h"

#include <climits>
#include <cstring>

#include "common/letter_case.h"
#include "engine/script/script.h"

// ---- Lines -----------------------------------------------------------------------------------

bool ScriptLineSource::fill() {
  if (at_end_) return false;
  pos_ = 0;
  if (file_ == nullptr) {
    // Memory is one buffer, taken whole.
    at_end_ = true;
    data_ = memory_;
    len_ = memory_ != nullptr ? memory_size_ : 0;
    return len_ > 0;
  }
  len_ = std::fread(buffer_, 1, sizeof buffer_, file_);
  if (len_ < sizeof buffer_) {
    at_end_ = true;
    if (std::ferror(file_)) failed_ = true;
  }
  return len_ > 0;
}

bool ScriptLineSource::read(ScriptLine& line) {
  char* const out = line.text;
  size_t length = 0;
  size_t first_cr = line_buffer_size;  // where the first lone carriage return went
  bool ended = false;
  // Bytes are copied in runs up to a line end; the buffer's state is kept in locals meanwhile, as
  // the stores into the line could otherwise alias it.
  while (length < line_buffer_size - 1) {
    if (pos_ == len_ && !fill()) {
      ended = true;
      break;
    }
    const unsigned char* const d = data_ + pos_;
    const size_t room = line_buffer_size - 1 - length;
    size_t i = len_ - pos_ < room ? len_ - pos_ : room;
    const size_t n = i;
    if (const void* lf = std::memchr(d, '\n', i))
      i = static_cast<size_t>(static_cast<const unsigned char*>(lf) - d);
    if (const void* cr = std::memchr(d, '\r', i))
      i = static_cast<size_t>(static_cast<const unsigned char*>(cr) - d);
    std::memcpy(out + length, d, i);
    length += i;
    pos_ += i;
    if (i == n) continue;            // the buffer is used up, or the piece is full
    const unsigned char end = d[i];  // peek may fill the buffer anew
    ++pos_;
    if (end == '\r' && peek() != '\n') {
      if (first_cr == line_buffer_size) first_cr = length;
      out[length++] = '\r';  // a lone carriage return is an ordinary byte of the line
      continue;
    }
    if (end == '\r') ++pos_;  // a carriage return before a line feed is dropped
    out[length++] = '\n';
    ended = true;
    break;
  }
  line.text[length] = 0;
  if (length == 0 || failed_) return false;
  // A full piece ends its physical line when nothing follows it.
  if (!ended && peek() < 0 && !failed_) ended = true;

  line.piece_length = length;
  line.ends_physical = ended;
  line.line_feed = line.text[length - 1] == '\n';
  line.continuation = after_cut_;
  after_cut_ = !ended;
  if (number_ < INT_MAX) ++number_;
  line.number = number_;
  // A line ends at CR, LF, 0x1A or a zero byte, whichever comes first. A line feed can only be
  // the piece's last byte.
  size_t end = line.line_feed ? length - 1 : length;
  if (first_cr < end) end = first_cr;
  if (const void* z = std::memchr(out, '\x1A', end))
    end = static_cast<size_t>(static_cast<const char*>(z) - out);
  if (const void* z = std::memchr(out, 0, end))
    end = static_cast<size_t>(static_cast<const char*>(z) - out);
  line.text[end] = 0;
  line.length = end;
  return true;
}

LineWord line_word(const char* text, size_t length) {
  LineWord w;
  while (w.start < length && is_script_blank(static_cast<unsigned char>(text[w.start]))) ++w.start;
  while (w.letters < max_keyword_letters && w.start + w.letters < length &&
         is_script_letter(static_cast<unsigned char>(text[w.start + w.letters])))
    ++w.letters;
  return w;
}

// ---- Keywords --------------------------------------------------------------------------------

namespace {

using K = Keyword;
using P = ParameterKind;
using S = KeywordScope;

constexpr KeywordRow keyword_table[] = {
    {"menu", 1, 1, true, S::script, K::menu, P::drawn_text, P::none},
    {"help", 1, 1, true, S::option, K::help, P::drawn_text, P::none},
    {"hotkey", 1, 1, false, S::option, K::hotkey, P::key, P::none},
    {"returnkey", 1, 1, false, S::option, K::returnkey, P::key, P::none},
    {"function", 1, 2, false, S::option, K::function, P::number, P::text},
    {"restart", 0, 0, false, S::option, K::restart, P::none, P::none},
    {"leftgoto", 1, 1, false, S::option, K::leftgoto, P::number, P::none},
    {"rightgoto", 1, 1, false, S::option, K::rightgoto, P::number, P::none},
    {"upgoto", 1, 1, false, S::option, K::upgoto, P::number, P::none},
    {"downgoto", 1, 1, false, S::option, K::downgoto, P::number, P::none},
    {"leftkey", 1, 1, false, S::option, K::leftkey, P::key, P::none},
    {"rightkey", 1, 1, false, S::option, K::rightkey, P::key, P::none},
    {"upkey", 1, 1, false, S::option, K::upkey, P::key, P::none},
    {"downkey", 1, 1, false, S::option, K::downkey, P::key, P::none},
    {"task", 1, 1, true, S::script, K::task, P::drawn_text, P::none},
    {"wait", 1, 1, false, S::task, K::wait, P::number, P::none},
    {"globalhotkeys", 1, 1, true, S::script, K::globalhotkeys, P::keys, P::none},
    {"globalkey", 1, 2, false, S::script, K::globalkey, P::key, P::key},
    {"startmenu", 1, 1, false, S::script, K::startmenu, P::number, P::none},
    {"show", 1, 1, true, S::script, K::show, P::text, P::none},
    {"numeric", 0, 0, false, S::script, K::numeric, P::none, P::none},
    {"static", 0, 0, false, S::script, K::static_option, P::none, P::none},
    {"elitemenu", 0, 0, false, S::script, K::elitemenu, P::none, P::none},
    {"elitetask", 0, 0, false, S::script, K::elitetask, P::none, P::none},
    {"nofresh", 0, 0, false, S::script, K::nofresh, P::none, P::none},
    {"noloop", 0, 0, false, S::script, K::noloop, P::none, P::none},
    {"nocheck", 0, 0, false, S::script, K::nocheck, P::none, P::none},
    {"noglobalcheck", 0, 0, false, S::script, K::noglobalcheck, P::none, P::none},
    {"log", 0, 0, false, S::script, K::log, P::none, P::none},
    {"forceansi", 0, 0, false, S::script, K::forceansi, P::none, P::none},
    {"forceavatar", 0, 0, false, S::script, K::forceavatar, P::none, P::none},
    {"hide", 2, 3, false, S::script, K::hide, P::number, P::number},
    {"printstart", 1, 1, true, S::script, K::printstart, P::drawn_text, P::none},
    {"printend", 1, 1, true, S::script, K::printend, P::drawn_text, P::none},
    {"userdoes", 1, 1, true, S::script, K::userdoes, P::text, P::none},
    {"timeslice", 1, 1, false, S::script, K::timeslice, P::number, P::none},
};
constexpr int keyword_count = static_cast<int>(sizeof keyword_table / sizeof keyword_table[0]);

// Each row stands at the place of its keyword, and its name fits the lookup.
constexpr bool table_in_order() {
  for (int i = 0; i < keyword_count; ++i) {
    if (static_cast<int>(keyword_table[i].keyword) != i) return false;
    size_t n = 0;
    while (keyword_table[i].name[n] != 0) ++n;
    if (n > max_keyword_letters) return false;
  }
  return true;
}
static_assert(table_in_order());
static_assert(keyword_count == static_cast<int>(Keyword::timeslice) + 1);

// The rows by the upper-case form of their first letter, in table order: the rows of letter c
// are rows[first[c]] up to rows[first[c + 1]]; and each row's name length.
struct KeywordIndex {
  uint8_t first[257] = {};
  uint8_t rows[keyword_count] = {};
  uint8_t lengths[keyword_count] = {};
};
constexpr KeywordIndex make_keyword_index() {
  KeywordIndex x;
  int n = 0;
  for (int c = 0; c < 256; ++c) {
    x.first[c] = static_cast<uint8_t>(n);
    for (int i = 0; i < keyword_count; ++i)
      if (letter_case::upper_form[static_cast<uint8_t>(keyword_table[i].name[0])] == c)
        x.rows[n++] = static_cast<uint8_t>(i);
  }
  x.first[256] = static_cast<uint8_t>(n);
  for (int i = 0; i < keyword_count; ++i)
    while (keyword_table[i].name[x.lengths[i]] != 0) ++x.lengths[i];
  return x;
}
constexpr KeywordIndex keyword_index = make_keyword_index();

}  // namespace

int keyword_row_count() {
  return keyword_count;
}

const KeywordRow& keyword_row(int index) {
  return keyword_table[index];
}

const KeywordRow& keyword_row(Keyword k) {
  return keyword_table[static_cast<int>(k)];
}

const KeywordRow* lookup_keyword(const char* word, size_t length) {
  if (length > max_keyword_letters) length = max_keyword_letters;
  size_t letters = 0;  // up to a zero byte, as a name ends there
  while (letters < length && word[letters] != 0) ++letters;
  const uint8_t first = letters > 0 ? fold_case(static_cast<uint8_t>(word[0])) : 0;
  for (int k = keyword_index.first[first]; k < keyword_index.first[first + 1]; ++k) {
    const KeywordRow& row = keyword_table[keyword_index.rows[k]];
    if (keyword_index.lengths[keyword_index.rows[k]] != letters) continue;
    size_t i = 1;
    while (i < letters &&
           fold_case(static_cast<uint8_t>(row.name[i])) == fold_case(static_cast<uint8_t>(word[i])))
      ++i;
    if (i == letters) return &row;
  }

  const KeywordRow* best = nullptr;
  size_t best_length = 0;
  for (const KeywordRow& row : keyword_table) {
    const size_t n = std::strlen(row.name);
    if (n > length || n <= best_length) continue;
    size_t i = 0;
    while (i < n &&
           fold_case(static_cast<uint8_t>(row.name[i])) == fold_case(static_cast<uint8_t>(word[i])))
      ++i;
    if (i == n) {
      best = &row;
      best_length = n;
    }
  }
  return best;
}

KeywordLine find_keyword_line(const char* text, size_t length) {
  KeywordLine k;
  k.word = line_word(text, length);
  if (k.word.start == length || text[k.word.start] == ';') {
    k.empty = true;
    return k;
  }
  k.row = lookup_keyword(text + k.word.start, k.word.letters);
  if (k.row == nullptr) return k;
  size_t p = k.word.start + std::strlen(k.row->name);
  if (k.row->quoted) {
    while (p < length && text[p] != '"' && text[p] != ';') ++p;
    k.quote_missing = p == length || text[p] != '"';
  }
  k.parameters = p;
  return k;
}

// ---- Parameters ------------------------------------------------------------------------------

namespace {

template <bool byte_columns>
SplitResult split_parameters_into(const char* line, size_t start, bool quoted_keyword,
                                  ParameterList& out) {
  SplitResult r;
  out.count = 0;
  // Never look further than one line can reach, so the buffer always holds the texts.
  const unsigned char* base = reinterpret_cast<const unsigned char*>(line);
  const unsigned char* p = base + start;
  const unsigned char* end = p;
  while (end - p < line_buffer_size - 1 && *end) ++end;
  auto skip_blanks = [&] {
    while (p < end && is_script_blank(*p)) ++p;
  };
  auto column = [&](const unsigned char* at) { return static_cast<uint16_t>(at - base + 1); };
  auto fail = [&](SplitError error, const unsigned char* at) {
    r.count = out.count;
    r.error = error;
    r.column = column(at);
    return r;
  };
  char* w = out.buffer;
  uint16_t* c = out.columns;

  skip_blanks();
  if (p == end || *p == ';') return r;
  for (;;) {
    if (out.count == ParameterList::max_parameters) return fail(SplitError::too_many, p);
    Parameter& parameter = out.items[out.count];
    parameter.text = w;
    parameter.columns = byte_columns ? c : nullptr;
    parameter.column = column(p);
    const char* first = w;
    if (*p == '"') {
      const unsigned char* open = p;
      ++p;
      for (;;) {
        if (p == end) return fail(SplitError::quote_expected, open);
        if (*p == '"') break;
        if (*p == escape_byte && p + 1 < end) ++p;
        if (byte_columns) *c++ = column(p);
        *w++ = static_cast<char>(*p++);
      }
      ++p;
      parameter.quoted = true;
    } else {
      char* kept = w;  // blanks written before this point were escaped and stay
      while (p < end && *p != ',' && *p != ';') {
        if (*p == escape_byte && p + 1 < end) {
          if (byte_columns) *c++ = column(p + 1);
          *w++ = static_cast<char>(p[1]);
          p += 2;
          kept = w;
        } else {
          if (byte_columns) *c++ = column(p);
          *w++ = static_cast<char>(*p++);
        }
      }
      while (w > kept && is_script_blank(static_cast<unsigned char>(w[-1]))) {
        --w;
        if (byte_columns) --c;
      }
      parameter.quoted = false;
    }
    parameter.length = static_cast<size_t>(w - first);
    *w++ = 0;
    if (byte_columns) *c++ = 0;
    ++out.count;
    if (quoted_keyword && out.count == 1 && parameter.quoted) {
      r.count = 1;
      r.rest = static_cast<size_t>(p - base);
      return r;
    }

    skip_blanks();
    if (p < end && *p == ',') {
      ++p;
      skip_blanks();
      continue;
    }
    if (p == end || *p == ';') {
      r.count = out.count;
      return r;
    }
    return fail(SplitError::too_many, p);
  }
}

}  // namespace

SplitResult split_line_parameters(const char* line, size_t start, bool quoted_keyword,
                                  ParameterList& out, bool byte_columns) {
  return byte_columns ? split_parameters_into<true>(line, start, quoted_keyword, out)
                      : split_parameters_into<false>(line, start, quoted_keyword, out);
}

namespace {

// Blanks (spaces and tabs) off both ends of text[0, length): where the rest starts and its length.
void trim_blanks(const char* text, int length, int& start, int& kept) {
  int a = 0;
  int b = length;
  while (a < b && is_script_blank(static_cast<unsigned char>(text[a]))) ++a;
  while (b > a && is_script_blank(static_cast<unsigned char>(text[b - 1]))) --b;
  start = a;
  kept = b - a;
}

// [blanks] [sign] digits [blanks]
bool is_number_word(const char* text, int length) {
  int start = 0;
  int n = 0;
  trim_blanks(text, length, start, n);
  const char* p = text + start;
  int i = 0;
  if (i < n && (p[i] == '+' || p[i] == '-')) ++i;
  if (i == n) return false;
  for (; i < n; ++i)
    if (!is_script_digit(static_cast<unsigned char>(p[i]))) return false;
  return true;
}

// text[0, length) without its spaces, and its TABs when asked, into out (length + 1 bytes), with
// where each byte came from: the body as the value's reader sees it (copy_without_blanks).
int without_blanks(const char* text, int length, bool drop_tabs, char* out, int16_t* from) {
  int n = 0;
  for (int i = 0; i < length && text[i] != 0; ++i) {
    if (text[i] == ' ' || (drop_tabs && text[i] == '\t')) continue;
    from[n] = static_cast<int16_t>(i);
    out[n++] = text[i];
  }
  out[n] = 0;
  return n;
}

}  // namespace

void Fault::set(FaultKind k, const char* text, int length, int at) {
  kind = k;
  column = at;
  if (length < 0) length = 0;
  if (length > line_buffer_size - 1) length = line_buffer_size - 1;
  std::memcpy(word, text, static_cast<size_t>(length));
  word[length] = 0;
  word_length = length;
}

int16_t parse_number(const char* text, Fault* fault) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f' || *p == '\r' || *p == '\n') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint16_t value = 0;  // kept modulo 2^16, as a 16-bit int would be
  while (is_script_digit(*p)) value = static_cast<uint16_t>(value * 10 + (*p++ - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  const int16_t result = static_cast<int16_t>(value);
  if (fault == nullptr) return result;

  int start = 0;
  int n = 0;
  trim_blanks(text, static_cast<int>(std::strlen(text)), start, n);
  const char* t = text + start;
  if (is_number_word(t, n)) {
    // A number the 16 bits do not hold: its whole value is another.
    if (decimal_value(t) != result) fault->set(FaultKind::wrapped, t, n, start);
    return result;
  }
  int digits = 0;
  while (digits < n && (is_script_digit(static_cast<unsigned char>(t[digits])) ||
                        ((t[digits] == '-' || t[digits] == '+') && digits == 0)))
    ++digits;
  if (digits == 0) {
    fault->set(FaultKind::no_number, t, n, start);
    return result;
  }
  int rest_start = 0;
  int rest = 0;
  trim_blanks(t + digits, n - digits, rest_start, rest);
  fault->set(FaultKind::trailing, t + digits + rest_start, rest, start + digits + rest_start);
  fault->number = digits;
  return result;
}

uint16_t key_value(const char* text, Fault* fault) {
  if (text[0] == '#' && is_script_digit(static_cast<unsigned char>(text[1])))
    return static_cast<uint16_t>(parse_number(text + 1));
  if (fault != nullptr && text[0] != 0 && text[1] != 0)
    fault->set(FaultKind::more_characters, text, static_cast<int>(std::strlen(text)), 0);
  return static_cast<uint8_t>(text[0]);
}

// ---- Inline codes ----------------------------------------------------------------------------

namespace {

constexpr int max_colour_copy = 63;
constexpr int max_colour_parts = 4;
constexpr int max_position_copy = 15;
constexpr int max_count_copy = 11;
constexpr int max_width_copy = 255;

constexpr const char* colour_names[colour_name_count] = {
    "BLACK",     "BLUE",        "GREEN",     "CYAN",       "RED",       "MAGENTA",   "BROWN",
    "LIGHTGRAY", "DARKGRAY",    "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED",  "LIGHTMAGENTA",
    "YELLOW",    "WHITE",       "SCHWARZ",   "BLAU",       "GRUEN",     "TUERKIS",   "ROT",
    "VIOLETT",   "BRAUN",       "HELLGRAU",  "DUNKELGRAU", "HELLBLAU",  "HELLGRUEN", "HELLTUERKIS",
    "HELLROT",   "HELLVIOLETT", "GELB",      "WEISS",      "BLINK"};
constexpr int blink_name = 32;

constexpr const char* colour_word_table[16] = {
    "black",     "blue",          "green",     "cyan",       "red",         "magenta",
    "brown",     "light grey",    "dark grey", "light blue", "light green", "light cyan",
    "light red", "light magenta", "yellow",    "white"};

// Copies body[0..length) into out without spaces (and TABs when asked), stopping at a NUL or
// after max characters; out is NUL-terminated and must hold max + 1 bytes. Returns the length.
int copy_without_blanks(const char* body, int length, bool drop_tabs, char* out, int max) {
  int n = 0;
  for (int i = 0; i < length && n < max; ++i) {
    const char c = body[i];
    if (c == 0) break;
    if (c == ' ' || (drop_tabs && c == '\t')) continue;
    out[n++] = c;
  }
  out[n] = 0;
  return n;
}

int16_t clamp16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

}  // namespace

const char* colour_name(int index) {
  return colour_names[index];
}

const char* colour_words(int colour) {
  return colour_word_table[colour & 15];
}

ColourHalves colour_halves(const char* body, int length) {
  const void* comma =
      body != nullptr ? std::memchr(body, ',', static_cast<size_t>(length)) : nullptr;
  if (comma == nullptr) return {body, length, body, length, false};
  const char* split = static_cast<const char*>(comma);
  return {body, static_cast<int>(split - body), split + 1,
          static_cast<int>(body + length - (split + 1)), true};
}

int colour_word_start(const char* body, int length) {
  int from = 0;
  for (int i = 0; i < length; ++i)
    if (body[i] == ',' || body[i] == '-') from = i + 1;
  while (from < length && is_script_blank(static_cast<unsigned char>(body[from]))) ++from;
  return from;
}

PositionParts position_parts(const char* body, int length) {
  const void* comma =
      body != nullptr ? std::memchr(body, ',', static_cast<size_t>(length)) : nullptr;
  if (comma == nullptr) return {body, length, body + length, 0, false};
  const char* split = static_cast<const char*>(comma);
  return {body, static_cast<int>(split - body), split + 1,
          static_cast<int>(body + length - (split + 1)), true};
}

PositionNumber position_number(const char* part, int length) {
  PositionNumber n;
  int kept = 0;
  trim_blanks(part, length, n.from, kept);
  n.to = n.from + kept;
  int16_t number = 0;
  n.word = position_word(part + n.from, kept, number);
  n.digits = true;
  for (int i = n.from; i < n.to && n.digits; ++i)
    n.digits = is_script_digit(static_cast<unsigned char>(part[i]));
  if (n.digits) n.value = number;
  return n;
}

int32_t decimal_value(const char* s) {
  while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\v' || *s == '\f' || *s == '\r') ++s;
  bool negative = false;
  if (*s == '+' || *s == '-') negative = *s++ == '-';
  int64_t v = 0;
  for (; is_script_digit(static_cast<unsigned char>(*s)); ++s) {
    v = v * 10 + (*s - '0');
    if (v > static_cast<int64_t>(INT32_MAX) + 1) v = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  return static_cast<int32_t>(v);
}

namespace {

int16_t colour_value(const char* body, int length) {
  if (body == nullptr) return -1;
  char copy[max_colour_copy + 1];
  const int n = copy_without_blanks(body, length, true, copy, max_colour_copy);
  if (n == 0) return -1;

  const char* parts[max_colour_parts];
  int count = 0;
  parts[count++] = copy;
  for (int i = 0; i < n; ++i) {
    if (copy[i] != '-') continue;
    copy[i] = 0;
    if (count == max_colour_parts) break;  // what follows a fourth '-' is discarded
    parts[count++] = copy + i + 1;
  }

  if (count == 1 && is_script_digit(static_cast<unsigned char>(parts[0][0]))) {
    const int16_t v = colour_word_value(parts[0]);
    return v >= 0 && v <= 255 ? v : -1;
  }

  int foreground = 0;
  int background = 0;
  int blink = 0;
  for (int i = 0; i < count; ++i) {
    const int16_t v = colour_word_value(parts[i]);
    if (v < 0) return -1;
    if (v == 128) {
      blink = 128;
    } else if (i == 0) {
      if (v > 255) return -1;
      foreground = v;
    } else if (i == 1) {
      if (v > 7) return -1;
      background = v;
    }
  }
  if (foreground > 15) return static_cast<int16_t>(foreground | blink);
  return static_cast<int16_t>(background * 16 + foreground + blink);
}

// Why a colour body whose value is none is no colour: its words looked at one by one.
void colour_fault(const char* body, int length, Fault& fault) {
  char h[line_buffer_size + 1];
  int16_t from[line_buffer_size + 1];
  if (length > line_buffer_size) length = line_buffer_size;
  const int n = without_blanks(body, length, true, h, from);
  if (n == 0) return;
  const bool dashed = std::memchr(h, '-', static_cast<size_t>(n)) != nullptr;
  if (is_script_digit(static_cast<unsigned char>(h[0])) && !dashed) {
    if (is_number_word(h, n))
      fault.set(FaultKind::colour_number, h, n, from[0]);
    else
      fault.set(FaultKind::no_number, h, n, from[0]);
    return;
  }
  int at = 0;
  for (int k = 0; k < max_colour_parts; ++k) {
    int end = at;
    while (end < n && h[end] != '-') ++end;
    char word[line_buffer_size + 1];
    std::memcpy(word, h + at, static_cast<size_t>(end - at));
    word[end - at] = 0;
    const int16_t v = colour_word_value(word);
    const int column = at < n ? from[at] : length;
    if (v < 0) {
      fault.set(FaultKind::no_colour_name, word, end - at, column);
      return;
    }
    if (k == 0 && v > 255) {
      fault.set(FaultKind::colour_above_255, word, end - at, column);
      return;
    }
    if (k == 1 && v > 7 && v != 128) {
      fault.set(FaultKind::background_above_7, word, end - at, column);
      return;
    }
    if (end == n) break;
    at = end + 1;
  }
  fault.set(FaultKind::no_colour, h, n, from[0]);
}

}  // namespace

int16_t colour_spec_value(const char* body, int length, Fault* fault) {
  const int16_t v = colour_value(body, length);
  if (v < 0 && fault != nullptr && body != nullptr) colour_fault(body, length, *fault);
  return v;
}

int16_t colour_word_value(const char* word) {
  if (word == nullptr || word[0] == 0) return 0;
  if (is_script_digit(static_cast<unsigned char>(word[0]))) {
    int32_t v = 0;
    for (const char* p = word; *p != 0; ++p) {
      if (!is_script_digit(static_cast<unsigned char>(*p))) return -1;
      if (v < INT16_MAX) v = v * 10 + (*p - '0');
    }
    return v > INT16_MAX ? INT16_MAX : static_cast<int16_t>(v);
  }
  if (names_equal(word, colour_names[blink_name])) return 128;
  for (int i = 0; i < blink_name; ++i) {
    if (names_equal(word, colour_names[i])) return static_cast<int16_t>(i % 16);
  }
  return -1;
}

PositionWord position_word(const char* body, int length, int16_t& number, Fault* fault) {
  number = 0;
  if (body == nullptr) return PositionWord::number;
  if (fault != nullptr) {
    char q[line_buffer_size + 1];
    int16_t from[line_buffer_size + 1];
    const int n =
        without_blanks(body, length < line_buffer_size ? length : line_buffer_size, true, q, from);
    if (n > 0 && !is_number_word(q, n) && !names_equal(q, "STARTX") && !names_equal(q, "STARTY")) {
      int start = 0;
      int kept = 0;
      trim_blanks(body, length, start, kept);
      fault->set(FaultKind::no_number, body + start, kept, start);
    }
  }
  char copy[max_position_copy + 1];
  copy_without_blanks(body, length, true, copy, max_position_copy);
  if (names_equal(copy, "STARTX")) return PositionWord::start_x;
  if (names_equal(copy, "STARTY")) return PositionWord::start_y;
  number = clamp16(decimal_value(copy));
  return PositionWord::number;
}

MoveCode parse_move(const char* body, int length, Fault* fault) {
  MoveCode m;
  m.direction = length > 0 ? fold_case(static_cast<uint8_t>(body[0])) : 0;
  char count[max_count_copy + 1];
  if (length > 0) {
    copy_without_blanks(body + 1, length - 1, false, count, max_count_copy);
  } else {
    count[0] = 0;
  }
  m.count = decimal_value(count);
  if (fault != nullptr) {
    const bool direction =
        m.direction == 'D' || m.direction == 'U' || m.direction == 'L' || m.direction == 'R';
    char q[line_buffer_size + 1];
    int16_t from[line_buffer_size + 1];
    const int rest = length > 0 ? length - 1 : 0;
    const int n = without_blanks(body + (length > 0 ? 1 : 0),
                                 rest < line_buffer_size ? rest : line_buffer_size, false, q, from);
    if (!direction)
      fault->set(FaultKind::no_direction, body, length > 0 ? 1 : 0, 0);
    else if (n > 0 && !is_number_word(q, n))
      fault->set(FaultKind::no_number, q, n, 1 + from[0]);
  }
  return m;
}

int32_t parse_pause(const char* body, int length, Fault* fault) {
  char count[max_count_copy + 1];
  copy_without_blanks(body, length, false, count, max_count_copy);
  const int32_t ticks = decimal_value(count);
  if (fault != nullptr) {
    char q[line_buffer_size + 1];
    int16_t from[line_buffer_size + 1];
    const int n =
        without_blanks(body, length < line_buffer_size ? length : line_buffer_size, false, q, from);
    if (!is_number_word(q, n)) {
      int start = 0;
      int kept = 0;
      trim_blanks(body, length, start, kept);
      fault->set(FaultKind::no_number, body + start, kept, start);
    } else if (ticks < 0) {
      fault->set(FaultKind::negative, q, n, from[0]);
    }
  }
  return ticks;
}

void parse_macro(const char* body, int length, MacroCode& out, Fault* fault) {
  // Field by field: the name is written below, and zeroing all of it costs the renderer time.
  out.name[0] = 0;
  out.has_width = false;
  out.align = MacroCode::Align::left;
  out.width = 0;
  if (body == nullptr || length < 0) return;
  const char* end = body + length;
  const void* found = std::memchr(body, ':', static_cast<size_t>(length));
  const char* colon = static_cast<const char*>(found);
  copy_without_blanks(body, static_cast<int>((colon != nullptr ? colon : end) - body), false,
                      out.name, MacroCode::max_name);
  if (colon == nullptr) return;
  out.has_width = true;
  const char* rest = colon + 1;
  if (rest < end && *rest == ':') {
    out.align = MacroCode::Align::centre;
    ++rest;
  } else if (rest < end && *rest == '-') {
    out.align = MacroCode::Align::right;
    ++rest;
  }
  char digits[max_width_copy + 1];
  int n = 0;
  for (; rest < end && n < max_width_copy && *rest != 0; ++rest) digits[n++] = *rest;
  digits[n] = 0;
  out.width = decimal_value(digits);
  if (out.width > max_macro_width) out.width = max_macro_width;
  if (fault != nullptr) {
    const char* width = colon + 1;
    if (width < end && (*width == ':' || *width == '-')) ++width;
    const int n = static_cast<int>(end - width);
    if (n > 0 && !is_number_word(width, n))
      fault->set(FaultKind::no_number, width, n, static_cast<int>(width - body));
  }
}

bool file_code_name(unsigned char which, const char* body, int length, char* out, Fault* fault) {
  if (length > max_file_body && fault != nullptr) fault->set(FaultKind::too_long, body, length, 0);
  if (length < 1 || length > max_file_body) return false;
  copy_without_blanks(body, length, false, out, max_file_body);
  if (which == code::screen_file) {
    // The extension goes; only a backslash separates directories here.
    const char* dot = std::strrchr(out, '.');
    const char* slash = std::strrchr(out, '\\');
    if (dot != nullptr && (slash == nullptr || dot > slash)) out[dot - out] = 0;
  }
  return true;
}

bool body_reads_as_words(unsigned char which, const char* body, int length) {
  if (which == code::screen_file || which == code::module) {
    for (int i = 0; i < length; ++i)
      if (is_script_blank(static_cast<unsigned char>(body[i]))) return true;
    return false;
  }
  int start = 0;
  int kept = 0;
  trim_blanks(body, length, start, kept);
  for (int i = start; i < start + kept; ++i)
    if (is_script_blank(static_cast<unsigned char>(body[i]))) return true;
  return false;
}
