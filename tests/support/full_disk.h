// A full disk for the tests of write errors: a 4 kB tmpfs mounted at a directory, given the files
// named (a write's old target), and filled up; unmounted again at the end. Mounting needs root;
// skipped() says why it is not there.
#pragma once

#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

class FullDisk {
 public:
  explicit FullDisk(const std::string& path, const std::map<std::string, std::string>& files = {})
      : path_(path) {
    if (geteuid() != 0) {
      why_ = "mounting a small file system needs root";
      return;
    }
    std::filesystem::create_directory(path);
    if (mount("tmpfs", path.c_str(), "tmpfs", 0, "size=4k") != 0) {
      why_ = "no tmpfs can be mounted here";
      return;
    }
    mounted_ = true;
    for (const auto& [name, bytes] : files) {
      if (std::FILE* f = std::fopen((path + "/" + name).c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
      }
    }
    if (std::FILE* f = std::fopen((path + "/filler").c_str(), "wb")) {
      const char block[512] = {};
      while (std::fwrite(block, 1, sizeof block, f) == sizeof block && std::fflush(f) == 0) {
      }
      std::fclose(f);
    }
  }
  ~FullDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;

  // Empty when the disk is there; otherwise why the test is skipped.
  const std::string& skipped() const { return why_; }

 private:
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};
