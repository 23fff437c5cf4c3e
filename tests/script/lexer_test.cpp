#include "engine/script/lexer.h"
#include "engine/script/engine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/script/reader.h"
#include "tests/support/fake_host.h"

namespace {

using namespace std::string_literals;

// The pieces of bytes as "number:text" with + for a continuation and | for a piece that ends a
// physical line (at a line feed, or the end: $).
std::vector<std::string> pieces(const std::string& bytes) {
  auto source = std::make_unique<ScriptLineSource>(bytes.data(), bytes.size());
  auto line = std::make_unique<ScriptLine>();
  std::vector<std::string> out;
  while (source->read(*line)) {
    std::string text(line->text, line->length);
    if (text.size() > 12) text = text.substr(0, 3) + "..." + std::to_string(text.size());
    out.push_back(std::to_string(line->number) + (line->continuation ? "+" : ":") + text +
                  (line->ends_physical ? (line->line_feed ? "|" : "$") : "") + "/" +
                  std::to_string(line->piece_length));
  }
  return out;
}

TEST(ScriptLines, PiecesAsTheReaderCountsThem) {
  const std::string full(1023, 'x');
  struct Case {
    std::string bytes;
    std::vector<std::string> expected;
  } cases[] = {
      {"", {}},
      {"a\nb", {"1:a|/2", "2:b$/1"}},
      {"a\r\n\r\nb\r", {"1:a|/2", "2:|/1", "3:b$/2"}},  // a lone CR ends the text
      {"a\rb\n", {"1:a|/4"}},
      {"a\x1A"
       "b\nc\0d\n"s,
       {"1:a|/4", "2:c|/4"}},
      // 1023 bytes fill a read; the LF after them is a blank line of its own.
      {full + "\nz", {"1:xxx...1023/1023", "2+|/1", "3:z$/1"}},
      {full, {"1:xxx...1023$/1023"}},
      {full + "yz\n", {"1:xxx...1023/1023", "2+yz|/3"}},
      // CR LF counts as one byte of the read.
      {std::string(1022, 'x') + "\r\nq", {"1:xxx...1022|/1023", "2:q$/1"}},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, pieces(c.bytes)) << c.bytes.substr(0, 20);
}

// Memory and a file read alike, to the byte: the pieces above, through the whole reader.
TEST(ScriptLines, FileAndMemoryLoadAlike) {
  const std::string full = ";" + std::string(1022, 'x');
  const std::string scripts[] = {
      "menu \"A\"\r\nrestart\x1A junk\nhotkey q\rbogus\r\n",
      full + "\nbogus\n",
      full + "task \"rest\"\n",
      std::string(1021, ';') + "\r\nbogus\r\n",
      "menu \"" + std::string(1100, 'a') + "\"\n",
      "menu \"A\"\nrestart\0 bogus\nbogus\n"s,
      "menu \"A\"\nhelp \"no end",
      "",
  };
  char dir_pattern[] = "/tmp/vandrel-lexer-XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir_pattern));
  const std::string path = std::string(dir_pattern) + "/S.VSC";
  FakeHost host;
  Engine from_file(host);
  Engine from_memory(host);
  from_file.reader.script_name = from_memory.reader.script_name = "S.VSC";
  for (const std::string& s : scripts) {
    std::ofstream(path, std::ios::binary) << s;
    const bool file_ok = load_script(from_file, path.c_str());
    EXPECT_EQ(file_ok, load_script_bytes(from_memory, s.data(), s.size())) << s.substr(0, 20);
    EXPECT_EQ(from_file.reader.error_text, from_memory.reader.error_text);
    EXPECT_EQ(from_file.reader.error_column, from_memory.reader.error_column);
    ASSERT_EQ(from_file.script.options.size(), from_memory.script.options.size());
    for (size_t i = 0; i < from_file.script.options.size(); ++i)
      EXPECT_EQ(from_file.script.options[i].text, from_memory.script.options[i].text);
    EXPECT_EQ(from_file.script.tasks.size(), from_memory.script.tasks.size());
  }
  std::remove(path.c_str());
  rmdir(dir_pattern);
}

// A failed load gives its message, file, line and column as values; the line is the one the
// message names.
TEST(LoadErrors, LineAndColumnAsValues) {
  struct Case {
    std::string script;
    int line;
    int column;
  } cases[] = {
      {"; c\n  bogus 1\n", 2, 3},                           // the word that is no keyword
      {"menu Files\n", 1, 11},                              // where the quote should be
      {"menu \"A\"\n help \"unclosed\n", 2, 7},             // the quote left open
      {"menu \"A\"\nfunction 5,\"data\n", 2, 12},           // in a later parameter
      {"globalkey a,b,c\n", 1, 15},                         // the parameter too many
      {"globalkey a,b,c,d,e\n", 1, 19},                     // past the splitter's four
      {"restart 1\n", 1, 9},                                // one for a keyword of none
      {"globalkey \"a\" b\n", 1, 15},                       // what follows a text
      {"menu \"A\"\nhide 1\n", 2, 0},                       // too few: no place to point at
      {"task \"T\"\n\tdownkey x\n", 2, 2},                  // the keyword outside its block
      {"menu \"\xF8\" \xF8\"\"\nbogus\n", 2, 1},            // escapes do not shift lines
      {";" + std::string(1022, 'x') + "bogus\n", 2, 1},     // columns count from the piece
      {"menu" + std::string(1019, 'x') + "yz\n", 1, 1024},  // after the end of a full piece
      {"; only globals\nlog\n", 0, 0},                      // no line at all
  };
  FakeHost host;
  Engine e(host);
  e.reader.script_name = "MAIN.VSC";
  for (const Case& c : cases) {
    ASSERT_FALSE(load_script_bytes(e, c.script.data(), c.script.size())) << c.script;
    const LoadError error = load_error(e);
    EXPECT_EQ(e.reader.error_text, error.message);
    EXPECT_STREQ("MAIN.VSC", error.file);
    EXPECT_EQ(c.line, error.line) << c.script;
    EXPECT_EQ(c.column, error.column) << c.script;
    if (c.line != 0) {
      EXPECT_NE(std::string::npos,
                e.reader.error_text.find(" in line " + std::to_string(c.line) + " (MAIN.VSC)"));
    }
  }
  // A load that succeeds leaves no error behind.
  ASSERT_TRUE(load_script_bytes(e, "menu \"A\"\n", 9));
  EXPECT_STREQ("", load_error(e).message);
  EXPECT_EQ(0, load_error(e).line);
}

// Each parameter's bytes carry the column they were written at: escapes skip a column, quotes
// and trimmed blanks are not counted.
TEST(SplitLineParameters, ColumnsOfEveryByte) {
  struct Case {
    std::string line;
    size_t start;
    bool quoted_keyword;
    std::vector<std::vector<int>> columns;
    size_t rest;
  } cases[] = {
      {"hide 1 , 22", 4, false, {{6}, {10, 11}}, 0},
      {"menu \"a\xF8\"b\" junk", 5, true, {{7, 9, 10}}, 11},
      {"x \xF8 a\xF8,", 1, false, {{4, 5, 7}}, 0},  // an escaped blank stays, its column too
      {"f \"\",b", 1, false, {{}, {6}}, 0},
  };
  ParameterList list;
  for (const Case& c : cases) {
    const SplitResult r = split_line_parameters(c.line.c_str(), c.start, c.quoted_keyword, list);
    ASSERT_EQ(SplitError::none, r.error) << c.line;
    ASSERT_EQ(static_cast<int>(c.columns.size()), r.count) << c.line;
    for (int i = 0; i < r.count; ++i) {
      const Parameter& p = list.items[i];
      EXPECT_EQ(std::vector<int>(p.columns, p.columns + p.length), c.columns[i]) << c.line;
    }
    EXPECT_EQ(c.rest, r.rest) << c.line;
  }
}

// The tokens of a text, as "kind:what".
std::string tokens(const std::string& text) {
  std::string out;
  for (const char* p = text.c_str();;) {
    const InlineToken t = next_inline_token(p);
    if (t.kind == TokenKind::end) break;
    if (!out.empty()) out += ' ';
    switch (t.kind) {
      case TokenKind::text:
        out += "text:" + std::string(t.start, t.length);
        break;
      case TokenKind::literal:
        out += "literal:" + std::string(1, static_cast<char>(t.code));
        break;
      case TokenKind::single:
        out += "single:" + std::to_string(t.code);
        break;
      case TokenKind::delimited:
        out += std::string(1, static_cast<char>(t.code)) + ":" + std::string(t.body, t.body_length);
        break;
      case TokenKind::unpaired:
        out += "unpaired:" + std::string(1, static_cast<char>(t.code));
        break;
      case TokenKind::end:
        break;
    }
    p += t.length;
  }
  return out;
}

TEST(InlineTokens, CodesAsTheRendererDrawsThem) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", ""},
      {"Files\t\x01", "text:Files\t\x01"},
      {"@YELLOW@Hi %1,2%", "@:YELLOW text:Hi  %:1,2"},
      {"5%% @@ ** \xFC\xFC",
       "text:5 literal:% text:  literal:@ text:  literal:* text:  literal:\xFC"},
      {"*a\xFC\xFD", "single:42 text:a single:252 single:253"},
      {"50% off", "text:50 unpaired:% text: off"},
      {"^NAME:-10^~MAIN~$DOOR$_18_&R3&", "^:NAME:-10 ~:MAIN $:DOOR _:18 &:R3"},
      {"@@@1@", "literal:@ @:1"},  // pairs are taken from the left
      {"@1@@", "@:1 unpaired:@"},
      {"~@x@~", "~:@x@"},  // a body holds other codes' characters as they are
      {"@@", "literal:@"},
      {"@", "unpaired:@"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, tokens(c.text)) << c.text;
}

TEST(InlineTokens, BodiesReadAsTheCodesTakeThem) {
  MacroCode m;
  parse_macro(" NA ME :: 12 ", 13, m);
  EXPECT_STREQ("NAME", m.name);
  EXPECT_EQ(MacroCode::Align::centre, m.align);
  EXPECT_EQ(12, m.width);
  parse_macro("X:-999", 6, m);
  EXPECT_EQ(MacroCode::Align::right, m.align);
  EXPECT_EQ(max_macro_width, m.width);
  parse_macro("X", 1, m);
  EXPECT_FALSE(m.has_width);

  // The colour word being written: after the last comma or dash, past blanks.
  EXPECT_EQ(0, colour_word_start("YEL", 3));
  EXPECT_EQ(5, colour_word_start("7-1, BL", 7));
  EXPECT_EQ(3, colour_word_start("7-\t", 3));

  EXPECT_EQ('L', parse_move("l 4", 3).direction);
  EXPECT_EQ(4, parse_move("l 4", 3).count);
  EXPECT_EQ(-5, parse_pause(" -5 ", 4));
  // A TAB inside a count ends the number the menu reads: the reader's fault says so, as it reads
  // the body the value was read from; TABs round the number change nothing.
  for (const auto& [body, value] : {std::pair<const char*, int>{"1\t2", 1}, {" 12\t", 12}}) {
    Fault pause;
    EXPECT_EQ(value, parse_pause(body, static_cast<int>(std::strlen(body)), &pause)) << body;
    Fault move;
    const std::string code = std::string("D") + body;
    EXPECT_EQ(value, parse_move(code.c_str(), static_cast<int>(code.size()), &move).count);
    const bool inside = value == 1;
    EXPECT_EQ(inside, static_cast<bool>(pause)) << body;
    EXPECT_EQ(inside, static_cast<bool>(move)) << body;
    if (inside) {
      EXPECT_EQ(FaultKind::no_number, move.kind) << body;
    }
  }

  char name[max_file_body + 1];
  ASSERT_TRUE(file_code_name(code::screen_file, "ART\\MAIN .ANS", 13, name));
  EXPECT_STREQ("ART\\MAIN", name);
  ASSERT_TRUE(file_code_name(code::module, "DOOR.PEX", 8, name));
  EXPECT_STREQ("DOOR.PEX", name);
  const std::string too_long(max_file_body + 1, 'A');
  EXPECT_FALSE(file_code_name(code::screen_file, too_long.c_str(), max_file_body + 1, name));
  EXPECT_FALSE(file_code_name(code::screen_file, "", 0, name));

  int16_t number = 0;
  EXPECT_EQ(PositionWord::start_x, position_word(" startx ", 8, number));
  EXPECT_EQ(PositionWord::number, position_word("-40000", 6, number));
  EXPECT_EQ(INT16_MIN, number);

  // What an editor moving a text may change: the digits of each part, blanks round them left out.
  struct {
    const char* part;
    int from, to;
    PositionWord word;
    bool digits;
    int value;
  } const parts[] = {
      {" 12\t", 1, 3, PositionWord::number, true, 12},
      {"", 0, 0, PositionWord::number, true, 0},
      {" start x", 1, 8, PositionWord::start_x, false, 0},
      {"+5", 0, 2, PositionWord::number, false, 0},
      {"1 2", 0, 3, PositionWord::number, false, 0},
      {"0099999999", 0, 10, PositionWord::number, true, INT16_MAX},
  };
  for (const auto& c : parts) {
    const PositionNumber n = position_number(c.part, static_cast<int>(std::strlen(c.part)));
    EXPECT_EQ(c.from, n.from) << c.part;
    EXPECT_EQ(c.to, n.to) << c.part;
    EXPECT_EQ(c.word, n.word) << c.part;
    EXPECT_EQ(c.digits, n.digits) << c.part;
    EXPECT_EQ(c.value, n.value) << c.part;
  }
}

// Every keyword of the table is written in both editor grammars, in alternatives that are tried
// longest first wherever one name starts another (a regular expression takes the first that
// matches, the reader the longest).
std::string read_source(const char* relative) {
  std::ifstream in(std::string(VANDREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void check_grammar(const char* file, const std::regex& alternation, const std::string& separator) {
  const std::string text = read_source(file);
  ASSERT_FALSE(text.empty()) << file;
  std::set<std::string> names;
  for (std::sregex_iterator m(text.begin(), text.end(), alternation), end; m != end; ++m) {
    std::vector<std::string> group;
    const std::string list = (*m)[1];
    for (size_t from = 0;;) {
      const size_t at = list.find(separator, from);
      group.push_back(list.substr(from, at == std::string::npos ? std::string::npos : at - from));
      if (at == std::string::npos) break;
      from = at + separator.size();
    }
    for (size_t i = 0; i < group.size(); ++i) {
      names.insert(group[i]);
      for (size_t j = i + 1; j < group.size(); ++j)
        EXPECT_NE(0u, group[j].rfind(group[i], 0))
            << file << ": " << group[j] << " comes after " << group[i] << " and is never matched";
    }
  }
  for (int i = 0; i < keyword_row_count(); ++i)
    EXPECT_EQ(1u, names.count(keyword_row(i).name))
        << file << " does not know the keyword " << keyword_row(i).name;
  for (const std::string& n : names)
    EXPECT_NE(nullptr, lookup_keyword(n.c_str(), n.size())) << file << ": " << n;
}

TEST(EditorGrammars, KnowEveryKeywordOfTheTable) {
  check_grammar("editors/vim/syntax/vsc.vim", std::regex(R"(\^\\s\*\\zs\\\(([a-z\\|]+)\\\))"),
                "\\|");
  check_grammar("editors/vscode/syntaxes/vsc.tmLanguage.json",
                std::regex(R"(\(\?i:\(([a-z|]+)\)\))"), "|");
}

// The manual page vsc(5) describes every keyword of the table, in the section of its scope, with
// a synopsis that gives the table's parameters: a quoted text for a quoted keyword, one name a
// parameter separated by commas, the optional ones in brackets. Every colour name is in its
// table. The page writes a synopsis as the line after .TP, in font escapes:
// \fBfunction\fP \fInumber\fP[, \fIdata\fP].
TEST(ManualPage, DescribesEveryKeywordOfTheTableWithItsParameters) {
  const std::string page = read_source("man/vsc.5");
  ASSERT_FALSE(page.empty());
  std::vector<std::string> lines;
  for (size_t from = 0; from < page.size();) {
    const size_t end = page.find('\n', from);
    lines.push_back(page.substr(from, end - from));
    from = end == std::string::npos ? page.size() : end + 1;
  }
  const std::regex font(R"(\\f[BIRP])");
  std::map<std::string, std::string> synopsis, section;
  std::string at_section, at_subsection;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(".SH ", 0) == 0) at_section = lines[i].substr(4), at_subsection.clear();
    if (lines[i].rfind(".SS ", 0) == 0) at_subsection = lines[i].substr(4);
    if (at_section != "KEYWORDS" || lines[i] != ".TP" || i + 1 == lines.size()) continue;
    const std::string text = std::regex_replace(lines[i + 1], font, "");
    const std::string name = text.substr(0, text.find(' '));
    EXPECT_EQ(0u, synopsis.count(name)) << name << " is described twice";
    synopsis[name] = name.size() < text.size() ? text.substr(name.size() + 1) : "";
    section[name] = at_subsection;
  }
  const std::map<KeywordScope, std::string> section_of = {
      {KeywordScope::option, "Options"},
      {KeywordScope::task, "Tasks"},
      {KeywordScope::script, "The script as a whole"}};
  for (int i = 0; i < keyword_row_count(); ++i) {
    const KeywordRow& row = keyword_row(i);
    if (synopsis.count(row.name) == 0) {
      ADD_FAILURE() << "man/vsc.5 does not describe the keyword " << row.name;
      continue;
    }
    const std::string& p = synopsis[row.name];
    const auto count = [&](char c) { return static_cast<int>(std::count(p.begin(), p.end(), c)); };
    const int most = p.empty() ? 0 : count(',') + 1;
    EXPECT_EQ(row.max_parameters, most) << row.name << " " << p;
    EXPECT_EQ(row.min_parameters, most - count('[')) << row.name << " " << p;
    EXPECT_EQ(row.quoted, !p.empty() && p.front() == '"' && p.back() == '"')
        << row.name << " " << p;
    // Menu and task open their blocks: they stand in the section of the keywords they hold.
    const KeywordScope scope = row.keyword == Keyword::menu   ? KeywordScope::option
                               : row.keyword == Keyword::task ? KeywordScope::task
                                                              : row.scope;
    EXPECT_EQ(section_of.at(scope), section[row.name]) << row.name;
  }
  for (const auto& [name, text] : synopsis) {
    const KeywordRow* row = lookup_keyword(name.c_str(), name.size());
    EXPECT_TRUE(row != nullptr && name == row->name) << "man/vsc.5 describes no keyword: " << name;
  }
  for (int i = 0; i < colour_name_count; ++i)
    EXPECT_NE(std::string::npos, page.find(colour_name(i)))
        << "man/vsc.5 does not name the colour " << colour_name(i);
}

}  // namespace
