// vsccheck: finds the mistakes in VSC scripts that a sysop otherwise meets only when a caller does.
//
//   vsccheck [--format=json] [--allow=CLASS,...] FILE...
//   vsccheck --to-cp437 IN OUT      (UTF-8 to code page 437)
//   vsccheck --to-utf8 IN OUT       (code page 437 to UTF-8)
//
// Exit code: 0 when every file is clean, 1 when there were warnings, 2 when a file could not be
// loaded (or no file was named, or an option was wrong, or a conversion was refused).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_names.h"
#include "tools/art_doctor.h"
#include "tools/cp437_convert.h"
#include "tools/script_check.h"

namespace {

constexpr const char* usage_text =
    "vsccheck - checks VSC scripts for mistakes\n"
    "\n"
    "  vsccheck [--format=json] [--allow=CLASS,...] FILE [FILE ...]\n"
    "  vsccheck --to-cp437 IN OUT     convert a UTF-8 script to code page 437\n"
    "  vsccheck --to-utf8 IN OUT      convert a code page 437 script to UTF-8\n"
    "\n"
    "  Prints FILE:LINE: warning: ... [CLASS] for each finding and the reader's ERROR ->\n"
    "  message for a script that does not load; --format=json prints one JSON object a line.\n"
    "  --allow leaves out warnings of the classes named. Exit code: 0 clean, 1 warnings,\n"
    "  2 errors.\n"
    "  A FILE without a dot in its name is MAIN.VSC for MAIN, as vdplay reads it.\n"
    "\n"
    "  -h, --help  show this text\n";

// The file for a script name: ".VSC" added when the file name has no dot, as vdplay does, unless
// a file of exactly that name is there.
std::string script_file(const std::string& name) {
  const bool has_dot = name.find('.', dos_file_name_start(name)) != std::string::npos;
  struct stat st {};
  if (has_dot || name.empty() || stat(name.c_str(), &st) == 0) return name;
  return name + ".VSC";
}

bool starts_with(const char* s, const char* prefix) {
  return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(usage_text, stdout);
      return check_clean;
    }
  }
  if (argc >= 2 &&
      (std::strcmp(argv[1], "--to-cp437") == 0 || std::strcmp(argv[1], "--to-utf8") == 0)) {
    if (argc != 4) {
      std::fputs(usage_text, stderr);
      return check_error;
    }
    std::vector<std::string> messages;
    const int result =
        convert_file(std::strcmp(argv[1], "--to-cp437") == 0, argv[2], argv[3], messages);
    for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
    return result;
  }

  bool json = false;
  CheckOptions options;
  options.screen_doctor = art_doctor_messages;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--format=json") == 0) {
      json = true;
    } else if (std::strcmp(a, "--format=text") == 0) {
      json = false;
    } else if (starts_with(a, "--allow=")) {
      std::string list = a + 8;
      for (size_t from = 0; from <= list.size();) {
        size_t comma = list.find(',', from);
        if (comma == std::string::npos) comma = list.size();
        const std::string name = list.substr(from, comma - from);
        if (!is_check_class(name)) {
          std::fprintf(stderr, "vsccheck: --allow: no warning class is called '%s'; the classes:",
                       name.c_str());
          for (const CheckClass& c : check_classes()) std::fprintf(stderr, " %s", c.name);
          std::fputc('\n', stderr);
          return check_error;
        }
        options.allowed.insert(name);
        from = comma + 1;
      }
    } else if (starts_with(a, "--")) {
      std::fprintf(stderr, "vsccheck: unknown option %s\n\n%s", a, usage_text);
      return check_error;
    } else {
      files.push_back(a);
    }
  }
  if (files.empty()) {
    std::fputs(usage_text, stderr);
    return check_error;
  }
  // Findings go out in a few large writes where nobody reads them as they come.
  static char out_buffer[1 << 16];
  if (!isatty(STDOUT_FILENO)) std::setvbuf(stdout, out_buffer, _IOFBF, sizeof out_buffer);
  int worst = check_clean;
  for (const char* file : files) {
    const ScriptReport report = analyse_script(script_file(file), options);
    for (const Finding& f : report.findings) {
      std::string line = json ? finding_json(f) : finding_text(f);
      line += '\n';
      std::fwrite(line.data(), 1, line.size(), stdout);
    }
    if (report.result > worst) worst = report.result;
  }
  return worst;
}
