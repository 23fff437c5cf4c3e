/*
 * Finds reasons why a terminal would show a screen file otherwise than the player does, and
 * appends each to a caller's list as an ArtFault. One entry point replays the played bytes through
 * the emulator's own term_feed, so a fault is judged against the cursor and parser state the
 * player really has at that byte. Some effects depend on what comes next, so the scanner keeps
 * pending marks (a full row, a clear, a symbol) that a later byte turns into a fault or drops. The
 * other entry point works on the whole file: it compares the end-of-file mark with the start of
 * the SAUCE record, then the record's fields with the finished screen.
 */
#include "tools/art_causes.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "common/cp437.h"
#include "host/text_format.h"
#include "platform/pc/emulator.h"
#include "platform/pc/sauce.h"

// The table must hold at least one profile, since front() on an empty container is undefined.
const TerminalProfile& player_profile() {
  return terminal_profiles().front();
}

// Byte 0 is left out, which lets FaultScanner use 0 in symbol_ for "no symbol pending".
bool low_symbol(uint8_t c) {
  return (c >= 1 && c < 32) || c == 127;
}
// A cell that shows something: a glyph, or a background other than black.
bool cell_shows(const uint8_t* cell) {
  // The mask 0x70 takes the three background bits and leaves out bit 0x80, so a blank with
  // attribute 0x87 does not show, while one with 0x17 does.
  return !blank_glyph(cell[0]) || (cell[1] & 0x70) != 0;
}

namespace {

constexpr uint8_t end_of_file = 26;

// Bytes of a file as a PC shows them, in UTF-8: a control code or a byte above 127 as its glyph.
std::string as_text(const std::string& bytes) {
  std::string out;
  for (const char c : bytes) {
    const uint8_t b = static_cast<uint8_t>(c);
    out += b > 32 && b < 127 ? std::string(1, c) : std::string(cp437_glyph_utf8(b));
  }
  return out;
}

// An empty result means there is nothing to report for this code, and sequence_done tests for
// that. A new case needs a text that reads on after "shows the text".
std::string sgr_meaning(int p) {
  switch (p) {
    case 2:
      return "faint";
    case 3:
      return "italic";
    case 4:
      return "underlined";
    case 8:
      return "concealed";
    case 9:
      return "struck through";
    case 21:
      return "double underlined";
    default:
      return p >= 100 && p <= 107 ? "a bright background" : "";
  }
}

// What a terminal of today does with ESC [ ... final, for the finals the player ignores.
std::string final_meaning(uint8_t final) {
  switch (final) {
    case '@':
      return "inserts blank characters, pushing the rest of the row right";
    case 'L':
      return "inserts lines, pushing the rows below down";
    case 'M':
      return "deletes lines, pulling the rows below up";
    case 'P':
      return "deletes characters, pulling the rest of the row left";
    case 'X':
      return "erases characters";
    case 'G':
    case '`':
      return "moves the cursor to a column";
    case 'd':
      return "moves the cursor to a row";
    case 'E':
    case 'F':
      return "moves the cursor to the start of a row below or above";
    case 'S':
    case 'T':
      return "scrolls the screen";
    case 'r':
      return "sets a scrolling region";
    case 'b':
      return "repeats the character before it";
    case 'I':
    case 'Z':
      return "moves the cursor by tab stops";
    case 'h':
    case 'l':
      return "sets or resets a mode (4: insert mode, 20: a line feed also returns)";
    case 'n':
    case 'c':
      return "answers it to the BBS, which the menu reads as keys";
    // sequence_done recognises this default by comparing with final_meaning(0), so 0 must never
    // get a case of its own.
    default:
      return "may act on it";
  }
}

// Reads a screen file's played bytes as the player's emulator does and notes each cause it knows
// of a profile showing them otherwise.
class FaultScanner {
 public:
  explicit FaultScanner(std::vector<ArtFault>& faults) : faults_(faults) {}

  // Runs once for each scanner, because the pending marks, keys and line count are not reset here.
  // The start cursor comes from screen_file_start, and the checks after the loop need the finished
  // screen.
  void scan(const std::string& played) {
    int x = 1, y = 1;
    screen_file_start(player_profile(), played, x, y);
    t_.x = static_cast<int16_t>(x);
    t_.y = static_cast<int16_t>(y);
    for (const char ch : played) step(static_cast<uint8_t>(ch));
    // Looks at the screen as it stands at the end, since what was drawn on row 25 may have been
    // erased, overwritten or scrolled away by then.
    bool row_25_shows = false;
    for (int column = 1; column <= screen_columns; ++column)
      row_25_shows =
          row_25_shows || cell_shows(screen_->video_buffer + screen_offset(column, screen_rows));
    // Both tests are needed: the screen tells that the row still shows something, row_25_line_
    // tells where in the file it was first drawn. The line end into row 25 is reported only when
    // this fault is not, so the two never appear together.
    if (row_25_shows && row_25_line_ != 0)
      add("row-25", row_25_line_, screen_rows, row_25_x_,
          "the art is drawn on row 25, which a 24-row terminal (modern-24) does not have: "
          "there it scrolls up a row, or lands on row 24",
          "this cannot be mended for a 24-row terminal: leave row 25 empty", false, false, true,
          false);
    else if (down_to_25_line_ != 0)
      add("row-25-line", down_to_25_line_, screen_rows - 1, down_to_25_x_,
          "a line end on row 24 takes the cursor to row 25, which a 24-row terminal "
          "(modern-24) does not have: it scrolls there",
          "end row 24 without a line end; vdshot --fix does", false, false, true, false);
    // The mark is still set here only if nothing that settles it followed the draw in column 80. A
    // colour sequence does not settle it, so a file ending in a full row and ESC[0m is still
    // reported.
    if (full_row_ && full_row_y_ == screen_rows)
      add_once("full-row-end", full_row_line_, full_row_y_, screen_columns,
               format_text(
                   "row %d is drawn to column 80 and the file ends there: the player scrolls the "
                   "screen up at once, a terminal of today (modern) only at a next character",
                   screen_rows),
               "leave column 80 of row 25 empty; vdshot --fix does", false, true);
  }

 private:
  // Faults equal in kind and text merge: the first place is kept and the count goes up. A text
  // with a position in it therefore makes one entry for each position, as after_clear does.
  void add(const std::string& kind, int line, int row, int column, const std::string& what,
           const std::string& fix, bool wrap, bool clear, bool rows, bool modern) {
    for (ArtFault& f : faults_)
      if (f.kind == kind && f.what == what) {
        ++f.count;
        return;
      }
    ArtFault f;
    f.kind = kind;
    f.line = line;
    // An Avatar position may leave the cursor off the screen, where the player draws nothing: the
    // fault is placed at the nearest cell of the screen.
    f.row = std::clamp(row, 1, static_cast<int>(screen_rows));
    f.column = std::clamp(column, 1, static_cast<int>(screen_columns));
    f.what = what;
    f.fix = fix;
    f.affects_deferred_wrap = wrap;
    f.affects_clear = clear;
    f.affects_rows = rows;
    f.affects_modern = modern;
    faults_.push_back(f);
  }
  // A fault said once for its key however often the file has it, at its first place.
  void add_once(const std::string& key, int line, int row, int column, const std::string& what,
                const std::string& fix, bool modern, bool wrap = false) {
    // The kind is the key up to its first colon, so "sequence:K1" gives "sequence" and "tab", with
    // no colon, gives "tab". Later colons inside a meaning do no harm.
    const size_t dash = key.find(':');
    const std::string kind = key.substr(0, dash);
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == key) {
        // Only the count changes: the text stays that of the first occurrence, even where a later
        // sequence with the same key has other numbers.
        ++faults_[indexes_[i]].count;
        return;
      }
    keys_.push_back(key);
    // Must be taken before add, as the size now is the index the new fault gets when it is
    // appended.
    indexes_.push_back(faults_.size());
    add(kind, line, row, column, what, fix, wrap, false, false, modern);
  }

  // A relative move (or an erase) right after a full row: today's terminals are still on it.
  void after_full_row(const char* what) {
    if (!full_row_) return;
    full_row_ = false;
    add_once("full-row", line_, full_row_y_, screen_columns,
             format_text(
                 "row %d is drawn to column 80 and then %s follows: the player's cursor is on the "
                 "next row already, a terminal of today (modern) keeps it on column 80 of row %d "
                 "until a next character",
                 full_row_y_, what, full_row_y_),
             "after a full row place the cursor with ESC[row;colH, or end the row at column 79; "
             "vdshot --fix does the first",
             false, true);
  }

  // Settles a pending clear at the first thing that depends on the cursor. With home true the
  // cursor has been placed absolutely, to whatever cell, so both terminals agree and nothing is
  // reported.
  void after_clear(bool home) {
    if (!cleared_) return;
    cleared_ = false;
    if (home) return;
    add("clear", clear_line_, clear_y_, clear_x_,
        format_text(
            "ESC[2J clears the screen and the file draws on without going home: the player's "
            "cursor goes to the top left corner, a terminal of today (modern) leaves it where it "
            "stood (row %d, column %d here, as after a menu), so the art is drawn from there",
            clear_y_, clear_x_),
        "write ESC[H after ESC[2J (or ESC[2J at the top left corner only)", false, true, false,
        false);
  }

  // Called by step after the emulator has taken the final byte, so t_.x and t_.y are the cursor
  // after the sequence. It first reports what the sequence itself does differently, then settles
  // the marks left by earlier bytes.
  void sequence_done(uint8_t final) {
    const std::string body = sequence_;  // the bytes between ESC [ and the final
    const bool is_private = !body.empty() && (body[0] == '?' || body[0] == '=' || body[0] == '>');
    // Splits the body at semicolons, with -1 for "no digit yet" and an empty field read as 0:
    // "1;;3" gives 1, 0, 3, "5;" gives 5, 0, and an empty body gives no parameters at all. Other
    // characters, such as a leading "?", are skipped.
    std::vector<int> params;
    {
      int p = -1;
      for (const char c : body) {
        if (c >= '0' && c <= '9') {
          p = (p < 0 ? 0 : p) * 10 + (c - '0');
          // The cap keeps a long run of digits from overflowing the int.
          if (p > 9999) p = 9999;
        } else if (c == ';') {
          params.push_back(p < 0 ? 0 : p);
          p = -1;
        }
      }
      if (p >= 0 || !params.empty()) params.push_back(p < 0 ? 0 : p);
    }
    const std::string shown = "ESC[" + as_text(body + static_cast<char>(final));
    const int n = params.empty() ? 0 : params[0];
    const char* fix = "vdshot --fix writes the art as the player draws it, without it";
    // Tested first so that a private sequence such as ESC[?25h is not taken for the plain final h
    // further down.
    if (is_private) {
      add_once("sequence:private", line_, t_.y, t_.x,
               shown +
                   " sets a private mode of today's terminals: the player ignores it, a "
                   "terminal of today (modern) acts on it (ESC[?7l turns line wrap off, "
                   "ESC[?25l hides the cursor)",
               fix, true);
    } else if (final == 't' && params.size() == 4 && (n == 0 || n == 1)) {
      add_once("sequence:24-bit-t", line_, t_.y, t_.x,
               shown + " is PabloDraw's 24-bit " + (n == 1 ? "foreground" : "background") +
                   " colour: the player ignores it and keeps the last of its 16 colours, "
                   "libvterm (modern) ignores it too and xterm reads ESC[...t as a window "
                   "operation, so no terminal shows the colour meant",
               "save the art in the 16 PC colours (PabloDraw: turn 24-bit colour off)", false);
    } else if (final == 'm') {
      for (size_t i = 0; i < params.size(); ++i) {
        const int p = params[i];
        // The numbers after 38 or 48 belong to the colour, so the loop has to stop here: in 38;5;4
        // the 4 is not the code for underlined. The parameter that follows tells the two forms
        // apart, 2 for 24-bit, so this example is reported as one of 256 colours.
        if (p == 38 || p == 48) {
          add_once("sequence:extended-colour", line_, t_.y, t_.x,
                   shown + " sets " +
                       (i + 1 < params.size() && params[i + 1] == 2 ? "a 24-bit colour"
                                                                    : "one of 256 colours") +
                       ": the player reads its numbers as 16-colour codes one by one "
                       "(5 turns blink on), a terminal of today (modern) shows the colour",
                   "save the art in the 16 PC colours", true);
          break;
        }
        const std::string meaning = sgr_meaning(p);
        if (!meaning.empty()) {
          add_once("sequence:sgr", line_, t_.y, t_.x,
                   shown + ": the player ignores " + std::to_string(p) +
                       ", a terminal of today (modern) shows the text " + meaning,
                   fix, true);
          // One fault for a sequence is enough, so ESC[3;4m is reported for the 3 only.
          break;
        }
      }
    } else if (final == 'J' && n != 2) {
      add_once("sequence:J" + std::to_string(n), line_, t_.y, t_.x,
               shown + ": the player ignores it, a terminal of today (modern) erases " +
                   (n == 1 ? "the screen above the cursor" : "the screen below the cursor"),
               fix, true);
    } else if (final == 'K' && (n == 1 || n == 2)) {
      add_once("sequence:K" + std::to_string(n), line_, t_.y, t_.x,
               shown +
                   ": the player erases to the end of the line, a terminal of today "
                   "(modern) " +
                   (n == 1 ? "to its start" : "the whole line"),
               fix, true);
    } else if (std::strchr("ABCDHfJKmsu", final) == nullptr) {
      // One finding for each final a terminal of today is known to act on, one for the rest.
      const std::string meaning = final_meaning(final);
      // An unknown final falls under the shared key "sequence:other", a known one under its own
      // meaning. The key's text is the whole meaning, yet add_once still cuts the kind to
      // "sequence".
      add_once(meaning == final_meaning(0) ? std::string("sequence:other") : "sequence:" + meaning,
               line_, t_.y, t_.x,
               shown + " is outside what the player draws: the player ignores it, a terminal " +
                   "of today (modern) " + meaning,
               fix, true);
    }
    // What a full row or a clear that came before it meets.
    const bool absolute = final == 'H' || final == 'f' || final == 'u' || (final == 'J' && n == 2);
    // A colour change does not move the cursor, so a pending full row or clear must survive it
    // until something that does depend on the cursor arrives.
    if (final != 'm' && !is_private) {
      // Absolute placement, or a full clear, makes it irrelevant which row the cursor was thought
      // to be on, and the next draw no longer stands beside the symbol. The marks are dropped
      // without a fault.
      if (absolute) {
        full_row_ = false;
        symbol_ = 0;
      } else {
        after_full_row("a relative move or an erase");
      }
      // ESC[2J is not in either list: step sets cleared_ for it after this call, and its own final
      // must not settle it.
      if (final == 'H' || final == 'f' || final == 'u') after_clear(true);
      if (std::strchr("ABCDK", final) != nullptr) after_clear(false);
    }
  }

  void step(uint8_t b) {
    // State and cursor are saved before term_feed changes them: they tell how this byte is to be
    // read and in which cell it acts.
    const TermParse before = t_.state;
    const int16_t x = t_.x, y = t_.y;
    if (before == term_parse_normal) {
      // A symbol shifts only what is drawn after it in the row, so one that is last before a line
      // end is dropped unreported.
      if (b == 10 || b == 13) symbol_ = 0;
      if (b == 10 || b == 13 || b == 8) {
        after_full_row(b == 8 ? "a backspace" : "a line end");
        after_clear(false);
        // y is the row before the line feed, so this is the step from row 24 to row 25. Only the
        // first since the last clear is kept.
        if (b == 10 && y == screen_rows - 1 && down_to_25_line_ == 0) {
          down_to_25_line_ = line_;
          down_to_25_x_ = x;
        }
      } else if (b == 12) {
        full_row_ = false;
        add_once("form-feed", line_, y, x,
                 "^L (byte 12) clears the player's screen and takes the cursor home, a terminal "
                 "of today (modern) only moves down a row",
                 "use ESC[2J ESC[H instead of ^L; vdshot --fix does", true);
      } else if (b == 22 || b == 25) {
        add_once("avatar", line_, y, x,
                 "Avatar codes (^V, ^Y): the player acts on them, a terminal of today (modern) "
                 "does not know them and draws what follows them",
                 "write the art as ANSI; vdshot --fix does", true);
        full_row_ = false;
        after_clear(false);
      } else if (b == 9 || b == 11) {
        add_once(b == 9 ? "tab" : "vertical-tab", line_, y, x,
                 b == 9 ? "a tab (byte 9): the player draws it as the PC's symbol ○, a terminal "
                          "of today (modern) moves the cursor to the next tab stop"
                        : "byte 11: the player draws it as the PC's symbol ♂, a terminal of "
                          "today (modern) moves the cursor down a row",
                 b == 9 ? "write spaces instead of tabs; vdshot --fix does"
                        : "vdshot --fix writes the symbol so that both show it",
                 true);
        full_row_ = false;
        after_clear(false);
      } else if (term_draws(b)) {
        // A drawn character settles a full row without a fault, because this is the point where a
        // terminal of today also moves to the next row.
        full_row_ = false;
        after_clear(false);
        // The fault waits for this next character, since without one nothing is shifted. It is
        // placed at the symbol, not here. The byte just read may be a symbol too and then becomes
        // the pending one.
        if (symbol_ != 0)
          add_once("symbol", symbol_line_, symbol_y_, symbol_x_,
                   std::string("the PC's symbol ") + std::string(cp437_glyph_utf8(symbol_)) +
                       format_text(" (byte %d) is a control code to a terminal of today (modern), ",
                                   symbol_) +
                       "which shows nothing for it and does not move on, so the rest of the row "
                       "stands one column further left",
                   "place the cursor anew after such a symbol with ESC[row;colH; vdshot --fix "
                   "does (and --printable writes look-alikes, which every terminal shows)",
                   true);
        symbol_ = low_symbol(b) ? b : 0;
        symbol_line_ = line_;
        symbol_x_ = x;
        symbol_y_ = y;
        if (y == screen_rows && row_25_line_ == 0) {
          row_25_line_ = line_;
          row_25_x_ = x;
        }
        // x is the column the character went into. The row must be saved now, because after
        // term_feed the player's cursor has already left it.
        if (x == screen_columns) {
          full_row_ = true;
          full_row_y_ = y;
          full_row_line_ = line_;
        }
      }
    } else if (before == term_parse_escape && b != '[') {
      add_once("sequence:ESC", line_, y, x,
               "ESC " + as_text(std::string(1, static_cast<char>(b))) +
                   " is no ESC [ sequence: the player drops it with that byte, a terminal of "
                   "today (modern) acts on it (ESC 7 and ESC 8 save and restore the cursor, "
                   "ESC c resets the terminal, ESC ( chooses a character set)",
               "vdshot --fix writes the art as the player draws it, without it", true);
    } else if (before == term_parse_control && b >= 0x40) {
      // The final byte: the emulator carries the sequence out below.
    } else if (before == term_parse_control) {
      sequence_ += static_cast<char>(b);
    }
    if (before == term_parse_escape && b == '[') sequence_.clear();
    // Read before term_feed takes the J, while t_ still holds the parameters of the open sequence.
    const bool clear =
        before == term_parse_control && b == 'J' && t_.parameter_count > 0 && t_.parameters[0] == 2;
    term_feed(*screen_, t_, b);
    if (before == term_parse_control && t_.state == term_parse_normal) sequence_done(b);
    // What was drawn on row 25 before a clear is gone, so only places after the last clear may be
    // reported.
    if (clear || (before == term_parse_normal && b == 12)) row_25_line_ = down_to_25_line_ = 0;
    if (clear) {
      // Has to follow sequence_done, which could otherwise meet the mark of its own sequence. A
      // clear with the cursor already at row 1, column 1 leaves both terminals at the same cell,
      // so nothing is pending then.
      cleared_ = x != 1 || y != 1;
      clear_line_ = line_;
      clear_x_ = x;
      clear_y_ = y;
    }
    // Counted last, so that faults raised by the line feed itself carry the number of the line it
    // ends.
    if (b == 10 && (before == term_parse_normal)) ++line_;
  }

  // The caller's list, which must outlive the scanner. It may only grow while scanning, since
  // indexes_ holds positions in it.
  std::vector<ArtFault>& faults_;
  // Runs parallel to indexes_: keys_[i] belongs to the fault at faults_[indexes_[i]].
  std::vector<std::string> keys_;
  std::vector<size_t> indexes_;
  // The player's screen, drawn by term_feed and read back by scan for row 25.
  std::unique_ptr<Screen> screen_ = std::make_unique<Screen>();
  TerminalState t_;
  std::string sequence_;
  int line_ = 1;
  // The last character drawn went into column 80, and nothing since has settled where the cursor
  // is.
  bool full_row_ = false;
  int full_row_y_ = 0, full_row_line_ = 0;
  // An ESC[2J was met away from the top left corner, and the cursor has not been placed since. The
  // three fields below hold where it stood before the clear.
  bool cleared_ = false;
  int clear_line_ = 0, clear_x_ = 0, clear_y_ = 0;
  // The first draw on row 25 and the first line end into it since the screen was last cleared.
  uint8_t symbol_ = 0;  // a PC symbol below 32 just drawn, with its place
  int symbol_line_ = 0, symbol_x_ = 0, symbol_y_ = 0;
  // Lines count from 1, so a line of 0 means "not since the last clear".
  int row_25_line_ = 0, row_25_x_ = 0, down_to_25_line_ = 0, down_to_25_x_ = 0;
};

// What lies after the end-of-file mark, and the SAUCE record against the art.
}  // namespace

// A fresh scanner for each call, so no marks or keys carry over from one file to the next.
void scan_art_causes(const std::string& played, std::vector<ArtFault>& faults) {
  FaultScanner(faults).scan(played);
}

void scan_art_record(const std::string& bytes, const ProfileScreen& pc,
                     std::vector<ArtFault>& faults) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  Sauce sauce;
  size_t content_size = 0;
  const bool has_sauce = sauce_read(data, bytes.size(), sauce, content_size);
  // The first such byte counts, because playing stops there.
  const size_t mark = bytes.find(static_cast<char>(end_of_file));
  // Becomes the offset where the SAUCE data starts, or stays the file's size without one, so that
  // everything after the mark counts as stray. A comment block stands before the record, with a
  // 5-byte identifier and then its lines: with SAUCE's sizes of 128 and 64, two comments put the
  // start 5 + 128 + 128 = 261 bytes before the end.
  size_t record = bytes.size();
  if (has_sauce) {
    record = bytes.size() - sauce_record_size;
    if (!sauce.comments.empty()) record -= 5 + sauce.comments.size() * sauce_comment_line_size;
  }
  const auto add = [&](const std::string& what, const std::string& fix) {
    ArtFault f;
    // The kind follows from how the text begins, so each message about a field of the record must
    // start with "its SAUCE". Line, row and column stay 0, as these faults have no place in the
    // art.
    f.kind = what.rfind("its SAUCE", 0) == 0 ? "sauce" : "after-eof";
    f.what = what;
    f.fix = fix;
    faults.push_back(f);
  };
  if (mark == std::string::npos && has_sauce) {
    add("no end-of-file mark (Ctrl-Z) stands before its SAUCE record, so the player and every "
        "terminal draw the record as text",
        "vdshot --fix writes the mark");
  } else if (mark != std::string::npos && mark + 1 < record) {
    add(format_text(
            "%zu bytes after the end-of-file mark (Ctrl-Z at byte %zu) are %s: the player and "
            "ProBoard stop at the mark, but a program that shows the whole file (cat, a viewer, "
            "an editor) shows them",
            record - mark - 1, mark + 1,
            has_sauce ? "not part of its SAUCE record" : "no SAUCE record"),
        "vdshot --fix keeps only the art and its SAUCE record");
  }
  // Only for character files do the first two info fields mean columns and rows, so the checks
  // below apply to no other type.
  if (!has_sauce || sauce.data_type != sauce_type_character) return;
  int width = 0, height = 0;
  bool bright_backgrounds = false;
  // Finds the last column and the last row that show something, each on its own, so they need not
  // come from the same cell. An empty screen leaves both 0, and then no stated size is too small.
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns; ++x) {
      const uint8_t* c = pc.cells + screen_offset(x, y);
      if (!cell_shows(c)) continue;
      width = std::max(width, x);
      height = std::max(height, y);
      if (c[1] & 0x80) bright_backgrounds = true;
    }
  const char* fix = "vdshot --fix sets the record to the art";
  const int said_width = sauce.info[0], said_height = sauce.info[1];
  // A size of 0 means not stated. A width larger than the art is accepted: 80 for art that ends at
  // column 72 is fine, 40 is reported.
  if (said_width != 0 && said_width < width)
    add(format_text("its SAUCE says it is %d columns wide, but the art reaches column %d",
                    said_width, width),
        fix);
  // Too small or taller than the screen are both faults: 10 for art down to row 20, or 30 for any
  // art. The inner c_str() stays valid because its temporary string lives until the whole
  // statement ends.
  if (said_height != 0 && (said_height < height || said_height > screen_rows))
    add(format_text("its SAUCE says it is %d rows high, but the art %s", said_height,
                    said_height < height ? format_text("reaches row %d", height).c_str()
                                         : "is drawn on a screen of 25"),
        fix);
  if (sauce_ice(sauce) && !bright_backgrounds)
    add("its SAUCE asks for iCE colours, but no cell of the art has a bright background", fix);
  const std::string font = sauce.font;
  const size_t space = font.find_last_of(' ');
  // The word after the last space: "IBM VGA 866" gives "866". "IBM VGA" gives "VGA", which is why
  // the test for digits below is needed before it is taken as a code page.
  const std::string code_page = space == std::string::npos ? "" : font.substr(space + 1);
  const bool pc_font = font.rfind("IBM VGA", 0) == 0 || font.rfind("IBM EGA", 0) == 0;
  // An empty font name states nothing and is not reported. A PC font without a code page number
  // passes as well.
  if (!font.empty() && !pc_font)
    add("its SAUCE names the font \"" + as_text(font) +
            "\", not code page 437's IBM VGA: the art was drawn for other letters than callers' "
            "terminals show",
        fix);
  else if (pc_font && !code_page.empty() && code_page != "437" &&
           code_page.find_first_not_of("0123456789") == std::string::npos)
    add("its SAUCE names the font \"" + as_text(font) + "\", code page " + code_page +
            ", not 437: the art was drawn for other letters than callers' terminals show",
        fix);
}
