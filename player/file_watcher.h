// Notices when files change on disk, for the player's live reload. On Linux it listens to the
// directories of the watched files with inotify, so a change is seen at once; where that is not
// available it compares each file's modification time, size and inode at every poll. A burst of
// writes (an editor's truncate and write, or its write to a temporary name and rename) is
// reported once, after the burst has settled. A watched directory that is moved away or removed
// is a change too; its files are then compared at every poll, and the directory that takes its
// name is watched as soon as it is there.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>
#include <string>

// What a file looked like at the last poll; the fallback compares these.
struct FileStamp {
  bool exists = false;
  int64_t modified_ns = 0;
  off_t size = 0;
  ino_t inode = 0;
  bool operator==(const FileStamp&) const = default;
};

struct FileWatcher {
  int fd = -1;  // inotify descriptor; -1 when polling
  // inotify watch -> the directories it watches (one directory may be named in several ways)
  std::map<int, std::set<std::string>> directories;
  std::map<std::string, std::set<std::string>> names;  // directory -> file names in it
  std::set<std::string> unwatched;  // directories inotify does not watch (yet): tried at each poll
  std::map<std::string, FileStamp> stamps;  // path -> stamp, for the files compared at each poll
  int64_t due_ms = 0;        // when a seen change is reported; 0 when none is pending
  int64_t next_poll_ms = 0;  // when polling: the next look at the files
};

// After a write that completes a file (a close after writing, a rename onto the name), a change
// is reported once this long has passed without another event.
constexpr int watch_settle_ms = 10;
// After an event that may be followed by more (a write to a file still open, a removal, a
// creation), the change is reported once this long has passed without another event.
constexpr int watch_quiet_ms = 150;
// How often the fallback looks at the files.
constexpr int watch_poll_ms = 100;

// Starts a watcher: with inotify when use_inotify is set and the system has it, else polling.
void watcher_open(FileWatcher& w, bool use_inotify = true);
// Watches path (which need not exist yet); adding it twice is harmless.
void watcher_add(FileWatcher& w, const std::string& path);
// True once for each settled change of a watched file, given the monotonic time now_ms.
bool watcher_changed(FileWatcher& w, int64_t now_ms);
// How long a wait may last before watcher_changed has something to say: -1 for no limit. A wait
// should also end when watcher_fd becomes readable.
int watcher_wait_ms(const FileWatcher& w, int64_t now_ms);
// The descriptor that becomes readable when an event arrives, or -1 when polling.
int watcher_fd(const FileWatcher& w);
// Stops watching and frees the descriptor.
void watcher_close(FileWatcher& w);
// The monotonic clock in milliseconds, as the watcher counts.
int64_t watcher_now_ms();
