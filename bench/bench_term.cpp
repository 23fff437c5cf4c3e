// The console screen: the ANSI/Avatar interpreter's speed on a large generated screen file, and
// the presenter's output for one light-bar move (two option redraws) against a full repaint.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/pc/emulator.h"
#include "platform/pc/presenter.h"
#include "platform/pc/screen.h"

namespace {

// About 400 kB of ANSI art: cursor positioning, colour changes, line ends that scroll, erases
// and saved positions around runs of text, block and box-drawing characters.
const std::string& ansi_file() {
  // Built on first use and then shared by the benchmarks below, which fetch it before their timed
  // loops so that generation is not measured.
  static const std::string file = [] {
    std::string s;
    // The fixed seed repeats the same number sequence in each run. The arithmetic wraps at 32 bits
    // by design, and the upper half is used because the low bits of such a generator repeat
    // quickly. next(n) yields 0 to n - 1, so n must not be 0.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) {
      seed = seed * 1103515245 + 12345;
      return (seed >> 16) % n;
    };
    static const char text[] = "The quick brown fox \xB0\xB1\xB2\xDB\xC4\xCD\xBA\xC9\xBB jumps";
    char buffer[32];
    // The size is tested between pieces, so the result reaches 409600 bytes and may run past it by
    // part of one piece.
    while (s.size() < 400 * 1024) {
      // Five of the eight values give control sequences or line ends, the other three text.
      switch (next(8)) {
        case 0:
          std::snprintf(buffer, sizeof buffer, "\x1b[%u;%uH", 1 + next(25), 1 + next(80));
          s += buffer;
          break;
        case 1:
          std::snprintf(buffer, sizeof buffer, "\x1b[%u;%u;%um", next(2), 30 + next(8),
                        40 + next(8));
          s += buffer;
          break;
        case 2:
          std::snprintf(buffer, sizeof buffer, "\x1b[%um", 30 + next(8));
          s += buffer;
          break;
        case 3:
          s += next(4) == 0 ? "\x1b[K" : "\r\n";
          break;
        case 4:
          // Saves and restores are drawn independently, so a restore can come before the first
          // save.
          s += next(2) == 0 ? "\x1b[s" : "\x1b[u";
          break;
        default:
          s.append(text + next(20), 5 + next(15));
          break;
      }
    }
    return s;
  }();
  return file;
}

// Screen and terminal state live across passes: each pass begins with the cursor and colours the
// last one left. The loop variable is unsigned so that bytes from 128 up keep their value.
void BM_TermFeedAnsiFile(benchmark::State& state) {
  const std::string& file = ansi_file();
  Screen screen;
  TerminalState t;
  for (auto _ : state) {
    for (unsigned char b : file) term_feed(screen, t, b);
    benchmark::DoNotOptimize(screen.video_buffer);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_TermFeedAnsiFile);

void BM_TermPlayFile(benchmark::State& state) {
  char path[] = "/tmp/vandrel-bench-term-XXXXXX";
  const int fd = mkstemp(path);
  const std::string& file = ansi_file();
  if (fd < 0 || write(fd, file.data(), file.size()) != static_cast<ssize_t>(file.size())) {
    state.SkipWithError("cannot write the screen file");
    return;
  }
  close(fd);
  Screen screen;
  TerminalState t;
  for (auto _ : state) {
    // Set anew in each pass, so each playback is handed the same starting position and attribute.
    int16_t x = 1, y = 1;
    uint16_t attribute = 7;
    benchmark::DoNotOptimize(term_play_file(screen, t, path, x, y, attribute));
  }
  // The file is opened by path in each pass, so it can go only after the loop.
  std::remove(path);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(file.size()));
}
BENCHMARK(BM_TermPlayFile);

// A menu screen: the generated art behind it, 20 options in two columns of 10, a help line.
constexpr int option_width = 20;

void draw_option(Screen& s, int index, bool highlighted) {
  char text[option_width + 1];
  // The format makes exactly option_width characters: 8 for " Option ", 11 for the padded number
  // and a closing blank. Changing one without the other would cut the text or read past it. Index
  // 12 lands at x 44, y 7.
  std::snprintf(text, sizeof text, " Option %-11d ", index + 1);
  const int x = index < 10 ? 4 : 44, y = 5 + index % 10;
  for (int i = 0; i < option_width; ++i) {
    screen_put_cell(s, static_cast<int16_t>(x + i), static_cast<int16_t>(y),
                    static_cast<uint8_t>(text[i]), highlighted ? 0x1F : 0x07);
  }
}

void draw_help(Screen& s, int index) {
  char text[81];
  std::snprintf(text, sizeof text, "Help for option %d, padded to one width", index + 1);
  for (int i = 0; i < 60; ++i) {
    const char c = i < static_cast<int>(sizeof text) && text[i] != '\0' ? text[i] : ' ';
    screen_put_cell(s, static_cast<int16_t>(1 + i), 23, static_cast<uint8_t>(c), 0x0E);
  }
}

Screen menu_screen() {
  Screen s;
  TerminalState t;
  const std::string& art = ansi_file();
  // The cut at 20000 bytes may fall inside an escape sequence; that does no harm, as t is dropped
  // here and the options are written straight into cells. They come after the art so that they
  // cover it.
  for (size_t i = 0; i < 20000; ++i) term_feed(s, t, static_cast<unsigned char>(art[i]));
  for (int i = 0; i < 20; ++i) draw_option(s, i, i == 0);
  draw_help(s, 0);
  screen_set_cursor(s, 79, 24);
  return s;
}

// One move of the light bar between options 3 and 4 and back: the old option in its normal
// form, the new one highlighted; with_help also rewrites the help line.
void light_bar_moves(benchmark::State& state, bool with_help) {
  Screen s = menu_screen();
  Presenter p;
  std::string out;
  // This first update brings the presenter level with the whole screen, so the loop measures only
  // what a move changes.
  presenter_update(p, s, out);
  int current = 2;
  size_t bytes = 0;
  for (auto _ : state) {
    const int next = current == 2 ? 3 : 2;
    draw_option(s, current, false);
    draw_option(s, next, true);
    if (with_help) draw_help(s, next);
    current = next;
    // Emptied before each update so that out.size() counts that update alone.
    out.clear();
    presenter_update(p, s, out);
    bytes += out.size();
  }
  // kAvgIterations divides the total by the number of iterations, giving bytes per move.
  state.counters["bytes_per_update"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

void BM_PresenterLightBarMove(benchmark::State& state) {
  light_bar_moves(state, false);
}
BENCHMARK(BM_PresenterLightBarMove);

void BM_PresenterLightBarMoveWithHelp(benchmark::State& state) {
  light_bar_moves(state, true);
}
BENCHMARK(BM_PresenterLightBarMoveWithHelp);

void BM_PresenterFullRepaint(benchmark::State& state) {
  const Screen s = menu_screen();
  Presenter p;
  std::string out;
  size_t bytes = 0;
  for (auto _ : state) {
    // The screen never changes here, so the presenter has to be invalidated each time or there
    // would be no repaint to measure.
    presenter_invalidate(p);
    out.clear();
    presenter_update(p, s, out);
    bytes += out.size();
  }
  state.counters["bytes_per_update"] =
      benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PresenterFullRepaint);

}  // namespace
