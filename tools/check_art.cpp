// The checks of art and screen files: texts drawn over the art of the show file, screen files
// that are missing, scroll or say otherwise in their SAUCE, each file once however it is spelt.
#include "tools/checker.h"

#include <sys/stat.h>

#include <bitset>

#include "common/file_names.h"
#include "host/text_format.h"
#include "platform/pc/sauce.h"
#include "tools/cp437_convert.h"
#include "tools/screen_check.h"

namespace checker {

namespace {

// A file by what it is, not by how a script spells its name (".\\ART", "art", "./ART"): its
// device and inode; a file that cannot be looked at by its path.
std::pair<dev_t, ino_t> file_identity(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, 0};
  return {st.st_dev, st.st_ino};
}

}  // namespace

void Checker::report_files(const TextTrace& t, int line, const std::string& owner) {
  if (t.missing_files.empty() && t.shown_files.empty()) return;
  std::string dir = options_.screen_file_place.empty() ? screen_file_directory(player_)
                                                       : options_.screen_file_place;
  if (dir.empty()) dir = "the current directory";
  std::set<std::string> seen;
  for (const std::string& name : t.missing_files) {
    if (!seen.insert(name).second || lint_.doubtful_files.count(name) != 0) continue;
    const std::string shown = cp437_to_utf8(name);  // findings are UTF-8 text
    add(line, Check::screen_file,
        format_text("%s: screen file %s is missing: no %s.ANS, %s.AVT or %s.ASC in %s",
                    owner.c_str(), shown.c_str(), shown.c_str(), shown.c_str(), shown.c_str(),
                    dir.c_str()));
  }
  // What the SAUCE record of a screen file says against callers' screens, once a file.
  for (const std::string& path : t.shown_files) {
    if (path.empty() || !sauce_checked_.insert(file_identity(path)).second) continue;
    Sauce sauce;
    size_t content_size = 0;
    std::string error;
    if (!sauce_read_file(path, sauce, content_size, error)) continue;
    for (const std::string& finding : sauce_findings(sauce, content_size))
      add(line, Check::screen_file,
          format_text("%s: screen file %s: %s", owner.c_str(), path.c_str(), finding.c_str()));
  }
}

bool Checker::check_art(const TextTrace& t, int line, const std::string& who, bool colours) {
  if (art_.empty()) return false;
  int hits = 0;
  std::string what;
  int x = 0, y = 0;
  std::bitset<screen_columns * screen_rows> seen;
  for (const DrawnCell& c : t.cells) {
    if (seen.test(static_cast<size_t>(cell_index(c)))) continue;
    seen.set(static_cast<size_t>(cell_index(c)));
    const uint8_t art_char = art_[static_cast<size_t>(screen_offset(c.x, c.y))];
    const uint8_t art_attr = art_[static_cast<size_t>(screen_offset(c.x, c.y)) + 1];
    const bool blank = art_char == 0 || art_char == ' ' || art_char == 255;
    const bool erases = !blank && c.character != art_char;
    const bool recolours =
        !erases && colours && (art_attr & 0x70) != 0 && (c.attribute & 0x70) != (art_attr & 0x70);
    if (!erases && !recolours) continue;
    if (hits++ != 0) continue;  // only the first is put into words
    what = erases ? "its " + shown(std::string(1, static_cast<char>(art_char))) + " is erased"
                  : std::string("its ") + colour_words((art_attr >> 4) & 7) + " background turns " +
                        colour_words((c.attribute >> 4) & 7);
    x = c.x;
    y = c.y;
  }
  if (hits == 0) return false;
  add(line, Check::art,
      join_text(who, " is drawn over the art of screen file ", art_name_, " at column ", x,
                ", row ", y, ": ", what, " (", cells_text(static_cast<size_t>(hits)), " in all)"));
  return true;
}

int Checker::check_screen_file(const std::string& name, int line) {
  const std::string path = find_screen_file(player_, name.c_str());
  ScreenFileScroll scroll;
  if (path.empty() || !scanned_.insert(file_identity(path)).second ||
      !scan_screen_file(path, scroll))
    return -1;
  const std::string file = file_name_of(path);
  int breaks = -1;
  if (scroll.full_row_breaks > 0) {
    breaks = static_cast<int>(findings_.size());
    add(line, Check::screen_file,
        format_text(
            "screen file %s: its line %d ends right after a full 80-column row, which the "
            "player draws as one more, blank row%s: end full rows without a line end, or make "
            "them 79 wide",
            file.c_str(), scroll.first_break_line,
            scroll.full_row_breaks == 1
                ? ""
                : format_text(" (%d such lines)", scroll.full_row_breaks).c_str()));
  } else if (scroll.scrolls > 0)
    add(line, Check::screen_file,
        format_text("screen file %s scrolls the screen up by %d %s (first at its line %d): the art "
                    "reaches past row 25, so its top rows are lost",
                    file.c_str(), scroll.scrolls, scroll.scrolls == 1 ? "row" : "rows",
                    scroll.first_scroll_line));
  if (options_.screen_doctor)
    for (const std::string& m : options_.screen_doctor(path))
      add(line, Check::screen_file, "screen file " + file + ": " + m);
  return breaks;
}

void Checker::order_causes() {
  const auto allowed = [&](Check c) {
    return options_.allowed.count(check_name(c)) != 0 || lint_.allowed.count(check_name(c)) != 0;
  };
  const std::string art = check_name(Check::art);
  if (show_breaks_ >= 0 && !allowed(Check::art) && !allowed(Check::screen_file)) {
    // The art stands one row lower for every such line end, so the texts placed on it miss it.
    const auto follows = std::count_if(findings_.begin(), findings_.end(),
                                       [&](const Finding& f) { return f.check == art; });
    if (follows > 0) {
      findings_[static_cast<size_t>(show_breaks_)].message += format_text(
          "; %s drawn over its art because of it (%s)",
          follows == 1 ? "1 text is"
                       : format_text("%d texts are", static_cast<int>(follows)).c_str(),
          follows == 1 ? "its [art] finding left out" : "their [art] findings left out");
      std::erase_if(findings_, [&](const Finding& f) { return f.check == art; });
    }
  }
}

}  // namespace checker
