// Letter case as DOS and the engine see it: code page 437 bytes, where a-z and six accented
// letters have an upper-case form. Names of files, keywords, variables and hotkeys all compare
// by this one rule.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace letter_case {

// The upper-case form of every byte, looked up in one step.
constexpr std::array<uint8_t, 256> upper_forms() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[static_cast<size_t>(b)] = static_cast<uint8_t>(b);
  for (int b = 0x61; b <= 0x7A; ++b) t[static_cast<size_t>(b)] = static_cast<uint8_t>(b - 0x20);
  t[0x81] = 0x9A;  // u umlaut
  t[0x82] = 0x90;  // e acute
  t[0x84] = 0x8E;  // a umlaut
  t[0x86] = 0x8F;  // a ring
  t[0x94] = 0x99;  // o umlaut
  t[0xA4] = 0xA5;  // n tilde
  return t;
}
inline constexpr std::array<uint8_t, 256> upper_form = upper_forms();

}  // namespace letter_case

// Upper-case form of the low byte of c: a-z and six accented code page 437 letters.
inline uint8_t fold_case(uint16_t c) {
  return letter_case::upper_form[c & 0xFF];
}

// Same key: 0 never matches; characters compare folded; extended keys only when identical. A key
// is a code page 437 character below 256 and a PC scan code times 256 above it.
inline bool keys_equal(uint16_t a, uint16_t b) {
  if (a == 0 || b == 0) return false;
  if (a < 256 && b < 256) return fold_case(a) == fold_case(b);
  return a == b;
}

// Same text without regard to letter case (by fold_case).
inline bool names_equal(const char* a, const char* b) {
  while (*a && *b) {
    if (fold_case(static_cast<uint8_t>(*a)) != fold_case(static_cast<uint8_t>(*b))) return false;
    ++a;
    ++b;
  }
  return *a == 0 && *b == 0;
}

// Same text without regard to letter case; the lengths must agree (a zero byte is a byte).
bool names_equal(const std::string& a, const std::string& b);

// text with every byte folded.
std::string folded(std::string text);
