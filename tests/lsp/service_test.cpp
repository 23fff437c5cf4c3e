// The language service on small scripts: where diagnostics sit in the editor's units, and what
// hovers, completions, definitions, the outline and code actions answer.
#include "lsp/language_service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/script/lexer.h"
#include "lsp/doc_texts.h"
#include "tests/support/temp_dir.h"

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

ServiceOptions options(PositionEncoding e = PositionEncoding::utf16) {
  ServiceOptions o;
  o.encoding = e;
  o.find_screen_file = player_screen_file;
  return o;
}

std::string where(const TextRange& r) {
  return std::to_string(r.start.line) + ":" + std::to_string(r.start.character) + "-" +
         std::to_string(r.end.line) + ":" + std::to_string(r.end.character);
}

const Diagnostic* find(const std::vector<Diagnostic>& ds, const std::string& code) {
  for (const Diagnostic& d : ds)
    if (d.code == code) return &d;
  return nullptr;
}

std::vector<std::string> labels(const std::vector<CompletionEntry>& es) {
  std::vector<std::string> out;
  for (const CompletionEntry& e : es) out.push_back(e.label);
  return out;
}

bool has(const std::vector<std::string>& v, const std::string& s) {
  return std::find(v.begin(), v.end(), s) != v.end();
}

}  // namespace

// Each character of code page 437 is one byte of the script; the editor counts it as one UTF-16
// unit, or as its UTF-8 bytes; a character the code page lacks stands as '?' and keeps its width.
TEST(TextMapTest, PositionsInBothUnits) {
  const std::string text =
      "a\xE2\x94\x80"
      "b\r\nc\xE2\x82\xAC"
      "d\xF0\x9F\x98\x80"
      "e\rf";
  struct Case {
    PositionEncoding encoding;
    size_t offset;
    TextPosition position;
  } cases[] = {
      {PositionEncoding::utf16, 2, {0, 2}},  // after a, box drawing
      {PositionEncoding::utf8, 2, {0, 4}},
      {PositionEncoding::utf16, 7, {1, 2}},  // after c, euro sign (missing)
      {PositionEncoding::utf8, 7, {1, 4}},
      {PositionEncoding::utf16, 9, {1, 5}},  // after d and an emoji (two units)
      {PositionEncoding::utf8, 9, {1, 9}},
      {PositionEncoding::utf16, 11, {2, 0}},  // a lone CR ends a line, as editors count
  };
  for (const Case& c : cases) {
    TextMap m;
    m.assign(text, c.encoding);
    EXPECT_EQ(m.bytes(), std::string("a\xC4"
                                     "b\r\nc?d?e\rf"));
    EXPECT_EQ(m.position(c.offset), c.position) << c.offset;
    EXPECT_EQ(m.offset(c.position), c.offset) << c.offset;
    ASSERT_EQ(m.missing().size(), 2u);
    EXPECT_EQ(m.missing()[0].code_point, U'\u20AC');
  }
  // Past a line's end: that end; past the last line: the end of the text.
  TextMap m;
  m.assign(text, PositionEncoding::utf16);
  EXPECT_EQ(m.offset({0, 99}), 3u);
  EXPECT_EQ(m.offset({99, 0}), m.bytes().size());
}

// Every keyword has the guide's text for its hover (a keyword added without its docs has none).
TEST(ServiceTest, EveryKeywordHasItsGuideText) {
  for (int r = 0; r < keyword_row_count(); ++r) {
    const DocKeyword* d = doc_keyword(keyword_row(r).name);
    ASSERT_NE(d, nullptr) << keyword_row(r).name;
    EXPECT_THAT(d->paragraph, HasSubstr(std::string("`") + keyword_row(r).name)) << d->name;
  }
}

// A finding's column after box drawing: the checker counts bytes of code page 437, the editor
// UTF-16 units or UTF-8 bytes.
TEST(ServiceTest, DiagnosticsAtTheEditorsPlace) {
  TempDir dir;
  const std::string text = "menu \"\xE2\x94\x80\xE2\x94\x80%5,5%@YELOW@Alpha\"\n  hotkey A\n";
  // The range is the colour word the finding names, YELOW.
  for (const auto& [encoding, range] : {std::pair{PositionEncoding::utf16, "0:14-0:19"},
                                        std::pair{PositionEncoding::utf8, "0:18-0:23"}}) {
    ScriptDocument d(dir.path() + "/A.VSC", text, options(encoding));
    const Diagnostic* code = find(d.diagnostics(), "code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(where(code->range), range);
    EXPECT_EQ(code->severity, Severity::warning);
    EXPECT_THAT(code->message, HasSubstr("did you mean YELLOW?"));
  }
}

TEST(ServiceTest, LoadErrorOverlapAndMissingCharacter) {
  TempDir dir;
  ScriptDocument d(
      dir.path() + "/B.VSC",
      "menu \"%5,5%@7,112@Alpha\"\nmenu \"%5,5%@7,112@Beta \xE2\x82\xAC\"\n  hotkee B\n",
      options());
  const std::vector<Diagnostic>& ds = d.diagnostics();
  const Diagnostic* load = find(ds, "load");
  ASSERT_NE(load, nullptr);
  EXPECT_EQ(load->severity, Severity::error);
  EXPECT_EQ(load->range.start.line, 2);
  const Diagnostic* encoding = find(ds, "encoding");
  ASSERT_NE(encoding, nullptr);
  EXPECT_EQ(where(encoding->range), "1:23-1:24");
  EXPECT_THAT(encoding->message, HasSubstr("U+20AC"));
  // The reader stops at line 3, so the overlap is checked on a script that loads.
  ScriptDocument ok(dir.path() + "/C.VSC",
                    "menu \"%5,5%@7,112@Alpha\"\nmenu \"%5,5%@7,112@Beta\"\n", options());
  const Diagnostic* overlap = find(ok.diagnostics(), "overlap");
  ASSERT_NE(overlap, nullptr);
  EXPECT_EQ(overlap->range.start.line, 1);
  ASSERT_EQ(overlap->related.size(), 1u);
  EXPECT_EQ(where(overlap->related[0].range), "0:0-0:24");
}

TEST(ServiceTest, Hovers) {
  TempDir dir;
  dir.write("MAIN.ANS", "\x1b[2J");
  const std::string text =
      "show \"MAIN\"\n"                                                  // 0
      "menu \"%6,8%@LIGHTGRAY,BLACK-CYAN@Files&R3&x^NAME:12^~NEWS~\"\n"  // 1
      "  hotkey F\n"                                                     // 2
      "  downgoto 2\n"                                                   // 3
      "menu \"%6,9%@7,48@Mail\"\n"                                       // 4
      "  hotkey f\n"                                                     // 5
      "globalkey #27,G\n"                                                // 6
      "globalkey #20480,D\n"                                             // 7
      "menu \"% 7 , 10 %@ ,PURPLE@Quit\"\n";                             // 8
  ScriptDocument d(dir.path() + "/MAIN.VSC", text, options());
  struct Case {
    TextPosition at;
    const char* range;
    std::vector<std::string> says;
  } cases[] = {
      {{0, 1}, "0:0-0:4", {"**show**", "names the screen file drawn first"}},
      {{0, 7}, "0:6-0:10", {"MAIN.ANS`, beside the script"}},
      {{1, 7}, "1:6-1:11", {"lands at column 6, row 8"}},
      {{1, 12}, "1:11-1:33", {"normal: LIGHTGRAY on BLACK (7)", "highlighted: BLACK on CYAN (48)"}},
      {{8, 7}, "8:6-8:16", {"lands at column 7, row 10"}},
      {{8, 18}, "8:16-8:26", {"normal: the colour in force", "`PURPLE` is no colour"}},
      {{1, 39}, "1:38-1:42", {"Moves the cursor 3 columns to the right", "column 14, row 8"}},
      {{1, 45}, "1:43-1:52", {"Macro** `NAME`", "`John Doe`", "Width: 12, left-aligned"}},
      {{1, 54}, "1:52-1:58", {"No screen file `NEWS`"}},
      {{2, 9}, "2:9-2:10", {"`F` (either letter case)", "Chooses option 1"}},
      {{5, 9}, "5:9-5:10", {"option 1 has the same hotkey and comes first"}},
      {{3, 11}, "3:11-3:12", {"**Option 2** (line 5): Mail"}},
      {{6, 11}, "6:10-6:13", {"Escape (`#27`)", "A global key"}},
      {{7, 11}, "7:10-7:16", {"Down (`#20480`)", "takes this key away from the light bar"}},
  };
  for (const Case& c : cases) {
    const std::optional<HoverInfo> h = d.hover(c.at);
    ASSERT_TRUE(h.has_value()) << c.at.line << ":" << c.at.character;
    EXPECT_EQ(where(h->range), c.range) << h->markdown;
    for (const std::string& s : c.says) EXPECT_THAT(h->markdown, HasSubstr(s));
  }
  // A link the menu never follows: a key earlier in the key order takes its cursor key.
  struct Link {
    const char* script;
    const char* says;
  } links[] = {
      {"menu \"a\"\n  downgoto 2\nmenu \"b\"\n", "**Option 2** (line 3): b"},
      {"menu \"a\"\n  downgoto 2\n  downkey Q\nmenu \"b\"\n", "this option's downkey takes Down"},
      {"menu \"a\"\n  downgoto 2\nmenu \"b\"\n  hotkey #20480\n", "option 2's hotkey takes Down"},
      {"globalkey #20480,D\nmenu \"a\"\n  downgoto 2\nmenu \"b\"\n", "a global key takes Down"},
  };
  for (const Link& k : links) {
    ScriptDocument link(dir.path() + "/L.VSC", k.script, options());
    const int line = std::string(k.script).rfind("globalkey", 0) == 0 ? 2 : 1;
    const std::optional<HoverInfo> h = link.hover({line, 11});
    ASSERT_TRUE(h.has_value()) << k.script;
    EXPECT_THAT(h->markdown, HasSubstr(k.says)) << k.script;
    if (k.says[0] == '*') {
      EXPECT_THAT(h->markdown, Not(HasSubstr("Never used"))) << k.script;
    }
  }
  // Comments, blanks and places past the end have none.
  EXPECT_FALSE(d.hover({2, 0}).has_value());
  EXPECT_FALSE(d.hover({99, 99}).has_value());
}

TEST(ServiceTest, CompletionsByPlace) {
  TempDir dir;
  const std::string text =
      "hot\n"                      // 0: before any option: no option keywords
      "menu \"@YELLOW,WHITE-CY\n"  // 1: in a colour code, after the dash
      "  hot\n"                    // 2: in an option
      "  hotkey \n"                // 3: a key
      "task \"^BBS\n";             // 4: in a macro
  ScriptDocument d(dir.path() + "/C.VSC", text, options());
  const std::vector<std::string> first = labels(d.completion({0, 3}));
  EXPECT_TRUE(has(first, "show"));
  EXPECT_FALSE(has(first, "hotkey"));
  EXPECT_FALSE(has(first, "wait"));
  EXPECT_TRUE(has(labels(d.completion({2, 5})), "hotkey"));
  const std::vector<CompletionEntry> colours = d.completion({1, 22});
  EXPECT_TRUE(has(labels(colours), "CYAN"));
  EXPECT_TRUE(has(labels(colours), "BLINK"));
  EXPECT_EQ(where(colours.at(0).replace), "1:20-1:22");
  const std::vector<CompletionEntry> keys = d.completion({3, 9});
  EXPECT_TRUE(has(labels(keys), "#27"));
  EXPECT_EQ(where(keys.at(0).replace), "3:9-3:9");
  const std::vector<CompletionEntry> macros = d.completion({4, 10});
  EXPECT_TRUE(has(labels(macros), "BBSNAME"));
  EXPECT_EQ(where(macros.at(0).replace), "4:7-4:10");
}

TEST(ServiceTest, DefinitionsAndOutline) {
  TempDir dir;
  dir.write("NEWS.ASC", "news");
  const std::string text =
      "menu \"%5,5%@7,112@ Read  @14,30@mail\"\n  downgoto 2\n  hotkey R\n"
      "task \"~NEWS~\"\n  wait 18\n"
      "menu \"%5,6%@7,112@\"\n";
  ScriptDocument d(dir.path() + "/D.VSC", text, options());
  const std::vector<Target> link = d.definition({1, 11});
  ASSERT_EQ(link.size(), 1u);
  EXPECT_EQ(link[0].path, "");
  EXPECT_EQ(link[0].range.start.line, 5);
  const std::vector<Target> file = d.definition({3, 8});
  ASSERT_EQ(file.size(), 1u);
  EXPECT_EQ(file[0].path, dir.path() + "/NEWS.ASC");
  std::vector<std::string> outline;
  for (const Symbol& s : d.symbols())
    outline.push_back(s.detail + " " + s.name + " " + where(s.range));
  EXPECT_THAT(outline, ElementsAre("option 1 Read mail 0:0-2:10", "task 1 task 1 3:0-4:9",
                                   "option 2 option 2 5:0-5:19"));
}

// A diagnostic covers the word its finding names (a lexer fault's word, a misspelt keyword or
// key), and a "did you mean" mends the bytes the checker says, in a second colour half too.
TEST(ServiceTest, WordsAndMendsAsTheCheckerNamesThem) {
  TempDir dir;
  ScriptDocument d(dir.path() + "/W.VSC",
                   "menu \"%5,X%a&Q3&b_1x_c@7,BLU@d\"\n"  // 0
                   "  hotkeys F\n"                        // 1
                   "  hotkey 27\n"                        // 2
                   "  hotkee A\n",                        // 3
                   options());
  std::vector<std::string> ranges;
  for (const Diagnostic& g : d.diagnostics())
    if (g.code != "load") ranges.push_back(g.code + " " + where(g.range));
  EXPECT_THAT(ranges,
              ElementsAre("code 0:9-0:10", "code 0:13-0:14", "code 0:18-0:20", "code 0:25-0:28",
                          "keyword 1:2-1:9", "parameter 2:9-2:11", "keyword 3:2-3:8"));
  std::vector<std::string> mends;
  for (const Action& a : d.code_actions({{0, 0}, {9, 0}}))
    for (const TextEdit& e : a.edits) mends.push_back(where(e.range) + " " + e.text);
  EXPECT_THAT(mends,
              ElementsAre("0:25-0:28 BLUE", "1:2-1:11 hotkey F", "2:9-2:11 #27", "3:2-3:8 hotkey"));
}

TEST(ServiceTest, CodeActions) {
  TempDir dir;
  ScriptDocument d(dir.path() + "/E.VSC", "menu \"%5,5%@YELOW@Alpha\"\n  hotkey 12\n  hotkee A\n",
                   options());
  std::vector<std::string> mends;
  for (const Action& a : d.code_actions({{0, 0}, {9, 0}}))
    for (const TextEdit& e : a.edits) mends.push_back(where(e.range) + " " + e.text);
  EXPECT_THAT(mends, ElementsAre("0:12-0:17 YELLOW", "1:9-1:11 #12", "2:2-2:8 hotkey"));
  // A range that touches one diagnostic gets its mend alone.
  EXPECT_EQ(d.code_actions({{1, 9}, {1, 9}}).size(), 1u);

  // A script saved as UTF-8 and opened as code page 437 shows "Caf├⌐"; converted it is "Café".
  ScriptDocument utf8(dir.path() + "/F.VSC", "menu \"Caf\xE2\x94\x9C\xE2\x8C\x90\"\n", options());
  std::vector<Action> actions = utf8.code_actions({{0, 0}, {0, 0}});
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_THAT(actions[0].title, HasSubstr("UTF-8 to code page 437"));
  EXPECT_EQ(actions[0].edits.at(0).text, "menu \"Caf\xC3\xA9\"\n");
  EXPECT_EQ(where(actions[0].edits.at(0).range), "0:0-1:0");
}
