// OutputFile, the one way the programs write a file: a target is replaced whole or left exactly
// as it was, keeps its permissions and links, and a device or FIFO is written in place and never
// removed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/posix/files.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Drives the writer through real files in a temporary directory and reads back the bytes, the mode
// bits and the sorted list of names; the list is what shows a leftover temporary file or a removed
// target. Complete writes and refusals go through write_whole_file. The interrupted ones handle an
// OutputFile directly, with open, then file(), then commit, abandon or plain destruction, so that
// they can stop half way.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Follows links, as stat does. A path that cannot be examined gives 0, which equals none of the
// modes expected here, so a missing file fails the comparison.
mode_t mode_of(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST(OutputFile, ReplacesWholeKeepingPermissionsAndLinks) {
  TempDir dir;
  // The umask belongs to the whole process. With 022 fixed, a new file's mode is predictable: 0666
  // less 022 is 0644.
  const mode_t old_umask = umask(022);
  const std::string regular = dir.write("KEPT.BIN", "old bytes");
  chmod(regular.c_str(), 0640);
  dir.write("NAMED.BIN", "old bytes");
  fs::create_symlink("NAMED.BIN", dir.path() + "/LINK.BIN");

  struct Row {
    const char* target;
    const char* written;  // the file that receives the bytes
    mode_t mode;
  };
  for (const Row& row : {Row{"NEW.BIN", "NEW.BIN", 0644}, Row{"KEPT.BIN", "KEPT.BIN", 0640},
                         Row{"LINK.BIN", "NAMED.BIN", 0644}}) {
    SCOPED_TRACE(row.target);
    std::string reason;
    ASSERT_TRUE(write_whole_file(dir.path() + "/" + row.target, "new bytes", reason)) << reason;
    // For LINK.BIN the bytes are read from NAMED.BIN: had the link itself been replaced, the old
    // bytes would still be there.
    EXPECT_EQ("new bytes", dir.read(row.written));
    EXPECT_EQ(row.mode, mode_of(dir.path() + "/" + row.written));
  }
  umask(old_umask);
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/LINK.BIN"));
  EXPECT_EQ((std::vector<std::string>{"KEPT.BIN", "LINK.BIN", "NAMED.BIN", "NEW.BIN"}),
            names_in(dir.path()));
}

TEST(OutputFile, AFailureLeavesTheTargetAsItWas) {
  TempDir dir;
  const std::string target = dir.write("TARGET.SCR", "old bytes");
  chmod(target.c_str(), 0604);
  const std::string large(8192, 'x');

  struct Row {
    const char* what;
    std::function<bool(OutputFile&, std::string&)> finish;
  };
  const Row rows[] = {{"a write the caller saw fail",
                       [](OutputFile& out, std::string& reason) {
                         std::fputs("half", out.file());
                         return out.commit(false, reason);
                       }},
                      {"the file size limit",
                       [&](OutputFile& out, std::string& reason) {
                         rlimit old{}, small{4096, 4096};
                         getrlimit(RLIMIT_FSIZE, &old);
                         // Just the soft limit drops to 4096. An unprivileged process cannot raise
                         // a lowered hard limit again, so lowering that too would make the restore
                         // below fail.
                         small.rlim_max = old.rlim_max;
                         setrlimit(RLIMIT_FSIZE, &small);
                         const bool written =
                             std::fwrite(large.data(), 1, large.size(), out.file()) == large.size();
                         const bool ok = out.commit(written, reason);
                         // Restored before returning, because the limit is process-wide and the
                         // later rows write files as well.
                         setrlimit(RLIMIT_FSIZE, &old);
                         return ok;
                       }},
                      {"abandoned",
                       [](OutputFile& out, std::string&) {
                         std::fputs("half", out.file());
                         out.abandon();
                         return false;
                       }},
                      {"never finished", [](OutputFile& out, std::string&) {
                         std::fputs("half", out.file());
                         return false;  // the destructor ends it
                       }}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string reason;
    {
      // The inner scope ends the object before the target is examined; the "never finished" row
      // depends on its destructor having run.
      OutputFile out;
      ASSERT_TRUE(out.open(target, reason)) << reason;
      EXPECT_EQ(2u, names_in(dir.path()).size()) << "a temporary file beside the target";
      EXPECT_FALSE(row.finish(out, reason));
    }
    EXPECT_EQ("old bytes", dir.read("TARGET.SCR"));
    EXPECT_EQ(0604u, mode_of(target));
    EXPECT_EQ(std::vector<std::string>{"TARGET.SCR"}, names_in(dir.path()));
  }
}

TEST(OutputFile, DevicesAndFifosAreWrittenInPlaceAndNeverRemoved) {
  TempDir dir;
  // The devices are reached through links, so a writer that renamed a new file over its target
  // would swap out the link, which the is_symlink checks below notice.
  fs::create_symlink("/dev/null", dir.path() + "/NULL");
  fs::create_symlink("/dev/full", dir.path() + "/FULL");
  std::string reason;
  EXPECT_TRUE(write_whole_file(dir.path() + "/NULL", "bytes", reason)) << reason;
  // Linux's /dev/full fails writes with ENOSPC, which gives the text expected below.
  EXPECT_FALSE(write_whole_file(dir.path() + "/FULL", "bytes", reason));
  EXPECT_EQ("No space left on device", reason);
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/NULL"));
  EXPECT_TRUE(fs::is_symlink(dir.path() + "/FULL"));
  EXPECT_TRUE(fs::is_character_file("/dev/full"));

  // A FIFO with a reader receives the bytes; without one it is refused at once.
  const std::string fifo = dir.path() + "/FIFO";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  // An ordinary blocking open for writing would wait here for a reader and hang the test.
  EXPECT_FALSE(write_whole_file(fifo, "bytes", reason));
  EXPECT_EQ("is a FIFO without a reader", reason);
  // O_NONBLOCK lets the read end open before there is a writer; without it this call would wait
  // for the write that comes later in the same thread.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // Five bytes fit in the pipe's buffer, so the write can finish before anything is read.
  EXPECT_TRUE(write_whole_file(fifo, "bytes", reason)) << reason;
  char got[16] = {};
  EXPECT_EQ(5, read(reader, got, sizeof got));
  EXPECT_EQ("bytes", std::string(got));
  close(reader);
  EXPECT_TRUE(fs::is_fifo(fifo));

  // What cannot be written in place is refused and left alone.
  fs::create_directory(dir.path() + "/DIR");
  fs::create_symlink("MISSING", dir.path() + "/DANGLING");
  EXPECT_FALSE(write_whole_file(dir.path() + "/DIR", "bytes", reason));
  EXPECT_EQ("is a directory", reason);
  EXPECT_FALSE(write_whole_file(dir.path() + "/DANGLING", "bytes", reason));
  EXPECT_EQ("is a link to a missing file", reason);
  EXPECT_EQ((std::vector<std::string>{"DANGLING", "DIR", "FIFO", "FULL", "NULL"}),
            names_in(dir.path()));
}

}  // namespace
