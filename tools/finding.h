// One finding of vsccheck and the two ways it is written out: the compiler-like line that
// editors and CI logs jump to, and one JSON object for programs.
#pragma once

#include <string>
#include <vector>

enum class Severity { error, warning, note };

struct Finding {
  std::string file;  // as named on the command line
  int line = 0;      // the reader's line number; 0 for the whole file
  int column = 0;    // 1-based byte column in that line; 0 when not known
  Severity severity = Severity::warning;
  std::string check;    // the warning class ("code", "keyword", ...); "load" for load errors
  std::string message;  // UTF-8
};

// "FILE:LINE:COLUMN: warning: MESSAGE [CLASS]"; a load error keeps the reader's form,
// "FILE: ERROR -> ...". The message is shown as text: bytes that are not UTF-8 read as code page
// 437, control characters as the PC's symbols for them.
std::string finding_text(const Finding& f);

// {"file":...,"line":...,"column":...,"severity":...,"class":...,"message":...} on one line;
// line and column are left out when not known. Always valid JSON in UTF-8: bytes that are not
// UTF-8 (a Latin-1 or code page 437 file name) are read as code page 437, and control characters
// are escaped as \u00XX.
std::string finding_json(const Finding& f);

// A JSON string, valid UTF-8 whatever the bytes of s (read as code page 437 where they are not
// UTF-8): quotes, backslashes and control characters (C0, DEL and C1) escaped.
std::string json_string(const std::string& s);

// The warning classes, each with a line that says what it covers (for --help and the docs).
struct CheckClass {
  const char* name;
  const char* covers;
};
const std::vector<CheckClass>& check_classes();
bool is_check_class(const std::string& name);
