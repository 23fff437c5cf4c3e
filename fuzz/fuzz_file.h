// The one temporary file of a fuzz process into which each input is written before a target
// opens it by name; removed when the process ends.
#pragma once

#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_file_detail {
inline std::string& path() {
  static std::string p;
  return p;
}
inline void remove_file() {
  if (!path().empty()) std::remove(path().c_str());
}
}  // namespace fuzz_file_detail

// Writes size bytes of data into the process's temporary file (made from pattern, which ends in
// XXXXXX, on the first call) and answers its path; aborts when that fails.
inline const std::string& write_fuzz_file(const char* pattern, const void* data, size_t size) {
  std::string& path = fuzz_file_detail::path();
  if (path.empty()) {
    std::string name = pattern;
    const int fd = mkstemp(name.data());
    if (fd < 0) std::abort();
    close(fd);
    path = name;
    std::atexit(fuzz_file_detail::remove_file);
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path;
}
