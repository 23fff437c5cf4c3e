#include "tools/finding.h"

#include <cstdio>

namespace {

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

// A JSON string: quotes, backslashes and control characters escaped, other bytes as they are
// (messages are UTF-8).
std::string json_string(const std::string& s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

}  // namespace

std::string finding_text(const Finding& f) {
  if (f.severity == Severity::error && f.check == "load") return f.file + ": " + f.message;
  std::string where = f.file;
  if (f.line > 0) where += ":" + std::to_string(f.line);
  if (f.line > 0 && f.column > 0) where += ":" + std::to_string(f.column);
  return where + ": " + severity_name(f.severity) + ": " + f.message + " [" + f.check + "]";
}

std::string finding_json(const Finding& f) {
  std::string out = "{\"file\":" + json_string(f.file);
  if (f.line > 0) out += ",\"line\":" + std::to_string(f.line);
  if (f.column > 0) out += ",\"column\":" + std::to_string(f.column);
  out += ",\"severity\":\"" + std::string(severity_name(f.severity)) + "\"";
  out += ",\"class\":" + json_string(f.check);
  out += ",\"message\":" + json_string(f.message) + "}";
  return out;
}

const std::vector<CheckClass>& check_classes() {
  static const std::vector<CheckClass> classes = {
      {"code", "inline codes the renderer reads otherwise than they look"},
      {"keyword", "keywords found by their first letters only"},
      {"parameter", "parameters that read as something else than they look"},
      {"encoding", "UTF-8 text and byte-order marks in a code page 437 script"},
      {"long-line", "lines longer than the reader takes at once"},
      {"link", "goto links and startmenu outside the options"},
      {"key", "hotkeys and global keys that never arrive"},
      {"overlap", "options and help texts drawn over options"},
      {"help-width", "help texts that leave pieces of each other on the screen"},
      {"edge", "texts that wrap, scroll or leave the 80x25 screen"},
      {"place", "option texts without a place of their own"},
      {"light-bar", "options whose light bar does not show"},
      {"colour", "texts that take the colour of whatever was drawn before them"},
      {"art", "texts drawn over the screen file's art"},
      {"screen-file",
       "screen files that are missing, that scroll, or whose SAUCE says another width or iCE "
       "colours"},
      {"task", "tasks that never pause"},
      {"setting", "script-wide switches that do nothing or cost much"},
      {"path", "script places the player cannot use"},
  };
  return classes;
}

bool is_check_class(const std::string& name) {
  for (const CheckClass& c : check_classes())
    if (name == c.name) return true;
  return false;
}
