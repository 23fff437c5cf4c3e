// The cost of one light-bar move on a typical 20-option menu: two option redraws, the help text
// and the parking of the cursor, down to the host calls.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "engine/runtime/presentation.h"
#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "tests/support/null_host.h"

namespace {

std::string typical_menu() {
  std::string s = "hide 79,24\n";
  for (int i = 1; i <= 20; ++i) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "menu \"@LIGHTGRAY,WHITE-BLUE@%%%d,%d%% %-18s \"\n"
                  "help \"%%1,23%%@YELLOW@Help for option %d, padded to one width    \"\n"
                  "hotkey %c\n",
                  4 + (i > 10 ? 40 : 0), 5 + (i - 1) % 10, ("Option " + std::to_string(i)).c_str(),
                  i, 'A' + i - 1);
    s += line;
  }
  return s;
}

void BM_LightBarMove(benchmark::State& state) {
  const std::string path = "/tmp/vandrel-bench-menu.vsc";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fputs(typical_menu().c_str(), f);
    std::fclose(f);
  }
  NullHost host;
  Engine e(host);
  if (!load_script(e, path.c_str())) state.SkipWithError(e.reader.error_text.c_str());
  int current = 0;
  long moves = 0;
  for (auto _ : state) {
    move_highlight(e, current, current == 0 ? 1 : 0);
    ++moves;
  }
  state.counters["host_calls_per_move"] = static_cast<double>(host.calls) / moves;
  state.counters["chars_per_move"] = static_cast<double>(host.characters) / moves;
  std::remove(path.c_str());
}
BENCHMARK(BM_LightBarMove);

}  // namespace
