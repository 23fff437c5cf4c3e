// The line look-over of the inline codes in texts: what the renderer reads in each delimited code,
// as the lexer's readers say, and why it is not what it looks like.
#include "tools/line_lint.h"

#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "engine/startup/probe.h"
#include "host/types.h"
#include "tools/lint_words.h"

using namespace lint_words;

namespace line_lint {

// What the renderer reads in a delimited code, as the lexer's readers say, and why it is not what
// it looks like.
void LineLint::report_code(const RawParameter& p, size_t i, size_t j, TextKind kind,
                           const std::string& who) {
  const std::string& t = p.text;
  const unsigned char code = static_cast<unsigned char>(t[i]);
  const char* const body = t.c_str() + i + 1;
  const int length = static_cast<int>(j - i - 1);
  const int column = p.columns[i];
  const bool prose = body_reads_as_words(code, body, length);
  Fault fault;
  size_t hint = 0;    // where in the body the reader's fault column counts from
  std::string meant;  // a colour name for the faulty word
  // The words of a finding, made only for a code that has one.
  const auto report = [&](const std::string& problem, const std::string& effect) {
    const std::string where = "columns " + at(p.columns[i]) + " and " + at(p.columns[j]);
    const std::string seen = shown(t.substr(i, j - i + 1));
    std::string m = who + ": " + seen + " (" + where + ") " + problem + ": " + effect;
    if (prose)
      m += "; to show the character itself write " + std::string(2, static_cast<char>(code));
    add(column, Check::code, m);
    if (fault) mend_last(fault_span(t, p.columns, i + 1, j, hint + fault.column, fault), meant);
  };

  switch (code) {
    case code::colour: {
      const ColourHalves halves = colour_halves(body, length);
      for (int half = 0; half < (halves.pair ? 2 : 1); ++half) {
        if (half == 0)
          colour_spec_value(halves.normal, halves.normal_length, &fault);
        else
          colour_spec_value(halves.highlighted, halves.highlighted_length, &fault);
        if (!fault) continue;
        hint = half == 0 ? 0 : static_cast<size_t>(halves.highlighted - body);
        const std::string word = shown(fault.word);
        std::string problem = "is no colour";
        switch (fault.kind) {
          case FaultKind::colour_number:
            problem += ": a colour number is 0 to 255";
            break;
          case FaultKind::no_number:
            problem += ": " + word + " is no number";
            break;
          case FaultKind::no_colour_name: {
            problem += ": " + word + " is no colour name";
            const std::string guess = nearest(fault.word, colour_names());
            if (!guess.empty() && !prose) {
              problem += " (did you mean " + guess + "?)";
              meant = guess;
            }
            break;
          }
          case FaultKind::colour_above_255:
            problem += ": " + word + " is above 255";
            break;
          case FaultKind::background_above_7:
            problem +=
                ": the background " + word + " is above 7 (backgrounds are the colours 0 to 7)";
            break;
          default:
            break;
        }
        report(problem, "the colour in force stays and the caller sees none of it");
        result.bad_colour_lines.insert(line_);
        return;
      }
      return;
    }
    case code::position: {
      const PositionParts parts = position_parts(body, length);
      int16_t number = 0;
      position_word(parts.x, parts.x_length, number, &fault);
      if (!fault && parts.has_y) {
        position_word(parts.y, parts.y_length, number, &fault);
        hint = static_cast<size_t>(parts.y - body);
      }
      if (!fault) return;
      const int x = c_.probe->position_value(parts.x, parts.x_length);
      const int y = parts.has_y ? c_.probe->position_value(parts.y, parts.y_length) : 0;
      std::string effect = "the caller sees none of it and the text goes on ";
      if (x == 0 && y == 0)
        effect += "where the cursor is";
      else if (x == 0)
        effect += "at row " + std::to_string(y) + " of the same column";
      else if (y == 0)
        effect += "at column " + std::to_string(x) + " of the same row";
      else
        effect += "at column " + std::to_string(x) + ", row " + std::to_string(y);
      report("is read as a position, but " + shown(fault.word) + " is no number", effect);
      result.bad_place_lines.insert(line_);
      return;
    }
    case code::move:
      parse_move(body, length, &fault);
      if (!fault) return;
      report(fault.kind == FaultKind::no_number
                 ? "is read as a move, but " + shown(fault.word) + " is no count"
                 : "is read as a move, but " + shown(fault.word) +
                       " is none of the directions D, U, L, R",
             "the caller sees none of it");
      result.bad_place_lines.insert(line_);
      return;
    case code::macro: {
      MacroCode macro;
      parse_macro(body, length, macro, &fault);
      if (fault) {
        report("is read as a macro, but its width " + shown(fault.word) + " is no number",
               "the field width is " + std::to_string(macro.width));
        return;
      }
      const std::string name = macro.name;
      const bool unknown =
          !name.empty() && name[0] != '%' && c_.known_macro && !c_.known_macro(name);
      if (!unknown && kind == TextKind::help && !macro.has_width && !name.empty())
        result.unsized_help_macros.emplace(line_, name);
      if (!unknown) return;
      report(
          "is read as a macro, but no variable is called " + shown(name),
          !macro.has_width ? "the caller sees nothing there" : "the caller sees only blanks there");
      return;
    }
    case code::screen_file:
    case code::module: {
      const char* what = code == code::screen_file ? "screen file" : "module";
      char named[max_file_body + 1];
      file_code_name(code, body, length, named, &fault);
      if (fault) {
        report("is read as a " + std::string(what) + " name, but is longer than " +
                   std::to_string(max_file_body) + " characters",
               "nothing is shown and nothing runs");
        return;
      }
      const std::string name = named;
      if (!prose) {
        if (code == code::screen_file) result.screen_files.push_back({name, line_});
        return;
      }
      if (code == code::screen_file) result.doubtful_files.insert(name);
      report("is read as a " + std::string(what) + " name",
             code == code::screen_file
                 ? "the caller sees none of it, and the screen file " + shown(name) + " is shown"
                 : "the caller sees none of it, and the module " + shown(name) + " is run");
      return;
    }
    case code::pause:
      parse_pause(body, length, &fault);
      if (!fault) return;
      if (fault.kind == FaultKind::negative)
        report("is a negative pause", "the menu waits until the call ends");
      else
        report("is read as a pause, but " + shown(fault.word) + " is no number",
               "the caller sees none of it");
      return;
  }
}

void LineLint::check_text(const RawParameter& p, TextKind kind, const std::string& who) {
  const std::string& t = p.text;
  if (p.columns.size() != t.size()) return;
  bool marked = false;
  bool mark_reported = false;
  for (const char* q = t.c_str();;) {
    const InlineToken token = next_inline_token(q);
    if (token.kind == TokenKind::end) break;
    const size_t i = static_cast<size_t>(q - t.c_str());
    q += token.length;
    if (token.kind == TokenKind::text || token.kind == TokenKind::literal) continue;
    const uint8_t c = token.code;
    const int column = p.columns[i];
    const auto place = [&] { return " at column " + at(column); };  // made only when reported
    if (token.kind == TokenKind::single) {
      const bool between_words = i > 0 && i + 1 < t.size() &&
                                 is_word_char(static_cast<uint8_t>(t[i - 1])) &&
                                 is_word_char(static_cast<uint8_t>(t[i + 1]));
      const bool after_word = i > 0 && (is_script_letter(static_cast<uint8_t>(t[i - 1])) ||
                                        is_script_digit(static_cast<uint8_t>(t[i - 1])));
      if (c == '*') {
        const bool in_stars = i > 0 && t[i - 1] == '*';
        // "5 * 5": a star between blanks inside the words of a text reads as a star, but it is
        // a mark and vanishes.
        const bool between_blanks = i > 0 && i + 1 < t.size() &&
                                    is_script_blank(static_cast<uint8_t>(t[i - 1])) &&
                                    is_script_blank(static_cast<uint8_t>(t[i + 1])) &&
                                    shows_word(t, 0, i) && shows_word(t, i + 1, t.size());
        if ((in_stars || between_words || between_blanks || marked) && !mark_reported &&
            (mark_reported = true))
          add(column, Check::code,
              who + ": the *" + place() +
                  " is the cursor mark, not a star: the caller does not see it" +
                  (marked ? " (and only the last mark of a text counts)" : "") +
                  "; write ** for a star");
        marked = true;
      } else if (c == code::log_off) {
        const bool opening =
            kind == TextKind::option || kind == TextKind::help || kind == TextKind::print_start;
        if (opening || after_word)
          add(column, Check::code,
              who + ": the \u00b2 (byte 253)" + place() + " logs the caller off " +
                  (opening ? "as soon as the menu draws this text" : "when this text is drawn") +
                  "; write \u00b2\u00b2 to show the character");
      } else if (after_word) {
        add(column, Check::code,
            who + ": the \u207f (byte 252)" + place() +
                " clears the screen instead of showing \u207f; write \u207f\u207f to show it");
      }
      continue;
    }
    if (token.kind == TokenKind::unpaired) {
      // What the caller sees of the word around it.
      const auto plain = [&](size_t k) {
        const uint8_t x = static_cast<uint8_t>(t[k]);
        return !is_script_blank(x) && code_class(x) == CodeClass::none;
      };
      size_t a = i;
      while (a > 0 && plain(a - 1)) --a;
      size_t b = i + 1;
      while (b < t.size() && plain(b)) ++b;
      std::string word = t.substr(a, b - a);
      std::string rest = word;
      rest.erase(i - a, 1);
      const std::string effect =
          rest.empty() ? "nothing shows in its place" : shown(word) + " shows as " + shown(rest);
      add(column, Check::code,
          who + ": the " + shown(std::string(1, static_cast<char>(c))) + place() +
              " has no closing partner, so it is dropped (" + effect + "); write " +
              shown(std::string(2, static_cast<char>(c))) + " for the character itself");
      continue;
    }
    report_code(p, i, i + token.length - 1, kind, who);
  }
}

}  // namespace line_lint
