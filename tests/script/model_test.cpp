#include <gtest/gtest.h>

#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "tests/support/fake_host.h"

TEST(FoldCase, LettersAndTheSixAccentedOnes) {
  struct Case {
    uint16_t in;
    uint8_t out;
  } cases[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'}, {0x81, 0x9A}, {0x82, 0x90},
               {0x84, 0x8E}, {0x86, 0x8F}, {0x94, 0x99}, {0xA4, 0xA5}, {0x87, 0x87},
               {0x9A, 0x9A}, {0x161, 'A'}, {0x4800, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.out, fold_case(c.in)) << "input " << c.in;
}
