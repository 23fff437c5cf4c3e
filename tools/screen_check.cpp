#include "tools/screen_check.h"

#include <cstdio>
#include <memory>

#include "platform/pc/emulator.h"
#include "platform/posix/files.h"

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

}  // namespace

bool scan_screen_file(const std::string& path, ScreenFileScroll& out) {
  std::string reason;
  File f(open_regular_file(path, reason), &std::fclose);
  if (!f) return false;
  auto screen = std::make_unique<Screen>();
  TerminalState t;
  int line = 1;
  // After a character in column 80 the cursor is already on the next row; a line end that
  // follows before anything else moves it on once more, leaving a blank row.
  bool after_full_row = false;
  int16_t wrap_y = 0;
  // As far as the player plays a screen file.
  size_t played = 0;
  for (int c; played++ < screen_file_limit && (c = std::fgetc(f.get())) != EOF && c != 26;) {
    const uint8_t b = static_cast<uint8_t>(c);
    if (t.state == term_parse_normal) {
      if (t.y >= screen_rows && (b == 10 || (term_draws(b) && t.x >= screen_columns)) &&
          out.scrolls++ == 0)
        out.first_scroll_line = line;
      if (b == 10 && after_full_row && t.x == 1 && t.y == wrap_y && out.full_row_breaks++ == 0)
        out.first_break_line = line;
      if (term_draws(b)) {
        after_full_row = t.x == screen_columns;
        wrap_y = static_cast<int16_t>(t.y < screen_rows ? t.y + 1 : t.y);
      }
      if (b == 10) after_full_row = false;
    } else if (t.state == term_parse_avatar_repeat && t.avatar_argument_count == 1) {
      // The count of a repeat: the run scrolls when it reaches past the last cell.
      const long room =
          static_cast<long>(screen_rows - t.y) * screen_columns + (screen_columns - t.x);
      if (b > room && out.scrolls++ == 0) out.first_scroll_line = line;
      after_full_row = false;
    }
    term_feed(*screen, t, b);
    if (b == 10) ++line;
  }
  return true;
}
