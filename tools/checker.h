// vsccheck's checker inside: the checked script that every check shares (its bytes, the lint's
// findings on the way, the loaded script, the line of each keyword, the drawing host), and the
// checks by subject, each in a file of its own: keys and links (check_keys.cpp), the drawn layout
// (check_layout.cpp, its trace in layout_trace.cpp), art and screen files (check_art.cpp),
// settings and paths (check_settings.cpp); the load, the order of the findings and the entries
// in script_check.cpp. Only those files include it.
#pragma once

#include <sys/types.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/startup/probe.h"
#include "player/player.h"
#include "tools/check_host.h"
#include "tools/finding.h"
#include "tools/script_check.h"
#include "tools/script_layout.h"
#include "tools/script_lint.h"

namespace checker {

// One keyword line of the loaded script and the sizes of the script's tables right after it. An
// option keyword belongs to the last option made so far, a "wait" to the last task; a global key
// entry was made by the first line after which the table held it.
struct KeywordLine {
  int line = 0;
  Keyword keyword = Keyword::menu;
  size_t options = 0;
  size_t tasks = 0;
  size_t global_keys = 0;
};

struct LineLog {
  const Script* script;
  std::vector<KeywordLine> lines;
};

// Where the keyword lines are, looked up by option, task or keyword at once.
class LineIndex {
 public:
  void build(const std::vector<KeywordLine>& lines) {
    size_t options = 0, tasks = 0, keys = 0;
    for (const KeywordLine& l : lines) {
      options = std::max(options, l.options);
      tasks = std::max(tasks, l.tasks);
      keys = std::max(keys, l.global_keys);
    }
    by_option_.assign(options + 1, {});
    task_.assign(tasks + 1, 0);
    global_key_.assign(keys, 0);
    last_ = {};
    size_t keys_seen = 0;
    for (const KeywordLine& l : lines) {
      const auto k = static_cast<size_t>(l.keyword);
      by_option_[l.options][k] = l.line;
      last_[k] = l.line;
      if (l.keyword == Keyword::task && task_[l.tasks] == 0) task_[l.tasks] = l.line;
      for (; keys_seen < l.global_keys; ++keys_seen) global_key_[keys_seen] = l.line;
    }
  }
  // The last line of keyword k while the script had option options (1-based; 0: before any).
  int option_line(size_t option, Keyword k) const {
    return option < by_option_.size() ? by_option_[option][static_cast<size_t>(k)] : 0;
  }
  int last_line(Keyword k) const { return last_[static_cast<size_t>(k)]; }
  int task_line(size_t task) const { return task < task_.size() ? task_[task] : 0; }
  int global_key_line(size_t index) const {
    return index < global_key_.size() ? global_key_[index] : 0;
  }

 private:
  static constexpr size_t keywords = static_cast<size_t>(Keyword::timeslice) + 1;
  std::vector<std::array<int, keywords>> by_option_;
  std::vector<int> task_;
  std::vector<int> global_key_;
  std::array<int, keywords> last_{};
};

inline int cell_index(const DrawnCell& c) {
  return (c.y - 1) * screen_columns + (c.x - 1);
}

// "1 cell", "11 cells".
inline std::string cells_text(size_t n) {
  return std::to_string(n) + (n == 1 ? " cell" : " cells");
}

// A drawing context: where the cursor stands and which colour is in force before a text.
struct Context {
  int16_t x;
  int16_t y;
  uint8_t colour;
};
// Two contexts that no script text would mistake for each other: a text drawn the same in both
// owes nothing to what was drawn before it.
inline constexpr Context context_a = {1, 1, 0x07};
inline constexpr Context context_b = {37, 12, 0x5B};

// Cells of the screen (by cell_index), each once: a membership test is one bit of a row of
// 64-bit words, and the cells go in ascending order.
class CellSet {
 public:
  static constexpr size_t word_count = (screen_columns * screen_rows + 63) / 64;
  using Words = std::array<uint64_t, word_count>;
  void insert(int cell) {
    const auto c = static_cast<size_t>(cell);
    const uint64_t bit = uint64_t{1} << (c % 64);
    if ((words_[c / 64] & bit) != 0) return;
    words_[c / 64] |= bit;
    sorted_ = sorted_ && (cells_.empty() || cells_.back() < cell);
    cells_.push_back(cell);
  }
  void reserve(size_t cells) { cells_.reserve(cells); }
  template <typename It>
  void insert(It from, It to) {
    for (; from != to; ++from) insert(*from);
  }
  bool empty() const { return cells_.empty(); }
  const Words& words() const { return words_; }
  std::vector<int>::const_iterator begin() const {
    order();
    return cells_.begin();
  }
  std::vector<int>::const_iterator end() const {
    order();
    return cells_.end();
  }

 private:
  void order() const {
    if (!sorted_) std::sort(cells_.begin(), cells_.end());
    sorted_ = true;
  }
  Words words_{};
  mutable std::vector<int> cells_;
  mutable bool sorted_ = true;
};

// What light-bar moves leave of help texts: of[a * n + b] (n options) counts the cells of option
// a's help text left standing when the light bar moves from a to b, and names the first of them.
struct HelpTail {
  int16_t count = 0;  // at most the 2,000 cells of the screen
  int16_t first = 0;  // the lowest cell index
  size_t size() const { return static_cast<size_t>(count); }
};
struct HelpTails {
  std::vector<HelpTail> of;
};

// The cells one option draws, in context A.
struct OptionDrawing {
  bool floating = false;  // where it lands depends on the cursor before it
  CellSet cells;          // both forms
  CellSet normal_cells;
  CellSet highlighted_cells;
  CellSet help_cells;
};

class Checker {
 public:
  Checker(const std::string& path, const CheckOptions& options, const std::string* bytes = nullptr)
      : path_(path), options_(options), given_bytes_(bytes), host_(player_), probe_(host_) {}

  ScriptReport run();

 private:
  void add(int line, Check check, std::string text) {
    findings_.push_back({path_, line, 0, Severity::warning, check_name(check), std::move(text)});
  }
  // A finding that concerns the text at line other too.
  void add_about(int line, int other, Check check, std::string text) {
    add(line, check, std::move(text));
    findings_.back().other_line = other;
  }
  // The script's bytes, when it is a regular file of at most script_file_limit bytes.
  bool read_bytes(std::string& reason);
  void find_more_load_errors(int first_line);
  LintContext lint_context();
  void add_load_error();
  bool check_art(const TextTrace& t, int line, const std::string& who, bool colours);
  // The screen file's findings, each file once; the index in findings_ of the one that says its
  // rows end after full rows, or -1.
  int check_screen_file(const std::string& name, int line);
  // After a show file whose full rows end in line ends: the art findings it causes counted in
  // that finding instead of listed; the encoding finding before the art findings it causes.
  void order_causes();
  void check_places();

  int last_line(Keyword keyword) const;
  int option_line(size_t option, Keyword keyword) const;
  int task_line(size_t task) const;
  int global_key_line(size_t index) const;

  void place(const Context& c);
  TextTrace draw(const std::string& text, TextRole role, bool elite);
  void report_edge(const TextTrace& t, int line, const std::string& subject);
  void report_files(const TextTrace& t, int line, const std::string& owner);

  void check_links();
  void check_keys();
  void check_layout();
  void check_option_layout(std::vector<OptionDrawing>& drawings);
  // drawn: the options that are drawn where they say (not floating).
  void report_help_tails(const HelpTails& tails, size_t drawn);
  void check_tasks_and_ends(const std::vector<OptionDrawing>& drawings);
  void check_task_over_options(const TextTrace& trace, size_t task,
                               const std::vector<int>& first_option,
                               const std::vector<int>& first_help);
  void trace_layout();
  LayoutText trace_text(LayoutKind kind, size_t number, int line, const std::string& text,
                        TextRole role, bool elite);
  void check_settings();

  std::string path_;
  CheckOptions options_;
  std::string bytes_;               // the script file as it is on disk
  const std::string* given_bytes_;  // the script's bytes, when they are not read from path_
  LintResult lint_;
  std::vector<uint8_t> art_;  // the screen as the show file leaves it, when there is one
  std::string art_name_;
  Player player_;
  RecordingHost host_;
  ScriptProbe probe_;
  std::vector<KeywordLine> lines_;
  LineIndex index_;
  std::vector<Finding> findings_;
  std::vector<LayoutText> layout_;
  std::set<std::pair<dev_t, ino_t>> sauce_checked_;  // screen files whose SAUCE has been read
  int show_breaks_ = -1;  // findings_ index of the show file's full-row finding, or -1
  std::set<std::pair<dev_t, ino_t>> scanned_;  // screen files looked through for scrolling
};

}  // namespace checker
