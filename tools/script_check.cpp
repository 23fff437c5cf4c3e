#include "tools/script_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "engine/runtime/presentation.h"
#include "engine/runtime/renderer.h"
#include "engine/runtime/script_run.h"
#include "engine/script/engine.h"
#include "engine/script/reader.h"
#include "tools/check_host.h"

namespace {

// One keyword line of the loaded script and the sizes of the script's tables right after it. An
// option keyword belongs to the last option made so far, a "wait" to the last task; a global key
// entry was made by the first line after which the table held it.
struct KeywordLine {
  int line = 0;
  const char* keyword = "";
  size_t options = 0;
  size_t tasks = 0;
  size_t global_keys = 0;
};

struct LineLog {
  const Script* script;
  std::vector<KeywordLine> lines;
};

void note_line(void* context, int line, const char* keyword) {
  auto* log = static_cast<LineLog*>(context);
  const Script& s = *log->script;
  log->lines.push_back({line, keyword, s.options.size(), s.tasks.size(), s.global_keys.size()});
}

struct Finding {
  int line;
  std::string text;
};

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* pattern, ...) {
  va_list args;
  va_start(args, pattern);
  va_list again;
  va_copy(again, args);
  const int length = std::vsnprintf(nullptr, 0, pattern, args);
  va_end(args);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, pattern, again);
  va_end(again);
  return text;
}

// The directory vdplay takes screen files from when this path is its first script argument.
std::string directory_of(const std::string& path) {
  size_t cut = path.find_last_of("\\/");
  if (cut == std::string::npos) cut = path.rfind(':');
  return cut == std::string::npos ? "" : path.substr(0, cut + 1);
}

// A key as a sysop writes it in a script, with its name when it has one.
std::string key_name(KeyCode k) {
  switch (k) {
    case 13:
      return "#13 (Enter)";
    case 27:
      return "#27 (Escape)";
    case 32:
      return "#32 (Space)";
    case key_home:
      return "#18176 (Home)";
    case key_up:
      return "#18432 (Up)";
    case key_left:
      return "#19200 (Left)";
    case key_right:
      return "#19712 (Right)";
    case key_end:
      return "#20224 (End)";
    case key_down:
      return "#20480 (Down)";
  }
  if (k > 32 && k < 127) return std::string(1, static_cast<char>(k));
  return "#" + std::to_string(k);
}

// What the key does for the light bar when nothing else takes it, or nullptr.
const char* navigation_use(KeyCode k, bool numeric) {
  switch (k) {
    case 13:
      return "choosing the highlighted option";
    case 32:
      return "moving the light bar to the next option";
    case key_home:
      return "moving the light bar to the first option";
    case key_end:
      return "moving the light bar to the last option";
    case key_up:
      return "moving the light bar up";
    case key_down:
      return "moving the light bar down";
    case key_left:
      return "moving the light bar left";
    case key_right:
      return "moving the light bar right";
  }
  if (!numeric) return nullptr;
  switch (k) {
    case '8':
      return "moving the light bar up (numeric)";
    case '2':
      return "moving the light bar down (numeric)";
    case '4':
      return "moving the light bar left (numeric)";
    case '6':
      return "moving the light bar right (numeric)";
  }
  return nullptr;
}

int cell_index(const DrawnCell& c) {
  return (c.y - 1) * screen_columns + (c.x - 1);
}

std::set<int> places(const TextTrace& t) {
  std::set<int> s;
  for (const DrawnCell& c : t.cells) s.insert(cell_index(c));
  return s;
}

bool same_places(const TextTrace& a, const TextTrace& b) {
  if (a.cells.size() != b.cells.size()) return false;
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].x != b.cells[i].x || a.cells[i].y != b.cells[i].y) return false;
  return true;
}

bool looks_same(const TextTrace& a, const TextTrace& b) {
  if (a.cells.empty() || !same_places(a, b)) return false;
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].character != b.cells[i].character ||
        a.cells[i].attribute != b.cells[i].attribute)
      return false;
  return true;
}

// The first cell whose colour differs between two drawings at the same places, or nullptr.
const DrawnCell* first_colour_difference(const TextTrace& a, const TextTrace& b) {
  for (size_t i = 0; i < a.cells.size(); ++i)
    if (a.cells[i].attribute != b.cells[i].attribute) return &a.cells[i];
  return nullptr;
}

// Column and row of a cell index.
int column_of(int index) {
  return index % screen_columns + 1;
}
int row_of(int index) {
  return index / screen_columns + 1;
}

// A drawing context: where the cursor stands and which colour is in force before a text.
struct Context {
  int16_t x;
  int16_t y;
  uint8_t colour;
};
// Two contexts that no script text would mistake for each other: a text drawn the same in both
// owes nothing to what was drawn before it.
constexpr Context context_a = {1, 1, 0x07};
constexpr Context context_b = {37, 12, 0x5B};

// Everything one option draws, in context A.
struct OptionDrawing {
  TextTrace normal;
  TextTrace highlighted;
  TextTrace help;
  bool floating = false;  // where it lands depends on the cursor before it
  std::set<int> cells;    // both forms
  std::set<int> normal_cells;
  std::set<int> highlighted_cells;
  std::set<int> help_cells;
};

class Checker {
 public:
  explicit Checker(const std::string& path) : path_(path), host_(player_), e_(host_) {}

  CheckResult run(std::vector<std::string>& out);

 private:
  void add(int line, std::string text) { findings_.push_back({line, std::move(text)}); }

  int last_line(const char* keyword) const;
  int option_line(size_t option, const char* keyword) const;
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
  void check_tasks_and_ends();
  void check_settings();

  std::string path_;
  Player player_;
  RecordingHost host_;
  Engine e_;
  std::vector<KeywordLine> lines_;
  std::vector<Finding> findings_;
};

int Checker::last_line(const char* keyword) const {
  int line = 0;
  for (const KeywordLine& l : lines_)
    if (std::strcmp(l.keyword, keyword) == 0) line = l.line;
  return line;
}

int Checker::option_line(size_t option, const char* keyword) const {
  int line = 0;
  for (const KeywordLine& l : lines_)
    if (l.options == option && std::strcmp(l.keyword, keyword) == 0) line = l.line;
  return line;
}

int Checker::task_line(size_t task) const {
  for (const KeywordLine& l : lines_)
    if (l.tasks == task && std::strcmp(l.keyword, "task") == 0) return l.line;
  return 0;
}

int Checker::global_key_line(size_t index) const {
  for (const KeywordLine& l : lines_)
    if (l.global_keys > index) return l.line;
  return 0;
}

void Checker::place(const Context& c) {
  player_.host_cursor_x = c.x;
  player_.host_cursor_y = c.y;
  player_.host_color = c.colour;
  e_.cursor_x = c.x;
  e_.cursor_y = c.y;
}

TextTrace Checker::draw(const std::string& text, TextRole role, bool elite) {
  TextTrace t;
  host_.begin(t);
  e_.caller_gone = 0;  // a log-off code ends only the text it stands in
  render_text(e_, text.c_str(), role, elite);
  host_.end();
  e_.caller_gone = 0;
  return t;
}

void Checker::report_edge(const TextTrace& t, int line, const std::string& subject) {
  switch (t.edge) {
    case edge_none:
      return;
    case edge_wrap:
      add(line, format("%s runs past column 80 of row %d and wraps into the next row",
                       subject.c_str(), t.edge_y));
      return;
    case edge_scroll:
      add(line, subject + " writes column 80 of row 25, which scrolls the whole screen up");
      return;
    case edge_outside:
      add(line, format("%s is drawn at column %d, row %d, off the 80x25 screen", subject.c_str(),
                       t.edge_x, t.edge_y));
      return;
  }
}

void Checker::report_files(const TextTrace& t, int line, const std::string& owner) {
  const char* art = std::getenv("VDPLAY_ANSI");
  std::string dir = art != nullptr ? art : player_.script_dir;
  if (dir.empty()) dir = "the current directory";
  std::set<std::string> seen;
  for (const std::string& name : t.missing_files) {
    if (!seen.insert(name).second) continue;
    add(line,
        format("%s: screen file %s is missing: no %s.ANS, %s.AVT or %s.ASC in %s", owner.c_str(),
               name.c_str(), name.c_str(), name.c_str(), name.c_str(), dir.c_str()));
  }
}

void Checker::check_links() {
  const Script& script = e_.script;
  const int count = static_cast<int>(script.options.size());
  static const char* const goto_keywords[4] = {"leftgoto", "rightgoto", "upgoto", "downgoto"};
  static const char* const key_names[4] = {"Left", "Right", "Up", "Down"};
  for (size_t i = 0; i < script.options.size(); ++i) {
    for (int d = 0; d < 4; ++d) {
      const int target = script.options[i].goto_option[d];
      if (target == 0 || (target >= 1 && target <= count)) continue;
      add(option_line(i + 1, goto_keywords[d]),
          format("option %zu: %s %d is not an option number (1 to %d), so %s does nothing here",
                 i + 1, goto_keywords[d], target, count, key_names[d]));
    }
  }
  const int start = script.settings.start_option;
  const int line = last_line("startmenu");
  if (line != 0 && (start < 1 || start > count)) {
    if (count == 0)
      add(line, format("startmenu %d, but the script has no options", start));
    else
      add(line, format("startmenu %d is not an option number (1 to %d), so the menu starts on "
                       "option 1",
                       start, count));
  }
}

void Checker::check_keys() {
  const Script& script = e_.script;
  const std::vector<MenuOption>& options = script.options;
  if (options.empty()) return;  // without options no key but the first ever counts
  const bool numeric = script.settings.numeric != 0;

  for (size_t j = 0; j < options.size(); ++j) {
    const KeyCode key = options[j].hotkey;
    if (key == 0) continue;
    const int line = option_line(j + 1, "hotkey");
    for (size_t i = 0; i < j; ++i) {
      if (keys_equal(options[i].hotkey, key)) {
        add(line, format("option %zu: hotkey %s is already the hotkey of option %zu, which is "
                         "found first: this option never gets it",
                         j + 1, key_name(key).c_str(), i + 1));
        break;
      }
    }
    if (const char* use = navigation_use(key, numeric))
      add(line, format("option %zu: hotkey %s takes that key away from %s", j + 1,
                       key_name(key).c_str(), use));
  }

  for (size_t k = 0; k < script.global_keys.size(); ++k) {
    const KeyCode key = script.global_keys[k].key;
    if (key == 0) continue;
    const int line = global_key_line(k);
    bool shadowed = false;
    for (size_t i = 0; i < options.size() && !shadowed; ++i) {
      if (keys_equal(options[i].hotkey, key)) {
        add(line, format("global key %s is the hotkey of option %zu, which is taken first: the "
                         "global key is never used",
                         key_name(key).c_str(), i + 1));
        shadowed = true;
      }
    }
    if (shadowed) continue;
    if (const char* use = navigation_use(key, numeric))
      add(line, format("global key %s takes that key away from %s", key_name(key).c_str(), use));
  }
}

void Checker::check_layout() {
  const Script& script = e_.script;
  const ScriptSettings& s = script.settings;

  // The opening, as the menu draws it first: the screen file, then the print-start text.
  place(context_a);
  if (s.show_file) {
    TextTrace t;
    host_.begin(t);
    host_.host_show_file(s.show_file->c_str());
    host_.end();
    host_.host_get_cursor(e_.cursor_x, e_.cursor_y);
    report_files(t, last_line("show"), "show");
  }
  if (s.print_start) {
    const int line = last_line("printstart");
    const TextTrace t = draw(*s.print_start, role_plain, false);
    report_edge(t, line, "printstart: the text");
    report_files(t, line, "printstart");
  }

  std::vector<OptionDrawing> drawings(script.options.size());
  check_option_layout(drawings);
  check_tasks_and_ends();
}

void Checker::check_option_layout(std::vector<OptionDrawing>& drawings) {
  const Script& script = e_.script;
  const bool elite = script.settings.elite_menu != 0;

  for (size_t i = 0; i < script.options.size(); ++i) {
    const MenuOption& o = script.options[i];
    OptionDrawing& d = drawings[i];
    const std::string who = format("option %zu", i + 1);
    const int line = option_line(i + 1, "menu");

    place(context_a);
    d.normal = draw(o.text, role_normal, elite);
    place(context_a);
    d.highlighted = draw(o.text, role_highlighted, elite);
    if (o.help) d.help = draw(*o.help, role_plain, elite);  // right after its option, as drawn
    place(context_b);
    const TextTrace normal_b = draw(o.text, role_normal, elite);
    place(context_b);
    const TextTrace highlighted_b = draw(o.text, role_highlighted, elite);

    report_files(d.normal, line, who);
    const int help_line = option_line(i + 1, "help");
    if (o.help) report_files(d.help, help_line, who + " (help)");

    if (!same_places(d.normal, normal_b) || !same_places(d.highlighted, highlighted_b)) {
      d.floating = true;
      add(line, who +
                    ": the text does not start at a place of its own (%x,y%), so it is drawn "
                    "wherever the cursor was, and its highlighted form does not cover its "
                    "normal form");
      continue;
    }
    const DrawnCell* in_normal = first_colour_difference(d.normal, normal_b);
    const DrawnCell* in_highlighted = first_colour_difference(d.highlighted, highlighted_b);
    if (in_normal != nullptr || in_highlighted != nullptr) {
      const DrawnCell* c = in_normal != nullptr ? in_normal : in_highlighted;
      const char* forms = in_normal == nullptr        ? "the highlighted form"
                          : in_highlighted == nullptr ? "the normal form"
                                                      : "both forms";
      add(line, format("%s: in %s, column %d of row %d keeps the colour of whatever was drawn "
                       "before it: the text sets no colour of its own there",
                       who.c_str(), forms, c->x, c->y));
    } else if (looks_same(d.normal, d.highlighted)) {
      add(line, who +
                    ": the highlighted form looks exactly like the normal form, so the light "
                    "bar does not show (a colour pair @normal,highlighted@ makes one)");
    }
    report_edge(d.normal, line, who + ": the text");
    if (o.help) report_edge(d.help, help_line, who + ": the help text");

    d.normal_cells = places(d.normal);
    d.highlighted_cells = places(d.highlighted);
    d.cells = d.normal_cells;
    d.cells.insert(d.highlighted_cells.begin(), d.highlighted_cells.end());
    d.help_cells = places(d.help);
  }

  // Options drawn over one another.
  for (size_t j = 0; j < drawings.size(); ++j) {
    if (drawings[j].floating) continue;
    for (size_t i = 0; i < j; ++i) {
      if (drawings[i].floating) continue;
      const auto hit = std::find_if(drawings[j].cells.begin(), drawings[j].cells.end(),
                                    [&](int c) { return drawings[i].cells.count(c) != 0; });
      if (hit == drawings[j].cells.end()) continue;
      add(option_line(j + 1, "menu"), format("option %zu overlaps option %zu at column %d, row %d",
                                             j + 1, i + 1, column_of(*hit), row_of(*hit)));
      break;
    }
  }

  // Help texts drawn over options.
  for (size_t i = 0; i < drawings.size(); ++i) {
    if (drawings[i].floating || drawings[i].help_cells.empty()) continue;
    for (size_t j = 0; j < drawings.size(); ++j) {
      if (drawings[j].floating) continue;
      const auto hit = std::find_if(drawings[i].help_cells.begin(), drawings[i].help_cells.end(),
                                    [&](int c) { return drawings[j].cells.count(c) != 0; });
      if (hit == drawings[i].help_cells.end()) continue;
      const std::string over =
          i == j ? std::string("the option's own text") : format("option %zu", j + 1);
      add(option_line(i + 1, "help"),
          format("option %zu: the help text is drawn over %s at column %d, row %d", i + 1,
                 over.c_str(), column_of(*hit), row_of(*hit)));
      break;
    }
  }

  // What a light-bar move leaves standing: from option a to option b the menu draws a's normal
  // form, then b's highlighted form and b's help; whatever of a's help none of them covers stays.
  for (size_t b = 0; b < drawings.size(); ++b) {
    if (drawings[b].floating) continue;
    for (size_t a = 0; a < drawings.size(); ++a) {
      if (a == b || drawings[a].floating || drawings[a].help_cells.empty()) continue;
      std::set<int> left;
      for (int c : drawings[a].help_cells) {
        if (drawings[a].normal_cells.count(c) == 0 && drawings[b].highlighted_cells.count(c) == 0 &&
            drawings[b].help_cells.count(c) == 0)
          left.insert(c);
      }
      if (left.empty()) continue;
      const int line =
          script.options[b].help ? option_line(b + 1, "help") : option_line(b + 1, "menu");
      add(line, format("option %zu: when the light bar moves here from option %zu, %zu cells of "
                       "option %zu's help text stay on the screen (the first at column %d, row %d)",
                       b + 1, a + 1, left.size(), a + 1, column_of(*left.begin()),
                       row_of(*left.begin())));
      break;
    }
  }
}

void Checker::check_tasks_and_ends() {
  const Script& script = e_.script;
  const ScriptSettings& s = script.settings;

  // The tasks take turns over the opened menu: open it as the menu does, then draw each task in
  // turn and park the cursor after it, so that a task that goes on from where the one before it
  // rested is drawn where a caller sees it.
  place(context_a);
  int current = 0;
  const int count = static_cast<int>(script.options.size());
  if (s.start_option >= 1 && s.start_option <= count) current = s.start_option - 1;
  e_.caller_gone = 0;
  draw_menu(e_, current);
  e_.caller_gone = 0;
  for (size_t t = 0; t < script.tasks.size(); ++t) {
    e_.mark_set = 0;
    const TextTrace trace = draw(script.tasks[t].text, role_plain, s.elite_task != 0);
    park_cursor(e_);
    const int line = task_line(t + 1);
    report_edge(trace, line, format("task %zu: the text", t + 1));
    report_files(trace, line, format("task %zu", t + 1));
  }
  if (s.print_end) {
    e_.mark_set = 0;
    const int line = last_line("printend");
    const TextTrace t = draw(*s.print_end, role_plain, false);
    report_edge(t, line, "printend: the text");
    report_files(t, line, "printend");
  }
}

void Checker::check_settings() {
  const Script& script = e_.script;
  const ScriptSettings& s = script.settings;
  if (!script.tasks.empty() && !s.no_loop) {
    const bool all_zero = std::all_of(script.tasks.begin(), script.tasks.end(),
                                      [](const Task& t) { return t.wait == 0; });
    if (all_zero) {
      if (script.tasks.size() == 1)
        add(task_line(1), "task 1 waits 0 ticks: it is drawn again and again without a pause");
      else
        add(task_line(1), format("all %zu tasks wait 0 ticks: they are drawn over each other "
                                 "again and again without a pause",
                                 script.tasks.size()));
    }
  }
  if (s.static_option && script.options.empty()) {
    int line = 0;
    for (const KeywordLine& l : lines_) {
      if (std::strcmp(l.keyword, "static") == 0) {
        line = l.line;
        break;
      }
    }
    add(line, "static has no effect: the script has no options");
  }
}

CheckResult Checker::run(std::vector<std::string>& out) {
  set_script_names(e_, path_);
  player_.script_dir = directory_of(path_);
  LineLog log{&e_.script, {}};
  if (!load_script_observed(e_, path_.c_str(), note_line, &log)) {
    out.push_back(path_ + ": " + e_.error_text);
    return check_error;
  }
  lines_ = std::move(log.lines);

  check_links();
  check_keys();
  check_layout();
  check_settings();

  std::stable_sort(findings_.begin(), findings_.end(),
                   [](const Finding& a, const Finding& b) { return a.line < b.line; });
  for (const Finding& f : findings_)
    out.push_back(path_ + ":" + std::to_string(f.line) + ": warning: " + f.text);
  return findings_.empty() ? check_clean : check_warnings;
}

}  // namespace

CheckResult check_script(const std::string& path, std::vector<std::string>& out) {
  auto checker = std::make_unique<Checker>(path);  // the player's screen and queues are large
  return checker->run(out);
}
