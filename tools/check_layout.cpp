// The checks of the drawn layout: the opening, each option in two contexts (where it lands and
// which colour it owes to what came before), overlaps, help texts that leave pieces behind, tasks
// over the menu. The layout trace of the menu as it opens is in layout_trace.cpp.
#include "tools/checker.h"

#include <algorithm>
#include <bit>

#include "host/text_format.h"

namespace checker {

namespace {

CellSet places(const TextTrace& t) {
  CellSet s;
  s.reserve(t.cells.size());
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

// "option 2", "options 2 and 5", "options 2, 3 or 5" for 0-based indices.
std::string option_list(const std::vector<size_t>& options, const char* last_word) {
  std::string text = options.size() == 1 ? "option " : "options ";
  text.reserve(text.size() + 5 * options.size() + 8);
  for (size_t i = 0; i < options.size(); ++i) {
    if (i > 0 && i + 1 == options.size()) {
      text += ' ';
      text += last_word;
      text += ' ';
    } else if (i > 0) {
      text += ", ";
    }
    text_parts::append(text, options[i] + 1);
  }
  return text;
}

// Column and row of a cell index.
int column_of(int index) {
  return index % screen_columns + 1;
}
int row_of(int index) {
  return index / screen_columns + 1;
}

}  // namespace

void Checker::place(const Context& c) {
  player_.host_cursor_x = c.x;
  player_.host_cursor_y = c.y;
  player_.host_color = c.colour;
  probe_.set_cursor(c.x, c.y);
}

TextTrace Checker::draw(const std::string& text, TextRole role, bool elite) {
  TextTrace t;
  host_.begin(t);
  probe_.draw_text(text, role, elite);
  host_.end();
  return t;
}

void Checker::report_edge(const TextTrace& t, int line, const std::string& subject) {
  switch (t.edge) {
    case edge_none:
      return;
    case edge_wrap:
      add(line, Check::edge,
          format_text("%s runs past column 80 of row %d and wraps into the next row",
                      subject.c_str(), t.edge_y));
      return;
    case edge_scroll:
      add(line, Check::edge,
          subject + " writes column 80 of row 25, which scrolls the whole screen up");
      return;
    case edge_outside:
      add(line, Check::edge,
          format_text("%s is drawn at column %d, row %d, off the 80x25 screen", subject.c_str(),
                      t.edge_x, t.edge_y));
      return;
  }
}

void Checker::check_layout() {
  const Script& script = probe_.script();

  // The opening, step by step as the menu's plan has it: the screen file and the texts before
  // the options first; the options' steps are looked at one option at a time below, and the
  // whole opening again under the tasks.
  place(context_a);
  const MenuOpening plan = probe_.opening();
  for (int k = 0; k < plan.count; ++k) {
    const MenuOpening::Step& step = plan.steps[k];
    if (step.text == nullptr) continue;
    const int line = last_line(step.keyword);
    const std::string name = keyword_row(step.keyword).name;
    if (step.what == OpeningStep::screen_file) {
      TextTrace t;
      host_.begin(t);
      host_.host_show_file(step.text->c_str());
      host_.end();
      probe_.cursor_from_host();
      report_files(t, line, name);
      if (t.missing_files.empty()) {
        art_.assign(player_.screen.video_buffer,
                    player_.screen.video_buffer + sizeof player_.screen.video_buffer);
        art_name_ = *step.text;
        show_breaks_ = check_screen_file(*step.text, line);
      }
    } else {
      const TextTrace t = draw(*step.text, step.role, false);
      report_edge(t, line, name + ": the text");
      report_files(t, line, name);
    }
  }

  std::vector<OptionDrawing> drawings(script.options.size());
  check_option_layout(drawings);
  check_tasks_and_ends(drawings);
}

void Checker::check_option_layout(std::vector<OptionDrawing>& drawings) {
  const Script& script = probe_.script();
  const bool elite = script.settings.elite_menu != 0;

  for (size_t i = 0; i < script.options.size(); ++i) {
    const MenuOption& o = script.options[i];
    OptionDrawing& d = drawings[i];
    const std::string who = "option " + std::to_string(i + 1);
    const int line = option_line(i + 1, Keyword::menu);

    place(context_a);
    const TextTrace normal = draw(o.text, role_normal, elite);
    place(context_a);
    const TextTrace highlighted = draw(o.text, role_highlighted, elite);
    // Right after its option, as drawn.
    const TextTrace help = o.help ? draw(*o.help, role_plain, elite) : TextTrace{};
    place(context_b);
    const TextTrace normal_b = draw(o.text, role_normal, elite);
    place(context_b);
    const TextTrace highlighted_b = draw(o.text, role_highlighted, elite);

    report_files(normal, line, who);
    const int help_line = option_line(i + 1, Keyword::help);
    if (o.help) report_files(help, help_line, who + " (help)");
    // A position or move code already reported as misread explains wherever the text lands:
    // one mistake, one warning, so the option is left out of the drawn layout.
    if (lint_.bad_place_lines.count(line) != 0 ||
        (o.help && lint_.bad_place_lines.count(help_line) != 0)) {
      d.floating = true;
      continue;
    }

    if (!same_places(normal, normal_b) || !same_places(highlighted, highlighted_b)) {
      d.floating = true;
      add(line, Check::place,
          who +
              ": the text does not start at a place of its own (%x,y%), so it is drawn "
              "wherever the cursor was, and its highlighted form does not cover its "
              "normal form");
      continue;
    }
    const DrawnCell* in_normal = first_colour_difference(normal, normal_b);
    const DrawnCell* in_highlighted = first_colour_difference(highlighted, highlighted_b);
    // A colour code already reported as no colour explains what follows from it.
    const bool colour_reported = lint_.bad_colour_lines.count(line) != 0;
    if (colour_reported) {
    } else if (in_normal != nullptr || in_highlighted != nullptr) {
      const DrawnCell* c = in_normal != nullptr ? in_normal : in_highlighted;
      const char* forms = in_normal == nullptr        ? "the highlighted form"
                          : in_highlighted == nullptr ? "the normal form"
                                                      : "both forms";
      add(line, Check::colour,
          format_text("%s: in %s, column %d of row %d keeps the colour of whatever was drawn "
                      "before it: the text sets no colour of its own there",
                      who.c_str(), forms, c->x, c->y));
    } else if (looks_same(normal, highlighted)) {
      add(line, Check::light_bar,
          who +
              ": the highlighted form looks exactly like the normal form, so the light "
              "bar does not show (a colour pair @normal,highlighted@ makes one)");
    }
    report_edge(normal, line, who + ": the text");
    if (o.help) report_edge(help, help_line, who + ": the help text");
    if (!check_art(normal, line, who, true))
      check_art(highlighted, line, who + "'s light bar", false);
    if (o.help) check_art(help, help_line, who + "'s help text", true);

    d.normal_cells = places(normal);
    d.highlighted_cells = places(highlighted);
    d.cells = d.normal_cells;
    d.cells.insert(d.highlighted_cells.begin(), d.highlighted_cells.end());
    d.help_cells = places(help);
  }

  // A macro without a field width in a help text: its width is the caller's, so the help texts
  // that share a place have one width only for some callers.
  const auto with_help =
      std::count_if(drawings.begin(), drawings.end(),
                    [](const OptionDrawing& d) { return !d.floating && !d.help_cells.empty(); });
  for (size_t i = 0; i < drawings.size() && with_help > 1; ++i) {
    if (drawings[i].floating || drawings[i].help_cells.empty()) continue;
    const int help_line = option_line(i + 1, Keyword::help);
    const auto macro = lint_.unsized_help_macros.find(help_line);
    if (macro == lint_.unsized_help_macros.end()) continue;
    const std::string name = shown(macro->second);
    add(help_line, Check::help_width,
        format_text("option %zu: the help text's width depends on ^%s^, which has no field "
                    "width, so it differs from caller to caller and a longer value leaves text "
                    "behind when the light bar moves on; give it a width (^%s:20^)",
                    i + 1, name.c_str(), name.c_str()));
  }

  // Options drawn over one another: for each option the first one before it that draws one of
  // its cells, and the first such cell. owner holds, for each cell, the first option so far
  // (not floating) that draws it; a cell of option j is one of option i's exactly when its owner
  // is i, for the first i of them all.
  std::vector<int> owner(screen_columns * screen_rows, -1);
  const auto first_owner = [&](const CellSet& cells, int& hit) {
    int first = -1;
    for (int c : cells) {
      const int o = owner[static_cast<size_t>(c)];
      if (o >= 0 && (first < 0 || o < first)) first = o;
    }
    for (int c : cells)
      if (first >= 0 && owner[static_cast<size_t>(c)] == first) {
        hit = c;
        break;
      }
    return first;
  };
  for (size_t j = 0; j < drawings.size(); ++j) {
    if (drawings[j].floating) continue;
    int hit = 0;
    const int i = first_owner(drawings[j].cells, hit);
    if (i >= 0)
      add_about(option_line(j + 1, Keyword::menu),
                option_line(static_cast<size_t>(i) + 1, Keyword::menu), Check::overlap,
                join_text("option ", j + 1, " overlaps option ", i + 1, " at column ",
                          column_of(hit), ", row ", row_of(hit)));
    for (int c : drawings[j].cells)
      if (owner[static_cast<size_t>(c)] < 0) owner[static_cast<size_t>(c)] = static_cast<int>(j);
  }

  // Help texts drawn over options: the first option (its own text too) under each help text.
  for (size_t i = 0; i < drawings.size(); ++i) {
    if (drawings[i].floating || drawings[i].help_cells.empty()) continue;
    int hit = 0;
    const int j = first_owner(drawings[i].help_cells, hit);
    if (j < 0) continue;
    const std::string over = static_cast<size_t>(j) == i ? std::string("the option's own text")
                                                         : "option " + std::to_string(j + 1);
    add_about(option_line(i + 1, Keyword::help),
              option_line(static_cast<size_t>(j) + 1, Keyword::menu), Check::overlap,
              join_text("option ", i + 1, ": the help text is drawn over ", over, " at column ",
                        column_of(hit), ", row ", row_of(hit)));
  }

  // What a light-bar move leaves standing: from option a to option b the menu draws a's normal
  // form, then b's highlighted form and b's help; whatever of a's help none of them covers stays.
  const size_t n = drawings.size();
  constexpr size_t words = CellSet::word_count;
  HelpTails tails;
  tails.of.assign(n * n, {});
  std::vector<CellSet::Words> uncovered(n);  // what b's light bar and help leave undrawn
  for (size_t i = 0; i < n; ++i)
    for (size_t w = 0; w < words; ++w)
      uncovered[i][w] =
          ~(drawings[i].highlighted_cells.words()[w] | drawings[i].help_cells.words()[w]);
  CellSet::Words own;  // a's help where a's normal form is not
  for (size_t a = 0; a < n; ++a) {
    if (drawings[a].floating || drawings[a].help_cells.empty()) continue;
    size_t low = words, high = 0;  // the words that hold any of a's own help cells
    for (size_t w = 0; w < words; ++w) {
      own[w] = drawings[a].help_cells.words()[w] & ~drawings[a].normal_cells.words()[w];
      if (own[w] != 0) low = std::min(low, w), high = w;
    }
    if (low == words) continue;
    for (size_t b = 0; b < n; ++b) {
      if (a == b || drawings[b].floating) continue;
      HelpTail& tail = tails.of[a * n + b];
      for (size_t w = low; w <= high; ++w) {
        const uint64_t left = own[w] & uncovered[b][w];
        if (left == 0) continue;
        if (tail.count == 0)
          tail.first = static_cast<int16_t>(w * 64 + static_cast<size_t>(std::countr_zero(left)));
        tail.count = static_cast<int16_t>(tail.count + std::popcount(left));
      }
    }
  }
  const auto drawn = std::count_if(drawings.begin(), drawings.end(),
                                   [](const OptionDrawing& d) { return !d.floating; });
  report_help_tails(tails, static_cast<size_t>(drawn));
}

void Checker::report_help_tails(const HelpTails& tails, size_t drawn) {
  // One help text of another width shows with every other option; name the one line to change:
  // the help text that leaves a tail with the most options (too wide), or the option that most
  // help texts leave a tail with (its own help too narrow, or none). On a tie, the narrower.
  const Script& script = probe_.script();
  const size_t n = script.options.size();
  const auto tail = [&](size_t a, size_t b) -> const HelpTail& { return tails.of[a * n + b]; };
  // The tails not yet named: open[a * n + b] while the one from a to b is; from[a] counts the
  // options b option a still leaves one with, into[b] the options a that still leave one with b.
  std::vector<bool> open(n * n);
  std::vector<size_t> from(n), into(n);
  size_t left = 0;
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b)
      if (tail(a, b).count > 0) {
        open[a * n + b] = true;
        ++from[a], ++into[b], ++left;
      }
  // The options of the open tails from a, or into b, in ascending order.
  const auto open_from = [&](size_t a) {
    std::vector<size_t> bs;
    for (size_t b = 0; b < n; ++b)
      if (open[a * n + b]) bs.push_back(b);
    return bs;
  };
  const auto open_into = [&](size_t b) {
    std::vector<size_t> as;
    for (size_t a = 0; a < n; ++a)
      if (open[a * n + b]) as.push_back(a);
    return as;
  };
  // Takes the tail from a to b out of the open ones (the tails themselves are kept).
  const auto forget = [&](size_t a, size_t b) {
    open[a * n + b] = false;
    --from[a], --into[b], --left;
  };
  while (left > 0) {
    size_t best_from = 0, best_into = 0, wide = 0, narrow = 0;
    for (size_t k = 0; k < n; ++k) {
      if (from[k] > best_from) best_from = from[k], wide = k;
      if (into[k] > best_into) best_into = into[k], narrow = k;
    }

    if (best_from > best_into) {
      const std::vector<size_t> bs = open_from(wide);
      size_t most = 0;
      const HelpTail* first = nullptr;
      for (size_t b : bs) {
        const HelpTail& cells = tail(wide, b);
        if (cells.size() > most) most = cells.size(), first = &cells;
      }
      const std::string whom =
          bs.size() == drawn - 1 ? std::string("any other option") : option_list(bs, "or");
      add(option_line(wide + 1, Keyword::help), Check::help_width,
          format_text(
              "option %zu: the help text is wider than what the other options draw there: "
              "when the light bar moves on to %s, up to %s of it %s on the screen (the first "
              "at column %d, row %d)",
              wide + 1, whom.c_str(), cells_text(most).c_str(), most == 1 ? "stays" : "stay",
              column_of(first->first), row_of(first->first)));
      for (size_t b : bs) forget(wide, b);
      continue;
    }
    const std::vector<size_t> as = open_into(narrow);
    const int line = script.options[narrow].help ? option_line(narrow + 1, Keyword::help)
                                                 : option_line(narrow + 1, Keyword::menu);
    if (as.size() == 1) {
      const HelpTail& cells = tail(as[0], narrow);
      add(line, Check::help_width,
          format_text(
              "option %zu: when the light bar moves here from option %zu, %s of option %zu's "
              "help text %s on the screen (the first at column %d, row %d)",
              narrow + 1, as[0] + 1, cells_text(cells.size()).c_str(), as[0] + 1,
              cells.size() == 1 ? "stays" : "stay", column_of(cells.first), row_of(cells.first)));
    } else {
      size_t most = 0;
      const HelpTail* first = nullptr;
      for (size_t a : as) {
        const HelpTail& cells = tail(a, narrow);
        if (cells.size() > most) most = cells.size(), first = &cells;
      }
      add(line, Check::help_width,
          format_text("option %zu: when the light bar moves here from %s, up to %s of their help "
                      "texts %s on the screen (the first at column %d, row %d): %s",
                      narrow + 1, option_list(as, "or").c_str(), cells_text(most).c_str(),
                      most == 1 ? "stays" : "stay", column_of(first->first), row_of(first->first),
                      script.options[narrow].help ? "this help text is narrower than theirs"
                                                  : "this option has no help text to cover them"));
    }
    for (size_t a : as) forget(a, narrow);
  }
}

void Checker::check_tasks_and_ends(const std::vector<OptionDrawing>& drawings) {
  const Script& script = probe_.script();
  const ScriptSettings& s = script.settings;

  // The tasks take turns over the opened menu: open it as the menu does, then draw each task in
  // turn and park the cursor after it, so that a task that goes on from where the one before it
  // rested is drawn where a caller sees it.
  // For each cell, the first option whose text, and the first whose help text, is drawn there.
  std::vector<int> first_option(screen_columns * screen_rows, -1);
  std::vector<int> first_help(screen_columns * screen_rows, -1);
  for (size_t i = drawings.size(); i-- > 0;) {
    if (drawings[i].floating) continue;
    for (int c : drawings[i].cells) first_option[static_cast<size_t>(c)] = static_cast<int>(i);
    for (int c : drawings[i].help_cells) first_help[static_cast<size_t>(c)] = static_cast<int>(i);
  }
  place(context_a);
  probe_.open_menu();
  for (size_t t = 0; t < script.tasks.size(); ++t) {
    probe_.forget_mark();
    const TextTrace trace = draw(script.tasks[t].text, role_plain, s.elite_task != 0);
    probe_.park_cursor();
    const int line = task_line(t + 1);
    const std::string who = "task " + std::to_string(t + 1);
    report_edge(trace, line, who + ": the text");
    check_art(trace, line, who, true);
    report_files(trace, line, who);
    if (lint_.bad_place_lines.count(line) == 0)
      check_task_over_options(trace, t, first_option, first_help);
  }
  if (s.print_end) {
    probe_.forget_mark();
    const int line = last_line(Keyword::printend);
    const TextTrace t = draw(*s.print_end, role_plain, false);
    report_edge(t, line, "printend: the text");
    report_files(t, line, "printend");
  }
}

// A task that writes into an option damages it until the light bar passes over it again, and
// one that writes into the help texts' place is drawn over by the next help text: the first
// option and the first help text it meets, once each.
void Checker::check_task_over_options(const TextTrace& trace, size_t task,
                                      const std::vector<int>& first_option,
                                      const std::vector<int>& first_help) {
  const int line = task_line(task + 1);
  bool option_met = false;
  bool help_met = false;
  for (const DrawnCell& c : trace.cells) {
    if (option_met && help_met) break;
    const int cell = cell_index(c);
    // The options in their order, as the menu draws them: the first whose text or help is here.
    const int o = option_met ? -1 : first_option[static_cast<size_t>(cell)];
    const int h = help_met ? -1 : first_help[static_cast<size_t>(cell)];
    const auto over_option = [&] {
      option_met = true;
      add_about(line, option_line(static_cast<size_t>(o) + 1, Keyword::menu), Check::overlap,
                join_text("task ", task + 1, " is drawn over option ", o + 1, " at column ", c.x,
                          ", row ", c.y));
    };
    const auto over_help = [&] {
      help_met = true;
      add_about(
          line, option_line(static_cast<size_t>(h) + 1, Keyword::help), Check::overlap,
          join_text("task ", task + 1, " is drawn over the help text of option ", h + 1,
                    " at column ", c.x, ", row ", c.y, ": the next help text covers it again"));
    };
    if (o >= 0 && (h < 0 || o <= h)) {
      over_option();
      if (h >= 0) over_help();
    } else if (h >= 0) {
      over_help();
      if (o >= 0) over_option();
    }
  }
}

}  // namespace checker
