#include "tools/script_layout.h"

#include "engine/script/lexer.h"
#include "engine/script/script.h"
#include "tools/script_lint.h"

namespace {

// Gives the keyword a text's line must start with; text_source refuses the match if the line holds
// another one. An option is found under the menu keyword.
Keyword keyword_of(LayoutKind k) {
  switch (k) {
    case LayoutKind::option:
      return Keyword::menu;
    case LayoutKind::help:
      return Keyword::help;
    case LayoutKind::task:
      return Keyword::task;
  }
  return Keyword::menu;
}

// The first macro of a text whose width is the caller's value: no field width (or 0).
std::string unsized_macro(const std::string& text) {
  for (const char* p = text.c_str();;) {
    const InlineToken t = next_inline_token(p);
    if (t.kind == TokenKind::end) return "";
    // Steps past the token before any test, so that the continue below cannot meet the same token
    // again.
    p += t.length;
    if (t.kind != TokenKind::delimited || t.code != code::macro) continue;
    MacroCode m;
    parse_macro(t.body, t.body_length, m);
    if (!m.has_width || m.width <= 0) return m.name;
  }
}

// One part of a position body (text[from, to) of the parameter p) as the lexer reads it: a plain
// number of at least 1, its digits written without escapes. Else why it cannot be moved.
std::string read_coordinate(const Parameter& p, size_t line_offset, size_t from, size_t to,
                            const char* which, LayoutCoordinate& out) {
  const PositionNumber n = position_number(p.text + from, static_cast<int>(to - from));
  const size_t first = from + static_cast<size_t>(n.from);
  const size_t last = from + static_cast<size_t>(n.to);
  if (n.word != PositionWord::number)
    return std::string("its ") + which + " is " + std::string(p.text + first, last - first) +
           ", the place where the module started, which differs from call to call";
  bool plain = n.digits;
  for (size_t i = first + 1; i < last && plain; ++i) plain = p.columns[i] == p.columns[i - 1] + 1;
  if (!plain) return std::string("its ") + which + " is not written as a plain number";
  if (n.value == 0)
    return std::string("its position code leaves the ") + which + " where the cursor was";
  out.from = line_offset + p.columns[first] - 1;
  out.to = line_offset + p.columns[last - 1];
  out.value = n.value;
  return "";
}

// A piece's place: its position code's digits, or where a code would go, or why it cannot move.
LayoutPlace piece_place(const LayoutText& t, const LayoutPiece& piece, const Parameter& p,
                        size_t line_offset, size_t open) {
  LayoutPlace place;
  const InlineToken token = next_inline_token(t.text.c_str() + piece.offset);
  if (token.kind != TokenKind::delimited || token.code != code::position) {
    place.insert = open + 1;  // only a text's start can be without a code
    return place;
  }
  const size_t body = piece.offset + 1;
  const size_t end = body + static_cast<size_t>(token.body_length);
  place.code = true;
  place.code_from = line_offset + p.columns[piece.offset] - 1;
  place.code_to = line_offset + p.columns[end];
  const PositionParts parts = position_parts(t.text.c_str() + body, token.body_length);
  const size_t comma = body + static_cast<size_t>(parts.x_length);
  place.why = read_coordinate(p, line_offset, body, comma, "column", place.x);
  if (place.why.empty() && !parts.has_y) place.why = "its position code gives no row";
  if (place.why.empty())
    place.why = read_coordinate(p, line_offset, comma + 1, end, "row", place.y);
  if (!place.why.empty()) place.x = place.y = {};
  return place;
}

LayoutSource text_source(const LayoutText& t, const std::vector<ReaderLine>& lines) {
  LayoutSource source;
  // Set before the matching starts, so the macro is reported even when the text's line is not
  // found.
  const std::string unsized = unsized_macro(t.text);
  if (!unsized.empty()) source.unsized = shown(unsized);
  if (t.line < 1 || static_cast<size_t>(t.line) > lines.size()) return source;
  // The text's parameter on its line, split as the reader splits it; it must be the text drawn.
  const ReaderLine& line = lines[static_cast<size_t>(t.line) - 1];
  const KeywordLine k = find_keyword_line(line.text.c_str(), line.text.size());
  if (k.row == nullptr || k.row->keyword != keyword_of(t.kind) || k.quote_missing) return source;
  ParameterList list;
  const SplitResult r = split_line_parameters(line.text.c_str(), k.parameters, true, list);
  const Parameter& p = list.items[0];
  // Each early return up to here leaves found false and places empty, so places may be indexed
  // only after found has been tested.
  if (r.count < 1 || !p.quoted || std::string(p.text, p.length) != t.text) return source;
  source.found = true;
  source.open = line.offset + static_cast<size_t>(p.column) - 1;
  // The last character's column, counted from 1, is the offset of the byte after it, the closing
  // quote. With the line at 100, a quote in column 6 and AB in columns 7 and 8, open is 105 and
  // close 108. An empty text has no last character to go by.
  source.close = p.length == 0 ? source.open + 1 : line.offset + p.columns[p.length - 1];
  for (const LayoutPiece& piece : t.pieces)
    source.places.push_back(piece_place(t, piece, p, line.offset, source.open));
  return source;
}

}  // namespace

std::vector<size_t> layout_cuts(const std::string& text) {
  std::vector<size_t> cuts{0};
  for (const char* p = text.c_str();;) {
    const InlineToken t = next_inline_token(p);
    if (t.kind == TokenKind::end) break;
    // A code at the very start adds no cut, as 0 is already in the list; otherwise the first piece
    // would be empty. For AB, a code, then CD, the cuts are 0 and 2.
    if (t.kind == TokenKind::delimited && t.code == code::position && p != text.c_str())
      cuts.push_back(static_cast<size_t>(p - text.c_str()));
    p += t.length;
  }
  return cuts;
}

std::vector<LayoutSource> layout_sources(const std::string& bytes,
                                         const std::vector<LayoutText>& texts) {
  const std::vector<ReaderLine> lines = reader_lines(bytes);
  std::vector<LayoutSource> sources;
  // One source is added for each text, found or not, so that layout_json can pair the two lists by
  // index.
  for (const LayoutText& t : texts) sources.push_back(text_source(t, lines));
  return sources;
}
