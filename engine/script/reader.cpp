#include "engine/script/reader.h"
#include "engine/script/engine.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "common/dos_path.h"
#include "common/engine_limits.h"
#include "engine/script/script.h"

namespace {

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
  bool fail(const char* message, int column = 0) { return report_error(e, message, line, column); }

  bool parse_line(const ScriptLine& l);
  bool carry_out(const KeywordRow& row);
};

bool Load::parse_line(const ScriptLine& l) {
  const KeywordLine k = find_keyword_line(l.text, l.length);
  if (k.empty) return true;
  const int word_column = static_cast<int>(k.word.start) + 1;
  if (k.row == nullptr) return fail("Unknown keyword", word_column);
  const KeywordRow* row = k.row;
  if (k.quote_missing) return fail("\" expected", static_cast<int>(k.parameters) + 1);
  const size_t start = k.parameters;
  const SplitResult split = split_line_parameters(l.text, start, row->quoted, parameters, false);
  if (split.error == SplitError::too_many) return fail("Too many parameters", split.column);
  if (split.error == SplitError::quote_expected) return fail("\" expected", split.column);
  const int count = split.count;
  if (count < row->min_parameters) return fail("Too few parameters");
  if (count > row->max_parameters)
    return fail("Too many parameters", parameters.items[row->max_parameters].column);
  for (int i = 0; i < count; ++i)
    if (!parameters.items[i].quoted && parameters.items[i].text[0] == 0)
      return fail("Too few parameters");

  if ((row->scope == KeywordScope::option && current_option < 0) ||
      (row->scope == KeywordScope::task && current_task < 0))
    return fail("Keyword outside block", word_column);
  if (!carry_out(*row)) return false;
  if (observer != nullptr) observer(observer_context, line, *row);
  return true;
}

bool Load::carry_out(const KeywordRow& row) {
  Script& script = e.script;
  ScriptSettings& s = script.settings;
  MenuOption* option = current_option >= 0 ? &script.options[current_option] : nullptr;
  const int count = parameters.count;

  switch (row.keyword) {
    case Keyword::menu: {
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
    case Keyword::help:
      replace_string(option->help, text(0));
      break;
    case Keyword::hotkey:
      option->hotkey = parse_key(text(0));
      break;
    case Keyword::returnkey:
      option->return_key = parse_key(text(0));
      break;
    case Keyword::function:
      option->function = number(0);
      if (count == 2) replace_string(option->function_data, text(1));
      break;
    case Keyword::restart:
      option->restart = 1;
      break;
    case Keyword::leftgoto:
      option->goto_option[direction_left] = number(0);
      break;
    case Keyword::rightgoto:
      option->goto_option[direction_right] = number(0);
      break;
    case Keyword::upgoto:
      option->goto_option[direction_up] = number(0);
      break;
    case Keyword::downgoto:
      option->goto_option[direction_down] = number(0);
      break;
    case Keyword::leftkey:
      option->direction_key[direction_left] = parse_key(text(0));
      break;
    case Keyword::rightkey:
      option->direction_key[direction_right] = parse_key(text(0));
      break;
    case Keyword::upkey:
      option->direction_key[direction_up] = parse_key(text(0));
      break;
    case Keyword::downkey:
      option->direction_key[direction_down] = parse_key(text(0));
      break;
    case Keyword::task: {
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
    case Keyword::wait: {
      const int16_t wait = number(0);
      script.tasks[current_task].wait = wait < 0 ? int16_t{0} : wait;
      break;
    }
    case Keyword::globalhotkeys:
      for (const char* c = text(0); *c; ++c) {
        const KeyCode key = static_cast<uint8_t>(*c);
        if (!add_global_key(e, key, key, line)) return false;
      }
      break;
    case Keyword::globalkey: {
      const KeyCode key = parse_key(text(0));
      const KeyCode value = count == 2 ? parse_key(text(1)) : key;
      if (!add_global_key(e, key, value, line)) return false;
      break;
    }
    case Keyword::startmenu:
      s.start_option = number(0);
      break;
    case Keyword::show:
      try {
        std::string name = text(0);
        strip_extension(name);
        replace_string(s.show_file, name.c_str());
      } catch (const std::bad_alloc&) {
        s.show_file.reset();
      }
      break;
    case Keyword::numeric:
      s.numeric = 1;
      break;
    case Keyword::static_option:
      s.static_option = 1;
      break;
    case Keyword::elitemenu:
      s.elite_menu = 1;
      break;
    case Keyword::elitetask:
      s.elite_task = 1;
      break;
    case Keyword::nofresh:
      s.no_fresh = 1;
      break;
    case Keyword::noloop:
      s.no_loop = 1;
      break;
    case Keyword::nocheck:
      s.no_check = 1;
      break;
    case Keyword::noglobalcheck:
      s.no_global_check = 1;
      break;
    case Keyword::log:
      s.log = 1;
      break;
    case Keyword::forceansi:
      s.emulation = 1;
      break;
    case Keyword::forceavatar:
      s.emulation = 2;
      break;
    case Keyword::hide:
      s.hide_enabled = 1;
      s.hide_x = number(0);
      s.hide_y = number(1);
      s.hide_keep_visible = count == 3 ? number(2) : int16_t{0};
      if (s.hide_x < 1 || s.hide_y < 1) s.hide_enabled = 0;
      break;
    case Keyword::printstart:
      replace_string(s.print_start, text(0));
      break;
    case Keyword::printend:
      replace_string(s.print_end, text(0));
      break;
    case Keyword::userdoes:
      replace_string(s.userdoes_text, text(0));
      break;
    case Keyword::timeslice: {
      const int16_t slice = number(0);
      s.timeslice = slice < 0 ? int16_t{0} : slice;
      break;
    }
  }
  return true;
}

// Reads every line of source into e.script.
bool read_lines(Engine& e, ScriptLineSource& source, KeywordLineObserver observer, void* context) {
  // Large buffers of one load live on the heap: the engine may run on a small stack.
  auto load = std::make_unique<Load>(e);
  auto line = std::make_unique<ScriptLine>();
  load->observer = observer;
  load->observer_context = context;
  while (source.read(*line)) {
    load->line = line->number;
    if (!load->parse_line(*line)) return false;
  }
  // A file that cannot be read to its end would otherwise load as a shorter, valid script.
  if (source.failed()) return report_error(e, "Could not open VSC-file", 0);
  if (e.script.options.empty() && e.script.tasks.empty())
    return report_error(e, "No menu or task defined", 0);
  return true;
}

// Empties the script and the settings (all but hide_x and hide_y) and the last error, then runs
// read; every failure, running out of memory included, ends as a message.
template <typename Read>
bool fresh_load(Engine& e, Read read) {
  release_script(e.script);
  ScriptSettings& s = e.script.settings;
  const int16_t hide_x = s.hide_x;
  const int16_t hide_y = s.hide_y;
  s = ScriptSettings{};
  s.hide_x = hide_x;
  s.hide_y = hide_y;
  e.reader.error_text.clear();
  e.reader.error_line = 0;
  e.reader.error_column = 0;
  try {
    // With room for the longest message, reporting an error never needs memory.
    e.reader.error_text.reserve(error_text_capacity + 1);
    return read();
  } catch (const std::bad_alloc&) {
    return report_error(e, "Out of memory", 0);
  }
}

}  // namespace

bool load_script(Engine& e, const char* path) {
  return load_script_observed(e, path, nullptr, nullptr);
}

bool load_script_observed(Engine& e, const char* path, KeywordLineObserver observer,
                          void* context) {
  return fresh_load(e, [&] {
    std::unique_ptr<std::FILE, FileCloser> file(path != nullptr ? open_dos_file(path, "rb")
                                                                : nullptr);
    if (!file) return report_error(e, "Could not open VSC-file", 0);
    auto source = std::make_unique<ScriptLineSource>(file.get());
    return read_lines(e, *source, observer, context);
  });
}

bool load_script_bytes(Engine& e, const void* bytes, size_t size) {
  return load_script_bytes_observed(e, bytes, size, nullptr, nullptr);
}

bool load_script_bytes_observed(Engine& e, const void* bytes, size_t size,
                                KeywordLineObserver observer, void* context) {
  return fresh_load(e, [&] {
    auto source = std::make_unique<ScriptLineSource>(bytes, size);
    return read_lines(e, *source, observer, context);
  });
}

LoadError load_error(const Engine& e) {
  LoadError r;
  r.message = e.reader.error_text.c_str();
  r.file = e.reader.script_name.c_str();
  r.line = e.reader.error_line;
  r.column = e.reader.error_column;
  return r;
}

int split_parameters(Engine& e, const char* text, int line, bool quoted_keyword,
                     ParameterList& out) {
  const SplitResult r = split_line_parameters(text, 0, quoted_keyword, out, false);
  switch (r.error) {
    case SplitError::none:
      return r.count;
    case SplitError::too_many:
      report_error(e, "Too many parameters", line);
      return -1;
    case SplitError::quote_expected:
      report_error(e, "\" expected", line);
      return -1;
  }
  return -1;
}

KeyCode parse_key(const char* text) {
  return key_value(text);
}

bool report_error(Engine& e, const char* message, int line, int column) {
  e.reader.error_line = line;
  e.reader.error_column = line != 0 ? column : 0;
  char text[error_text_capacity + 1];
  if (line != 0)
    std::snprintf(text, sizeof text, "ERROR -> %s in line %d (%s)", message, line,
                  e.reader.script_name.c_str());
  else
    std::snprintf(text, sizeof text, "ERROR -> %s (%s)", message, e.reader.script_name.c_str());
  try {
    e.reader.error_text = text;
  } catch (const std::bad_alloc&) {
    e.reader.error_text.clear();
  }
  return false;
}
