// vsccheck: finds the mistakes in VSC scripts that a sysop otherwise meets only when a caller does.
//
//   vsccheck FILE...
//
// Exit code: 0 when every file is clean, 1 when there were warnings, 2 when a file could not be
// loaded (or no file was named).
#include <cstdio>
#include <string>
#include <vector>

#include "tools/script_check.h"

namespace {

constexpr const char* usage_text =
    "vsccheck - checks VSC scripts for mistakes\n"
    "\n"
    "  vsccheck FILE [FILE ...]\n"
    "\n"
    "  Prints FILE:LINE: warning: ... for each finding and the reader's ERROR -> message for\n"
    "  a script that does not load. Exit code: 0 clean, 1 warnings, 2 errors.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(usage_text, stderr);
    return check_error;
  }
  int worst = check_clean;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> lines;
    const CheckResult result = check_script(argv[i], lines);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (result > worst) worst = result;
  }
  return worst;
}
