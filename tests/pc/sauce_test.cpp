// SAUCE records: the writer's fields read back, a record made by hand byte by byte (as an editor
// writes it, with comments and zero padding), files without one, and what a sysop is told.
#include "platform/pc/sauce.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

using ::testing::HasSubstr;

namespace {

std::vector<uint8_t> bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(Sauce, WrittenFieldsReadBack) {
  Sauce s;
  s.title = "Main menu";
  s.author = "Sysop";
  s.group = "My BBS";
  s.date = "20261216";
  s.file_size = 5;
  s.data_type = sauce_type_character;
  s.file_type = sauce_file_ansi;
  s.info[0] = 80;
  s.info[1] = 25;
  s.flags = sauce_flag_ice | sauce_flag_spacing_9;
  s.font = "IBM VGA";
  s.comments = {"drawn in an editor", "second line"};

  std::vector<uint8_t> file = bytes("\x1b[0mA");
  const std::vector<uint8_t> record = sauce_encode(s);
  ASSERT_EQ(1 + 5 + 2 * 64 + 128u, record.size());
  EXPECT_EQ(26, record[0]);
  file.insert(file.end(), record.begin(), record.end());

  Sauce r;
  size_t content = 0;
  ASSERT_TRUE(sauce_read(file.data(), file.size(), r, content));
  EXPECT_EQ(5u, content);
  EXPECT_EQ("Main menu", r.title);
  EXPECT_EQ("Sysop", r.author);
  EXPECT_EQ("My BBS", r.group);
  EXPECT_EQ("20261216", r.date);
  EXPECT_EQ(5u, r.file_size);
  EXPECT_EQ(80, sauce_width(r, content));
  EXPECT_EQ(25, sauce_height(r, content));
  EXPECT_TRUE(sauce_ice(r));
  EXPECT_EQ("IBM VGA", r.font);
  EXPECT_EQ(s.comments, r.comments);
  EXPECT_EQ("\"Main menu\" by Sysop (My BBS), 2026-12-16, 80x25, iCE colours",
            sauce_summary(r, content));

  // Texts longer than their fields are cut, not spilled into the next.
  s.title = std::string(40, 'T');
  s.author = std::string(30, 'A');
  s.comments.clear();
  const std::vector<uint8_t> cut = sauce_encode(s);
  ASSERT_EQ(129u, cut.size());
  ASSERT_TRUE(sauce_read(cut.data(), cut.size(), r, content));
  EXPECT_EQ(std::string(35, 'T'), r.title);
  EXPECT_EQ(std::string(20, 'A'), r.author);
  EXPECT_EQ(0u, content);
}

// A 132-column ANSI with iCE colours, a zero-padded title, one comment line and no Ctrl-Z before
// the comment block, laid out field by field.
std::vector<uint8_t> hand_made_wide_file() {
  std::string f = "\x1b[1;44mWIDE";
  f += "COMNT" + std::string("made by hand") + std::string(64 - 12, ' ');
  std::string r = "SAUCE00";
  r += std::string("Wide") + std::string(31, '\0');         // title, zero padded
  r += std::string("Artist") + std::string(14, ' ');        // author
  r += std::string(20, ' ');                                // group
  r += "19960704";                                          // date
  r += std::string("\x0b\x00\x00\x00", 4);                  // file size 11
  r += '\x01';                                              // character
  r += '\x01';                                              // ANSI
  r += std::string("\x84\x00\x32\x00\x00\x00\x00\x00", 8);  // 132 x 50
  r += '\x01';                                              // one comment line
  r += '\x01';                                              // iCE
  r += std::string(22, '\0');
  EXPECT_EQ(128u, r.size());
  return bytes(f + r);
}

TEST(Sauce, HandMadeRecordWithCommentsAndFindings) {
  const std::vector<uint8_t> file = hand_made_wide_file();
  Sauce r;
  size_t content = 0;
  ASSERT_TRUE(sauce_read(file.data(), file.size(), r, content));
  EXPECT_EQ(11u, content);  // the comment block is not part of the picture
  EXPECT_EQ("Wide", r.title);
  EXPECT_EQ("Artist", r.author);
  EXPECT_EQ("", r.group);
  EXPECT_EQ(132, sauce_width(r, content));
  EXPECT_EQ(50, sauce_height(r, content));
  ASSERT_EQ(1u, r.comments.size());
  EXPECT_EQ("made by hand", r.comments[0]);
  const std::vector<std::string> findings = sauce_findings(r, content);
  ASSERT_EQ(2u, findings.size());
  EXPECT_EQ(
      "its SAUCE says it is 132 columns wide: callers' screens are 80, so its rows will not "
      "line up",
      findings[0]);
  EXPECT_THAT(findings[1], HasSubstr("iCE colours"));

  TempDir dir;
  const std::string path = dir.write("WIDE.ANS", std::string(file.begin(), file.end()));
  std::string error;
  ASSERT_TRUE(sauce_read_file(path, r, content, error));
  EXPECT_EQ(132, sauce_width(r, content));
  EXPECT_FALSE(sauce_read_file(dir.path() + "/NONE.ANS", r, content, error));
  EXPECT_EQ("cannot read " + dir.path() + "/NONE.ANS: No such file or directory", error);
}

TEST(Sauce, FilesWithoutARecordOrOfOtherKinds) {
  Sauce r;
  size_t content = 0;
  const std::vector<uint8_t> short_file = bytes("SAUCE00");
  EXPECT_FALSE(sauce_read(short_file.data(), short_file.size(), r, content));
  std::vector<uint8_t> plain(300, 'x');
  EXPECT_FALSE(sauce_read(plain.data(), plain.size(), r, content));
  // Another version is not read as this one.
  std::vector<uint8_t> other = sauce_encode(Sauce());
  other[1 + 5] = '1';
  EXPECT_FALSE(sauce_read(other.data(), other.size(), r, content));

  // Binary text: the width is twice the file type, the height follows from the size.
  Sauce bin;
  bin.data_type = sauce_type_binary_text;
  bin.file_type = 40;
  std::vector<uint8_t> file(4000, 0x20);
  const std::vector<uint8_t> record = sauce_encode(bin);
  file.insert(file.end(), record.begin(), record.end());
  ASSERT_TRUE(sauce_read(file.data(), file.size(), r, content));
  EXPECT_EQ(80, sauce_width(r, content));
  EXPECT_EQ(25, sauce_height(r, content));
  EXPECT_TRUE(sauce_findings(r, content).empty());

  // A record of some other kind of file states no size and finds nothing to report.
  Sauce audio;
  audio.data_type = 4;
  audio.flags = sauce_flag_ice;
  EXPECT_EQ(0, sauce_width(audio, 0));
  EXPECT_FALSE(sauce_ice(audio));
  EXPECT_TRUE(sauce_findings(audio, 0).empty());
}

}  // namespace
