// Texts made from parts: join_text gives what printf gives for the same texts and numbers.
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

#include "host/text_format.h"

TEST(TextFormat, JoinTextWritesNumbersAndTextsAsPrintfDoes) {
  const std::string who = "option 128";
  // Every kind of part a finding is made of, at the ends of their ranges.
  EXPECT_EQ(join_text(who, " at column ", 80, ", row ", int16_t{-32768}, ": ", size_t{0}),
            format_text("%s at column %d, row %d: %zu", who.c_str(), 80, -32768, size_t{0}));
  EXPECT_EQ(join_text(INT_MIN, ' ', INT_MAX, ' ', SIZE_MAX, ' ', LLONG_MIN, ' ', uint16_t{65535}),
            format_text("%d %d %zu %lld %u", INT_MIN, INT_MAX, SIZE_MAX, LLONG_MIN, 65535u));
  // A character is a character, not its number; a literal and a string are their bytes.
  EXPECT_EQ(join_text('@', "", std::string("\xB0", 1), 'x'), "@\xB0x");
  EXPECT_EQ(join_text(), "");
}
