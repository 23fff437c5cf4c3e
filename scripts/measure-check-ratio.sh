#!/bin/bash
# vsccheck against a whole unattended vdplay run of the same script at capacity (128 options, 512
# tasks, the benchmarks' capacity script, with the example's MAIN.ANS as its screen file). A small
# timer started once runs the two programs in turns, RUNS times each, straight from posix_spawn
# with their output thrown away, and reads a monotonic clock around each run: the medians of
# each, and the median of the ratios pair by pair (pairing keeps the ratio when the machine's
# speed drifts).
#
#   scripts/measure-check-ratio.sh [BUILD] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build}")
runs=${2:-31}
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cat >"$dir/gen.cpp" <<'CPP'
#include "bench/bench_scripts.h"
int main() { std::fputs(capacity_script().c_str(), stdout); }
CPP
cat >"$dir/timer.cpp" <<'CPP'
// timer RUNS -- A... -- B...: A and B in turns, RUNS times each; prints the medians in ms and the
// median ratio A/B.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

extern char** environ;

static double run(std::vector<char*>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  clock_gettime(CLOCK_MONOTONIC, &end);
  posix_spawn_file_actions_destroy(&actions);
  // vsccheck ends in 1 when it has findings; anything else is a run that did not do the work.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) {
    std::fprintf(stderr, "%s failed (wait status %d)\n", argv[0], status);
    std::exit(2);
  }
  return (end.tv_sec - start.tv_sec) * 1e3 + (end.tv_nsec - start.tv_nsec) / 1e6;
}

static double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int main(int argc, char** argv) {
  const int runs = std::atoi(argv[1]);
  std::vector<char*> a, b;
  int i = 3;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) a.push_back(argv[i]);
  for (++i; i < argc; ++i) b.push_back(argv[i]);
  a.push_back(nullptr);
  b.push_back(nullptr);
  run(a), run(b);  // warm-up
  std::vector<double> ta, tb, ratio;
  for (int k = 0; k < runs; ++k) {
    ta.push_back(run(a));
    tb.push_back(run(b));
    ratio.push_back(ta.back() / tb.back());
  }
  std::printf("%.2f %.2f %.2f\n", median(ta), median(tb), median(ratio));
}
CPP
g++ -std=c++20 -I"$root" "$dir/gen.cpp" -o "$dir/gen"
g++ -std=c++20 -O2 "$dir/timer.cpp" -o "$dir/timer"
"$dir/gen" >"$dir/CAP.VSC"
cp "$root/examples/MAIN.ANS" "$dir/"
cd "$dir"
read -r c p r < <("$dir/timer" "$runs" -- "$build/tools/vsccheck" CAP.VSC \
  -- "$build/player/vdplay" --fast -T1 CAP.VSC)
echo "vsccheck CAP.VSC: $c ms; vdplay --fast -T1 CAP.VSC: $p ms; ratio $r" \
  "(medians of $runs runs in turns, the ratio pair by pair)"
