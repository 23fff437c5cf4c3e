// pbsim's profile: fields land at their record offsets, lists are replaced, errors name the line.
#include <gtest/gtest.h>

#include <string>

#include "pbsim/profile.h"
#include "pex/records.h"

namespace {

// Turns profile text into records and compares bytes at their offsets, so a field that moved or
// changed its width shows up here. Most tests go through applied(), which lays the text over a
// fresh set of defaults and returns the result; values the text does not name therefore keep their
// defaults. A refused line fails the test with the parser's message but still returns the profile.
// The error cases call profile_apply() directly and compare the whole message, and the last test
// covers the key strings of the command line.
Profile applied(const std::string& text) {
  Profile p = profile_defaults();
  std::string error;
  EXPECT_TRUE(profile_apply(p, text, error)) << error;
  return p;
}

TEST(ProfileTest, DefaultsFillTheRecordsAtTheirOffsets) {
  const Profile p = profile_defaults();
  EXPECT_EQ(load_text(p.user, 4, 36), "John Doe");
  EXPECT_EQ(load_text(p.user, 40, 36), "JD");
  EXPECT_EQ(load_u16(p.user, 96), 10);
  // Both emulation bits are masked out and compared together, so the check also proves that AVATAR
  // is off.
  EXPECT_EQ(load_u32(p.user, user_option_flags) & (option_ansi | option_avatar), option_ansi);
  EXPECT_EQ(load_text(p.config, 1354, 61), "My BBS");
  EXPECT_EQ(load_i16(p.config, config_inactivity), 300);
  EXPECT_EQ(load_i32(p.host_data, host_data_baud), 38400);
  EXPECT_EQ(load_i16(p.host_data, host_data_node_number), 1);
  EXPECT_EQ(load_u16(p.host_data, host_data_version), 0x0230);
  EXPECT_EQ(p.current_menu, "MAIN");
  // The first name is derived from the default caller, John Doe.
  EXPECT_EQ(p.first_name, "John");
  EXPECT_EQ(p.system_dir, "");
  EXPECT_EQ(p.limits.size(), 3u);
  EXPECT_EQ(p.file_areas.at(1), "Uploads");
  EXPECT_EQ(p.message_areas.at(2), "Sysop");
  EXPECT_EQ(p.time_left, 60);
  EXPECT_FALSE(p.rip);
}

TEST(ProfileTest, FieldsOfEveryKind) {
  // Names match in either case, and blanks around a plain value are dropped. Quotes keep them, as
  // CITY shows. A backslash is an ordinary character, so the one that ends the directory stays.
  const Profile p = applied(
      "  level = 250  \n"
      "BIRTHDATE = 1995-07-04\n"
      "EXPIRATIONDATE = --\n"
      "FIRSTLOGIN = 2000-02-29\n"
      "LASTTIME = 09:05\n"
      "access_flags = AC2\n"
      "CURFILEAREA# = 3\n"
      "CURMSGGROUP# = 0x10\n"
      "PROTOCOLNAME = X\n"
      "FLAGIBM = +\n"
      "FLAGHOTKEYS = -\n"
      "european_dates = yes\n"
      "CITY = \"  Spaced  \"\n"
      "COUNTRY = Österreich\n"
      "KBUSEDTODAY = -5\n"
      "system_dir = C:\\PB\\\n"
      "TIME_LEFT = 7\n");
  EXPECT_EQ(load_u16(p.user, 96), 250);
  // A date is stored as day, month and year less 1900: 1995-07-04 becomes 4, 7, 95. The date "--"
  // is stored as zeros.
  EXPECT_EQ(load_u8(p.user, 497), 4);
  EXPECT_EQ(load_u8(p.user, 498), 7);
  EXPECT_EQ(load_u8(p.user, 499), 95);
  EXPECT_EQ(load_u8(p.user, 869), 0);   // the empty date's month
  EXPECT_EQ(load_u8(p.user, 881), 29);  // 2000 was a leap year
  EXPECT_EQ(load_u8(p.user, 595), 9);
  EXPECT_EQ(load_u8(p.user, 596), 5);
  // Letters A to Z are bits 0 to 25 and the digits 1 to 6 follow from bit 26, so A, C and 2 set
  // bits 0, 2 and 27.
  EXPECT_EQ(load_u32(p.user, 604), (1u << 0) | (1u << 2) | (1u << 27));
  EXPECT_EQ(load_u16(p.user, 896), 3);
  // A number may be given in hex: 0x10 is stored as 16.
  EXPECT_EQ(load_u16(p.user, 939), 16);
  EXPECT_EQ(load_u8(p.user, 550), 'X');
  EXPECT_EQ(load_u32(p.user, user_option_flags) & 0x30, 0u);  // IBM "+" is the bit clear
  EXPECT_EQ(load_u16(p.config, 442), 1);
  EXPECT_EQ(load_text(p.user, 150, 26), "  Spaced  ");
  EXPECT_EQ(load_text(p.user, 98, 26), "\x99sterreich");  // code page 437
  EXPECT_EQ(load_i32(p.user, 884), -5);
  EXPECT_EQ(p.system_dir, "C:\\PB\\");
  EXPECT_EQ(p.time_left, 7);
}

TEST(ProfileTest, TerminalSetsTheEmulationBitsAndRip) {
  struct Case {
    const char* terminal;
    uint32_t bits;
    bool rip;
  };
  const Case cases[] = {{"plain", 0, false},
                        {"ANSI", option_ansi, false},
                        {"avatar", option_avatar, false},
                        {"rip", option_ansi, true}};
  for (const Case& c : cases) {
    // The flags are set before the terminal line, so the case shows that choosing a terminal
    // changes its own bits and leaves others, such as clear screen, alone.
    const Profile p =
        applied("option_flags = 0x102008\nterminal = " + std::string(c.terminal) + "\n");
    const uint32_t flags = load_u32(p.user, user_option_flags);
    EXPECT_EQ(flags & (option_ansi | option_avatar), c.bits) << c.terminal;
    EXPECT_EQ(p.rip, c.rip) << c.terminal;
    EXPECT_EQ(flags & option_clear_screen, option_clear_screen) << c.terminal;
    // The record stores RIP the other way round, as a bit that forbids it, and that bit has to
    // agree with p.rip. RIP also counts as ANSI in the emulation bits.
    EXPECT_EQ((flags & option_no_rip) == 0, c.rip) << c.terminal;
  }
}

TEST(ProfileTest, TheFirstListLineReplacesTheDefaultList) {
  const Profile p = applied(
      "LIMIT = 5 20 100 GUEST\n"
      "LIMIT = 50 90 0\n"
      "FILEAREA 7 = Games\n"
      "MSGAREA 3 = Chat\n");
  // The first LIMIT line drops the three defaults and the second adds to the new list, which gives
  // two. The last value of a line, the ID, may be left out and is then empty.
  ASSERT_EQ(p.limits.size(), 2u);
  EXPECT_EQ(p.limits[0].level, 5);
  EXPECT_EQ(p.limits[0].time, 20);
  EXPECT_EQ(p.limits[0].download, 100);
  EXPECT_EQ(p.limits[0].id, "GUEST");
  EXPECT_EQ(p.limits[1].id, "");
  // Comparing the whole map shows that the default areas are gone, not merely that area 7 was
  // added.
  EXPECT_EQ(p.file_areas, (std::map<int, std::string>{{7, "Games"}}));
  EXPECT_EQ(p.message_areas, (std::map<int, std::string>{{3, "Chat"}}));
}

TEST(ProfileTest, AProfileNamingTheCallerGetsTheFirstNameFromIt) {
  EXPECT_EQ(applied("NAME = Ann Example\n").first_name, "Ann");
  EXPECT_EQ(applied("NAME = Ann Example\nFIRSTNAME = Annie\n").first_name, "Annie");
  // A FIRSTNAME line wins even when NAME comes after it, so the name may be derived only where no
  // FIRSTNAME was given.
  EXPECT_EQ(applied("FIRSTNAME = Annie\nNAME = Ann Example\n").first_name, "Annie");
}

TEST(ProfileTest, ErrorsNameTheLineAndWhatWasWanted) {
  struct Case {
    std::string text;
    std::string error;
  };
  // Values stop at what the record can hold: 70000 does not fit 16 bits, a name of 36 characters
  // leaves no room for its end in a 36-byte field, and years run to 2155 because 255 is the
  // largest byte above 1900. Days are checked against the month, so 29 February 2023 and 31 April
  // are refused. A lone quote does not count as both opening and closing. A number after the field
  // name is accepted for areas but not for NAME.
  const Case cases[] = {
      {"LEVEL = 70000", "line 1: bad value for LEVEL: \"70000\" (a number from 0 to 65535)"},
      {"# c\n\nFOO = 1", "line 3: unknown field \"FOO\""},
      {"NAME", "line 1: expected FIELD = value"},
      {"NAME = " + std::string(36, 'n'),
       "line 1: bad value for NAME: \"" + std::string(36, 'n') + "\" (at most 35 characters)"},
      {"BIRTHDATE = 1995-13-01",
       "line 1: bad value for BIRTHDATE: \"1995-13-01\" (a date YYYY-MM-DD (1900 to 2155) or --)"},
      {"BIRTHDATE = 2023-02-29",
       "line 1: bad value for BIRTHDATE: \"2023-02-29\" (a date YYYY-MM-DD (1900 to 2155) or --)"},
      {"LASTDATE = 2023-04-31",
       "line 1: bad value for LASTDATE: \"2023-04-31\" (a date YYYY-MM-DD (1900 to 2155) or --)"},
      {"NAME = \"Ann Example", "line 1: a quoted value needs its closing \""},
      {"CITY = \"", "line 1: a quoted value needs its closing \""},
      {"terminal = vt100",
       "line 1: bad value for terminal: \"vt100\" (plain, ansi, avatar or rip)"},
      {"NODE = 0", "line 1: bad value for NODE: \"0\" (a number from 1 to 32767)"},
      {"BAUD = 12k",
       "line 1: bad value for BAUD: \"12k\" (a number from -2147483648 to 2147483647)"},
      {"FLAGANSI = maybe", "line 1: bad value for FLAGANSI: \"maybe\" (+ or -)"},
      {"access_flags = A!",
       "line 1: bad value for access_flags: \"A!\" (access flag letters A-Z "
       "and 1-6, or 0x and a hex number)"},
      {"LIMIT = 1 2",
       "line 1: bad value for LIMIT: LEVEL MINUTES DOWNLOAD-KB [ID], numbers from 0 "
       "to 65535"},
      {"FILEAREA = Games",
       "line 1: FILEAREA needs an area number from 1 to 32767: FILEAREA 3 = Name"},
      {"NAME 2 = x", "line 1: unknown field \"NAME 2\""},
  };
  for (const Case& c : cases) {
    // Fresh defaults for each case keep a refused text from affecting the next one.
    Profile p = profile_defaults();
    std::string error;
    EXPECT_FALSE(profile_apply(p, c.text, error)) << c.text;
    EXPECT_EQ(error, c.error);
  }
}

TEST(ProfileTest, KeyStringsTakeCStyleEscapes) {
  struct Case {
    const char* text;
    std::string bytes;
  };
  // \x takes at most two digits, unlike in C, so \x41B is an A followed by the letter B, and \x7
  // with one digit is accepted. The zero byte is built with a length because a plain literal would
  // end at it and compare as empty.
  const Case cases[] = {
      {"ab", "ab"},     {"\\e[A\\r", "\x1b[A\r"},      {"\\x1b\\x7", "\x1b\x07"},
      {"\\x41B", "AB"}, {"\\t\\n\\b\\\\", "\t\n\b\\"}, {"\\0", std::string(1, '\0')}};
  for (const Case& c : cases) {
    std::string bytes, error;
    EXPECT_TRUE(parse_key_bytes(c.text, bytes, error)) << c.text;
    EXPECT_EQ(bytes, c.bytes) << c.text;
  }
  struct Refusal {
    const char* text;
    const char* error;
  };
  // A backslash at the end, an unknown letter and an \x without a hex digit are refused instead of
  // being sent as typed, so a slip in a key string does not press the wrong keys.
  const Refusal refusals[] = {{"\\", "a key string ends in a lone backslash"},
                              {"\\q", "unknown escape \\q in a key string"},
                              {"\\xg", "\\x needs one or two hex digits"}};
  for (const Refusal& r : refusals) {
    std::string bytes, error;
    EXPECT_FALSE(parse_key_bytes(r.text, bytes, error)) << r.text;
    EXPECT_EQ(error, r.error) << r.text;
  }
}

}  // namespace
