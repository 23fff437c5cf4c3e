#include "player/screen_plays.h"

#include <string>

#include "platform/posix/files.h"

ScreenFilePlays::Stamp ScreenFilePlays::stamp_of(const struct stat& st) {
  Stamp s;
  s.device = st.st_dev;
  s.inode = st.st_ino;
  s.size = st.st_size;
  s.modified = st.st_mtim;
  s.changed = st.st_ctim;
  return s;
}

bool ScreenFilePlays::same(const Stamp& a, const Stamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec &&
         a.changed.tv_sec == b.changed.tv_sec && a.changed.tv_nsec == b.changed.tv_nsec;
}

bool ScreenFilePlays::same(const State& a, const Screen& s, const TerminalState& t) {
  // Every field of both, so that a field added later is compared too.
  return a.screen == s && a.term == t;
}

int ScreenFilePlays::play(Screen& s, TerminalState& t, const char* path, int16_t& x, int16_t& y,
                          uint16_t& attribute) {
  std::string reason;
  std::FILE* file = open_regular_file(path, reason);
  if (file == nullptr) return 0;
  struct stat st {};
  const bool known = fstat(fileno(file), &st) == 0;
  const Stamp stamp = known ? stamp_of(st) : Stamp{};
  // The state the interpreter starts a file in, as term_play_stream sets it.
  t.x = x;
  t.y = y;
  t.attribute = attribute;
  t.state = term_parse_normal;
  if (known) {
    for (const Entry& e : entries_) {
      if (!same(e.stamp, stamp) || !same(e.before, s, t)) continue;
      std::fclose(file);
      s = e.after.screen;
      t = e.after.term;
      x = t.x;
      y = t.y;
      attribute = t.attribute;
      return 1;
    }
  }
  Entry entry;
  entry.stamp = stamp;
  entry.before.screen = s;
  entry.before.term = t;
  term_play_stream(s, t, file, x, y, attribute);
  std::fclose(file);
  ++interpreted_;
  if (!known) return 1;
  entry.after.screen = s;
  entry.after.term = t;
  if (entries_.size() < max_entries) {
    entries_.push_back(entry);
  } else {
    entries_[next_] = entry;
    next_ = (next_ + 1) % max_entries;
  }
  return 1;
}
