// The cost of drawing one text, down to the host calls: a typical option text (colour pair,
// position, 20 characters) and a text made mostly of field-width macros.
#include <benchmark/benchmark.h>

#include "engine/runtime/renderer.h"
#include "engine/script/engine.h"
#include "tests/support/null_host.h"

namespace {

void render_loop(benchmark::State& state, const char* text, TextRole role) {
  NullHost host;
  Engine e(host);
  for (auto _ : state) {
    render_text(e, text, role, false);
    benchmark::DoNotOptimize(host.characters);
  }
  state.counters["host_calls_per_render"] =
      benchmark::Counter(static_cast<double>(host.calls), benchmark::Counter::kAvgIterations);
}

void BM_RenderOptionText(benchmark::State& state) {
  render_loop(state, "@LIGHTGRAY,WHITE-BLUE@%12,7% Read new messages  ", role_highlighted);
}
BENCHMARK(BM_RenderOptionText);

void BM_RenderMacroText(benchmark::State& state) {
  render_loop(state,
              "@YELLOW@%1,23%User ^USERNAME:20^ from ^CITY:-15^ calls ^TIMESCALLED::6^ "
              "level ^LEVEL:5^ ^INFO^",
              role_plain);
}
BENCHMARK(BM_RenderMacroText);

}  // namespace
