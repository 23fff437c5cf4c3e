#include "lsp/language_service.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/letter_case.h"
#include "common/utf8.h"
#include "engine/runtime/key_dispatch.h"
#include "engine/runtime/renderer.h"
#include "engine/script/lexer.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "engine/script/types.h"
#include "engine/startup/probe.h"
#include "host/quiet_host.h"
#include "lsp/doc_texts.h"
#include "player/player.h"
#include "tools/cp437_convert.h"
#include "tools/script_check.h"
#include "tools/script_lint.h"

namespace {

constexpr size_t none = static_cast<size_t>(-1);

// The byte of a reader line's text where the checker's character (from 1; a tab one, a UTF-8
// sequence one in a script an editor reads as UTF-8) is.
size_t byte_of_character(const std::string& text, int character, bool utf8, bool first_line) {
  if (character <= 1) return 0;
  if (!utf8) return std::min(static_cast<size_t>(character - 1), text.size());
  size_t i = first_line && text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (int c = 1; c < character && i < text.size(); ++c) {
    char32_t u = 0;
    const size_t n = utf8_decode(text, i, u);
    i += n == 0 ? 1 : n;
  }
  return std::min(i, text.size());
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

// A byte of the script in Markdown's inline code, as the editor shows it.
std::string code_text(const std::string& cp437) {
  std::string out = "`";
  out += cp437_to_utf8(cp437);
  return out + "`";
}

std::string attribute_text(int attribute) {
  std::string s =
      std::string(colour_name(attribute & 15)) + " on " + colour_name((attribute >> 4) & 7);
  if (attribute & 128) s += ", blinking";
  return s + " (" + std::to_string(attribute) + ")";
}

// One half of a colour pair as the renderer takes it: a colour, or the one in force.
std::string colour_half(const char* body, int length) {
  Fault fault;
  const int16_t v = colour_spec_value(body, length, &fault);
  if (v < 0 && !fault) return "the colour in force (unchanged)";
  if (v < 0)
    return code_text(std::string(body, static_cast<size_t>(length))) +
           " is no colour: the colour in force stays";
  return attribute_text(v);
}

std::string key_name(KeyCode key) {
  if (const DocKey* k = doc_key(key))
    return std::string(k->name) + " (`#" + std::to_string(key) + "`)";
  if (key == ' ') return "Space (`#32`)";
  if (key > 32 && key < 256) {
    std::string s = code_text(std::string(1, static_cast<char>(key)));
    if (is_script_letter(static_cast<unsigned char>(key))) s += " (either letter case)";
    return s;
  }
  return "the key `#" + std::to_string(key) + "`";
}

// The demonstration value of a variable, as the player answers it.
std::string demo_value(const char* name, bool& known) {
  static Player* player = new Player();  // kept for the process: a screen and a key queue only
  static PlayerHost* host = new PlayerHost(*player);
  char out[256] = {};
  known = host->expand_variable(name, out, static_cast<int>(sizeof out) - 1) != 0;
  return out;
}

// What a line of the script is, as the reader sees it.
struct LineView {
  const ReaderLine* line = nullptr;
  KeywordLine k;
  std::unique_ptr<ParameterList> params = std::make_unique<ParameterList>();
  SplitResult split;
};

void view_line(const ReaderLine& l, LineView& v) {
  v.line = &l;
  v.k = find_keyword_line(l.text.c_str(), l.text.size());
  v.split = {};
  v.params->count = 0;
  if (v.k.row != nullptr && !v.k.quote_missing)
    v.split = split_line_parameters(l.text.c_str(), v.k.parameters, v.k.row->quoted, *v.params);
}

// The parameter holding the line's byte column (from 0) and the index of that byte in its text,
// or -1.
int parameter_at(const LineView& v, size_t column, size_t& index) {
  for (int i = 0; i < v.params->count; ++i) {
    const Parameter& p = v.params->items[i];
    for (size_t b = 0; b < p.length; ++b) {
      if (p.columns != nullptr && static_cast<size_t>(p.columns[b]) == column + 1) {
        index = b;
        return i;
      }
    }
  }
  return -1;
}

ParameterKind kind_of(const KeywordRow& row, int parameter) {
  return parameter == 0 ? row.first : row.rest;
}

bool is_goto(Keyword k) {
  return k == Keyword::leftgoto || k == Keyword::rightgoto || k == Keyword::upgoto ||
         k == Keyword::downgoto || k == Keyword::startmenu;
}

const char* direction_of(Keyword k) {
  switch (k) {
    case Keyword::leftkey:
    case Keyword::leftgoto:
      return "Left";
    case Keyword::rightkey:
    case Keyword::rightgoto:
      return "Right";
    case Keyword::upkey:
    case Keyword::upgoto:
      return "Up";
    default:
      return "Down";
  }
}

int direction_index(Keyword k) {
  switch (k) {
    case Keyword::leftgoto:
      return direction_left;
    case Keyword::rightgoto:
      return direction_right;
    case Keyword::upgoto:
      return direction_up;
    default:
      return direction_down;
  }
}

// An option's text as it reads without its codes, in UTF-8.
std::string plain_text(const std::string& text) {
  std::string out;
  for (InlineToken t = next_inline_token(text.c_str()); t.kind != TokenKind::end;
       t = next_inline_token(t.start + t.length)) {
    if (t.kind == TokenKind::text) {
      for (size_t i = 0; i < t.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(t.start[i]);
        out += c == '\t' ? ' ' : c < 32 ? '\0' : static_cast<char>(c);
      }
    } else if (t.kind == TokenKind::literal) {
      out += static_cast<char>(t.code);
    }
  }
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  std::string squeezed;
  for (const char c : trimmed(out))
    if (!(c == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += c;
  return cp437_to_utf8(squeezed);
}

}  // namespace

ScriptDocument::ScriptDocument(std::string path, std::string text, ServiceOptions options)
    : path_(std::move(path)), options_(std::move(options)) {
  set_text(std::move(text));
}

ScriptDocument::~ScriptDocument() = default;

void ScriptDocument::set_text(std::string text) {
  text_ = std::move(text);
  map_.assign(text_, options_.encoding);
  lines_ = reader_lines(map_.bytes());
  analysed_ = false;
  layout_.clear();
  layout_traced_ = false;
  model_state_ = 0;
}

size_t ScriptDocument::offset_of(const Finding& f) const {
  if (f.line <= 0 || static_cast<size_t>(f.line) > lines_.size()) return none;
  const ReaderLine& l = lines_[static_cast<size_t>(f.line) - 1];
  return l.offset + byte_of_character(l.text, f.character, utf8_, f.line == 1);
}

TextRange ScriptDocument::word_range(size_t offset) const {
  const std::string& b = map_.bytes();
  size_t end = offset;
  // A delimited code: up to its partner on the line.
  if (offset < b.size() &&
      code_class(static_cast<unsigned char>(b[offset])) == CodeClass::delimited) {
    const size_t close = b.find(b[offset], offset + 1);
    const size_t line_end = b.find_first_of("\r\n", offset);
    if (close != std::string::npos && close < line_end) return map_.range(offset, close + 1);
  }
  while (end < b.size() && b[end] != ' ' && b[end] != '\t' && b[end] != '\r' && b[end] != '\n')
    ++end;
  return map_.range(offset, end);
}

TextRange ScriptDocument::finding_range(const Finding& f) const {
  const size_t at = offset_of(f);
  if (at == none) return {};
  // The word the checker names, else the line, else from its column to the next blank.
  if (f.word) return span_range(f.line, f.word);
  if (f.character == 0) return line_range(f.line);
  return word_range(at);
}

TextRange ScriptDocument::span_range(int reader_line, LineSpan span) const {
  if (reader_line <= 0 || static_cast<size_t>(reader_line) > lines_.size()) return {};
  const ReaderLine& l = lines_[static_cast<size_t>(reader_line) - 1];
  const size_t to = std::min(static_cast<size_t>(span.to - 1), l.text.size());
  return map_.range(l.offset + std::min(static_cast<size_t>(span.from - 1), to), l.offset + to);
}

TextRange ScriptDocument::line_range(int reader_line) const {
  if (reader_line <= 0 || static_cast<size_t>(reader_line) > lines_.size()) return {};
  const ReaderLine& l = lines_[static_cast<size_t>(reader_line) - 1];
  return map_.range(l.offset, l.offset + l.text.size());
}

void ScriptDocument::analyse() {
  if (analysed_) return;
  analysed_ = true;
  const std::string& bytes = map_.bytes();
  utf8_ = editor_reads_utf8(bytes);
  // The drawn layout only for a hover that asks where a code lands: tracing it costs a sixth
  // of the analysis, which every change pays.
  CheckOptions check;
  check.screen_doctor = options_.screen_doctor;
  ScriptReport report = analyse_script_bytes(path_, bytes, check);
  findings_ = std::move(report.findings);
  diagnostics_.clear();
  for (const MissingCharacter& m : map_.missing()) {
    std::string u;
    append_utf8(u, m.code_point);
    Diagnostic d;
    d.range = map_.range(m.offset, m.offset + 1);
    d.severity = Severity::error;
    d.code = "encoding";
    char hex[16];
    std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(m.code_point));
    d.message = u + " (" + hex +
                ") is not in code page 437, the script's character set: it cannot be saved as "
                "the menu reads it";
    diagnostics_.push_back(std::move(d));
  }
  for (const Finding& f : findings_) {
    Diagnostic d;
    d.range = finding_range(f);
    d.severity = f.severity;
    d.code = f.check;
    d.message = f.message;
    if (f.other_line > 0)
      d.related.push_back(
          {line_range(f.other_line), "the other text, line " + std::to_string(f.other_line)});
    diagnostics_.push_back(std::move(d));
  }
  std::stable_sort(
      diagnostics_.begin(), diagnostics_.end(),
      [](const Diagnostic& a, const Diagnostic& b) { return a.range.start < b.range.start; });
}

const std::vector<Diagnostic>& ScriptDocument::diagnostics() {
  analyse();
  return diagnostics_;
}

int ScriptDocument::line_at(size_t offset) const {
  // The last piece that starts at or before offset.
  const auto it = std::upper_bound(lines_.begin(), lines_.end(), offset,
                                   [](size_t o, const ReaderLine& l) { return o < l.offset; });
  if (it == lines_.begin()) return 0;
  return static_cast<int>(it - lines_.begin());
}

int ScriptDocument::option_of_line(int reader_line) const {
  int options = 0;
  for (int i = 0; i < reader_line && static_cast<size_t>(i) < lines_.size(); ++i) {
    const ReaderLine& l = lines_[static_cast<size_t>(i)];
    const KeywordLine k = find_keyword_line(l.text.c_str(), l.text.size());
    if (k.row != nullptr && k.row->keyword == Keyword::menu) ++options;
  }
  return options;
}

std::vector<int> ScriptDocument::keyword_lines(Keyword keyword) const {
  std::vector<int> out;
  for (const ReaderLine& l : lines_) {
    const KeywordLine k = find_keyword_line(l.text.c_str(), l.text.size());
    if (k.row != nullptr && k.row->keyword == keyword) out.push_back(l.number);
  }
  return out;
}

std::string ScriptDocument::screen_file_text(const std::string& name) const {
  const std::string found =
      options_.find_screen_file ? options_.find_screen_file(path_, name) : std::string();
  if (found.empty())
    return "No screen file " + code_text(name) + " (.ANS, .AVT or .ASC) exists beside the script.";
  return "Shows the screen file `" + found + "`, beside the script.";
}

const Script* ScriptDocument::script_model() const {
  if (model_state_ == 0) {
    quiet_host_ = std::make_unique<QuietHost>();
    probe_ = std::make_unique<ScriptProbe>(*quiet_host_);
    const std::string& b = map_.bytes();
    model_state_ = probe_->load_bytes(b.data(), b.size(), nullptr, nullptr) ? 1 : 2;
  }
  return model_state_ == 1 && !probe_->script().options.empty() ? &probe_->script() : nullptr;
}

std::string ScriptDocument::link_text(int option, int direction) const {
  const Script* script = script_model();
  if (script == nullptr || option < 1 || static_cast<size_t>(option) > script->options.size())
    return "";
  // The link counts only when one of the keys of this direction reaches it.
  const DirectionKeys keys = direction_keys(*script, option - 1, static_cast<KeyMove>(direction));
  if (keys.reached) return "";
  const KeyAction& first = keys.first;
  static const char* const own[4] = {"leftkey", "rightkey", "upkey", "downkey"};
  static const char* const names[4] = {"Left", "Right", "Up", "Down"};
  std::string taker;
  switch (first.use) {
    case KeyUse::hotkey:
      taker = first.option == option - 1
                  ? std::string("its own hotkey")
                  : "option " + std::to_string(first.option + 1) + "'s hotkey";
      break;
    case KeyUse::direction_key:
      taker = std::string("this option's ") + own[direction];
      break;
    case KeyUse::global_key:
      taker = "a global key";
      break;
    default:
      return "";
  }
  return "\n\nNever used: " + taker + " takes " + names[direction] + " first.";
}

std::string ScriptDocument::key_text(Keyword keyword, int parameter, KeyCode key,
                                     int reader_line) const {
  std::string s = "**Key** " + key_name(key) + "\n\n";
  const int option = option_of_line(reader_line);
  // What the key does, as the menu's key dispatch says (when the script loads).
  const Script* script = script_model();
  const bool bar_key = script != nullptr && navigation_key(*script, key, true) != nullptr;
  switch (keyword) {
    case Keyword::hotkey: {
      s += "Chooses option " + std::to_string(option) + " at once.";
      if (script == nullptr || option < 1) break;
      const KeyAction a = key_action(*script, option - 1, key);
      if (a.use == KeyUse::hotkey && a.option != option - 1)
        s += " But option " + std::to_string(a.option + 1) +
             " has the same hotkey and comes first, so this one is never used.";
      else if (a.use == KeyUse::hotkey && bar_key)
        s += " Hotkeys come first, so on every option this key chooses option " +
             std::to_string(option) + " instead of working the light bar.";
      break;
    }
    case Keyword::returnkey:
      s += "Handed to ProBoard when option " + std::to_string(option) +
           " is chosen; the caller may choose the option only when ProBoard's menu has an item on "
           "this key for them (unless the script says `nocheck`).";
      break;
    case Keyword::leftkey:
    case Keyword::rightkey:
    case Keyword::upkey:
    case Keyword::downkey:
      s += std::string(direction_of(keyword)) + " on option " + std::to_string(option) +
           " ends the menu and hands ProBoard this key.";
      break;
    case Keyword::globalkey: {
      if (parameter == 0) {
        s += "A global key: it ends the menu and hands ProBoard its value.";
        if (script == nullptr) break;
        // The options where something earlier in the menu's order takes the key.
        std::string taken;
        int hotkey = -1;
        for (size_t i = 0; i < script->options.size(); ++i) {
          const KeyAction a = key_action(*script, static_cast<int>(i), key);
          if (a.use == KeyUse::hotkey) hotkey = a.option;
          if (a.use == KeyUse::direction_key)
            taken += (taken.empty() ? "" : ", ") + std::to_string(i + 1);
        }
        if (hotkey >= 0)
          s += " But option " + std::to_string(hotkey + 1) +
               " has it as its hotkey, and hotkeys come first: this global key never fires.";
        else if (!taken.empty())
          s += " Not on option " + taken + ", whose own direction key takes it first.";
        if (hotkey < 0 && bar_key) s += " It takes this key away from the light bar.";
      } else {
        s += "The key handed to ProBoard for this global key.";
      }
      break;
    }
    default:
      break;
  }
  return s;
}

std::optional<HoverInfo> ScriptDocument::hover(TextPosition at) {
  const size_t offset = map_.offset(at);
  const int index = line_at(offset);
  if (index == 0) return std::nullopt;
  const ReaderLine& l = lines_[static_cast<size_t>(index) - 1];
  const size_t column = offset - l.offset;
  if (column >= l.text.size()) return std::nullopt;
  LineView v;
  view_line(l, v);
  if (v.k.row == nullptr) return std::nullopt;
  const KeywordRow& row = *v.k.row;
  HoverInfo h;
  if (column >= v.k.word.start && column < v.k.word.start + v.k.word.letters) {
    h.range = map_.range(l.offset + v.k.word.start, l.offset + v.k.word.start + v.k.word.letters);
    const DocKeyword* d = doc_keyword(row.name);
    h.markdown = "**" + std::string(row.name) + "**";
    if (d != nullptr) {
      h.markdown += std::string(" ") + d->parameters;
      h.markdown += std::string(" — ") +
                    (*d->belongs ? std::string("belongs to the ") + d->belongs
                                 : std::string("for the whole script")) +
                    "\n\n" + d->paragraph;
    }
    return h;
  }
  size_t k = 0;
  const int p = parameter_at(v, column, k);
  if (p < 0) return std::nullopt;
  const Parameter& param = v.params->items[p];
  const auto param_range = [&](size_t from, size_t to) {  // bytes from..to of the text, to last
    return map_.range(l.offset + param.columns[from] - 1, l.offset + param.columns[to]);
  };
  const std::string text(param.text, param.length);
  switch (kind_of(row, p)) {
    case ParameterKind::key: {
      h.range = param_range(0, param.length - 1);
      h.markdown = key_text(row.keyword, p, parse_key(param.text), l.number);
      return h;
    }
    case ParameterKind::number: {
      if (!is_goto(row.keyword)) return std::nullopt;
      h.range = param_range(0, param.length - 1);
      const int n = parse_number(param.text);
      const std::vector<int> menus = keyword_lines(Keyword::menu);
      if (n >= 1 && static_cast<size_t>(n) <= menus.size()) {
        LineView target;
        view_line(lines_[static_cast<size_t>(menus[n - 1]) - 1], target);
        const std::string name = target.params->count > 0
                                     ? plain_text(std::string(target.params->items[0].text,
                                                              target.params->items[0].length))
                                     : std::string();
        h.markdown = "**Option " + std::to_string(n) + "** (line " + std::to_string(menus[n - 1]) +
                     ")" + (name.empty() ? "" : ": " + name);
        if (row.keyword != Keyword::startmenu)
          h.markdown += link_text(option_of_line(l.number), direction_index(row.keyword));
      } else if (n == 0 && row.keyword != Keyword::startmenu) {
        h.markdown = std::string("0: ") + direction_of(row.keyword) +
                     " goes to the option before or after, as without this line.";
      } else {
        h.markdown = "No option " + std::to_string(n) + ": the script has " +
                     std::to_string(menus.size()) + " options.";
      }
      return h;
    }
    case ParameterKind::text: {
      if (row.keyword != Keyword::show) return std::nullopt;
      char name[max_file_body + 1];
      if (!file_code_name(code::screen_file, param.text, static_cast<int>(param.length), name))
        return std::nullopt;
      h.range = param_range(0, param.length - 1);
      h.markdown = "**Screen file** `" + std::string(name) + "`\n\n" + screen_file_text(name);
      return h;
    }
    case ParameterKind::drawn_text:
      break;
    default:
      return std::nullopt;
  }
  // A code in a drawn text.
  InlineToken t = next_inline_token(param.text);
  for (; t.kind != TokenKind::end; t = next_inline_token(t.start + t.length)) {
    const size_t s = static_cast<size_t>(t.start - param.text);
    if (k >= s && k < s + t.length) break;
  }
  if (t.kind != TokenKind::delimited && t.kind != TokenKind::single) return std::nullopt;
  const size_t s = static_cast<size_t>(t.start - param.text);
  h.range = param_range(s, s + t.length - 1);
  const std::string whole(t.start, t.length);
  const std::string code_utf8 = cp437_to_utf8(std::string(1, static_cast<char>(t.code)));
  const DocCode* doc = doc_code(code_utf8);
  std::string& m = h.markdown;
  m = code_text(whole) + "\n\n";
  switch (t.code) {
    case code::colour: {
      const ColourHalves halves = colour_halves(t.body, t.body_length);
      const bool option = row.keyword == Keyword::menu;
      if (!halves.pair) {
        m += "Colour: " + colour_half(halves.normal, halves.normal_length);
        if (option) m += " (normal and highlighted alike)";
      } else {
        m += "normal: " + colour_half(halves.normal, halves.normal_length) +
             "  \nhighlighted: " + colour_half(halves.highlighted, halves.highlighted_length);
        if (!option) m += "  \n(only options are drawn highlighted: this text takes the first)";
      }
      break;
    }
    case code::position:
    case code::move:
      m += landing_text(l.number, s, t);
      break;
    case code::macro: {
      MacroCode macro;
      parse_macro(t.body, t.body_length, macro);
      const DocVariable* var = nullptr;
      std::string value;
      bool known = false;
      if (macro.name[0] == '%') {
        var = doc_variable("%NAME");
      } else {
        var = doc_variable(macro.name);
        value = demo_value(macro.name, known);
        if (!known && var != nullptr && engine_macro_value(macro.name) != nullptr) {
          value = var->meaning;
          value.erase(std::remove(value.begin(), value.end(), '`'), value.end());
          known = true;
        }
      }
      m += "**Macro** `" + std::string(macro.name) + "`";
      if (var != nullptr)
        m += ": " + std::string(var->meaning);
      else if (!known)
        m += ": no variable has this name; it writes nothing";
      m += "\n\n";
      if (known) m += "Demonstration value (the player's): `" + cp437_to_utf8(value) + "`  \n";
      if (macro.has_width) {
        const char* align = macro.align == MacroCode::Align::left    ? "left-aligned"
                            : macro.align == MacroCode::Align::right ? "right-aligned"
                                                                     : "centred";
        m += "Width: " + std::to_string(macro.width) + ", " + align +
             " (the value is cut or filled with blanks to it)";
      } else {
        m += "No width: as wide as the value, which differs from caller to caller";
      }
      break;
    }
    case code::screen_file: {
      char name[max_file_body + 1];
      if (file_code_name(code::screen_file, t.body, t.body_length, name))
        m += "**Screen file** `" + std::string(name) + "`\n\n" + screen_file_text(name);
      else
        m += "An empty or too long name: the code does nothing.";
      break;
    }
    case code::pause: {
      const int32_t ticks = parse_pause(t.body, t.body_length);
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%.1f", ticks / 18.2);
      m += ticks < 0 ? "Pauses until a key comes."
                     : "Pauses " + std::to_string(ticks) + " ticks (about " + seconds + " s).";
      break;
    }
    default:
      break;
  }
  if (doc != nullptr) m += std::string("\n\n---\n") + doc->paragraph;
  return h;
}

bool ScriptDocument::landing(int reader_line, size_t index, const InlineToken& t, int& x, int& y,
                             std::string& why) const {
  if (!layout_traced_) {
    CheckOptions check;
    check.layout = true;
    layout_ = analyse_script_bytes(path_, map_.bytes(), check).layout;
    layout_traced_ = true;
  }
  // The drawn text's piece that holds the code, from the menu's opening as the checker traced it.
  const LayoutText* text = nullptr;
  for (const LayoutText& lt : layout_)
    if (lt.line == reader_line) text = &lt;
  if (text == nullptr || index >= text->text.size()) return false;
  const LayoutPiece* piece = nullptr;
  for (const LayoutPiece& p : text->pieces)
    if (p.offset <= index) piece = &p;
  if (piece == nullptr) return false;
  // Where the menu cannot say before it runs: a place taken from where it started, a cell count
  // that is the caller's value, a code that shows a file or does more than draw.
  const auto unknown_start = [&](const InlineToken& position) {
    const PositionParts parts = position_parts(position.body, position.body_length);
    const char* const body[2] = {parts.x, parts.y};
    const int length[2] = {parts.x_length, parts.y_length};
    for (int c = 0; c < 2; ++c) {
      int16_t n = 0;
      const PositionWord w = position_word(body[c], length[c], n);
      if (w != PositionWord::number) {
        why = std::string(" to where the menu started (") +
              (w == PositionWord::start_x ? "STARTX" : "STARTY") + ")";
        return true;
      }
    }
    return false;
  };
  const char* base = text->text.c_str();
  const char* code_at = base + index;  // t itself is in the caller's copy of the text
  if (t.code == code::position && unknown_start(t)) return false;
  if (t.code != code::position) {
    const char* p = base + piece->offset;
    const InlineToken first = next_inline_token(p);
    if (first.kind == TokenKind::delimited && first.code == code::position &&
        first.start != code_at) {
      if (unknown_start(first)) return false;
      p = first.start + first.length;
    }
    for (InlineToken b = next_inline_token(p); b.start < code_at && b.kind != TokenKind::end;
         b = next_inline_token(b.start + b.length)) {
      if (b.kind != TokenKind::delimited || b.code == code::colour || b.code == code::move)
        continue;
      if (b.code != code::macro) return false;
      MacroCode macro;
      parse_macro(b.body, b.body_length, macro);
      if (!macro.has_width) {
        why = std::string(" from where the value of ^") + macro.name + "^ ends";
        return false;
      }
    }
  }
  // The rest as the menu draws it: the piece from where it began, up to and with the code.
  if (script_model() == nullptr) return false;
  probe_->set_cursor(piece->start.x, piece->start.y);
  probe_->draw_piece(text->text.substr(piece->offset, index + t.length - piece->offset),
                     role_normal, false);
  int16_t cx = 0, cy = 0;
  probe_->cursor(cx, cy);
  probe_->end_text();
  x = cx;
  y = cy;
  return true;
}

std::string ScriptDocument::landing_text(int reader_line, size_t index,
                                         const InlineToken& t) const {
  std::string s;
  if (t.code == code::move) {
    const MoveCode mv = parse_move(t.body, t.body_length);
    const char* what = mv.direction == 'D'   ? "rows down"
                       : mv.direction == 'U' ? "rows up"
                       : mv.direction == 'L' ? "columns to the left"
                       : mv.direction == 'R' ? "columns to the right"
                                             : nullptr;
    if (what == nullptr) return "No direction (D, U, L or R): the code does nothing.";
    s = "Moves the cursor " + std::to_string(mv.count) + " " + what;
  } else {
    s = "Moves the cursor";
  }
  int x = 0, y = 0;
  std::string why;
  if (!landing(reader_line, index, t, x, y, why)) return s + why + ".";
  return s + ": it lands at column " + std::to_string(x) + ", row " + std::to_string(y) +
         " as the menu opens.";
}

std::vector<CompletionEntry> ScriptDocument::completion(TextPosition at) {
  std::vector<CompletionEntry> out;
  const size_t offset = map_.offset(at);
  const int index = line_at(offset);
  if (index == 0 && !lines_.empty()) return out;
  // A cursor after the last line's end is on an empty line of its own.
  std::string before;
  size_t line_offset = offset;
  if (index > 0) {
    const ReaderLine& l = lines_[static_cast<size_t>(index) - 1];
    line_offset = l.offset;
    before = l.text.substr(0, std::min(offset - l.offset, l.text.size()));
  }
  const auto replacing = [&](size_t from) { return map_.range(line_offset + from, offset); };
  const LineWord w = line_word(before.c_str(), before.size());
  // The line's first word: the keywords that may stand here.
  if (w.start + w.letters == before.size() && before.find(';') == std::string::npos) {
    bool in_option = false, in_task = false;
    for (int i = 0; i + 1 < index; ++i) {
      const ReaderLine& l = lines_[static_cast<size_t>(i)];
      const KeywordLine k = find_keyword_line(l.text.c_str(), l.text.size());
      if (k.row != nullptr && k.row->keyword == Keyword::menu) in_option = true;
      if (k.row != nullptr && k.row->keyword == Keyword::task) in_task = true;
    }
    for (int r = 0; r < keyword_row_count(); ++r) {
      const KeywordRow& row = keyword_row(r);
      if ((row.scope == KeywordScope::option && !in_option) ||
          (row.scope == KeywordScope::task && !in_task))
        continue;
      CompletionEntry e;
      e.label = row.name;
      e.kind = CompletionKind::keyword;
      if (const DocKeyword* d = doc_keyword(row.name)) {
        e.detail = std::string(row.name) + " " + d->parameters + ": " + d->summary;
        e.documentation = d->paragraph;
      }
      e.replace = replacing(w.start);
      out.push_back(std::move(e));
    }
    return out;
  }
  const KeywordLine k = find_keyword_line(before.c_str(), before.size());
  if (k.row == nullptr) return out;
  const KeywordRow& row = *k.row;
  if (row.first == ParameterKind::drawn_text && !k.quote_missing) {
    // The text typed so far, escapes taken out, with where each of its bytes stands.
    std::string text;
    std::vector<size_t> at_byte;
    for (size_t i = k.parameters + 1; i < before.size(); ++i) {
      if (before[i] == '"') return out;  // after the closing quote
      if (static_cast<unsigned char>(before[i]) == escape_byte && i + 1 < before.size()) ++i;
      text += before[i];
      at_byte.push_back(i);
    }
    // The code the cursor is in: the last one left open, with only text after it.
    const InlineToken* open = nullptr;
    InlineToken last;
    for (InlineToken t = next_inline_token(text.c_str()); t.kind != TokenKind::end;
         t = next_inline_token(t.start + t.length)) {
      if (t.kind == TokenKind::unpaired) {
        last = t;
        open = &last;
      } else if (t.kind != TokenKind::text) {
        open = nullptr;
      }
    }
    if (open == nullptr) return out;
    const size_t body = static_cast<size_t>(open->start - text.c_str()) + 1;
    if (open->code == code::colour) {
      const size_t from = body + static_cast<size_t>(colour_word_start(
                                     text.c_str() + body, static_cast<int>(text.size() - body)));
      const size_t start = from < at_byte.size() ? at_byte[from] : before.size();
      for (int c = 0; c < colour_name_count; ++c) {
        CompletionEntry e;
        e.label = colour_name(c);
        e.kind = CompletionKind::colour;
        e.detail = c < 16   ? "colour " + std::to_string(c)
                   : c < 32 ? "colour " + std::to_string(c - 16) + " (German)"
                            : "blinking";
        e.replace = replacing(start);
        out.push_back(std::move(e));
      }
    } else if (open->code == code::macro) {
      const size_t start = body < at_byte.size() ? at_byte[body] : before.size();
      for (const DocVariable& v : doc_variables()) {
        if (v.name[0] == '%') continue;
        CompletionEntry e;
        e.label = v.name;
        e.kind = CompletionKind::macro;
        e.detail = v.meaning;
        bool known = false;
        const std::string value = demo_value(v.name, known);
        if (known) e.documentation = "Demonstration value: `" + cp437_to_utf8(value) + "`";
        e.replace = replacing(start);
        out.push_back(std::move(e));
      }
    }
    return out;
  }
  if (row.first == ParameterKind::key) {
    // After the keyword, in its first parameter (or a global key's second).
    size_t from = k.parameters;
    for (size_t i = k.parameters; i < before.size(); ++i)
      if (before[i] == ',') from = i + 1;
    if (before.find(';', k.parameters) != std::string::npos) return out;
    while (from < before.size() && (before[from] == ' ' || before[from] == '\t')) ++from;
    for (const DocKey& dk : doc_keys()) {
      CompletionEntry e;
      e.label = "#" + std::to_string(dk.number);
      e.kind = CompletionKind::key;
      e.detail = dk.name;
      e.replace = replacing(from);
      out.push_back(std::move(e));
    }
  }
  return out;
}

std::vector<Target> ScriptDocument::definition(TextPosition at) {
  std::vector<Target> out;
  const size_t offset = map_.offset(at);
  const int index = line_at(offset);
  if (index == 0) return out;
  const ReaderLine& l = lines_[static_cast<size_t>(index) - 1];
  const size_t column = offset - l.offset;
  LineView v;
  view_line(l, v);
  if (v.k.row == nullptr) return out;
  const KeywordRow& row = *v.k.row;
  size_t k = 0;
  const int p = parameter_at(v, column, k);
  const auto file = [&](const char* body, int length) {
    char name[max_file_body + 1];
    if (!file_code_name(code::screen_file, body, length, name) || !options_.find_screen_file)
      return;
    const std::string found = options_.find_screen_file(path_, name);
    if (!found.empty()) out.push_back({found, {}});
  };
  if (row.keyword == Keyword::show && (p == 0 || column >= v.k.word.start)) {
    if (v.params->count > 0)
      file(v.params->items[0].text, static_cast<int>(v.params->items[0].length));
    return out;
  }
  if (is_goto(row.keyword) && v.params->count > 0) {
    const int n = parse_number(v.params->items[0].text);
    const std::vector<int> menus = keyword_lines(Keyword::menu);
    if (n >= 1 && static_cast<size_t>(n) <= menus.size())
      out.push_back({"", line_range(menus[static_cast<size_t>(n) - 1])});
    return out;
  }
  if (p < 0 || kind_of(row, p) != ParameterKind::drawn_text) return out;
  const Parameter& param = v.params->items[p];
  for (InlineToken t = next_inline_token(param.text); t.kind != TokenKind::end;
       t = next_inline_token(t.start + t.length)) {
    const size_t s = static_cast<size_t>(t.start - param.text);
    if (k >= s && k < s + t.length) {
      if (t.kind == TokenKind::delimited && t.code == code::screen_file)
        file(t.body, t.body_length);
      break;
    }
  }
  return out;
}

std::vector<Symbol> ScriptDocument::symbols() {
  std::vector<Symbol> out;
  int options = 0, tasks = 0;
  Symbol* open = nullptr;
  KeywordScope open_scope = KeywordScope::script;
  for (const ReaderLine& l : lines_) {
    LineView v;
    view_line(l, v);
    if (v.k.row == nullptr) continue;
    const KeywordRow& row = *v.k.row;
    if (row.keyword == Keyword::menu || row.keyword == Keyword::task) {
      Symbol s;
      const bool option = row.keyword == Keyword::menu;
      s.kind = option ? SymbolKind::option : SymbolKind::task;
      s.detail = (option ? "option " : "task ") + std::to_string(option ? ++options : ++tasks);
      if (v.params->count > 0)
        s.name = plain_text(std::string(v.params->items[0].text, v.params->items[0].length));
      if (s.name.empty()) s.name = s.detail;
      s.selection = line_range(l.number);
      s.range = s.selection;
      out.push_back(std::move(s));
      open = &out.back();
      open_scope = option ? KeywordScope::option : KeywordScope::task;
    } else if (open != nullptr && row.scope == open_scope) {
      open->range.end = line_range(l.number).end;
    } else {
      open = nullptr;
    }
  }
  return out;
}

std::vector<Action> ScriptDocument::code_actions(TextRange range) {
  analyse();
  std::vector<Action> out;
  const std::string& bytes = map_.bytes();
  for (size_t i = 0; i < findings_.size(); ++i) {
    const Finding& f = findings_[i];
    // The checker's own mend: which bytes of the line, and what it meant there.
    if (!f.mend || f.line <= 0 || static_cast<size_t>(f.line) > lines_.size()) continue;
    const ReaderLine& l = lines_[static_cast<size_t>(f.line) - 1];
    if (static_cast<size_t>(f.mend.to - 1) > l.text.size()) continue;
    const TextRange where = finding_range(f);
    if (where.end < range.start || range.end < where.start) continue;
    const std::string meant = editor_text(f.mend_text);
    const std::string wrong = editor_text(l.text.substr(
        static_cast<size_t>(f.mend.from - 1), static_cast<size_t>(f.mend.to - f.mend.from)));
    Action a;
    a.title = "Write " + meant + " for " + wrong;
    a.preferred = true;
    a.edits.push_back({span_range(f.line, f.mend), meant});
    a.diagnostic_code = f.check;
    a.diagnostic_range = where;
    out.push_back(std::move(a));
  }
  size_t first = 0;
  if (holds_utf8_text(bytes, 0, first)) {
    std::string converted;
    std::vector<ConvertRefusal> refusals;
    if (utf8_to_cp437(bytes, converted, refusals)) {
      Action a;
      a.title = "Convert the script from UTF-8 to code page 437";
      a.edits.push_back({map_.range(0, bytes.size()), editor_text(converted)});
      a.diagnostic_code = "encoding";
      out.push_back(std::move(a));
    }
  }
  return out;
}

std::string player_screen_file(const std::string& script_path, const std::string& name) {
  Player p;
  p.script_dir = script_directory(script_path);
  return find_screen_file(p, name.c_str());
}
