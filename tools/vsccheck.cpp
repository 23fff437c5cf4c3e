// vsccheck: finds the mistakes in VSC scripts that a sysop otherwise meets only when a caller does.
//
//   vsccheck FILE...
//
// Exit code: 0 when every file is clean, 1 when there were warnings, 2 when a file could not be
// loaded (or no file was named).
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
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
    "  a script that does not load. Exit code: 0 clean, 1 warnings, 2 errors.\n"
    "  A FILE without a dot in its name is MAIN.VSC for MAIN, as vdplay reads it.\n"
    "\n"
    "  -h, --help  show this text\n";

// The file for a script name: ".VSC" added when the file name has no dot, as vdplay does, unless
// a file of exactly that name is there.
std::string script_file(const std::string& name) {
  const size_t slash = name.find_last_of("/\\");
  const bool has_dot =
      name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
  struct stat st {};
  if (has_dot || name.empty() || stat(name.c_str(), &st) == 0) return name;
  return name + ".VSC";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return check_clean;
    }
  }
  if (argc < 2) {
    std::fputs(usage_text, stderr);
    return check_error;
  }
  int worst = check_clean;
  for (int i = 1; i < argc; ++i) {
    std::vector<std::string> lines;
    const CheckResult result = check_script(script_file(argv[i]), lines);
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
    if (result > worst) worst = result;
  }
  return worst;
}
