#include "tools/screen_art.h"

#include <cstdio>

#include "platform/pc/emulator.h"

namespace {

constexpr int columns = 80;
constexpr int rows = 25;
constexpr uint8_t blank_attribute = 7;
constexpr uint8_t space = 32;
constexpr uint8_t avatar_repeat = 25;
constexpr uint8_t end_of_file = 26;

std::string sgr(const std::vector<std::string>& parameters) {
  std::string s = "\x1b[";
  for (size_t i = 0; i < parameters.size(); ++i) s += (i ? ";" : "") + parameters[i];
  return s + "m";
}

// The shortest SGR sequence that turns attribute from into to ("" when they are equal). Turning
// intensity or blink off starts again from 0, which every ANSI reader knows.
std::string attribute_change(uint8_t from, uint8_t to) {
  if (from == to) return "";
  const auto colours = [](std::vector<std::string>& p, uint8_t from_fg, uint8_t from_bg,
                          uint8_t to_attribute) {
    if ((to_attribute & 7) != from_fg)
      p.push_back(std::to_string(30 + pc_to_ansi_color(to_attribute)));
    if (((to_attribute >> 4) & 7) != from_bg)
      p.push_back(std::to_string(40 + pc_to_ansi_color(to_attribute >> 4)));
  };
  std::vector<std::string> reset = {"0"};
  if (to & 0x08) reset.push_back("1");
  if (to & 0x80) reset.push_back("5");
  colours(reset, 7, 0, to);
  std::string best = sgr(reset);
  if ((from & ~to & 0x88) == 0) {
    std::vector<std::string> steps;
    if ((to & 0x08) && !(from & 0x08)) steps.push_back("1");
    if ((to & 0x80) && !(from & 0x80)) steps.push_back("5");
    colours(steps, from & 7, (from >> 4) & 7, to);
    const std::string incremental = sgr(steps);
    if (incremental.size() < best.size()) best = incremental;
  }
  return best;
}

class AnsWriter {
 public:
  explicit AnsWriter(std::vector<uint8_t>& out) : out_(out) {}

  // The bytes that draw the cell (its attribute first); the cursor then advances.
  std::string draw(uint8_t character, uint8_t attribute, uint8_t& current) const {
    std::string s = attribute_change(current, attribute);
    current = attribute;
    if (!term_draws(character)) {
      s += static_cast<char>(avatar_repeat);
      s += static_cast<char>(character);
      s += '\x01';
    } else {
      s += static_cast<char>(character);
    }
    return s;
  }

  // Moves the cursor forward to (x, y) and sets the attribute to `then`, by the shortest way.
  void go(const uint8_t* cells, int x, int y, uint8_t then) {
    std::vector<std::string> ways;
    if (y == y_ && x > x_)
      ways.push_back(x - x_ == 1 ? "\x1b[C" : "\x1b[" + std::to_string(x - x_) + "C");
    if (y > y_) {
      std::string s;
      for (int i = y_; i < y; ++i) s += "\r\n";
      if (x > 1) s += x == 2 ? "\x1b[C" : "\x1b[" + std::to_string(x - 1) + "C";
      ways.push_back(s);
      ways.push_back("\x1b[" + std::to_string(y) + (x > 1 ? ";" + std::to_string(x) : "") + "H");
    }
    for (std::string& w : ways) w += attribute_change(attribute_, then);
    if (y > y_ || (y == y_ && x > x_)) {
      // Drawing the cells in between, which hold what the clear left there.
      std::string s;
      uint8_t a = attribute_;
      for (int i = (y_ - 1) * columns + x_ - 1; i < (y - 1) * columns + x - 1; ++i)
        s += draw(cells[i * 2], cells[i * 2 + 1], a);
      s += attribute_change(a, then);
      ways.push_back(s);
    }
    std::string best = attribute_change(attribute_, then);
    if (!ways.empty()) {
      best = ways[0];
      for (const std::string& w : ways)
        if (w.size() < best.size()) best = w;
    }
    emit(best);
    x_ = x;
    y_ = y;
    attribute_ = then;
  }

  void put(uint8_t character) {
    std::string s = draw(character, attribute_, attribute_);
    emit(s);
    if (++x_ > columns) {
      x_ = 1;
      ++y_;
    }
  }

  void emit(const std::string& s) { out_.insert(out_.end(), s.begin(), s.end()); }

 private:
  std::vector<uint8_t>& out_;
  int x_ = 1;
  int y_ = 1;
  uint8_t attribute_ = blank_attribute;
};

std::string cell_name(int index) {
  char s[32];
  std::snprintf(s, sizeof s, "column %d, row %d", index % columns + 1, index / columns + 1);
  return s;
}

}  // namespace

bool screen_uses_blink(const uint8_t* cells) {
  for (int i = 1; i < screen_cell_bytes; i += 2)
    if (cells[i] & 0x80) return true;
  return false;
}

namespace {

// The SAUCE record for a screen of cells written as data_type / file_type, with the texts of
// meta (title, author, group, date) and file_size bytes of content: 80x25, 9-pixel letters of the
// IBM VGA font, iCE colours when the screen blinks.
Sauce screen_sauce(const uint8_t* cells, const Sauce& meta, uint8_t data_type, uint8_t file_type,
                   uint32_t file_size) {
  Sauce s;
  s.title = meta.title;
  s.author = meta.author;
  s.group = meta.group;
  s.date = meta.date;
  s.comments = meta.comments;
  s.file_size = file_size;
  s.data_type = data_type;
  s.file_type = file_type;
  if (data_type == sauce_type_character) {
    s.info[0] = columns;
    s.info[1] = rows;
  }
  s.flags = sauce_flag_spacing_9 | (screen_uses_blink(cells) ? sauce_flag_ice : 0);
  s.font = "IBM VGA";
  return s;
}

}  // namespace

std::vector<uint8_t> screen_to_ans(const uint8_t* cells, const Sauce& meta,
                                   std::vector<std::string>& lost) {
  lost.clear();
  // The cells as they will be written: what no ANSI file carries becomes a space.
  std::vector<uint8_t> c(cells, cells + screen_cell_bytes);
  for (int i = 0; i < columns * rows; ++i) {
    const bool last = i == columns * rows - 1;
    if (c[i * 2] == end_of_file) {
      lost.push_back(cell_name(i) + ": character 26 ends a screen file; written as a space");
      c[i * 2] = space;
    } else if (last && c[i * 2] != space) {
      char s[120];
      std::snprintf(s, sizeof s,
                    ": character %d: drawing the last cell scrolls the screen; written as a space",
                    c[i * 2]);
      lost.push_back(cell_name(i) + s);
      c[i * 2] = space;
    }
  }
  const auto blank = [&](int i) { return c[i * 2] == space && c[i * 2 + 1] == blank_attribute; };

  std::vector<uint8_t> out;
  AnsWriter w(out);
  w.emit("\x1b[0m\x1b[2J");  // attribute 7, every cell a space in it, cursor home
  for (int y = 1; y <= rows; ++y) {
    const int row = (y - 1) * columns;
    // The last cell cannot be drawn: a space in colour there is made by erasing to the end of
    // the row. Elsewhere spaces are drawn, which every ANSI reader shows alike.
    int erase_from = columns + 1;
    const uint8_t end_attribute = c[(row + columns - 1) * 2 + 1];
    if (y == rows && !blank(row + columns - 1)) erase_from = columns;
    for (int x = 1; x < erase_from; ++x) {
      const int i = row + x - 1;
      if (blank(i)) continue;
      w.go(c.data(), x, y, c[i * 2 + 1]);
      w.put(c[i * 2]);
    }
    if (erase_from <= columns) {
      w.go(c.data(), erase_from, y, end_attribute);
      w.emit("\x1b[K");
    }
  }
  const Sauce s = screen_sauce(cells, meta, sauce_type_character, sauce_file_ansi,
                               static_cast<uint32_t>(out.size()));
  const std::vector<uint8_t> record = sauce_encode(s);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

std::vector<uint8_t> screen_to_bin(const uint8_t* cells, const Sauce& meta) {
  std::vector<uint8_t> out(cells, cells + screen_cell_bytes);
  const Sauce s = screen_sauce(cells, meta, sauce_type_binary_text, columns / 2, screen_cell_bytes);
  const std::vector<uint8_t> record = sauce_encode(s);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}
