// vsccheck's checks: a script loaded with the engine's reader, then looked over for the mistakes a
// sysop otherwise meets only when a caller does (links and keys that lead nowhere, a drawn layout
// that overlaps, wraps or leaves text behind, missing screen files, tasks without pauses).
#pragma once

#include <string>
#include <vector>

// Outcome of checking one script; higher is worse, so the worst of several files is their max.
enum CheckResult : int {
  check_clean = 0,     // loaded, nothing to report
  check_warnings = 1,  // loaded, with warnings
  check_error = 2,     // the reader refused it
};

// Checks the script file at path (a host path, opened by its DOS name as the player would). On a
// load error appends "PATH: " and the reader's message, exactly as the player shows it; otherwise
// appends one "PATH:LINE: warning: ..." line per finding, in line order. Screen files are looked
// for where vdplay would look when started with the script's directory (VDPLAY_ANSI honoured);
// variables take vdplay's demonstration values. Never throws for a script's content.
CheckResult check_script(const std::string& path, std::vector<std::string>& out);
