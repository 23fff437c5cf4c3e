#include "engine/runtime/renderer.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/engine.h"
#include "engine/script/output.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "host/host_services.h"

namespace {

// Single-character codes.
constexpr unsigned char code_mark = '*';
constexpr unsigned char code_clear_screen = 252;
constexpr unsigned char code_log_off = 253;

// Delimited codes.
constexpr unsigned char code_colour = '@';
constexpr unsigned char code_position = '%';
constexpr unsigned char code_move = '&';
constexpr unsigned char code_macro = '^';
constexpr unsigned char code_screen_file = '~';
constexpr unsigned char code_module = '$';
constexpr unsigned char code_pause = '_';

constexpr int max_colour_copy = 63;
constexpr int max_colour_parts = 4;
constexpr int max_position_copy = 15;
constexpr int max_count_copy = 11;
constexpr int max_macro_name = 39;
constexpr int max_width_copy = 255;
constexpr int max_macro_width = 200;
constexpr int max_value = 255;
constexpr int max_file_body = 78;

constexpr const char* colour_names[32] = {
    "BLACK",     "BLUE",        "GREEN",     "CYAN",       "RED",       "MAGENTA",   "BROWN",
    "LIGHTGRAY", "DARKGRAY",    "LIGHTBLUE", "LIGHTGREEN", "LIGHTCYAN", "LIGHTRED",  "LIGHTMAGENTA",
    "YELLOW",    "WHITE",       "SCHWARZ",   "BLAU",       "GRUEN",     "TUERKIS",   "ROT",
    "VIOLETT",   "BRAUN",       "HELLGRAU",  "DUNKELGRAU", "HELLBLAU",  "HELLGRUEN", "HELLTUERKIS",
    "HELLROT",   "HELLVIOLETT", "GELB",      "WEISS"};

enum class Align { left, right, centre };

bool is_delimited_code(unsigned char c) {
  return c == code_colour || c == code_position || c == code_move || c == code_macro ||
         c == code_screen_file || c == code_module || c == code_pause;
}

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

// The decimal value at the start of s as the C library reads it (leading white space, an
// optional sign, digits up to the first non-digit), held within the 32-bit range instead of
// overflowing.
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

int16_t clamp16(int64_t v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

// A code character written as itself: never through the elite map.
void put_literal(Engine& e, unsigned char c) {
  const uint8_t saved = e.elite_output;
  e.elite_output = 0;
  put_char(e, c);
  e.elite_output = saved;
}

void apply_colour(Engine& e, const char* body, int length, TextRole role) {
  const char* part = body;
  int part_length = length;
  const void* comma = std::memchr(body, ',', static_cast<size_t>(length));
  if (comma != nullptr) {
    const char* split = static_cast<const char*>(comma);
    if (role == role_highlighted) {
      part = split + 1;
      part_length = static_cast<int>(body + length - part);
    } else {
      part_length = static_cast<int>(split - body);
    }
  }
  const int16_t attribute = colour_spec_value(part, part_length);
  if (attribute < 0) return;
  flush_output(e);
  e.host.host_set_color(static_cast<uint8_t>(attribute));
}

void apply_position(Engine& e, const char* body, int length) {
  int16_t x;
  int16_t y = 0;
  const void* comma = std::memchr(body, ',', static_cast<size_t>(length));
  if (comma != nullptr) {
    const char* split = static_cast<const char*>(comma);
    x = position_value(e, body, static_cast<int>(split - body));
    y = position_value(e, split + 1, static_cast<int>(body + length - (split + 1)));
  } else {
    x = position_value(e, body, length);
  }
  flush_output(e);
  move_cursor(e, x == 0 ? e.cursor_x : x, y == 0 ? e.cursor_y : y);
}

void apply_move(Engine& e, const char* body, int length) {
  const uint8_t direction = length > 0 ? fold_case(static_cast<uint8_t>(body[0])) : 0;
  char count[max_count_copy + 1];
  if (length > 0) {
    copy_without_blanks(body + 1, length - 1, false, count, max_count_copy);
  } else {
    count[0] = 0;
  }
  const int64_t n = decimal_value(count);
  flush_output(e);
  switch (direction) {
    case 'D':
      move_cursor(e, e.cursor_x, clamp16(e.cursor_y + n));
      break;
    case 'U':
      move_cursor(e, e.cursor_x, clamp16(e.cursor_y - n));
      break;
    case 'L':
      move_cursor(e, clamp16(e.cursor_x - n), e.cursor_y);
      break;
    case 'R':
      move_cursor(e, clamp16(e.cursor_x + n), e.cursor_y);
      break;
    default:
      break;
  }
}

// Screen files and modules: the host draws on its own, so the tracked cursor is read back.
void apply_host_output(Engine& e, unsigned char code, const char* body, int length) {
  if (length < 1 || length > max_file_body) return;
  char copy[max_file_body + 1];
  copy_without_blanks(body, length, false, copy, max_file_body);
  std::string name(copy);
  if (code == code_screen_file) strip_extension(name);
  flush_output(e);
  if (code == code_screen_file) {
    e.host.host_show_file(name.c_str());
  } else {
    e.host.host_run_pex(name.c_str());
  }
  e.host.host_get_cursor(e.cursor_x, e.cursor_y);
}

void apply_pause(Engine& e, const char* body, int length) {
  char count[max_count_copy + 1];
  copy_without_blanks(body, length, false, count, max_count_copy);
  const int32_t n = decimal_value(count);
  flush_output(e);
  // Sign-extended on purpose: a negative count is a wait that lasts until the call ends.
  wait_ticks(e, static_cast<uint32_t>(n));
}

// Writes the expansion of a macro body (NAME, NAME:width, NAME:-width or NAME::width) through
// put_char; the value is never scanned for codes.
void expand_macro(Engine& e, const char* body, int length);

void run_code(Engine& e, unsigned char code, const char* body, int length, TextRole role) {
  switch (code) {
    case code_colour:
      apply_colour(e, body, length, role);
      break;
    case code_position:
      apply_position(e, body, length);
      break;
    case code_move:
      apply_move(e, body, length);
      break;
    case code_macro:
      expand_macro(e, body, length);
      break;
    case code_screen_file:
    case code_module:
      apply_host_output(e, code, body, length);
      break;
    case code_pause:
      apply_pause(e, body, length);
      break;
    default:
      break;
  }
}

// Carries out a single-character code; false when the text must end here.
bool run_single_code(Engine& e, unsigned char code) {
  flush_output(e);
  switch (code) {
    case code_mark:
      e.mark_set = 1;
      e.mark_x = e.cursor_x;
      e.mark_y = e.cursor_y;
      return true;
    case code_clear_screen:
      if (e.host.host_clear_allowed() != 0) {
        e.host.host_clear_screen();
        e.cursor_x = 1;
        e.cursor_y = 1;
      }
      return true;
    case code_log_off:
      e.host.host_log_off();
      e.caller_gone = 1;
      return false;
    default:
      return true;
  }
}

}  // namespace

void render_text(Engine& e, const char* text, TextRole role, bool elite) {
  e.elite_output = elite ? 1 : 0;
  const char* p = text != nullptr ? text : "";
  while (*p != 0 && !e.caller_gone) {
    const unsigned char c = static_cast<unsigned char>(*p);
    const unsigned char next = static_cast<unsigned char>(p[1]);

    if (c == code_mark || c == code_clear_screen || c == code_log_off) {
      if (next == c) {
        put_literal(e, c);
        p += 2;
        continue;
      }
      ++p;
      if (!run_single_code(e, c)) return;  // logged off: flushed already, nothing more drawn
      continue;
    }

    if (is_delimited_code(c)) {
      if (next == c) {
        put_literal(e, c);
        p += 2;
        continue;
      }
      const char* close = std::strchr(p + 1, static_cast<char>(c));
      if (close == nullptr) {
        ++p;  // a code character without a partner is dropped; the rest is drawn as text
        continue;
      }
      run_code(e, c, p + 1, static_cast<int>(close - (p + 1)), role);
      p = close + 1;
      continue;
    }

    if (c >= 32) {
      put_char(e, c);
    } else if (c == '\t') {
      put_char(e, ' ');
    }
    ++p;
  }
  flush_output(e);
}

int16_t colour_spec_value(const char* body, int length) {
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
  if (names_equal(word, "BLINK")) return 128;
  for (int i = 0; i < 32; ++i) {
    if (names_equal(word, colour_names[i])) return static_cast<int16_t>(i % 16);
  }
  return -1;
}

int16_t position_value(Engine& e, const char* body, int length) {
  if (body == nullptr) return 0;
  char copy[max_position_copy + 1];
  copy_without_blanks(body, length, true, copy, max_position_copy);
  if (names_equal(copy, "STARTX")) return e.start_x;
  if (names_equal(copy, "STARTY")) return e.start_y;
  return clamp16(decimal_value(copy));
}

namespace {

void expand_macro(Engine& e, const char* body, int length) {
  if (body == nullptr || length < 0) return;
  const char* end = body + length;
  const void* found = std::memchr(body, ':', static_cast<size_t>(length));
  const char* colon = static_cast<const char*>(found);

  char name[max_macro_name + 1];
  copy_without_blanks(body, static_cast<int>((colon != nullptr ? colon : end) - body), false, name,
                      max_macro_name);

  Align align = Align::left;
  int width = 0;
  if (colon != nullptr) {
    const char* rest = colon + 1;
    if (rest < end && *rest == ':') {
      align = Align::centre;
      ++rest;
    } else if (rest < end && *rest == '-') {
      align = Align::right;
      ++rest;
    }
    char digits[max_width_copy + 1];
    int n = 0;
    for (; rest < end && n < max_width_copy && *rest != 0; ++rest) digits[n++] = *rest;
    digits[n] = 0;
    width = decimal_value(digits);
    if (width > max_macro_width) width = max_macro_width;
  }

  char value[max_value + 1];
  value[0] = 0;
  if (name[0] == '%') {
    const char* env = std::getenv(name + 1);
    if (env != nullptr) {
      int n = 0;
      for (; n < max_value && env[n] != 0; ++n) value[n] = env[n];
      value[n] = 0;
    }
  } else if (names_equal(name, "INFO")) {
    std::strcpy(value, "Vandrel 1.00");
  } else if (names_equal(name, "VDL")) {
    std::strcpy(value, "1.00");
  } else {
    // The buffer is ours: terminate it whatever the host left in it.
    if (e.host.expand_variable(name, value, max_value) == 0) value[0] = 0;
    value[max_value] = 0;
  }

  if (width <= 0) {
    put_string(e, value);
    return;
  }
  int value_length = static_cast<int>(std::strlen(value));
  if (value_length > width) value_length = width;
  const int padding = width - value_length;
  const int before = align == Align::right ? padding : align == Align::centre ? padding / 2 : 0;
  for (int i = 0; i < before; ++i) put_char(e, ' ');
  for (int i = 0; i < value_length; ++i) put_char(e, static_cast<uint8_t>(value[i]));
  for (int i = before + value_length; i < width; ++i) put_char(e, ' ');
}

}  // namespace
