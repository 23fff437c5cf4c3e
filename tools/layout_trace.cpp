// The layout trace of the menu as it opens, for the language server's hovers and the page's
// layout mode: every text drawn in the pieces its position codes begin, as the menu's plan draws
// them.
#include <optional>

#include "tools/checker.h"

namespace checker {

// The menu as it opens, step by step as its plan has it, each text drawn in the pieces its
// position codes begin (layout_cuts): the screen file and the texts before the options, then the
// options' steps, each option with its other form drawn from where it began (as when the light
// bar comes to it or leaves it) and its help text after its light bar, then the tasks one after
// the other over the opened menu. The options are listed in their order, each before its help.
void Checker::trace_layout() {
  const Script& script = probe_.script();
  const ScriptSettings& s = script.settings;
  const bool elite = s.elite_menu != 0;
  place(context_a);
  probe_.end_text();
  probe_.forget_mark();
  const auto here = [this] {
    int16_t x = 0, y = 0;
    probe_.cursor(x, y);
    return Context{x, y, static_cast<uint8_t>(player_.host_color & 0xFF)};
  };
  std::vector<LayoutText> options(script.options.size());
  std::vector<std::optional<LayoutText>> helps(script.options.size());
  // An option in its normal and highlighted forms from the same start, its help text after the
  // light bar; the cursor ends after the light bar's help text, or else after the normal form.
  const auto trace_option = [&](size_t i, bool bar) {
    const MenuOption& o = script.options[i];
    const Context start = here();
    LayoutText option = trace_text(LayoutKind::option, i + 1, option_line(i + 1, Keyword::menu),
                                   o.text, role_normal, elite);
    const Context after = here();
    place(start);
    const LayoutText highlighted =
        trace_text(LayoutKind::option, i + 1, 0, o.text, role_highlighted, elite);
    for (size_t p = 0; p < option.pieces.size() && p < highlighted.pieces.size(); ++p)
      option.pieces[p].cells.insert(option.pieces[p].cells.end(),
                                    highlighted.pieces[p].cells.begin(),
                                    highlighted.pieces[p].cells.end());
    options[i] = std::move(option);
    if (o.help)
      helps[i] = trace_text(LayoutKind::help, i + 1, option_line(i + 1, Keyword::help), *o.help,
                            role_plain, elite);
    if (!bar) place(after);
  };
  Context bar_start = here();
  const MenuOpening plan = probe_.opening();
  for (int k = 0; k < plan.count; ++k) {
    const MenuOpening::Step& step = plan.steps[k];
    if (step.what == OpeningStep::screen_file) {
      host_.host_show_file(step.text->c_str());
      probe_.cursor_from_host();
      continue;
    }
    if (step.what == OpeningStep::text) {
      draw(*step.text, step.role, false);
      continue;
    }
    const bool bar = step.what == OpeningStep::light_bar;
    if (bar) bar_start = here();
    trace_option(static_cast<size_t>(step.option), bar);
  }
  // Options the opening leaves out (nofresh) are drawn where the light bar is when it comes to
  // them.
  const Context opened = here();
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i].number != 0) continue;
    place(bar_start);
    trace_option(i, false);
  }
  place(opened);
  for (size_t i = 0; i < options.size(); ++i) {
    layout_.push_back(std::move(options[i]));
    if (helps[i]) layout_.push_back(std::move(*helps[i]));
  }
  probe_.park_cursor();
  for (size_t t = 0; t < script.tasks.size(); ++t) {
    probe_.forget_mark();
    layout_.push_back(trace_text(LayoutKind::task, t + 1, task_line(t + 1), script.tasks[t].text,
                                 role_plain, s.elite_task != 0));
    probe_.park_cursor();
  }
}

LayoutText Checker::trace_text(LayoutKind kind, size_t number, int line, const std::string& text,
                               TextRole role, bool elite) {
  LayoutText out;
  out.kind = kind;
  out.number = static_cast<int>(number);
  out.line = line;
  out.text = text;
  const std::vector<size_t> cuts = layout_cuts(text);
  bool going_on = true;
  for (size_t k = 0; k < cuts.size() && going_on; ++k) {
    const size_t end = k + 1 < cuts.size() ? cuts[k + 1] : text.size();
    LayoutPiece piece;
    piece.offset = cuts[k];
    probe_.cursor(piece.start.x, piece.start.y);
    TextTrace trace;
    host_.begin(trace);
    going_on = probe_.draw_piece(text.substr(cuts[k], end - cuts[k]), role, elite);
    host_.end();
    for (const DrawnCell& c : trace.cells) piece.cells.push_back({c.x, c.y});
    out.pieces.push_back(std::move(piece));
  }
  probe_.end_text();
  probe_.cursor(out.end_x, out.end_y);
  return out;
}

}  // namespace checker
