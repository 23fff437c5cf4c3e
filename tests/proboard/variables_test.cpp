// The module's variables over records filled byte by byte.
#include "pex/variables.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pex/records.h"

namespace {

// 2023-11-14 22:13:20 in UTC, which the tests take as local time.
constexpr std::time_t kNow = 1700000000;

// Zeroed user and config records, an optional block of limits and the sources that point to them.
// A test writes the fields it needs at their offsets or sets the sources directly, then calls
// expand, which connects the pointers and runs one expansion. Fields left alone read as zero or
// empty text, so a variable taken from the wrong offset tends to come out as "0" or "" instead of
// the expected value.
struct Records {
  std::vector<uint8_t> user = std::vector<uint8_t>(user_record_size);
  std::vector<uint8_t> config = std::vector<uint8_t>(config_record_size);
  // Empty stands for a system without limits; expand then passes a null block and a count of 0.
  std::vector<uint8_t> limits;
  VariableSources s;

  Records() {
    // tzset makes the C library take up the new zone, so local time equals UTC and kNow comes out
    // as 22:13:20 on every machine.
    setenv("TZ", "UTC0", 1);
    tzset();
    s.now = [] { return kNow; };
  }

  // Copies the terminator too, so a text written over a longer one ends where it should. The
  // length is not checked: 20 characters at offset 76 take 21 bytes and put their zero at 96,
  // where the level starts.
  static void text(std::vector<uint8_t>& record, size_t offset, const char* t) {
    std::memcpy(record.data() + offset, t, std::strlen(t) + 1);
  }
  // Copies raw values without a terminator, such as a date's day, month and year. The caller must
  // keep offset plus length inside the record.
  static void bytes(std::vector<uint8_t>& record, size_t offset, std::vector<uint8_t> b) {
    std::copy(b.begin(), b.end(), record.begin() + offset);
  }
  // Appends an entry in call order, without sorting: level at 0, time at 2, download limit at 4,
  // text from 8. The entry starts zeroed, so the text ends by itself unless it fills the space to
  // the end. Growing the vector may move it, which is why expand fetches the pointer anew.
  void limit(uint16_t level, uint16_t time, uint16_t download, const char* id) {
    const size_t at = limits.size();
    limits.resize(at + limits_record_size);
    store_u16(limits.data(), at, level);
    store_u16(limits.data(), at + 2, time);
    store_u16(limits.data(), at + 4, download);
    std::memcpy(limits.data() + at + 8, id, std::strlen(id));
  }

  // The text of name, or "<0>" when the call answers 0 (the text must then be empty).
  std::string expand(const char* name, int max_length = 255) {
    s.user = user.data();
    s.config = config.data();
    s.limits = limits.empty() ? nullptr : limits.data();
    s.limits_count = static_cast<int16_t>(limits.size() / limits_record_size);
    // Room for the text, its terminator and 8 guard bytes, filled with '#' so that a write beyond
    // the maximum shows. For a maximum of -5 the unsigned sum wraps round to 4, so the buffer has
    // 4 bytes and the guard loop does not run.
    std::vector<char> out(static_cast<size_t>(max_length) + 1 + 8, '#');
    const int found = expand_proboard_variable(s, name, out.data(), max_length);
    // Nothing beyond the maximum and its terminator.
    for (size_t i = static_cast<size_t>(max_length) + 1; i < out.size(); ++i)
      EXPECT_EQ('#', out[i]) << name << " wrote beyond its maximum";
    // An unknown name must still leave an empty string. If it does not, the marker with text
    // appears in the failure instead of passing for a plain refusal.
    if (found == 0) return out[0] == '\0' ? "<0>" : "<0 with text>";
    return out.data();
  }
};

// One row: fill prepares a fresh Records, and expected is the text its variable must then give.
struct Case {
  const char* name;
  std::function<void(Records&)> fill;
  const char* expected;
};

// Each variable once, from its own source; numbers chosen so that a wrong width or signedness,
// or a neighbouring offset, shows.
const std::vector<Case>& every_variable() {
  using R = Records;
  // Static, so the rows are built once and the returned reference stays valid for both tests that
  // use them. Some values have the top bit set to tell signed fields from unsigned ones: 0xFF9C in
  // INACTIVITYTIME reads as -100, while 0xFFFE in NEWUSERLEVEL reads as 65534.
  static const std::vector<Case> cases = {
      {"ADDRESS1", [](R& r) { R::text(r.user, 227, "12 Main St"); }, "12 Main St"},
      {"ADDRESS2", [](R& r) { R::text(r.user, 278, "Suite 4"); }, "Suite 4"},
      {"ADDRESS3", [](R& r) { R::text(r.user, 329, "PO Box 9"); }, "PO Box 9"},
      {"BAUD", [](R& r) { r.s.baud = 115200; }, "115200"},
      {"BBSLOCATION", [](R& r) { R::text(r.config, 1550, "Utrecht"); }, "Utrecht"},
      {"BBSNAME", [](R& r) { R::text(r.config, 1354, "Vandrel BBS"); }, "Vandrel BBS"},
      {"BBSPHONE", [](R& r) { R::text(r.config, 1586, "+31-30-555"); }, "+31-30-555"},
      {"BIRTHDATE",
       [](R& r) {
         // The bytes are day, month and years since 1900, while the default output puts the month
         // first: 31, 12, 75 becomes 12-31-75.
         R::bytes(r.user, 497, {31, 12, 75});
       },
       "12-31-75"},
      {"CITY", [](R& r) { R::text(r.user, 150, "Zwolle"); }, "Zwolle"},
      {"COUNTRY", [](R& r) { R::text(r.user, 98, "Netherlands"); }, "Netherlands"},
      {"CURFILEAREA#", [](R& r) { store_u16(r.user.data(), 896, 40000); }, "40000"},
      {"CURFILEAREA",
       [](R& r) {
         store_u16(r.user.data(), 896, 7);
         r.s.file_area = [](int16_t number, uint8_t* record) {
           // Answers for area 7 alone, so a number taken from another field finds nothing and the
           // name stays empty.
           if (number != 7) return 0;
           // Filled with 'x' before the name is copied in, so reading past the terminator or from
           // another offset gives visible text. The 8 bytes copied next include that terminator.
           std::memset(record, 'x', file_area_record_size);
           std::memcpy(record, "Uploads", 8);
           return 1;
         };
       },
       "Uploads"},
      {"CURFILEGROUP#", [](R& r) { store_u16(r.user.data(), 937, 3); }, "3"},
      {"CURFILEGROUP", [](R& r) { store_u16(r.user.data(), 937, 65535); }, "65535"},
      {"CURMENU", [](R& r) { r.s.current_menu = "MAIN"; }, "MAIN"},
      {"CURMSGAREA#", [](R& r) { store_u16(r.user.data(), 898, 12); }, "12"},
      {"CURMSGAREA",
       [](R& r) {
         store_u16(r.user.data(), 898, 12);
         r.s.message_area = [](int16_t number, uint8_t* record) {
           if (number != 12) return 0;
           std::memset(record, 'x', message_area_record_size);
           // The name begins at offset 4. These four letters have no terminator, so reading from
           // offset 0 would give "AREALocal chat".
           std::memcpy(record, "AREA", 4);
           std::memcpy(record + 4, "Local chat", 11);
           return 1;
         };
       },
       "Local chat"},
      {"CURMSGGROUP#", [](R& r) { store_u16(r.user.data(), 939, 5); }, "5"},
      {"CURMSGGROUP", [](R& r) { store_u16(r.user.data(), 939, 6); }, "6"},
      {"DATAPHONE", [](R& r) { R::text(r.user, 516, "555-0101"); }, "555-0101"},
      {"DATE", [](R&) {}, "11-14-23"},
      {"DOWNLOADLIMIT", [](R& r) { r.limit(0, 90, 500, "NEW"); }, "500"},
      {"EXPIRATIONDATE",
       [](R& r) {
         // Year 124 is 2024; two digits are shown, 124 modulo 100.
         R::bytes(r.user, 868, {1, 6, 124});
       },
       "06-01-24"},
      {"FAXPHONE", [](R& r) { R::text(r.user, 532, "555-0102"); }, "555-0102"},
      {"FIRSTLOGIN",
       [](R& r) {
         R::bytes(r.user, 881, {2, 3, 99});
       },
       "03-02-99"},
      {"FIRSTNAME", [](R& r) { r.s.first_name = "Anna"; }, "Anna"},
      {"FLAGANSI", [](R& r) { store_u32(r.user.data(), 608, 0x2); }, "+"},
      {"FLAGAVATAR", [](R& r) { store_u32(r.user.data(), 608, 0x2000); }, "+"},
      {"FLAGAVTPLUS", [](R& r) { store_u32(r.user.data(), 608, 0x4000); }, "+"},
      {"FLAGCLEARSCREEN", [](R& r) { store_u32(r.user.data(), 608, 0x8); }, "+"},
      {"FLAGFSED", [](R& r) { store_u32(r.user.data(), 608, 0x40); }, "+"},
      {"FLAGHOTKEYS", [](R& r) { store_u32(r.user.data(), 608, 0x10); }, "+"},
      {"FLAGIBM", [](R& r) { store_u32(r.user.data(), 608, 0x20); }, "-"},
      {"FLAGMOREPROMPT", [](R& r) { store_u32(r.user.data(), 608, 0x4); }, "+"},
      {"FULLTIME", [](R&) {}, "22:13:20"},
      {"HANDLE",
       [](R& r) {
         // Both fields are filled, so the row shows that the one at offset 40 wins over the name
         // at offset 4.
         R::text(r.user, 4, "Anna de Vries");
         R::text(r.user, 40, "Ace");
       },
       "Ace"},
      {"ID", [](R& r) { r.limit(0, 60, 100, "ABCDEFG"); }, "ABCDE"},
      {"INACTIVITYTIME", [](R& r) { store_u16(r.config.data(), 434, 0xFF9C); }, "-100"},
      {"KBDOWNLOADED", [](R& r) { store_u32(r.user.data(), 576, 0xFFFFFFFF); }, "4294967295"},
      {"KBUPLOADED", [](R& r) { store_u32(r.user.data(), 584, 123456); }, "123456"},
      {"KBUSEDTODAY", [](R& r) { store_u32(r.user.data(), 884, 0xFFFFFFFE); }, "-2"},
      {"LANGUAGE", [](R& r) { R::text(r.user, 551, "Dutch"); }, "Dutch"},
      {"LASTDATE",
       [](R& r) {
         R::bytes(r.user, 592, {9, 8, 100});
       },
       "08-09-00"},
      {"LASTNEWFILESCHECK",
       [](R& r) {
         R::bytes(r.user, 601, {10, 11, 95});
       },
       "11-10-95"},
      {"LASTPASSWORDCHANGE",
       [](R& r) {
         R::bytes(r.user, 598, {5, 4, 3});
       },
       "04-05-03"},
      {"LASTTIME",
       [](R& r) {
         // The two bytes are hour and minute, each padded to two digits; there are no seconds
         // here, unlike in FULLTIME.
         R::bytes(r.user, 595, {7, 5});
       },
       "07:05"},
      {"LEVEL", [](R& r) { store_u16(r.user.data(), 96, 65535); }, "65535"},
      {"MAXSYSOPPAGES", [](R& r) { store_u16(r.config.data(), 436, 3); }, "3"},
      {"MINUSEDTODAY", [](R& r) { store_u32(r.user.data(), 564, 0x80000000); }, "-2147483648"},
      {"MNUDIR", [](R& r) { R::text(r.config, 178, "C:\\PB\\MENUS"); }, "C:\\PB\\MENUS"},
      {"MSGDIR", [](R& r) { R::text(r.config, 239, "C:\\PB\\MSG"); }, "C:\\PB\\MSG"},
      {"NAME", [](R& r) { R::text(r.user, 4, "Anna de Vries"); }, "Anna de Vries"},
      {"NEWUSERLEVEL", [](R& r) { store_u16(r.config.data(), 422, 0xFFFE); }, "65534"},
      {"NLDIR", [](R& r) { R::text(r.config, 545, "C:\\PB\\NL"); }, "C:\\PB\\NL"},
      {"NODE", [](R& r) { r.s.node_number = 3; }, "3"},
      {"NUMCALLS", [](R& r) { store_u32(r.user.data(), 568, 4000000000u); }, "4000000000"},
      {"NUMDOWNLOADS", [](R& r) { store_u32(r.user.data(), 572, 77); }, "77"},
      {"NUMFILEAREAS", [](R& r) { r.s.file_area_count = [] { return 12; }; }, "12"},
      {"NUMMSGAREAS", [](R& r) { r.s.message_area_count = [] { return 34; }; }, "34"},
      {"NUMNODES", [](R& r) { store_u16(r.config.data(), 444, 4); }, "4"},
      {"NUMPOSTED", [](R& r) { store_u32(r.user.data(), 588, 15); }, "15"},
      {"NUMUPLOADS", [](R& r) { store_u32(r.user.data(), 580, 16); }, "16"},
      {"NUMUSERS", [](R& r) { r.s.user_count = 250; }, "250"},
      {"PASSWORD", [](R& r) { R::text(r.user, 76, "secret"); }, "******"},
      {"PEXDIR", [](R& r) { R::text(r.config, 1287, "C:\\PB\\PEX"); }, "C:\\PB\\PEX"},
      {"PREVUSER", [](R& r) { r.s.previous_user = "Bob"; }, "Bob"},
      {"PROTOCOLHOTKEY", [](R& r) { r.user[550] = 'Z'; }, "Z"},
      {"PROTOCOLNAME", [](R& r) { r.user[550] = 'Y'; }, "Y"},
      {"PVTDIR", [](R& r) { R::text(r.config, 1214, "C:\\PB\\PVT"); }, "C:\\PB\\PVT"},
      {"SCREENLENGTH", [](R& r) { store_u16(r.user.data(), 562, 25); }, "25"},
      {"SCREENWIDTH", [](R& r) { store_u16(r.user.data(), 560, 80); }, "80"},
      {"STARTDIR", [](R& r) { r.s.start_dir = "C:\\PB"; }, "C:\\PB"},
      {"STATE", [](R& r) { R::text(r.user, 124, "Overijssel"); }, "Overijssel"},
      {"SYSDIR", [](R& r) { r.s.system_dir = "C:\\PB"; }, "C:\\PB"},
      {"SYSOPNAME", [](R& r) { R::text(r.config, 81, "Sysop Jan"); }, "Sysop Jan"},
      {"TIME", [](R&) {}, "22:13"},
      {"TMLEFT", [](R& r) { r.s.time_left = [] { return 45; }; }, "45"},
      {"TMLIMIT", [](R& r) { r.limit(0, 90, 500, "NEW"); }, "90"},
      {"TMONLINE", [](R& r) { r.s.time_online = [] { return 15; }; }, "15"},
      {"TOTALTIMEUSED", [](R& r) { store_u32(r.user.data(), 864, 99999); }, "99999"},
      {"TXTDIR", [](R& r) { R::text(r.config, 117, "C:\\PB\\TXT"); }, "C:\\PB\\TXT"},
      {"UPDIR", [](R& r) { R::text(r.config, 300, "C:\\PB\\UP"); }, "C:\\PB\\UP"},
      {"USERREC", [](R& r) { r.s.user_record_number = 41; }, "41"},
      {"VERSION", [](R& r) { r.s.host_version = 0x0215; }, "2.15"},
      {"VOICEPHONE", [](R& r) { R::text(r.user, 500, "555-0100"); }, "555-0100"},
  };
  return cases;
}

TEST(Variables, EveryVariableFromItsSource) {
  for (const Case& c : every_variable()) {
    // A new Records for each row keeps one row's fields from supplying the text another expects.
    Records r;
    c.fill(r);
    EXPECT_EQ(c.expected, r.expand(c.name)) << c.name;
  }
}

TEST(Variables, TheTableAboveCoversEveryName) {
  // Joined with the loop over the library's names, this makes a variable without a row fail here.
  // The loop looks one way only: a row whose name the library lacks is caught by the test above,
  // where it expands to "<0>".
  std::set<std::string> tested;
  for (const Case& c : every_variable()) tested.insert(c.name);
  EXPECT_EQ(85, proboard_variable_count());
  for (int i = 0; i < proboard_variable_count(); ++i)
    EXPECT_EQ(1u, tested.count(proboard_variable_name(i))) << proboard_variable_name(i);
  // The valid indexes run from 0 to 84; the first one past the end and a negative one both give
  // null.
  EXPECT_EQ(nullptr, proboard_variable_name(85));
  EXPECT_EQ(nullptr, proboard_variable_name(-1));
}

TEST(Variables, NamesInAnyLetterCase) {
  Records r;
  Records::text(r.user, 4, "Anna");
  for (const char* name : {"NAME", "name", "NaMe"}) EXPECT_EQ("Anna", r.expand(name)) << name;
  // The comma operator finishes the store before expand reads the field.
  EXPECT_EQ("7", (store_u16(r.user.data(), 896, 7), r.expand("curfilearea#")));
  // Names match as a whole: neither one letter more nor one letter less than NAME is accepted.
  EXPECT_EQ("<0>", r.expand("NAMES"));
  EXPECT_EQ("<0>", r.expand("NAM"));
  EXPECT_EQ("<0>", r.expand(""));
}

TEST(Variables, HandleIsTheAliasWhenThereIsOne) {
  Records r;
  Records::text(r.user, 4, "Anna de Vries");
  EXPECT_EQ("Anna de Vries", r.expand("HANDLE"));
  Records::text(r.user, 40, "Ace");
  EXPECT_EQ("Ace", r.expand("HANDLE"));
  EXPECT_EQ("Anna de Vries", r.expand("NAME"));
}

TEST(Variables, DatesInBothStyles) {
  struct DateCase {
    std::vector<uint8_t> day_month_year;
    const char* american;
    const char* european;
  };
  // A month of 0 marks a date that was never set and gives "--" in both styles, even with a day
  // and a year beside it.
  const DateCase cases[] = {
      {{31, 12, 75}, "12-31-75", "31.12.75"},
      {{9, 8, 100}, "08-09-00", "09.08.00"},
      {{1, 2, 95}, "02-01-95", "01.02.95"},
      {{17, 0, 95}, "--", "--"},
      {{0, 0, 0}, "--", "--"},
  };
  for (const DateCase& c : cases) {
    Records r;
    Records::bytes(r.user, 592, c.day_month_year);
    EXPECT_EQ(c.american, r.expand("LASTDATE"));
    store_u16(r.config.data(), 442, 0x0100);  // any nonzero value, here only in the high byte
    EXPECT_EQ(c.european, r.expand("LASTDATE"));
  }
  Records r;
  store_u16(r.config.data(), 442, 1);
  // The clock's date follows the same setting as the dates kept in the record.
  EXPECT_EQ("14.11.23", r.expand("DATE"));
}

TEST(Variables, ClockIsReadOncePerCall) {
  Records r;
  int reads = 0;
  // The first read gives 22:13:20 plus one hour. A second read within the same call would move on
  // another hour and raise the count.
  r.s.now = [&reads] {
    ++reads;
    return kNow + 3600 * reads;  // a different hour on every read
  };
  EXPECT_EQ("23:13:20", r.expand("FULLTIME"));
  EXPECT_EQ(1, reads);
  EXPECT_EQ("<0>", r.expand("UNKNOWN"));
  // The count runs on from the first call, so the clock is read once for an unknown name as well.
  EXPECT_EQ(2, reads);
}

TEST(Variables, Password) {
  struct PasswordCase {
    const char* password;
    const char* stars;
  };
  // One star for each character, but never more than 15: the password of 20 characters gives as
  // many stars as the one of 15.
  const PasswordCase cases[] = {
      {"", ""},
      {"a", "*"},
      {"123456789012345", "***************"},
      {"12345678901234567890", "***************"},
  };
  for (const PasswordCase& c : cases) {
    Records r;
    Records::text(r.user, 76, c.password);
    EXPECT_EQ(c.stars, r.expand("PASSWORD")) << c.password;
  }
}

TEST(Variables, LimitsEntryByGreatestLevelNotAboveTheCaller) {
  struct LimitsCase {
    uint16_t level;
    const char* expected;  // TMLIMIT/DOWNLOADLIMIT/ID
  };
  // Without a suitable entry, both numbers are 0 and the text is empty. Level 4 also depends on
  // the unsigned comparison: as a signed 16-bit number 35000 would be -30536, not above 4, and
  // HIGH would be chosen.
  const LimitsCase cases[] = {
      {4, "0/0/"},  // below every entry
      {7, "5/50/FIVE"},
      {10, "10/100/TEN"},
      {29, "10/100/TEN"},
      {30, "30/300/FIRST"},  // the first of two equal levels
      {49, "30/300/FIRST"},
      {40000, "35/350/HIGH"},  // levels compare unsigned
      {65535, "35/350/HIGH"},
  };
  for (const LimitsCase& c : cases) {
    Records r;
    // The entries are out of order, so the search must look through the whole block: level 7 finds
    // its entry last, while level 29 finds it first and must not be drawn to the later, smaller 5.
    r.limit(10, 10, 100, "TEN");
    r.limit(35000, 35, 350, "HIGH");
    r.limit(30, 30, 300, "FIRST");
    r.limit(30, 31, 301, "SECOND");
    r.limit(5, 5, 50, "FIVE");
    store_u16(r.user.data(), 96, c.level);
    EXPECT_EQ(c.expected,
              r.expand("TMLIMIT") + "/" + r.expand("DOWNLOADLIMIT") + "/" + r.expand("ID"))
        << "level " << c.level;
  }
}

TEST(Variables, Flags) {
  struct FlagCase {
    const char* name;
    uint32_t bit;
  };
  const FlagCase cases[] = {
      {"FLAGANSI", 0x2},  {"FLAGAVATAR", 0x2000}, {"FLAGAVTPLUS", 0x4000}, {"FLAGCLEARSCREEN", 0x8},
      {"FLAGFSED", 0x40}, {"FLAGHOTKEYS", 0x10},  {"FLAGMOREPROMPT", 0x4},
  };
  for (const FlagCase& c : cases) {
    Records r;
    store_u32(r.user.data(), 608, c.bit);
    EXPECT_EQ("+", r.expand(c.name)) << c.name;
    // Every bit but the flag's own is set, so a test of a neighbouring bit would answer "+".
    store_u32(r.user.data(), 608, ~c.bit);
    EXPECT_EQ("-", r.expand(c.name)) << c.name;
  }
  Records r;
  // This flag is inverted: a set bit 0x20 means "-". It is therefore "+" in an empty record.
  store_u32(r.user.data(), 608, ~0x20u);
  EXPECT_EQ("+", r.expand("FLAGIBM"));
  store_u32(r.user.data(), 608, 0x20);
  EXPECT_EQ("-", r.expand("FLAGIBM"));
}

TEST(Variables, Version) {
  // In 0x0215 the high byte is the major number and the low byte is shown in hexadecimal, hence
  // 2.0A for 0x020A. The decimal 215 is 0x00D7, with nothing in the high byte, and is read as
  // hundredths instead: 2 and 15.
  const std::pair<uint16_t, const char*> cases[] = {
      {0x0215, "2.15"}, {215, "2.15"}, {0x020A, "2.0A"}, {0x0300, "3.00"}, {5, "0.05"}};
  for (const auto& [value, expected] : cases) {
    Records r;
    r.s.host_version = value;
    EXPECT_EQ(expected, r.expand("VERSION")) << value;
  }
}

TEST(Variables, Services) {
  Records r;
  EXPECT_EQ("", r.expand("CURFILEAREA"));  // no service at all
  EXPECT_EQ("0", r.expand("TMLEFT"));
  int asked = -1;
  // Stores the number it was asked for and then answers 0, for an area that does not exist.
  r.s.file_area = [&asked](int16_t number, uint8_t*) { return asked = number, 0; };
  r.s.message_area = [](int16_t, uint8_t* record) {
    std::memset(record, 'm', message_area_record_size);  // a name without terminator
    return 1;
  };
  store_u16(r.user.data(), 896, 9);
  EXPECT_EQ("", r.expand("CURFILEAREA"));  // unknown area: empty, still a variable
  EXPECT_EQ(9, asked);
  // The name starts at offset 4 and has no end of its own, so the maximum cuts it first. With a
  // maximum of 1000 it is the end of the record that stops it, 4 bytes short of the record's size.
  EXPECT_EQ(std::string(255, 'm'), r.expand("CURMSGAREA"));
  EXPECT_EQ(std::string(message_area_record_size - 4, 'm'), r.expand("CURMSGAREA", 1000));
  r.s.time_left = [] { return -3; };
  EXPECT_EQ("-3", r.expand("TMLEFT"));
}

TEST(Variables, TextIsCutToTheMaximum) {
  Records r;
  Records::text(r.user, 4, "Johnny");
  EXPECT_EQ("Joh", r.expand("NAME", 3));
  EXPECT_EQ("", r.expand("NAME", 0));
  // A negative maximum acts like 0: nothing but the terminator is written.
  EXPECT_EQ("", r.expand("NAME", -5));
  EXPECT_EQ("Johnny", r.expand("NAME", 6));
  r.s.baud = 115200;
  // Numbers are cut as text, from the right, so 115200 becomes 1152 and no error is reported.
  EXPECT_EQ("1152", r.expand("BAUD", 4));
  store_u32(r.user.data(), 608, 0x2);
  EXPECT_EQ("", r.expand("FLAGANSI", 0));
  Records::text(r.user, 76, "12345678901234567890");
  EXPECT_EQ("****", r.expand("PASSWORD", 4));
}

TEST(Variables, TextsStopAtTheEndOfTheirRecord) {
  Records r;
  std::fill(r.user.begin() + 500, r.user.end(), 'v');
  // A text without a terminator runs on through the fields behind it but not beyond the record,
  // even when the maximum of 1000 would allow more.
  EXPECT_EQ(std::string(user_record_size - 500, 'v'), r.expand("VOICEPHONE", 1000));
  std::fill(r.user.begin() + 40, r.user.end(), 'a');
  EXPECT_EQ(std::string(user_record_size - 40, 'a'), r.expand("HANDLE", 1000));
  r.limit(0, 0, 0, "");
  std::fill(r.limits.begin() + 8, r.limits.end(), 'i');
  // This text has a bound of its own, 5 characters, well below the maximum of 255.
  EXPECT_EQ("iiiii", r.expand("ID"));
}

TEST(Variables, MissingRecordsReadAsZero) {
  VariableSources s;
  s.current_menu = nullptr;
  s.limits_count = 3;  // but no limits block
  char out[16];
  // Zeros are still turned into text in each variable's own way: a zero month gives "--", and the
  // inverted FLAGIBM gives "+".
  const std::pair<const char*, const char*> cases[] = {
      {"LEVEL", "0"},  {"NAME", ""},     {"LASTDATE", "--"}, {"INACTIVITYTIME", "0"},
      {"CURMENU", ""}, {"TMLIMIT", "0"}, {"FLAGIBM", "+"}};
  for (const auto& [name, expected] : cases) {
    // The answer is 1 because the name is known, whether or not there is data behind it. The
    // maximum of 15 leaves the last of the 16 bytes for the terminator.
    EXPECT_EQ(1, expand_proboard_variable(s, name, out, 15)) << name;
    EXPECT_STREQ(expected, out) << name;
  }
  // A null name is treated as unknown, and the output is emptied rather than left with the
  // previous text.
  EXPECT_EQ(0, expand_proboard_variable(s, nullptr, out, 15));
  EXPECT_STREQ("", out);
}

}  // namespace
