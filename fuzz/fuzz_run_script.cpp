// A random script with random keys through the whole runtime, with a bounded clock: no crash,
// no hang, no sanitizer report, and the engine's own promises hold afterwards.
// Input: two bytes of script length, the script, then the keys (0xE0 b gives the extended key
// b * 256, 0xE1 lets ten ticks pass).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "engine/runtime/script_run.h"
#include "engine/script/engine.h"
#include "engine/startup/startup.h"
#include "fuzz/work_dir.h"
#include "tests/support/null_host.h"

namespace {

constexpr uint32_t tick_limit = 3000;

class FuzzHost : public NullHost {
 public:
  std::deque<std::pair<KeyCode, uint32_t>> keys;  // key and the tick it arrives at
  std::string dir;

  KeyCode host_poll_key() override {
    if (keys.empty() || keys.front().second > ticks) return 0;
    const KeyCode k = keys.front().first;
    keys.pop_front();
    return k;
  }
  int host_keep_running() override { return ticks < tick_limit ? 1 : 0; }
  const char* host_system_dir() override { return dir.c_str(); }
};

const std::string& work_dir() {
  return fuzz_work_dir();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  size_t length = (data[0] | (data[1] << 8)) % (size - 1);
  const std::string script(reinterpret_cast<const char*>(data + 2), std::min(length, size - 2));
  const std::string path = work_dir() + "F.VSC";
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(script.data(), 1, script.size(), f);
    std::fclose(f);
  }

  FuzzHost host;
  host.dir = work_dir();
  uint32_t at = 0;
  for (size_t i = 2 + script.size(); i < size; ++i) {
    if (data[i] == 0xE1) {
      at += 10;
    } else if (data[i] == 0xE0 && i + 1 < size) {
      host.keys.push_back({static_cast<KeyCode>(data[++i] << 8), at});
    } else {
      host.keys.push_back({data[i], at});
    }
  }

  Engine e(host);
  const char* args[] = {"VANDREL", "-AASC", path.c_str()};
  process_arguments(e, 3, args);
  if (e.out.count != 0) std::abort();                                      // nothing left unsent
  if (!e.script.options.empty() || !e.script.tasks.empty()) std::abort();  // released
  if (host.ticks > tick_limit + 1) std::abort();  // the call ended at its limit
  return 0;
}
