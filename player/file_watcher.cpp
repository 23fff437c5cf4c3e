#include "player/file_watcher.h"

#include <errno.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#if defined(__linux__)
#include <sys/inotify.h>
#endif

namespace {

void split_path(const std::string& path, std::string& directory, std::string& name) {
  const size_t cut = path.rfind('/');
  directory = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
  name = cut == std::string::npos ? path : path.substr(cut + 1);
}

FileStamp stamp_of(const std::string& path) {
  FileStamp s;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return s;
  s.exists = true;
  s.modified_ns = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  s.size = st.st_size;
  s.inode = st.st_ino;
  return s;
}

// Something happened to a watched file; complete says that the writer is done with it.
void note_event(FileWatcher& w, bool complete, int64_t now_ms) {
  w.due_ms = now_ms + (complete ? watch_settle_ms : watch_quiet_ms);
}

#if defined(__linux__)
constexpr uint32_t watched_events =
    IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB;

void read_events(FileWatcher& w, int64_t now_ms) {
  alignas(inotify_event) char buffer[8192];
  // A bounded number of reads: a directory that never rests (a log written beside the script)
  // must not keep the caller here; what is left is read at the next call.
  for (int reads = 0; reads < 16; ++reads) {
    const ssize_t n = read(w.fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        note_event(w, false, now_ms);  // events were lost: one of them may have been ours
        continue;
      }
      const auto directory = w.directories.find(event->wd);
      if (directory == w.directories.end() || event->len == 0) continue;
      const std::set<std::string>& names = w.names[directory->second];
      if (names.count(event->name) == 0) continue;
      note_event(w, (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) != 0, now_ms);
    }
  }
}
#endif

}  // namespace

int64_t watcher_now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

void watcher_open(FileWatcher& w, bool use_inotify) {
  watcher_close(w);
#if defined(__linux__)
  if (use_inotify) w.fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
#else
  (void)use_inotify;
#endif
}

void watcher_add(FileWatcher& w, const std::string& path) {
  std::string directory, name;
  split_path(path, directory, name);
  if (name.empty()) return;
  if (w.names[directory].insert(name).second == false) return;
#if defined(__linux__)
  if (w.fd >= 0) {
    const int wd = inotify_add_watch(w.fd, directory.c_str(), watched_events);
    if (wd >= 0) {
      w.directories[wd] = directory;
      return;
    }
    // A directory that cannot be watched (missing, or the system's watch limit reached):
    // that file is compared at every poll instead.
  }
#endif
  w.stamps[path] = stamp_of(path);
}

bool watcher_changed(FileWatcher& w, int64_t now_ms) {
#if defined(__linux__)
  if (w.fd >= 0) read_events(w, now_ms);
#endif
  if (!w.stamps.empty() && now_ms >= w.next_poll_ms) {
    w.next_poll_ms = now_ms + watch_poll_ms;
    for (auto& [path, stamp] : w.stamps) {
      const FileStamp now = stamp_of(path);
      if (now == stamp) continue;
      stamp = now;
      note_event(w, false, now_ms);
    }
  }
  if (w.due_ms == 0 || now_ms < w.due_ms) return false;
  w.due_ms = 0;
  return true;
}

int watcher_wait_ms(const FileWatcher& w, int64_t now_ms) {
  int64_t wait = -1;
  if (w.due_ms != 0) wait = w.due_ms > now_ms ? w.due_ms - now_ms : 0;
  if (!w.stamps.empty()) {
    const int64_t poll = w.next_poll_ms > now_ms ? w.next_poll_ms - now_ms : 0;
    if (wait < 0 || poll < wait) wait = poll;
  }
  return static_cast<int>(wait);
}

int watcher_fd(const FileWatcher& w) {
  return w.fd;
}

void watcher_close(FileWatcher& w) {
  if (w.fd >= 0) close(w.fd);
  w = FileWatcher{};
}
