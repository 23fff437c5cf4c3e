#include "common/letter_case.h"

bool keys_equal(uint16_t a, uint16_t b) {
  if (a == 0 || b == 0) return false;
  if (a < 256 && b < 256) return fold_case(a) == fold_case(b);
  return a == b;
}

bool names_equal(const char* a, const char* b) {
  while (*a && *b) {
    if (fold_case(static_cast<uint8_t>(*a)) != fold_case(static_cast<uint8_t>(*b))) return false;
    ++a;
    ++b;
  }
  return *a == 0 && *b == 0;
}

bool names_equal(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (fold_case(static_cast<uint8_t>(a[i])) != fold_case(static_cast<uint8_t>(b[i])))
      return false;
  return true;
}

std::string folded(std::string text) {
  for (char& c : text) c = static_cast<char>(fold_case(static_cast<uint8_t>(c)));
  return text;
}
