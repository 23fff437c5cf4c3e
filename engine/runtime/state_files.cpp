#include "engine/runtime/state_files.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/script/dos_path.h"
#include "host/host_services.h"

namespace {

constexpr int line_capacity = 1024;

std::string node_file_name(Engine& e, const char* base) {
  return std::string(e.host.host_system_dir()) + base + std::to_string(e.host.host_node_number());
}

// Cuts the line end (LF, CR LF or a lone CR) off a line read by fgets.
void chop_line_end(char* line) {
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
}

}  // namespace

std::string state_file_name(Engine& e) { return node_file_name(e, "VNDLSTAT."); }

std::string temp_state_file_name(Engine& e) { return node_file_name(e, "VNDLTMP."); }

int read_saved_option(Engine& e) {
  std::FILE* f = open_dos_file(state_file_name(e), "rb");
  if (!f) return 0;
  int result = 0;
  char line[line_capacity];
  while (std::fgets(line, sizeof line, f)) {
    chop_line_end(line);
    char* equals = std::strrchr(line, '=');
    if (!equals) continue;
    *equals = 0;
    if (names_equal(line, e.script_path.c_str())) result = std::atoi(equals + 1);
  }
  std::fclose(f);
  return result;
}

void save_option(Engine& e, int number) {
  const std::string state_path = resolve_dos_path(state_file_name(e));
  const std::string temp_path = resolve_dos_path(temp_state_file_name(e));
  std::FILE* out = std::fopen(temp_path.c_str(), "wb");
  if (!out) return;

  bool ok = true;
  if (std::FILE* in = std::fopen(state_path.c_str(), "rb")) {
    char line[line_capacity];
    while (ok && std::fgets(line, sizeof line, in)) {
      chop_line_end(line);
      char* equals = std::strrchr(line, '=');
      if (!equals) continue;  // hand-made lines without "=" are dropped
      *equals = 0;
      if (names_equal(line, e.script_path.c_str())) continue;
      ok = std::fprintf(out, "%s=%s\r\n", line, equals + 1) >= 0;
    }
    ok = ok && !std::ferror(in);
    std::fclose(in);
  }
  ok = ok && std::fprintf(out, "%s=%d\r\n", e.script_path.c_str(), number) >= 0;
  ok = ok && std::fflush(out) == 0;
  ok = (std::fclose(out) == 0) && ok;
  if (!ok || std::rename(temp_path.c_str(), state_path.c_str()) != 0) {
    std::remove(temp_path.c_str());
  }
}
