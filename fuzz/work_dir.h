// One temporary directory per fuzzing process, for the files a target writes; removed with
// everything in it when the process exits normally.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

// The directory, with a trailing slash.
inline const std::string& fuzz_work_dir() {
  // The name lives in plain storage, which the exit handler can still read after the
  // string below has been destroyed.
  static char name[64];
  static const std::string dir = [] {
    std::strcpy(name, "/tmp/vandrel-fuzz-XXXXXX");
    if (!mkdtemp(name)) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(name, ignored);
    });
    return std::string(name) + "/";
  }();
  return dir;
}
