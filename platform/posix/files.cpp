#include "platform/posix/files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace {

bool try_lock(int fd) {
  struct flock whole {};
  whole.l_type = F_WRLCK;
  whole.l_whence = SEEK_SET;
  return fcntl(fd, F_SETLK, &whole) == 0;
}

std::string type_reason(mode_t mode) {
  return S_ISDIR(mode) ? "is a directory" : "is not a regular file";
}

}  // namespace

int lock_file(const char* path, int wait_ms) {
  const int fd = open(path, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    return -1;
  }
  constexpr int step_ms = 5;
  for (int waited = 0;; waited += step_ms) {
    if (try_lock(fd)) return fd;
    if ((errno != EACCES && errno != EAGAIN && errno != EINTR) || waited >= wait_ms) break;
    const timespec pause{0, step_ms * 1000000L};
    nanosleep(&pause, nullptr);
  }
  close(fd);
  return -1;
}

void unlock_file(int handle) {
  if (handle >= 0) close(handle);  // closing the descriptor ends the lock
}

std::FILE* open_regular_file(const std::string& path, std::string& reason) {
  // O_NONBLOCK: opening a FIFO without a writer would otherwise wait for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    reason = type_reason(info.st_mode);
    close(fd);
    return nullptr;
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    reason = std::strerror(errno);
    close(fd);
  }
  return file;
}

bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes,
                       std::string& reason) {
  std::FILE* file = open_regular_file(path, reason);
  if (!file) return false;
  bytes.clear();
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    if (bytes.size() + n > max_bytes) {
      std::fclose(file);
      reason = "is larger than " + std::to_string(max_bytes) + " bytes";
      return false;
    }
    bytes.append(buffer, n);
  }
  const bool failed = std::ferror(file) != 0;
  const int error = errno;
  std::fclose(file);
  if (failed) reason = std::strerror(error);
  return !failed;
}

bool write_whole_file(const std::string& path, const std::string& bytes, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    reason = std::strerror(errno);
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return finish_output_file(file, path, written, reason);
}

bool finish_output_file(std::FILE* file, const std::string& path, bool ok, std::string& reason) {
  if (!file) return true;
  errno = 0;
  if (std::fflush(file) != 0 || std::ferror(file)) ok = false;
  int error = errno;
  if (std::fclose(file) != 0) {
    if (ok) error = errno;
    ok = false;
  }
  if (ok) return true;
  reason = std::strerror(error != 0 ? error : EIO);
  if (!path.empty()) std::remove(path.c_str());
  return false;
}
