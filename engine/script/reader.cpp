#include "engine/script/reader.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "engine/script/dos_path.h"
#include "engine/script/script.h"

namespace {

// Keyword numbers: a row's position in the table below.
enum Keyword : int {
  kw_menu = 1,
  kw_help,
  kw_hotkey,
  kw_returnkey,
  kw_function,
  kw_restart,
  kw_leftgoto,
  kw_rightgoto,
  kw_upgoto,
  kw_downgoto,
  kw_leftkey,
  kw_rightkey,
  kw_upkey,
  kw_downkey,
  kw_task,
  kw_wait,
  kw_globalhotkeys,
  kw_globalkey,
  kw_startmenu,
  kw_show,
  kw_numeric,
  kw_static,
  kw_elitemenu,
  kw_elitetask,
  kw_nofresh,
  kw_noloop,
  kw_nocheck,
  kw_noglobalcheck,
  kw_log,
  kw_forceansi,
  kw_forceavatar,
  kw_hide,
  kw_printstart,
  kw_printend,
  kw_userdoes,
  kw_timeslice,
};

// The keywords of an option follow its "menu" line; "wait" follows a "task" line.
constexpr KeywordScope keyword_scope(int number) {
  if (number >= kw_help && number <= kw_downkey) return KeywordScope::option;
  if (number == kw_wait) return KeywordScope::task;
  return KeywordScope::script;
}

struct KeywordEntry {
  const char* name;
  int number;
  int min_parameters;
  int max_parameters;
  bool quoted;  // exactly one text in double quotes
};

constexpr KeywordEntry keyword_table[] = {
    {"menu", kw_menu, 1, 1, true},
    {"help", kw_help, 1, 1, true},
    {"hotkey", kw_hotkey, 1, 1, false},
    {"returnkey", kw_returnkey, 1, 1, false},
    {"function", kw_function, 1, 2, false},
    {"restart", kw_restart, 0, 0, false},
    {"leftgoto", kw_leftgoto, 1, 1, false},
    {"rightgoto", kw_rightgoto, 1, 1, false},
    {"upgoto", kw_upgoto, 1, 1, false},
    {"downgoto", kw_downgoto, 1, 1, false},
    {"leftkey", kw_leftkey, 1, 1, false},
    {"rightkey", kw_rightkey, 1, 1, false},
    {"upkey", kw_upkey, 1, 1, false},
    {"downkey", kw_downkey, 1, 1, false},
    {"task", kw_task, 1, 1, true},
    {"wait", kw_wait, 1, 1, false},
    {"globalhotkeys", kw_globalhotkeys, 1, 1, true},
    {"globalkey", kw_globalkey, 1, 2, false},
    {"startmenu", kw_startmenu, 1, 1, false},
    {"show", kw_show, 1, 1, true},
    {"numeric", kw_numeric, 0, 0, false},
    {"static", kw_static, 0, 0, false},
    {"elitemenu", kw_elitemenu, 0, 0, false},
    {"elitetask", kw_elitetask, 0, 0, false},
    {"nofresh", kw_nofresh, 0, 0, false},
    {"noloop", kw_noloop, 0, 0, false},
    {"nocheck", kw_nocheck, 0, 0, false},
    {"noglobalcheck", kw_noglobalcheck, 0, 0, false},
    {"log", kw_log, 0, 0, false},
    {"forceansi", kw_forceansi, 0, 0, false},
    {"forceavatar", kw_forceavatar, 0, 0, false},
    {"hide", kw_hide, 2, 3, false},
    {"printstart", kw_printstart, 1, 1, true},
    {"printend", kw_printend, 1, 1, true},
    {"userdoes", kw_userdoes, 1, 1, true},
    {"timeslice", kw_timeslice, 1, 1, false},
};
static_assert(sizeof keyword_table / sizeof keyword_table[0] == 36);

constexpr size_t max_word_letters = 23;
constexpr unsigned char escape_byte = 0xF8;

// The row for the word of length letters at word: an exact match first, else the row with the
// longest name that starts the word. nullptr when none fits.
const KeywordEntry* find_keyword(const char* word, size_t length) {
  char exact[max_word_letters + 1];
  std::memcpy(exact, word, length);
  exact[length] = 0;
  for (const KeywordEntry& row : keyword_table)
    if (names_equal(row.name, exact)) return &row;

  const KeywordEntry* best = nullptr;
  size_t best_length = 0;
  for (const KeywordEntry& row : keyword_table) {
    const size_t n = std::strlen(row.name);
    if (n > length || n <= best_length) continue;
    size_t i = 0;
    while (i < n &&
           fold_case(static_cast<uint8_t>(row.name[i])) == fold_case(static_cast<uint8_t>(word[i])))
      ++i;
    if (i == n) {
      best = &row;
      best_length = n;
    }
  }
  return best;
}

// Reads a script the way a DOS program reads a text file with a fixed line buffer: a carriage
// return before a line feed is dropped, and one read takes at most line_buffer_size - 1 bytes,
// up to and including a line feed. Buffered here rather than in stdio to keep loads fast.
class LineSource {
 public:
  explicit LineSource(std::FILE* file) : file_(file) {}

  // Fills line (line_buffer_size bytes) with the next piece, zero-terminated, and its length.
  // False at the end of the file or after a read error (see failed).
  bool read(char* line, size_t& length) {
    length = 0;
    while (length < line_buffer_size - 1) {
      int c = next();
      if (c < 0) break;
      if (c == '\r' && peek() == '\n') c = next();
      line[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    line[length] = 0;
    return length > 0 && !failed_;
  }

  // True when the file could not be read to its end.
  bool failed() const { return failed_; }

 private:
  int peek() {
    if (pos_ == len_ && !fill()) return -1;
    return buffer_[pos_];
  }
  int next() {
    if (pos_ == len_ && !fill()) return -1;
    return buffer_[pos_++];
  }
  bool fill() {
    if (at_end_) return false;
    pos_ = 0;
    len_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    if (len_ < sizeof buffer_) {
      at_end_ = true;
      if (std::ferror(file_)) failed_ = true;
    }
    return len_ > 0;
  }

  std::FILE* file_;
  unsigned char buffer_[8192];
  size_t pos_ = 0;
  size_t len_ = 0;
  bool at_end_ = false;
  bool failed_ = false;
};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Everything one load keeps between lines.
struct Load {
  explicit Load(Engine& engine) : e(engine) {}

  Engine& e;
  int line = 0;
  int current_option = -1;  // index of the option of the last "menu" line of this load
  int current_task = -1;    // index of the task of the last "task" line of this load
  ParameterList parameters;
  KeywordLineObserver observer = nullptr;  // told about every line carried out
  void* observer_context = nullptr;

  const char* text(int i) const { return parameters.items[i].text; }
  int16_t number(int i) const { return parse_number(parameters.items[i].text); }
  bool fail(const char* message) { return report_error(e, message, line); }

  bool parse_line(char* buffer);
  bool carry_out(const KeywordEntry& row);
};

bool Load::parse_line(char* buffer) {
  // A line ends at CR, LF, 0x1A or a zero byte, whichever comes first.
  char* end = buffer;
  while (*end && *end != '\r' && *end != '\n' && *end != '\x1A') ++end;
  *end = 0;

  const char* p = buffer;
  while (is_script_blank(static_cast<unsigned char>(*p))) ++p;
  if (*p == 0 || *p == ';') return true;

  size_t letters = 0;
  while (letters < max_word_letters && is_script_letter(static_cast<unsigned char>(p[letters])))
    ++letters;
  const KeywordEntry* row = find_keyword(p, letters);
  if (row == nullptr) return fail("Unknown keyword");

  const char* start = p + std::strlen(row->name);
  if (row->quoted) {
    while (*start && *start != '"' && *start != ';') ++start;
    if (*start != '"') return fail("\" expected");
  }
  const int count = split_parameters(e, start, line, row->quoted, parameters);
  if (count < 0) return false;
  if (count < row->min_parameters) return fail("Too few parameters");
  if (count > row->max_parameters) return fail("Too many parameters");
  for (int i = 0; i < count; ++i)
    if (!parameters.items[i].quoted && parameters.items[i].text[0] == 0)
      return fail("Too few parameters");

  const KeywordScope scope = keyword_scope(row->number);
  if ((scope == KeywordScope::option && current_option < 0) ||
      (scope == KeywordScope::task && current_task < 0))
    return fail("Keyword outside block");
  if (!carry_out(*row)) return false;
  if (observer != nullptr) observer(observer_context, line, row->name);
  return true;
}

bool Load::carry_out(const KeywordEntry& row) {
  Script& script = e.script;
  ScriptSettings& s = script.settings;
  MenuOption* option = current_option >= 0 ? &script.options[current_option] : nullptr;
  const int count = parameters.count;

  switch (row.number) {
    case kw_menu: {
      if (script.options.size() >= Script::max_options) return fail("Too many \"menu\" defined");
      try {
        MenuOption made;
        made.text = text(0);
        script.options.push_back(std::move(made));
      } catch (const std::bad_alloc&) {
        return report_error(e, "Out of memory", 0);
      }
      current_option = static_cast<int>(script.options.size()) - 1;
      break;
    }
    case kw_help:
      replace_string(option->help, text(0));
      break;
    case kw_hotkey:
      option->hotkey = parse_key(text(0));
      break;
    case kw_returnkey:
      option->return_key = parse_key(text(0));
      break;
    case kw_function:
      option->function = number(0);
      if (count == 2) replace_string(option->function_data, text(1));
      break;
    case kw_restart:
      option->restart = 1;
      break;
    case kw_leftgoto:
      option->goto_option[direction_left] = number(0);
      break;
    case kw_rightgoto:
      option->goto_option[direction_right] = number(0);
      break;
    case kw_upgoto:
      option->goto_option[direction_up] = number(0);
      break;
    case kw_downgoto:
      option->goto_option[direction_down] = number(0);
      break;
    case kw_leftkey:
      option->direction_key[direction_left] = parse_key(text(0));
      break;
    case kw_rightkey:
      option->direction_key[direction_right] = parse_key(text(0));
      break;
    case kw_upkey:
      option->direction_key[direction_up] = parse_key(text(0));
      break;
    case kw_downkey:
      option->direction_key[direction_down] = parse_key(text(0));
      break;
    case kw_task: {
      if (script.tasks.size() >= Script::max_tasks) return fail("Too many \"task\" defined");
      try {
        Task made;
        made.text = text(0);
        script.tasks.push_back(std::move(made));
      } catch (const std::bad_alloc&) {
        return report_error(e, "Out of memory", 0);
      }
      current_task = static_cast<int>(script.tasks.size()) - 1;
      break;
    }
    case kw_wait: {
      const int16_t wait = number(0);
      script.tasks[current_task].wait = wait < 0 ? int16_t{0} : wait;
      break;
    }
    case kw_globalhotkeys:
      for (const char* c = text(0); *c; ++c) {
        const KeyCode key = static_cast<uint8_t>(*c);
        if (!add_global_key(e, key, key, line)) return false;
      }
      break;
    case kw_globalkey: {
      const KeyCode key = parse_key(text(0));
      const KeyCode value = count == 2 ? parse_key(text(1)) : key;
      if (!add_global_key(e, key, value, line)) return false;
      break;
    }
    case kw_startmenu:
      s.start_option = number(0);
      break;
    case kw_show:
      try {
        std::string name = text(0);
        strip_extension(name);
        replace_string(s.show_file, name.c_str());
      } catch (const std::bad_alloc&) {
        s.show_file.reset();
      }
      break;
    case kw_numeric:
      s.numeric = 1;
      break;
    case kw_static:
      s.static_option = 1;
      break;
    case kw_elitemenu:
      s.elite_menu = 1;
      break;
    case kw_elitetask:
      s.elite_task = 1;
      break;
    case kw_nofresh:
      s.no_fresh = 1;
      break;
    case kw_noloop:
      s.no_loop = 1;
      break;
    case kw_nocheck:
      s.no_check = 1;
      break;
    case kw_noglobalcheck:
      s.no_global_check = 1;
      break;
    case kw_log:
      s.log = 1;
      break;
    case kw_forceansi:
      s.emulation = 1;
      break;
    case kw_forceavatar:
      s.emulation = 2;
      break;
    case kw_hide:
      s.hide_enabled = 1;
      s.hide_x = number(0);
      s.hide_y = number(1);
      s.hide_keep_visible = count == 3 ? number(2) : int16_t{0};
      if (s.hide_x < 1 || s.hide_y < 1) s.hide_enabled = 0;
      break;
    case kw_printstart:
      replace_string(s.print_start, text(0));
      break;
    case kw_printend:
      replace_string(s.print_end, text(0));
      break;
    case kw_userdoes:
      replace_string(s.userdoes_text, text(0));
      break;
    case kw_timeslice: {
      const int16_t slice = number(0);
      s.timeslice = slice < 0 ? int16_t{0} : slice;
      break;
    }
  }
  return true;
}

bool read_file(Engine& e, const char* path, KeywordLineObserver observer, void* context) {
  std::unique_ptr<std::FILE, FileCloser> file(path != nullptr ? open_dos_file(path, "rb")
                                                              : nullptr);
  if (!file) return report_error(e, "Could not open VSC-file", 0);

  // Large buffers of one load live on the heap: the engine may run on a small stack.
  auto source = std::make_unique<LineSource>(file.get());
  auto load = std::make_unique<Load>(e);
  load->observer = observer;
  load->observer_context = context;
  char line[line_buffer_size];
  size_t length = 0;
  while (source->read(line, length)) {
    if (load->line < INT_MAX) ++load->line;
    if (!load->parse_line(line)) return false;
  }
  // A file that cannot be read to its end would otherwise load as a shorter, valid script.
  if (source->failed()) return report_error(e, "Could not open VSC-file", 0);
  if (e.script.options.empty() && e.script.tasks.empty())
    return report_error(e, "No menu or task defined", 0);
  return true;
}

}  // namespace

bool load_script(Engine& e, const char* path) {
  return load_script_observed(e, path, nullptr, nullptr);
}

bool load_script_observed(Engine& e, const char* path, KeywordLineObserver observer,
                          void* context) {
  release_script(e.script);
  ScriptSettings& s = e.script.settings;
  const int16_t hide_x = s.hide_x;
  const int16_t hide_y = s.hide_y;
  s = ScriptSettings{};
  s.hide_x = hide_x;
  s.hide_y = hide_y;
  e.error_text.clear();
  try {
    // With room for the longest message, reporting an error never needs memory.
    e.error_text.reserve(160);
    return read_file(e, path, observer, context);
  } catch (const std::bad_alloc&) {
    return report_error(e, "Out of memory", 0);
  }
}

int split_parameters(Engine& e, const char* text, int line, bool quoted_keyword,
                     ParameterList& out) {
  out.count = 0;
  // Never look further than one line can reach, so the buffer always holds the texts.
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p;
  while (end - p < line_buffer_size - 1 && *end) ++end;
  auto skip_blanks = [&] {
    while (p < end && is_script_blank(*p)) ++p;
  };
  char* w = out.buffer;

  skip_blanks();
  if (p == end || *p == ';') return 0;
  for (;;) {
    if (out.count == ParameterList::max_parameters) {
      report_error(e, "Too many parameters", line);
      return -1;
    }
    Parameter& parameter = out.items[out.count];
    parameter.text = w;
    if (*p == '"') {
      ++p;
      for (;;) {
        if (p == end) {
          report_error(e, "\" expected", line);
          return -1;
        }
        if (*p == '"') break;
        if (*p == escape_byte && p + 1 < end) ++p;
        *w++ = static_cast<char>(*p++);
      }
      ++p;
      parameter.quoted = true;
    } else {
      char* kept = w;  // blanks written before this point were escaped and stay
      while (p < end && *p != ',' && *p != ';') {
        if (*p == escape_byte && p + 1 < end) {
          *w++ = static_cast<char>(p[1]);
          p += 2;
          kept = w;
        } else {
          *w++ = static_cast<char>(*p++);
        }
      }
      while (w > kept && is_script_blank(static_cast<unsigned char>(w[-1]))) --w;
      parameter.quoted = false;
    }
    *w++ = 0;
    ++out.count;
    if (quoted_keyword && out.count == 1 && parameter.quoted) return 1;

    skip_blanks();
    if (p < end && *p == ',') {
      ++p;
      skip_blanks();
      continue;
    }
    if (p == end || *p == ';') return out.count;
    report_error(e, "Too many parameters", line);
    return -1;
  }
}

int16_t parse_number(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (*p == ' ' || *p == '\t' || *p == '\v' || *p == '\f' || *p == '\r' || *p == '\n') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  uint16_t value = 0;  // kept modulo 2^16, as a 16-bit int would be
  while (is_script_digit(*p)) value = static_cast<uint16_t>(value * 10 + (*p++ - '0'));
  if (negative) value = static_cast<uint16_t>(0u - value);
  return static_cast<int16_t>(value);
}

KeyCode parse_key(const char* text) {
  if (text[0] == '#' && is_script_digit(static_cast<unsigned char>(text[1])))
    return static_cast<KeyCode>(parse_number(text + 1));
  return static_cast<uint8_t>(text[0]);
}

int keyword_row_count() {
  return static_cast<int>(sizeof keyword_table / sizeof keyword_table[0]);
}

const KeywordRow& keyword_row(int index) {
  static const auto rows = [] {
    std::array<KeywordRow, sizeof keyword_table / sizeof keyword_table[0]> r{};
    for (size_t i = 0; i < r.size(); ++i)
      r[i] = {keyword_table[i].name, keyword_table[i].min_parameters,
              keyword_table[i].max_parameters, keyword_table[i].quoted,
              keyword_scope(keyword_table[i].number)};
    return r;
  }();
  return rows[static_cast<size_t>(index)];
}

const KeywordRow* lookup_keyword(const char* word, size_t length) {
  if (length > max_word_letters) length = max_word_letters;
  const KeywordEntry* row = find_keyword(word, length);
  return row == nullptr ? nullptr : &keyword_row(row->number - 1);
}

bool report_error(Engine& e, const char* message, int line) {
  char text[160];
  if (line != 0)
    std::snprintf(text, sizeof text, "ERROR -> %s in line %d (%s)", message, line,
                  e.script_name.c_str());
  else
    std::snprintf(text, sizeof text, "ERROR -> %s (%s)", message, e.script_name.c_str());
  try {
    e.error_text = text;
  } catch (const std::bad_alloc&) {
    e.error_text.clear();
  }
  return false;
}
