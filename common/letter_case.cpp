#include "common/letter_case.h"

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
