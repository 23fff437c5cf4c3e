// vsccheck's look at the script's own lines, before and beside what the reader builds: keywords
// found by their first letters, parameters that read otherwise than they look, inline codes the
// renderer takes otherwise than the author meant, the escape character, and UTF-8 text. Needs no
// loaded script, so it also runs on a script that the reader refuses.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/finding.h"

class ScriptProbe;

// One line as the reader counts them: a physical line of more than 1023 bytes is read in pieces,
// each a line of its own.
struct ReaderLine {
  int number = 0;             // the reader's line number
  std::string text;           // up to the first CR, LF, Ctrl-Z or zero byte
  int physical_length = 0;    // length of the whole physical line this piece belongs to
  bool continuation = false;  // a later piece of a long physical line
  size_t offset = 0;          // where the piece starts in the script's bytes
};

// Whether an editor opens the script as UTF-8 (it holds UTF-8 text, or a byte-order mark before
// valid UTF-8), so that columns count its characters; otherwise they count its bytes.
bool editor_reads_utf8(const std::string& bytes);

// Splits a script's bytes the way the reader reads them (by the lexer's line source).
std::vector<ReaderLine> reader_lines(const std::string& bytes);

// What the line look-over needs to know beyond the bytes.
struct LintContext {
  std::string file;                                     // as it appears in findings
  ScriptProbe* probe = nullptr;                         // where STARTX and STARTY are
  std::function<bool(const std::string&)> known_macro;  // a macro name some host answers
};

// What the look-over found out on the way.
struct LintResult {
  std::set<std::string> doubtful_files;  // ~name~ bodies already reported as prose
  std::set<std::string> allowed;         // classes silenced by "; vsccheck: allow ..." lines
  std::set<int> bad_colour_lines;        // lines with a colour code already reported
  std::set<int> bad_place_lines;         // lines with a position or move code already reported
  std::map<int, std::string> unsized_help_macros;  // help line -> its first macro of no width
  std::vector<std::pair<std::string, int>> screen_files;  // ~name~ codes (name, line), in order
};

// Looks over every line of bytes; appends warnings to out.
LintResult lint_script(const LintContext& c, const std::string& bytes, std::vector<Finding>& out);

// Notes that explain a load error at line (0: without a line): a byte-order mark, a line split
// for its length, a keyword that was probably meant. Appended to out.
void explain_load_error(const LintContext& c, const std::string& bytes, int line,
                        std::vector<Finding>& out);

// Code page 437 bytes as UTF-8 for a message; control characters as the PC shows them.
std::string shown(const std::string& cp437);
