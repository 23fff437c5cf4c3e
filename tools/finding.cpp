#include "tools/finding.h"

#include <cstdio>

#include "common/cp437.h"
#include "common/utf8.h"

const char* severity_name(Severity s) {
  switch (s) {
    case Severity::error:
      return "error";
    case Severity::warning:
      return "warning";
    case Severity::note:
      return "note";
  }
  return "warning";
}

namespace {

// Calls each with every character of s: UTF-8 where it is well-formed, and any other byte read
// as code page 437, the character set of DOS file names and of scripts.
template <typename Each>
void each_character(const std::string& s, Each each) {
  for (size_t i = 0; i < s.size();) {
    char32_t u = 0;
    const size_t n = utf8_decode(s, i, u);
    each(n == 0 ? char32_t{cp437_unicode[static_cast<uint8_t>(s[i])]} : u);
    i += n == 0 ? 1 : n;
  }
}

bool is_control(char32_t u) {
  return u < 0x20 || (u >= 0x7F && u <= 0x9F);
}

// A message as text for a terminal, appended to out: UTF-8 whatever its bytes, and a control
// character shown as the PC's symbol for it (C1 characters as U+FFFD), so that nothing taken from
// a file acts on the terminal.
void append_shown(std::string& out, const std::string& s) {
  // Printable ASCII stands for itself, a run of it at a time.
  const auto printable = [](char c) { return c >= 0x20 && c < 0x7F; };
  for (size_t i = 0; i < s.size();) {
    size_t end = i;
    while (end < s.size() && printable(s[end])) ++end;
    out.append(s, i, end - i);
    i = end;
    if (i == s.size()) break;
    char32_t u = 0;
    const size_t n = utf8_decode(s, i, u);
    if (n == 0) u = cp437_unicode[static_cast<uint8_t>(s[i])];
    i += n == 0 ? 1 : n;
    if (u < 0x20 || u == 0x7F)
      out += cp437_glyph_utf8(static_cast<uint8_t>(u));
    else
      append_utf8(out, is_control(u) ? char32_t{0xFFFD} : u);
  }
}

}  // namespace

std::string json_string(const std::string& s) {
  std::string out = "\"";
  each_character(s, [&](char32_t u) {
    if (u == '"' || u == '\\') {
      out += '\\';
      out += static_cast<char>(u);
    } else if (is_control(u)) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(u));
      out += escaped;
    } else {
      append_utf8(out, u);
    }
  });
  return out + "\"";
}

EditorColumn editor_column(const std::string& text, int line_number, int byte_column, bool utf8) {
  EditorColumn at{1, 1};
  if (byte_column < 1) return {};
  const size_t end = static_cast<size_t>(byte_column) - 1;
  size_t i = 0;
  if (utf8 && line_number == 1 && text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;
  while (i < end) {
    if (i < text.size() && text[i] == '\t')
      at.column = (at.column - 1) / 8 * 8 + 9;
    else
      ++at.column;
    ++at.character;
    char32_t u = 0;
    const size_t n = utf8 && i < text.size() ? utf8_decode(text, i, u) : 0;
    i += n == 0 ? 1 : n;
  }
  return at;
}

Finding finding_at(const std::string& file, int line_number, const std::string& text,
                   int byte_column, bool utf8, Severity severity, Check check,
                   std::string message) {
  const EditorColumn at = editor_column(text, line_number, byte_column, utf8);
  return {file,        line_number, at.column, severity, check_name(check), std::move(message),
          at.character};
}

std::string finding_text(const Finding& f) {
  std::string out;
  out.reserve(f.file.size() + f.message.size() + f.check.size() + 48);
  out += f.file;
  if (f.severity == Severity::error && f.check == "load") {
    out += ": ";
    append_shown(out, f.message);
    return out;
  }
  if (f.line > 0) out += ':' + std::to_string(f.line);
  if (f.line > 0 && f.column > 0) out += ':' + std::to_string(f.column);
  out += ": ";
  out += severity_name(f.severity);
  out += ": ";
  append_shown(out, f.message);
  out += " [";
  out += f.check;
  out += ']';
  return out;
}

std::string finding_json(const Finding& f) {
  std::string out = "{\"file\":" + json_string(f.file);
  if (f.line > 0) out += ",\"line\":" + std::to_string(f.line);
  const int column = f.character > 0 ? f.character : f.column;
  if (f.line > 0 && column > 0) out += ",\"column\":" + std::to_string(column);
  out += ",\"severity\":\"" + std::string(severity_name(f.severity)) + "\"";
  out += ",\"class\":" + json_string(f.check);
  out += ",\"message\":" + json_string(f.message) + "}";
  return out;
}

namespace {

// One row for each Check, in its order; load errors are no warning class.
const CheckClass check_table[] = {
    {"code", "inline codes the renderer reads otherwise than they look"},
    {"keyword", "keywords found by their first letters only"},
    {"parameter", "parameters that read as something else than they look"},
    {"encoding", "UTF-8 text and byte-order marks in a code page 437 script"},
    {"long-line", "lines longer than the reader takes at once"},
    {"link", "goto links and startmenu outside the options"},
    {"key", "hotkeys and global keys that never arrive"},
    {"overlap", "options, help texts and tasks drawn over options; tasks over help texts"},
    {"help-width", "help texts that leave pieces of each other on the screen"},
    {"edge", "texts that wrap, scroll or leave the 80x25 screen"},
    {"place", "option texts without a place of their own"},
    {"light-bar", "options whose light bar does not show"},
    {"colour", "texts that take the colour of whatever was drawn before them"},
    {"art", "texts drawn over the screen file's art"},
    {"screen-file",
     "screen files that are missing, that scroll, that terminals of today show otherwise, or "
     "whose SAUCE disagrees with callers' screens or the art"},
    {"task", "tasks that never pause"},
    {"setting", "script-wide switches that do nothing or cost much"},
    {"path", "script places the player cannot use"},
    {"load", "the reader's load errors"},
};
static_assert(sizeof check_table / sizeof check_table[0] == static_cast<size_t>(Check::load) + 1);

}  // namespace

const char* check_name(Check c) {
  return check_table[static_cast<size_t>(c)].name;
}

const std::vector<CheckClass>& check_classes() {
  static const std::vector<CheckClass> classes(check_table,
                                               check_table + static_cast<size_t>(Check::load));
  return classes;
}

bool is_check_class(const std::string& name) {
  for (const CheckClass& c : check_classes())
    if (name == c.name) return true;
  return false;
}
