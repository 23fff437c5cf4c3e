// printf into a std::string, for the programs around the engine (the player's reports, pbsim's
// slots, vsccheck's findings). The engine itself writes into fixed buffers and does not use it.
#pragma once

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <string_view>
#include <type_traits>

// The text vsnprintf makes of pattern and args, however long; "" when pattern cannot be formatted.
// args is used up as by vsnprintf.
inline std::string vformat_text(const char* pattern, va_list args) {
  // Most texts fit the buffer and are formatted once; a longer one a second time at its length.
  char buffer[512];
  va_list copy;
  va_copy(copy, args);
  const int length = std::vsnprintf(buffer, sizeof buffer, pattern, copy);
  va_end(copy);
  if (length <= 0) return "";
  if (static_cast<size_t>(length) < sizeof buffer)
    return std::string(buffer, static_cast<size_t>(length));
  std::string text(static_cast<size_t>(length), '\0');
  std::vsnprintf(text.data(), text.size() + 1, pattern, args);
  return text;
}

inline std::string format_text(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
inline std::string format_text(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  std::string text = vformat_text(pattern, args);
  va_end(args);
  return text;
}

namespace text_parts {

inline size_t room(std::string_view text) {
  return text.size();
}
inline size_t room(char) {
  return 1;
}
template <typename Number>
requires(std::is_integral_v<Number> && !std::is_same_v<Number, bool>) size_t room(Number) {
  return 20;
}

inline void append(std::string& out, std::string_view text) {
  out += text;
}
inline void append(std::string& out, char c) {
  out += c;
}
template <typename Number>
requires(std::is_integral_v<Number> && !std::is_same_v<Number, bool>) void append(std::string& out,
                                                                                  Number n) {
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace text_parts

// The parts one after another, texts as they are and integers in decimal: for the texts made
// many times over (a finding for each of hundreds of texts), where printf's cost shows.
template <typename... Parts>
std::string join_text(const Parts&... parts) {
  std::string text;
  text.reserve((text_parts::room(parts) + ... + 0));
  (text_parts::append(text, parts), ...);
  return text;
}
