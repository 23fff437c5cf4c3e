// The line look-over's parts that its files share: one parameter as written with the columns of
// its bytes, the words of a text, a lexer fault's place in a line, and the look-over of one line
// (tools/script_lint.cpp: the lines and their parameters; tools/lint_codes.cpp: the inline codes
// of texts). Only those two files include it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/script/lexer.h"
#include "tools/finding.h"
#include "tools/script_lint.h"

namespace line_lint {

// A letter, digit or byte above 127: what a caller reads as part of a word.
bool is_word_char(unsigned char c);

// The lexer's colour names, in its order.
const std::vector<std::string>& colour_names();

// One parameter as written: the text the reader makes of it, and the column of each of its bytes.
struct RawParameter {
  std::string text;
  std::vector<int> columns;
  bool quoted = false;
};

// The parameters of a line from byte start on, as the reader splits them, with columns. rest is
// where a quoted keyword's text ended (the index after its closing quote), or npos.
struct RawParameters {
  std::vector<RawParameter> items;
  size_t rest = std::string::npos;
  bool complete = false;  // split to the end without an error
};

// Into out, whose texts keep their room from line to line; scratch holds the split on the way.
void scan_parameters(const std::string& line, size_t start, bool quoted_keyword,
                     ParameterList& scratch, RawParameters& out);

// Whether t[from, to) holds a letter or digit outside the delimited codes: words the caller reads.
bool shows_word(const std::string& t, size_t from, size_t to);

// Where a lexer fault's word stands in t[from, to): the first place at or after from + hint (else
// from from) whose bytes spell it, blanks inside skipped as the reader drops them; its byte
// columns in the line through columns, or empty when the word is not there as it is written
// (an escape between its bytes).
LineSpan fault_span(const std::string& t, const std::vector<int>& columns, size_t from, size_t to,
                    size_t hint, const Fault& fault);

// Which text a rendered parameter is, for the words of a finding.
enum class TextKind { option, help, task, print_start, print_end };

class LineLint {
 public:
  LineLint(const LintContext& c, bool utf8, std::vector<Finding>& out)
      : c_(c), utf8_(utf8), out_(out), split_(new ParameterList) {}

  void line(const ReaderLine& l);
  LintResult result;

 private:
  // A warning at byte column (1-based; 0 for the whole line) of the line.
  void add(int column, Check check, std::string message) {
    out_.push_back(finding_at(c_.file, line_, *text_, column, utf8_, Severity::warning, check,
                              std::move(message)));
  }
  // The last finding's word, and its "did you mean" (the word written as text).
  void mend_last(LineSpan word, std::string text = {}) {
    out_.back().word = word;
    if (!word || text.empty()) return;
    out_.back().mend = word;
    out_.back().mend_text = std::move(text);
  }
  // Byte column of the line as the editor shows it, for the words of a finding.
  std::string at(int column) const {
    return std::to_string(editor_column(*text_, line_, column, utf8_).column);
  }
  void allow_directive(const std::string& comment);
  void check_escapes(const std::string& line, const RawParameters& ps);
  void check_after_quote(const std::string& line, const RawParameters& ps, const char* keyword);
  void check_number(const char* keyword, const RawParameter& p, int count);
  void check_key(const char* keyword, const RawParameter& p);
  void check_text(const RawParameter& p, TextKind kind, const std::string& who);
  void report_code(const RawParameter& p, size_t i, size_t j, TextKind kind,
                   const std::string& who);

  const LintContext& c_;
  const bool utf8_;  // columns count UTF-8 characters
  std::vector<Finding>& out_;
  int line_ = 0;
  const std::string* text_ = nullptr;  // the line's bytes
  // Default-initialised: the splitter writes what it hands back, so its buffers are not zeroed.
  std::unique_ptr<ParameterList> split_;
  RawParameters parameters_;  // the line's, as scan_parameters makes them
  int options_ = 0;
  int tasks_ = 0;
};

}  // namespace line_lint
