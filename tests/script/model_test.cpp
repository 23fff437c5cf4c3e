/*
 * Checks the helpers beneath the script model: case folding, comparison of keys and names, cutting
 * of extensions, copying of optional texts and the table of global hotkeys. The first tests call
 * free functions and need no engine. The GlobalKeys fixture gives each test a fresh engine over a
 * fake host, adds keys without any script text, and then reads the table and the error text that
 * the engine holds.
 */
#include <gtest/gtest.h>

#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "tests/support/fake_host.h"

// Only the low byte counts: 0x161 folds like 0x61, which is 'a', and 0x4800 gives 0. The brace
// directly follows 'z' in the code table, so it guards the upper end of the letter range.
TEST(FoldCase, LettersAndTheSixAccentedOnes) {
  struct Case {
    uint16_t in;
    uint8_t out;
  } cases[] = {{'a', 'A'},   {'z', 'Z'},   {'A', 'A'},   {'{', '{'},   {0x81, 0x9A},
               {0x82, 0x90}, {0x84, 0x8E}, {0x86, 0x8F}, {0x94, 0x99}, {0xA4, 0xA5},
               {0x87, 0x87}, {0x9A, 0x9A}, {0x161, 'A'}, {0x4800, 0}};
  for (const Case& c : cases) EXPECT_EQ(c.out, fold_case(c.in)) << "input " << c.in;
}

// Folding alone would drop the high byte and make 0x161 equal to 'a', so keys above one byte have
// to be compared whole.
TEST(KeysEqual, ZeroNeverMatchesAndExtendedKeysMatchExactly) {
  struct Case {
    KeyCode a, b;
    bool equal;
  } cases[] = {
      {'a', 'A', true},      {'A', 'a', true},    {0x81, 0x9A, true},        {0x87, 0x80, false},
      {0, 0, false},         {'a', 0, false},     {key_up, key_up, true},    {key_up, 0x48, false},
      {0x48, key_up, false}, {0x161, 'a', false}, {key_up, key_down, false}, {'1', '1', true}};
  for (const Case& c : cases) EXPECT_EQ(c.equal, keys_equal(c.a, c.b)) << c.a << " vs " << c.b;
}

TEST(NamesEqual, WholeTextsWithoutRegardToCase) {
  EXPECT_TRUE(names_equal("menu", "MENU"));
  EXPECT_TRUE(names_equal("\x82t\x82", "\x90T\x90"));
  EXPECT_TRUE(names_equal("", ""));
  EXPECT_FALSE(names_equal("menu", "menus"));
  EXPECT_FALSE(names_equal("menus", "menu"));
  EXPECT_FALSE(names_equal("", "a"));
  EXPECT_FALSE(names_equal("\x87", "\x80"));  // c cedilla does not fold
}

TEST(StripExtension, OnlyABackslashSeparatesDirectories) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"MAIN.ANS", "MAIN"},
               {"MAIN", "MAIN"},
               {"C:\\SCR.V2\\MAIN", "C:\\SCR.V2\\MAIN"},
               {"SUB\\MAIN.OLD.ANS", "SUB\\MAIN.OLD"},
               {"SUB/MAIN.ANS", "SUB/MAIN"},
               {"SCR.V2/MAIN", "SCR"},
               {".ANS", ""},
               {"", ""}};
  for (const Case& c : cases) {
    std::string name = c.in;
    strip_extension(name);
    EXPECT_EQ(c.out, name) << c.in;
  }
}

TEST(ReplaceString, CopiesAndMayTakeItsOwnText) {
  OptionalText field;
  replace_string(field, "first");
  EXPECT_EQ("first", field.value_or("absent"));
  // The source points into the field's own buffer, so the new text must be copied before the old
  // one is released.
  replace_string(field, field->c_str() + 2);
  EXPECT_EQ("rst", field.value_or("absent"));
  replace_string(field, "");
  EXPECT_EQ(std::optional<std::string>(""), field);
}

class GlobalKeys : public ::testing::Test {
 protected:
  void SetUp() override { e.reader.script_name = "KEYS.VSC"; }
  FakeHost host;
  Engine e{host};
};

TEST_F(GlobalKeys, LaterDefinitionUpdatesTheFirstMatchAndKeepsItsKey) {
  EXPECT_TRUE(add_global_key(e, 'a', 'A', 1));
  EXPECT_TRUE(add_global_key(e, key_up, 'U', 2));
  EXPECT_TRUE(add_global_key(e, 'A', 'B', 3));
  ASSERT_EQ(2u, e.script.global_keys.size());
  EXPECT_EQ('a', e.script.global_keys[0].key);
  EXPECT_EQ('B', e.script.global_keys[0].value);
  EXPECT_EQ(key_up, e.script.global_keys[1].key);
}

// Zero equals no key, not even itself, so the search for an existing entry fails and each call
// appends.
TEST_F(GlobalKeys, KeyZeroTakesANewEntryEachTime) {
  EXPECT_TRUE(add_global_key(e, 0, 'x', 1));
  EXPECT_TRUE(add_global_key(e, 0, 'y', 2));
  EXPECT_EQ(2u, e.script.global_keys.size());
}

TEST_F(GlobalKeys, FullTableRefusesANewKeyButUpdatesAnOldOne) {
  // Shifted by eight bits, the 128 keys all have a zero low byte and differ only when compared
  // whole. The key 5 << 8 is the fifth, at index 4.
  for (KeyCode k = 1; k <= 128; ++k) ASSERT_TRUE(add_global_key(e, k << 8, k, 1));
  EXPECT_TRUE(add_global_key(e, 5 << 8, 'z', 9));
  EXPECT_EQ('z', e.script.global_keys[4].value);
  EXPECT_FALSE(add_global_key(e, 'q', 'q', 9));
  EXPECT_EQ("ERROR -> Too many global hotkeys defined in line 9 (KEYS.VSC)", e.reader.error_text);
  EXPECT_EQ(128u, e.script.global_keys.size());
}
