#include "tools/script_lint.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "host/types.h"
#include "tools/line_lint.h"
#include "tools/lint_words.h"

using namespace lint_words;
using namespace line_lint;

namespace line_lint {

bool is_word_char(unsigned char c) {
  return is_script_letter(c) || is_script_digit(c) || c >= 0x80;
}

const std::vector<std::string>& colour_names() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (int i = 0; i < colour_name_count; ++i) n.push_back(colour_name(i));
    return n;
  }();
  return names;
}

void scan_parameters(const std::string& line, size_t start, bool quoted_keyword,
                     ParameterList& scratch, RawParameters& out) {
  const SplitResult split = split_line_parameters(line.c_str(), start, quoted_keyword, scratch);
  out.rest = std::string::npos;
  out.complete = split.error == SplitError::none;
  out.items.resize(out.complete ? static_cast<size_t>(split.count) : 0);
  if (!out.complete) return;
  if (split.rest != 0) out.rest = split.rest;
  for (int i = 0; i < split.count; ++i) {
    const Parameter& p = scratch.items[i];
    RawParameter& r = out.items[static_cast<size_t>(i)];
    r.text.assign(p.text, p.length);
    r.columns.assign(p.columns, p.columns + p.length);
    r.quoted = p.quoted;
  }
}

bool shows_word(const std::string& t, size_t from, size_t to) {
  for (const char* p = t.c_str() + from; p < t.c_str() + to;) {
    const InlineToken token = next_inline_token(p);
    if (token.kind == TokenKind::end) break;
    if (token.kind == TokenKind::text) {
      for (const char* c = p; c < p + token.length && c < t.c_str() + to; ++c)
        if (is_script_letter(static_cast<uint8_t>(*c)) || is_script_digit(static_cast<uint8_t>(*c)))
          return true;
    }
    p += token.length;
  }
  return false;
}

LineSpan fault_span(const std::string& t, const std::vector<int>& columns, size_t from, size_t to,
                    size_t hint, const Fault& fault) {
  if (fault.word_length <= 0 || to > t.size() || to > columns.size()) return {};
  const auto match = [&](size_t a) -> size_t {
    size_t i = a;
    for (int k = 0; k < fault.word_length; ++k, ++i) {
      while (k > 0 && i < to && is_script_blank(static_cast<uint8_t>(t[i]))) ++i;
      if (i >= to || t[i] != fault.word[k]) return 0;
    }
    return i;
  };
  for (size_t start : {from + hint, from}) {
    for (size_t a = start; a < to; ++a) {
      const size_t b = match(a);
      if (b == 0) continue;
      if (columns[b - 1] - columns[a] != static_cast<int>(b - 1 - a)) return {};
      return {columns[a], columns[b - 1] + 1};
    }
  }
  return {};
}

void LineLint::allow_directive(const std::string& comment) {
  std::string rest = trimmed(comment.substr(1));
  const std::string tag = "vsccheck:";
  if (rest.size() < tag.size() || !names_equal(rest.substr(0, tag.size()).c_str(), tag.c_str()))
    return;
  rest = trimmed(rest.substr(tag.size()));
  if (rest.size() < 5 || !names_equal(rest.substr(0, 5).c_str(), "allow")) return;
  std::string word;
  for (size_t i = 5; i <= rest.size(); ++i) {
    const char c = i < rest.size() ? rest[i] : ' ';
    if (c == ',' || is_script_blank(static_cast<uint8_t>(c))) {
      if (!word.empty()) {
        if (is_check_class(word))
          result.allowed.insert(word);
        else
          add(0, Check::setting,
              "vsccheck: allow " + shown(word) + ": there is no such warning class");
      }
      word.clear();
    } else {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
  }
}

void LineLint::check_escapes(const std::string& line, const RawParameters& ps) {
  // The escape character makes the next character ordinary; written before a character that
  // needs no escape, it simply disappears: "25°C" shows "25C". A byte was escaped when the byte
  // before it on the line is an escape character that its parameter did not keep.
  if (line.find(static_cast<char>(escape_byte)) == std::string::npos) return;
  for (const RawParameter& r : ps.items) {
    for (size_t k = 0; k < r.columns.size(); ++k) {
      const int column = r.columns[k];
      if (column < 2 || static_cast<uint8_t>(line[static_cast<size_t>(column) - 2]) != escape_byte)
        continue;
      if (k > 0 && r.columns[k - 1] == column - 1) continue;  // the escape is this byte's text
      const size_t p = static_cast<size_t>(column) - 2;
      const uint8_t next = static_cast<uint8_t>(line[p + 1]);
      const bool needed = next == '"' || next == escape_byte || next == ',' || next == ';' ||
                          (!r.quoted && is_script_blank(next));
      if (!needed)
        add(static_cast<int>(p) + 1, Check::code,
            "the \u00b0 at column " + at(static_cast<int>(p) + 1) +
                " only makes the character after it ordinary, so it is not shown itself (" +
                shown(line.substr(p, 2)) + " shows as " + shown(line.substr(p + 1, 1)) +
                "); write \u00b0\u00b0 for a degree sign");
    }
  }
}

void LineLint::check_after_quote(const std::string& line, const RawParameters& ps,
                                 const char* keyword) {
  if (ps.rest == std::string::npos || ps.items.empty()) return;
  size_t p = ps.rest;
  while (p < line.size() && is_script_blank(static_cast<uint8_t>(line[p]))) ++p;
  if (p == line.size() || line[p] == ';') return;
  const std::string& text = ps.items[0].text;
  const int column = static_cast<int>(p) + 1;
  if (!text.empty() && text.back() == '\\') {
    add(column, Check::parameter,
        std::string(keyword) +
            ": a backslash does not protect a double quote: the text ends at "
            "column " +
            at(static_cast<int>(ps.rest)) + " and the rest of the line is ignored; write " +
            "\u00b0\" for a double quote inside a text");
    return;
  }
  add(column, Check::parameter,
      std::string(keyword) + ": the text ends at the double quote in column " +
          at(static_cast<int>(ps.rest)) + "; what follows (" + shown(trimmed(line.substr(p))) +
          ") is ignored. Put a ; before a comment, and write \u00b0\" for a double quote inside "
          "a text");
}

void LineLint::check_number(const char* keyword, const RawParameter& p, int count) {
  Fault fault;
  const int16_t value = parse_number(p.text.c_str(), &fault);
  if (!fault) return;
  const std::string t = trimmed(p.text);
  const int column = p.columns.empty() ? 0 : p.columns[0];
  if (fault.kind == FaultKind::wrapped) {
    add(column, Check::parameter,
        std::string(keyword) + " " + shown(t) + ": numbers are 16-bit, so this reads as " +
            std::to_string(value));
    return;
  }
  std::string message =
      std::string(keyword) + " " + shown(t) + ": reads as the number " + std::to_string(value);
  const std::string rest = fault.word;
  if (fault.kind == FaultKind::no_number)
    message += " (it is no number)";
  else
    message += "; the rest (" + shown(rest) + ") is ignored";
  if (std::strcmp(keyword, "function") == 0 && count == 1 && fault.kind == FaultKind::trailing)
    message += ". Did you mean function " + t.substr(0, static_cast<size_t>(fault.number)) + "," +
               shown(rest) + " (a comma before the data)?";
  add(column, Check::parameter, message);
}

void LineLint::check_key(const char* keyword, const RawParameter& p) {
  Fault fault;
  key_value(p.text.c_str(), &fault);
  if (!fault) return;
  const std::string& t = p.text;
  const int column = p.columns.empty() ? 0 : p.columns[0];
  struct Named {
    const char* name;
    int key;  // 0: a key that never reaches a menu
  };
  // Keys by the names a sysop may write for them, with the number the script takes.
  static constexpr Named named_keys[] = {
      {"ESC", key_escape},  {"ESCAPE", key_escape},
      {"ENTER", key_enter}, {"RETURN", key_enter},
      {"CR", key_enter},    {"SPACE", key_space},
      {"TAB", '\t'},        {"BACKSPACE", '\b'},
      {"BS", '\b'},         {"HOME", key_home},
      {"UP", key_up},       {"LEFT", key_left},
      {"RIGHT", key_right}, {"END", key_end},
      {"DOWN", key_down},   {"PGUP", 0},
      {"PGDN", 0},          {"PAGEUP", 0},
      {"PAGEDOWN", 0},      {"INS", 0},
      {"INSERT", 0},        {"DEL", 0},
      {"DELETE", 0},
  };
  const std::string u = folded(trimmed(t));
  std::string hint;
  for (const Named& n : named_keys) {
    if (u != n.name) continue;
    hint = n.key != 0 ? "; for that key write #" + std::to_string(n.key)
                      : "; that key never reaches a menu";
  }
  if (hint.empty() && u.size() >= 2 && u.size() <= 3 && u[0] == 'F' &&
      std::all_of(u.begin() + 1, u.end(),
                  [](char c) { return is_script_digit(static_cast<uint8_t>(c)); }))
    hint = "; function keys never reach a menu";
  if (hint.empty() && std::all_of(t.begin(), t.end(),
                                  [](char c) { return is_script_digit(static_cast<uint8_t>(c)); }))
    hint = "; did you mean #" + t + " (a key by its number)?";
  add(column, Check::parameter,
      std::string(keyword) + " " + shown(t) + ": only the first character counts, so the key is " +
          shown(t.substr(0, 1)) + hint);
  Fault whole;  // the key as written
  whole.set(FaultKind::more_characters, t.c_str(), static_cast<int>(t.size()), 0);
  const LineSpan word = fault_span(t, p.columns, 0, t.size(), 0, whole);
  mend_last(word, hint.rfind("; did you mean #", 0) == 0 ? "#" + t : std::string());
}

void LineLint::line(const ReaderLine& l) {
  line_ = l.number;
  text_ = &l.text;
  const std::string& s = l.text;
  const KeywordLine k = find_keyword_line(s.c_str(), s.size());
  const size_t p = k.word.start;
  if (k.empty) {
    if (p < s.size()) allow_directive(s.substr(p));  // a comment line
    return;
  }
  const KeywordRow* row = k.row;
  if (row == nullptr) return;   // the reader refuses the line; explain_load_error says more
  if (k.quote_missing) return;  // "\" expected"
  const size_t letters = k.word.letters;
  const std::string word = s.substr(p, letters);
  const char* keyword = row->name;
  const bool exact = names_equal(word.c_str(), keyword);
  const size_t start = k.parameters;
  if (row->keyword == Keyword::menu) ++options_;
  if (row->keyword == Keyword::task) ++tasks_;

  scan_parameters(s, start, row->quoted, *split_, parameters_);
  const RawParameters& ps = parameters_;
  const int count = static_cast<int>(ps.items.size());
  if (!ps.complete || count < row->min_parameters || count > row->max_parameters) return;

  if (!exact) {
    const std::string rest_of_word = word.substr(std::strlen(keyword));
    const size_t after_word = p + letters;
    std::string after = trimmed(s.substr(after_word, s.find(';', after_word) - after_word));
    if (row->quoted) {
      add(static_cast<int>(p) + 1, Check::keyword,
          shown(word) + " is read as the keyword " + keyword + " (the rest of the word, " +
              shown(rest_of_word) + ", is skipped); write " + keyword);
      return;
    }
    if (!after.empty() && after[0] != ',') {
      add(static_cast<int>(p) + 1, Check::keyword,
          shown(word) + " " + shown(after) + " is read as the keyword " + keyword +
              " with the parameter " + shown(ps.items[0].text) +
              " (the rest of the word starts it); did you mean " + keyword + " " + shown(after) +
              "?");
      // The word and what follows it up to the comment: the keyword, a blank, and the rest.
      size_t from = after_word;
      while (from < s.size() && is_script_blank(static_cast<uint8_t>(s[from]))) ++from;
      if (s.compare(from, after.size(), after) == 0) {
        out_.back().word = {static_cast<int>(p) + 1, static_cast<int>(p + letters) + 1};
        out_.back().mend = {static_cast<int>(p) + 1, static_cast<int>(from + after.size()) + 1};
        out_.back().mend_text = std::string(keyword) + " " + after;
      }
      return;
    }
  }

  check_escapes(s, ps);
  check_after_quote(s, ps, keyword);

  for (int i = 0; i < count; ++i) {
    const RawParameter& r = ps.items[static_cast<size_t>(i)];
    switch (i == 0 ? row->first : row->rest) {
      case ParameterKind::number:
        check_number(keyword, r, count);
        break;
      case ParameterKind::key:
        check_key(keyword, r);
        break;
      case ParameterKind::drawn_text:
        switch (row->keyword) {
          case Keyword::menu:
            check_text(r, TextKind::option, "option " + std::to_string(options_));
            break;
          case Keyword::help:
            if (options_ > 0)
              check_text(r, TextKind::help, "option " + std::to_string(options_) + " (help)");
            break;
          case Keyword::task:
            check_text(r, TextKind::task, "task " + std::to_string(tasks_));
            break;
          case Keyword::printstart:
            check_text(r, TextKind::print_start, "printstart");
            break;
          default:
            check_text(r, TextKind::print_end, "printend");
            break;
        }
        break;
      case ParameterKind::none:
      case ParameterKind::text:
      case ParameterKind::keys:
        break;
    }
  }
}

}  // namespace line_lint

LintResult lint_script(const LintContext& c, const std::string& bytes, std::vector<Finding>& out) {
  const std::vector<ReaderLine> lines = reader_lines(bytes);
  LineLint lint(c, editor_reads_utf8(bytes), out);
  for (const ReaderLine& l : lines) {
    if (l.continuation) continue;  // a piece of a line already reported as too long
    lint.line(l);
    if (l.physical_length > line_buffer_size - 1)
      out.push_back({c.file, l.number, 0, Severity::warning, check_name(Check::long_line),
                     "this line is " + std::to_string(l.physical_length) +
                         " characters long: the reader takes " +
                         std::to_string(line_buffer_size - 1) +
                         " at a time and reads the rest "
                         "as line " +
                         std::to_string(l.number + 1) + " of its own"});
  }
  lint_encoding(c, bytes, lines, out);
  return lint.result;
}
