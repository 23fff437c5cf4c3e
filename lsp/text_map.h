// An editor's text and the script's code page 437 bytes, one character for one byte, and the
// places in both: a byte offset of the script as the editor's line and character, counted in
// UTF-16 code units (LSP's default) or in UTF-8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class PositionEncoding { utf16, utf8 };

struct TextPosition {
  int line = 0;  // from 0; lines end at LF, CR LF or a lone CR, as editors count them
  int character = 0;
  bool operator==(const TextPosition&) const = default;
  auto operator<=>(const TextPosition&) const = default;
};

struct TextRange {
  TextPosition start;
  TextPosition end;
  bool operator==(const TextRange&) const = default;
};

// A character of the text that code page 437 does not have: '?' stands for it in the bytes.
struct MissingCharacter {
  size_t offset = 0;  // of its '?' in the bytes
  char32_t code_point = 0;
};

class TextMap {
 public:
  // The bytes of text (UTF-8), converted as the converter converts (a byte-order mark at the
  // start is dropped, every other character is one byte of code page 437).
  void assign(const std::string& text, PositionEncoding encoding);

  const std::string& bytes() const { return bytes_; }
  const std::vector<MissingCharacter>& missing() const { return missing_; }

  // Where byte offset (at most bytes().size()) is in the editor's text.
  TextPosition position(size_t offset) const;
  // The byte offset of a position; a line past the last is the end, a character past its
  // line's end is that end (before the line's terminator).
  size_t offset(TextPosition p) const;
  // The range of bytes from..to.
  TextRange range(size_t from, size_t to) const { return {position(from), position(to)}; }
  int line_count() const { return static_cast<int>(line_starts_.size()); }
  // Where line (clamped) starts and ends (before its terminator) in the bytes.
  size_t line_start(int line) const;
  size_t line_end(int line) const;

 private:
  int units(size_t offset) const;  // code units of the byte at offset in the editor's text

  std::string bytes_;
  PositionEncoding encoding_ = PositionEncoding::utf16;
  std::vector<size_t> line_starts_;
  std::vector<MissingCharacter> missing_;
  size_t bom_units_ = 0;  // a byte-order mark dropped before the first byte
};

// The editor's text for code page 437 bytes, as the converter makes it.
std::string editor_text(const std::string& bytes);
