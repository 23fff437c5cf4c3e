// vdshot: a screen dump, or a screen file played as the player plays it, as a PNG picture, an
// ANSI or BIN file with a SAUCE record, or a dump.
//
//   vdshot INPUT [-o FILE] [--format png|ans|bin|scr] [--cursor] [--printable] [--title T]
//          [--author A] [--group G] [--terminal PROFILE|all] [--fix]
//
// Exit code: 0 when the output was written, 1 when the input or the output failed, 2 after a
// usage error.
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/file_names.h"
#include "common/utf8.h"
#include "platform/pc/emulator.h"
#include "platform/pc/sauce.h"
#include "platform/posix/files.h"
#include "tools/art_doctor.h"
#include "tools/cp437_convert.h"
#include "tools/screen_art.h"
#include "tools/screen_picture.h"
#include "tools/terminal_profiles.h"

namespace {

constexpr const char* usage_text =
    "vdshot - draws a screen dump or a screen file as a picture, an ANSI or a BIN file\n"
    "\n"
    "  vdshot INPUT [-o FILE] [--format png|ans|bin|scr] [--cursor] [--printable]\n"
    "         [--title TEXT] [--author TEXT] [--group TEXT] [--terminal PROFILE|all]\n"
    "  vdshot --fix INPUT [-o FILE] [--printable] [--title TEXT] [--author TEXT] [--group TEXT]\n"
    "\n"
    "  INPUT          a 4002-byte screen dump (vdplay's VDPLAY.SCR, pbsim --dump), or a screen\n"
    "                 file (.ANS, .AVT, .ASC, .BIN, or any file with a SAUCE record)\n"
    "  -o FILE        the file to write (default: INPUT with the format's extension)\n"
    "  --format FMT   png (default), ans (ANSI with SAUCE), bin (BIN with SAUCE), scr (a dump)\n"
    "  --cursor       mark the cursor's cell in a picture\n"
    "  --printable    ans only: the symbols 1 to 31 and 127 (such as \u25b2\u25bc\u25c4\u25ba) as\n"
    "                 printable look-alikes (^ v < >), which terminals of today show too\n"
    "  --title TEXT   the SAUCE title of an ANSI or BIN file (default: INPUT's name), at most\n"
    "                 35 characters of code page 437\n"
    "  --author TEXT  the SAUCE author, at most 20 characters of code page 437\n"
    "  --group TEXT   the SAUCE group, at most 20 characters of code page 437\n"
    "  --terminal P   draw INPUT as terminal profile P shows it: pc (the player's screen),\n"
    "                 modern (a terminal of today, libvterm, 80x25), modern-24 (80x24); all:\n"
    "                 every profile side by side in one picture, rows that differ from pc marked\n"
    "  --fix          write INPUT (a screen file) anew as ANSI that every profile shows as the\n"
    "                 player does, its SAUCE record kept and set to the art (default output:\n"
    "                 INPUT-fixed.ans); says what no file can mend\n"
    "  -h, --help     show this text\n";

int usage() {
  std::fputs(usage_text, stderr);
  return 2;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The extension of path, lower case with its dot, or "" when its name has none.
std::string extension_of(const std::string& path) {
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot < file_name_start(path)) return "";
  return lower(path.substr(dot));
}

// The path with its extension (if any) replaced by extension.
std::string replace_extension(const std::string& path, const std::string& extension) {
  const size_t dot = path.rfind('.');
  const bool has_extension = dot != std::string::npos && dot >= file_name_start(path);
  return (has_extension ? path.substr(0, dot) : path) + extension;
}

std::string base_name(const std::string& path) {
  const std::string name = file_name_of(path);
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

// A screen file drawn as the player draws it: from a fresh screen (spaces in attribute 7), the
// cursor at (1,1) in attribute 7, up to the Ctrl-Z. The dump's cursor is where the file left it.
bool play_screen_file(const std::string& path, std::vector<uint8_t>& dump) {
  Screen screen;
  TerminalState term;
  int16_t x = 1, y = 1;
  uint16_t attribute = 7;
  if (!term_play_file(screen, term, path.c_str(), x, y, attribute)) return false;
  dump.assign(screen.video_buffer, screen.video_buffer + video_buffer_size);
  dump.push_back(static_cast<uint8_t>(screen.cursor_x < 0 ? 0 : screen.cursor_x));
  dump.push_back(static_cast<uint8_t>(screen.cursor_y < 0 ? 0 : screen.cursor_y));
  return true;
}

// BIN cells: rows of width characters; what lies right of column 80 or below row 25 is not drawn.
void binary_cells(const std::vector<uint8_t>& data, size_t content_size, int width,
                  std::vector<uint8_t>& dump) {
  Screen screen;
  for (int y = 1; y <= screen_rows; ++y)
    for (int x = 1; x <= screen_columns && x <= width; ++x) {
      const size_t i = (static_cast<size_t>(y - 1) * width + (x - 1)) * 2;
      if (i + 1 < content_size) screen_put_cell(screen, x, y, data[i], data[i + 1]);
    }
  dump.assign(screen.video_buffer, screen.video_buffer + video_buffer_size);
  dump.push_back(1);
  dump.push_back(1);
}

// Reads INPUT into a dump: a dump as it is, a screen file through the emulator, a BIN file cell by
// cell. Tells what its SAUCE record says; ice receives whether that record asks for iCE colours
// (so that a file written from it keeps the bright backgrounds its author meant); file_bytes the
// bytes read, and screen_file whether they were played as a screen file. False with a message when
// it cannot.
bool load_input(const std::string& path, std::vector<uint8_t>& dump, bool& ice,
                std::string& file_bytes, bool& screen_file) {
  // Only a regular file up to the size the player plays is read: a FIFO or a device could block
  // or never end, and a larger file would only take memory.
  std::string bytes, reason;
  if (!read_regular_file(path, screen_file_limit, bytes, reason)) {
    std::fprintf(stderr, "vdshot: cannot open %s: %s\n", path.c_str(), reason.c_str());
    return false;
  }
  file_bytes = bytes;
  screen_file = false;
  const std::vector<uint8_t> data(bytes.begin(), bytes.end());
  Sauce sauce;
  size_t content_size = data.size();
  const bool has_sauce = sauce_read(data.data(), data.size(), sauce, content_size);
  ice = has_sauce && sauce_ice(sauce);
  if (has_sauce) {
    std::printf("%s: SAUCE %s\n", path.c_str(), sauce_summary(sauce, content_size).c_str());
    for (const std::string& finding : sauce_findings(sauce, content_size))
      std::printf("%s: warning: %s\n", path.c_str(), finding.c_str());
  }
  const std::string extension = extension_of(path);
  if ((has_sauce && sauce.data_type == sauce_type_binary_text) ||
      (!has_sauce && extension == ".bin")) {
    const int width = has_sauce ? sauce_width(sauce, content_size) : screen_columns;
    binary_cells(data, content_size, width == 0 ? screen_columns : width, dump);
    return true;
  }
  if (has_sauce || extension == ".ans" || extension == ".avt" || extension == ".asc") {
    if (!play_screen_file(path, dump)) {
      std::fprintf(stderr, "vdshot: cannot open %s\n", path.c_str());
      return false;
    }
    screen_file = true;
    return true;
  }
  if (data.size() != static_cast<size_t>(screen_dump_size)) {
    std::fprintf(stderr, "vdshot: %s is no screen dump: it must be exactly %d bytes\n",
                 path.c_str(), screen_dump_size);
    return false;
  }
  dump = data;
  return true;
}

// A SAUCE text given on the command line (UTF-8) as code page 437 in out, at most field
// characters. False with a message when a character has no form in the code page or it is too
// long.
bool sauce_text(const std::string& option, const std::string text, size_t field, std::string& out) {
  for (size_t i = 0, column = 1; i < text.size(); ++column) {
    char32_t u = 0;
    const size_t n = utf8_decode(text, i, u);
    if (n == 0 || u < 32 || u == 127) {
      std::fprintf(stderr, "vdshot: %s: character %zu: %s 0x%02X is not text in UTF-8\n",
                   option.c_str(), column, n == 0 ? "the byte" : "the control code",
                   static_cast<uint8_t>(text[i]));
      return false;
    }
    i += n;
  }
  std::vector<ConvertRefusal> refusals;
  if (!utf8_to_cp437(text, out, refusals)) {
    for (const ConvertRefusal& r : refusals)
      std::fprintf(stderr, "vdshot: %s: character %d: %s\n", option.c_str(), r.column,
                   r.message.c_str());
    return false;
  }
  if (out.size() > field) {
    std::fprintf(stderr, "vdshot: %s: %zu characters: the SAUCE record holds %zu\n", option.c_str(),
                 out.size(), field);
    return false;
  }
  return true;
}

// A default title from a file name: code page 437, a character the code page lacks (or a byte
// that is not UTF-8) as '?', cut to the 35 characters of the field.
std::string default_title(const std::string& name) {
  std::string title;
  for (size_t i = 0; i < name.size() && title.size() < 35;) {
    char32_t u = 0;
    const size_t n = utf8_decode(name, i, u);
    const int c = n == 0 ? -1 : u < 0x80 ? static_cast<int>(u) : cp437_from_unicode(u);
    title += c < 32 ? '?' : static_cast<char>(c);
    i += n == 0 ? 1 : n;
  }
  return title;
}

std::string today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char s[16];
  std::strftime(s, sizeof s, "%Y%m%d", &local);
  return s;
}

// The bytes a profile is given for INPUT: a screen file's own (up to its Ctrl-Z); for a dump or a
// BIN file, its screen as vdshot's ANSI writer writes it.
std::string profile_input(const std::vector<uint8_t>& dump, const std::string& file_bytes,
                          bool screen_file) {
  if (screen_file) return played_part(file_bytes);
  std::vector<std::string> lost;
  const std::vector<uint8_t> ans = screen_to_ans(dump.data(), Sauce(), lost);
  return played_part(std::string(ans.begin(), ans.end()));
}

// Every profile side by side: a title row over each, two columns before each but the first in
// which a light red ► marks the rows that profile shows otherwise than pc, and a legend row
// under them. With ice (the file's SAUCE asks for iCE colours) pc shows bit 7 as a bright
// background, the others as blink (drawn steady). Tells on standard output which rows differ.
bool profiles_picture(const std::string& played, bool ice, std::vector<uint8_t>& png,
                      std::string& error) {
  const std::vector<TerminalProfile>& profiles = terminal_profiles();
  constexpr int gutter = 2;
  const int columns = static_cast<int>(profiles.size()) * (screen_columns + gutter) - gutter;
  const int rows = screen_rows + 2;
  std::vector<uint8_t> cells(static_cast<size_t>(columns) * rows * 2);
  const auto put = [&](int x, int y, uint8_t c, uint8_t a) {  // 0-based, row 0 the titles
    cells[(static_cast<size_t>(y) * columns + x) * 2] = c;
    cells[(static_cast<size_t>(y) * columns + x) * 2 + 1] = a;
  };
  const auto write = [&](int x, int y, const std::string& text, uint8_t a) {
    for (size_t i = 0; i < text.size() && x + static_cast<int>(i) < columns; ++i)
      put(x + static_cast<int>(i), y, static_cast<uint8_t>(text[i]), a);
  };
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) put(x, y, ' ', 0x07);
  const ProfileScreen pc = render_screen_file(profiles.front(), played);
  for (size_t i = 0; i < profiles.size(); ++i) {
    const TerminalProfile& p = profiles[i];
    const ProfileScreen s = i == 0 ? pc : render_screen_file(p, played);
    const int left = static_cast<int>(i) * (screen_columns + gutter);
    for (int x = 0; x < screen_columns; ++x) put(left + x, 0, ' ', 0x70);
    write(left + 1, 0, std::string(p.name) + " (80x" + std::to_string(p.rows) + ")", 0x70);
    std::string differing;
    int count = 0;
    for (int y = 1; y <= screen_rows; ++y) {
      bool differs = false;
      for (int x = 1; x <= screen_columns; ++x) {
        const uint8_t* want = pc.cells + screen_offset(x, y);
        const uint8_t* cell = s.cells + screen_offset(x, y);
        if (y > s.rows) {
          put(left + x - 1, y, 0xB0, 0x08);  // no such row on this terminal
          differs = differs || want[0] != ' ' || (want[1] & 0x70) != 0;
        } else {
          const bool bright_background = ice && i == 0;
          put(left + x - 1, y, cell[0],
              bright_background ? cell[1] : static_cast<uint8_t>(cell[1] & 0x7F));
          differs = differs || !cells_look_alike(want, cell) || (ice && (want[1] & 0x80) != 0);
        }
      }
      if (differs && i > 0) {
        put(left - 2, y, 0x10, 0x0C);
        differing += (count++ == 0 ? "" : " ") + std::to_string(y);
      }
    }
    if (i > 0)
      std::printf(
          "%s: %s\n", p.name,
          count == 0 ? "shows it as pc does" : ("rows that differ from pc: " + differing).c_str());
  }
  write(0, rows - 1,
        std::string(1, '\x10') + " marks a row that terminal shows otherwise than pc (the player)",
        0x0C);
  return cells_picture(cells.data(), columns, rows, png, error, true);
}

}  // namespace

int main(int argc, char** argv) {
  std::string input, output, format = "png";
  bool mark_cursor = false;
  bool printable = false;
  Sauce meta;
  bool titled = false;
  std::string terminal;
  bool fix = false;
  bool format_given = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const auto value = [&](std::string& into) {
      if (++i == argc) return false;
      into = argv[i];
      return true;
    };
    if (arg == "--help" || arg == "-h") {
      std::fputs(usage_text, stdout);
      return 0;
    } else if (arg == "-o") {
      if (!value(output)) return usage();
    } else if (arg == "--cursor") {
      mark_cursor = true;
    } else if (arg == "--printable") {
      printable = true;
    } else if (arg == "--format") {
      if (!value(format)) return usage();
      format_given = true;
    } else if (arg.rfind("--format=", 0) == 0) {
      format = arg.substr(9);
      format_given = true;
    } else if (arg == "--terminal") {
      if (!value(terminal)) return usage();
    } else if (arg.rfind("--terminal=", 0) == 0) {
      terminal = arg.substr(11);
    } else if (arg == "--fix") {
      fix = true;
    } else if (arg == "--title") {
      if (!value(meta.title)) return usage();
      titled = true;
    } else if (arg == "--author") {
      if (!value(meta.author)) return usage();
    } else if (arg == "--group") {
      if (!value(meta.group)) return usage();
    } else if (arg[0] == '-' && arg.size() > 1) {
      return usage();
    } else if (input.empty()) {
      input = arg;
    } else {
      return usage();
    }
  }
  if (input.empty()) return usage();
  if (format != "png" && format != "ans" && format != "bin" && format != "scr") {
    std::fprintf(stderr, "vdshot: unknown format %s: png, ans, bin or scr\n", format.c_str());
    return 2;
  }
  if (!terminal.empty() && terminal != "all" && find_terminal_profile(terminal) == nullptr) {
    std::fprintf(stderr, "vdshot: unknown terminal %s: %s or all\n", terminal.c_str(),
                 terminal_profile_names().c_str());
    for (const TerminalProfile& p : terminal_profiles())
      std::fprintf(stderr, "  %-10s %s\n", p.name, p.summary);
    return 2;
  }
  if (terminal == "all" && format != "png") {
    std::fprintf(stderr, "vdshot: --terminal all draws a picture: it takes no --format %s\n",
                 format.c_str());
    return 2;
  }
  if (fix && (!terminal.empty() || (format_given && format != "ans") || mark_cursor)) {
    std::fprintf(stderr,
                 "vdshot: --fix writes an ANSI file: it takes no --terminal, --format or "
                 "--cursor\n");
    return 2;
  }
  if (fix) format = "ans";
  if (printable && format != "ans") {
    std::fprintf(stderr, "vdshot: --printable is for --format ans\n");
    return 2;
  }
  // Each text refused is told, not only the first.
  bool texts = sauce_text("--title", meta.title, 35, meta.title);
  texts = sauce_text("--author", meta.author, 20, meta.author) && texts;
  texts = sauce_text("--group", meta.group, 20, meta.group) && texts;
  if (!texts) return 2;
  if (output.empty())
    output =
        fix ? replace_extension(input, "") + "-fixed.ans" : replace_extension(input, "." + format);
  if (same_file(input, output)) {
    std::fprintf(stderr, "vdshot: %s would overwrite its own input: name another with -o\n",
                 output.c_str());
    return 2;
  }

  std::vector<uint8_t> dump;
  bool ice = false;
  std::string file_bytes;
  bool screen_file = false;
  if (!load_input(input, dump, ice, file_bytes, screen_file)) return 1;

  std::vector<uint8_t> bytes;
  const TerminalProfile* profile = find_terminal_profile(terminal);
  if (profile != nullptr) {
    // The screen that terminal shows; a picture of a terminal with fewer rows is as high as it.
    const ProfileScreen shown =
        render_screen_file(*profile, profile_input(dump, file_bytes, screen_file));
    dump = shown.dump();
    // pc shows iCE colours when the file asks for them; a terminal of today blinks.
    const bool bright_backgrounds = ice && profile->engine == TerminalEngine::pc_emulator;
    if (format == "png" && (shown.rows < screen_rows || bright_backgrounds)) {
      std::string error;
      if (!cells_picture(shown.cells, screen_columns, shown.rows, bytes, error,
                         bright_backgrounds)) {
        std::fprintf(stderr, "vdshot: %s\n", error.c_str());
        return 1;
      }
    }
  }
  if (fix) {
    if (!screen_file) {
      std::fprintf(stderr,
                   "vdshot: --fix mends a screen file (ANSI, Avatar, ASCII); %s is none: "
                   "write it as ANSI with --format ans\n",
                   input.c_str());
      return 2;
    }
    Sauce fallback = meta;
    if (!titled) fallback.title = default_title(base_name(input));
    fallback.date = today();
    std::vector<std::string> lost;
    std::string not_mendable;
    bytes = mend_screen_file(file_bytes, fallback, printable, lost, not_mendable);
    if (titled || !meta.author.empty() || !meta.group.empty()) {
      // Texts given on the command line win over the record's.
      Sauce s;
      size_t content = 0;
      if (sauce_read(bytes.data(), bytes.size(), s, content)) {
        if (titled) s.title = meta.title;
        if (!meta.author.empty()) s.author = meta.author;
        if (!meta.group.empty()) s.group = meta.group;
        bytes.resize(s.file_size);
        const std::vector<uint8_t> record = sauce_encode(s);
        bytes.insert(bytes.end(), record.begin(), record.end());
      }
    }
    for (const std::string& cell : lost)
      std::fprintf(stderr, "vdshot: %s: %s\n", output.c_str(), cell.c_str());
    if (!not_mendable.empty())
      std::fprintf(stderr, "vdshot: %s: cannot be mended for every terminal: %s\n", input.c_str(),
                   not_mendable.c_str());
  } else if (terminal == "all") {
    std::string error;
    if (!profiles_picture(profile_input(dump, file_bytes, screen_file), ice, bytes, error)) {
      std::fprintf(stderr, "vdshot: %s\n", error.c_str());
      return 1;
    }
  } else if (!bytes.empty()) {
    // drawn above
  } else if (format == "png") {
    if (mark_cursor && !dump_cursor_on_screen(dump.data()))
      std::fprintf(stderr, "vdshot: the cursor (column %d, row %d) is off the screen: not marked\n",
                   dump[4000], dump[4001]);
    std::string error;
    if (!screen_picture(dump.data(), mark_cursor, bytes, error)) {
      std::fprintf(stderr, "vdshot: %s\n", error.c_str());
      return 1;
    }
  } else if (format == "scr") {
    bytes = dump;
  } else {
    if (!titled) meta.title = default_title(base_name(input));
    meta.date = today();
    if (ice) meta.flags |= sauce_flag_ice;
    if (format == "bin") {
      bytes = screen_to_bin(dump.data(), meta);
    } else {
      std::vector<std::string> lost;
      bytes = screen_to_ans(dump.data(), meta, lost, printable);
      for (const std::string& cell : lost)
        std::fprintf(stderr, "vdshot: %s: %s\n", output.c_str(), cell.c_str());
    }
  }

  std::string reason;
  if (!write_whole_file(output, std::string(bytes.begin(), bytes.end()), reason)) {
    std::fprintf(stderr, "vdshot: cannot write %s: %s\n", output.c_str(), reason.c_str());
    return 1;
  }
  return 0;
}
