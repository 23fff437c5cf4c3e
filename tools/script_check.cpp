#include "tools/script_check.h"

#include "tools/checker.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <numeric>

#include "common/dos_path.h"
#include "engine/runtime/renderer.h"
#include "engine/script/reader.h"
#include "engine/script/script.h"
#include "engine/startup/probe.h"
#include "pex/variables.h"
#include "platform/posix/files.h"
#include "tools/check_host.h"
#include "tools/script_lint.h"
#include "tools/shown_file_check.h"

namespace checker {

void note_line(void* context, int line, const KeywordRow& row) {
  auto* log = static_cast<LineLog*>(context);
  const Script& s = *log->script;
  log->lines.push_back({line, row.keyword, s.options.size(), s.tasks.size(), s.global_keys.size()});
}

int Checker::last_line(Keyword keyword) const {
  return index_.last_line(keyword);
}

int Checker::option_line(size_t option, Keyword keyword) const {
  return index_.option_line(option, keyword);
}

int Checker::task_line(size_t task) const {
  return index_.task_line(task);
}

int Checker::global_key_line(size_t index) const {
  return index_.global_key_line(index);
}

bool Checker::read_bytes(std::string& reason) {
  return read_regular_file(resolve_dos_path(path_), script_file_limit, bytes_, reason);
}

void Checker::find_more_load_errors(int first_line) {
  // Read the script again with each refused line left out (a refused "menu" or "task" line
  // still opens its block, so the lines under it stay where they belong), as far as lines are
  // named. Every other piece keeps its bytes, and a piece left out keeps its line end, so the
  // reader counts the lines as it did: a piece cut at full length is not given a line end that
  // would make one more line of it.
  const std::vector<ReaderLine> lines = reader_lines(bytes_);
  std::vector<const char*> replaced(lines.size(), nullptr);
  int line = first_line;
  for (int round = 0; round < 20 && line > 0 && line <= static_cast<int>(lines.size()); ++round) {
    const std::string& text = lines[static_cast<size_t>(line) - 1].text;
    const LineWord w = line_word(text.c_str(), text.size());
    const KeywordRow* row =
        w.start == text.size() ? nullptr : lookup_keyword(text.c_str() + w.start, w.letters);
    replaced[static_cast<size_t>(line) - 1] = row == nullptr                  ? ""
                                              : row->keyword == Keyword::menu ? "menu \"\""
                                              : row->keyword == Keyword::task ? "task \"\""
                                                                              : "";
    // The rest of a long line the reader refused belongs to the same mistake.
    for (size_t k = static_cast<size_t>(line); k < lines.size() && lines[k].continuation; ++k)
      replaced[k] = "";
    std::string rebuilt;
    for (size_t k = 0; k < lines.size(); ++k) {
      const size_t end = k + 1 < lines.size() ? lines[k + 1].offset : bytes_.size();
      if (replaced[k] != nullptr)
        rebuilt += std::string(replaced[k]) + "\n";
      else
        rebuilt.append(bytes_, lines[k].offset, end - lines[k].offset);
    }
    if (probe_.load_bytes(rebuilt.data(), rebuilt.size(), nullptr, nullptr)) break;
    const LoadError error = probe_.error();
    const int next = error.line;
    if (next <= line) break;  // no line to point at, or the same again
    add_load_error();
    explain_load_error(lint_context(), bytes_, next, findings_);
    line = next;
  }
}

// The reader's error in the form it words it, at the column where it found the mistake.
void Checker::add_load_error() {
  const LoadError error = probe_.error();
  const std::vector<ReaderLine> lines = reader_lines(bytes_);
  const bool known = error.line >= 1 && error.line <= static_cast<int>(lines.size());
  findings_.push_back(finding_at(path_, error.line,
                                 known ? lines[static_cast<size_t>(error.line) - 1].text : "",
                                 known ? error.column : 0, editor_reads_utf8(bytes_),
                                 Severity::error, Check::load, error.message));
}

LintContext Checker::lint_context() {
  LintContext c;
  c.file = path_;
  c.probe = &probe_;
  c.known_macro = [this](const std::string& name) {
    if (engine_macro_value(name.c_str()) != nullptr) return true;
    for (int i = 0; i < proboard_variable_count(); ++i)
      if (names_equal(name.c_str(), proboard_variable_name(i))) return true;
    char value[256];
    return host_.expand_variable(name.c_str(), value, 255) != 0;
  };
  return c;
}

ScriptReport Checker::run() {
  probe_.name_script(path_);
  player_.script_dir = script_directory(path_);
  std::string reason;
  const bool readable =
      given_bytes_ != nullptr ? (bytes_ = *given_bytes_, true) : read_bytes(reason);
  if (!readable && reason != std::strerror(ENOENT)) {
    // A FIFO, a device or a huge file: the reader is not let at it either.
    ScriptReport report;
    report.result = check_error;
    report.findings.push_back(
        {path_, 0, 0, Severity::error, check_name(Check::load), "cannot be read: " + reason});
    return report;
  }
  LineLog log{&probe_.script(), {}};
  // The bytes read are the script checked; a file that is not there fails as the player's does.
  const bool loaded = readable ? probe_.load_bytes(bytes_.data(), bytes_.size(), note_line, &log)
                               : probe_.load_file(path_.c_str(), note_line, &log);
  const int error_line = probe_.error().line;
  if (!loaded) add_load_error();
  std::vector<Finding> lint_findings;
  if (readable) lint_ = lint_script(lint_context(), bytes_, lint_findings);

  if (!loaded) {
    const int line = error_line;
    if (readable) {
      explain_load_error(lint_context(), bytes_, line, findings_);
      find_more_load_errors(line);
    }
    // A long line that stops the load is explained there already.
    std::erase_if(lint_findings,
                  [](const Finding& f) { return f.check == check_name(Check::long_line); });
  } else {
    lines_ = std::move(log.lines);
    index_.build(lines_);
    // Room for a few findings a text, so that a long list is not moved while it grows (the
    // pages of room never written are never touched).
    const Script& script = probe_.script();
    findings_.reserve(findings_.size() + 64 + 4 * (script.options.size() + script.tasks.size()));
    check_links();
    check_keys();
    check_layout();
    check_settings();
    check_places();
    check_shown_files(
        probe_.script(),
        [&](const std::string& name) { return find_screen_file(player_, name.c_str()); },
        [&](size_t option, std::string text) {
          add(option_line(option, Keyword::function), Check::screen_file, std::move(text));
        });
    if (options_.layout) trace_layout();
    // Screen files that texts show: each file once, at the first line that shows it, however
    // its name is spelt (the show file was looked at with the layout).
    for (const auto& [name, line] : lint_.screen_files) check_screen_file(name, line);
  }
  if (loaded) order_causes();
  findings_.insert(findings_.end(), std::make_move_iterator(lint_findings.begin()),
                   std::make_move_iterator(lint_findings.end()));

  std::erase_if(findings_, [&](const Finding& f) {
    return f.severity != Severity::error &&
           (options_.allowed.count(f.check) != 0 || lint_.allowed.count(f.check) != 0);
  });
  // A load error and the notes that explain it come first on their line, in the order made.
  const auto place = [](const Finding& f) {
    return f.severity == Severity::warning ? f.column : 0;
  };
  // Sorted by index, then put in their places cycle by cycle within the list itself (a second
  // list of them all would be so many fresh pages).
  std::vector<size_t> order(findings_.size());  // order[k]: the finding that goes to place k
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t i, size_t j) {
    const Finding& a = findings_[i];
    const Finding& b = findings_[j];
    return a.line != b.line ? a.line < b.line : place(a) < place(b);
  });
  std::vector<bool> placed(findings_.size());
  for (size_t start = 0; start < order.size(); ++start) {
    if (placed[start]) continue;
    Finding held = std::move(findings_[start]);
    for (size_t k = start;;) {
      placed[k] = true;
      const size_t from = order[k];
      if (from == start) {
        findings_[k] = std::move(held);
        break;
      }
      findings_[k] = std::move(findings_[from]);
      k = from;
    }
  }
  // A script saved as UTF-8 draws other characters than its author saw, over the art too: that
  // cause comes before the art findings it explains.
  const auto encoding = std::find_if(findings_.begin(), findings_.end(), [](const Finding& f) {
    return f.severity == Severity::warning && f.check == check_name(Check::encoding);
  });
  const auto first_art = std::find_if(findings_.begin(), findings_.end(), [](const Finding& f) {
    return f.check == check_name(Check::art);
  });
  if (encoding != findings_.end() && first_art < encoding)
    std::rotate(first_art, encoding, encoding + 1);

  ScriptReport report;
  report.result = !loaded ? check_error : findings_.empty() ? check_clean : check_warnings;
  report.findings = std::move(findings_);
  report.layout = std::move(layout_);
  if (loaded) {
    const OptionalText& show = probe_.script().settings.show_file;
    if (show) report.screen_names.push_back(*show);
    for (const auto& [name, line] : lint_.screen_files) report.screen_names.push_back(name);
  }
  return report;
}

}  // namespace checker

ScriptReport analyse_script(const std::string& path, const CheckOptions& options) {
  auto checker = std::make_unique<checker::Checker>(path, options);  // the player's screen is large
  return checker->run();
}

ScriptReport analyse_script_bytes(const std::string& path, const std::string& bytes,
                                  const CheckOptions& options) {
  auto checker = std::make_unique<checker::Checker>(path, options, &bytes);
  return checker->run();
}

CheckResult check_script(const std::string& path, std::vector<std::string>& out) {
  const ScriptReport report = analyse_script(path);
  for (const Finding& f : report.findings) out.push_back(finding_text(f));
  return report.result;
}
