// vdview: shows one screen file on this terminal exactly as the player draws it for callers, then
// waits for a key. What its SAUCE record says is told below the screen afterwards, and which of
// the PC's symbols on it terminals of today do not show.
//
//   vdview FILE
//
// Exit code: 0 after the file was shown, 1 when it cannot be opened, 2 after a usage error.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/console.h"
#include "platform/pc/emulator.h"
#include "platform/pc/key_queue.h"
#include "platform/pc/sauce.h"
#include "platform/pc/screen.h"
#include "platform/posix/files.h"
#include "tools/screen_art.h"

namespace {

constexpr const char* usage_text =
    "vdview - shows a screen file as the player draws it, until a key is pressed\n"
    "\n"
    "  vdview FILE\n"
    "\n"
    "  FILE        an ANSI, Avatar or ASCII screen file (.ANS, .AVT, .ASC), drawn\n"
    "              from the top left of a blank screen in light grey on black, up to\n"
    "              its Ctrl-Z\n"
    "  -h, --help  this text\n"
    "\n"
    "  Afterwards the file's SAUCE record (title, author, size, iCE colours) is told, with a\n"
    "  warning when it is not 80 columns wide or asks for iCE colours, and a note when the\n"
    "  screen holds symbols below 32 (such as \u25b2\u25bc\u25c4\u25ba), which terminals of today "
    "take as\n"
    "  control codes.\n"
    "  Exit code: 0 shown, 1 the file cannot be opened, 2 usage error.\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    std::fputs(usage_text, stdout);
    return 0;
  }
  if (argc != 2 || (argv[1][0] == '-' && argv[1][1] != 0)) {
    std::fputs(usage_text, stderr);
    return 2;
  }
  const char* path = argv[1];
  // Only what the player would play: a regular file (a FIFO or a device could block or never
  // end) of at most the size it plays.
  std::string reason;
  if (!regular_file_fits(path, screen_file_limit, reason)) {
    std::fprintf(stderr, "vdview: cannot open %s: %s\n", path, reason.c_str());
    return 1;
  }

  static Screen screen;
  TerminalState term;
  int16_t x = 1, y = 1;
  uint16_t attribute = 7;
  if (!term_play_file(screen, term, path, x, y, attribute)) {
    std::fprintf(stderr, "vdview: cannot open %s\n", path);
    return 1;
  }

  // What ends the view is said on row 25: for good when the file leaves that row blank, else for
  // the first seconds only, so that the art's own row shows afterwards.
  static Screen with_hint;
  with_hint = screen;
  bool row_25_blank = true;
  for (int16_t x = 1; x <= screen_columns; ++x) {
    const uint8_t* cell = screen.video_buffer + screen_offset(x, screen_rows);
    row_25_blank = row_25_blank && (cell[0] == ' ' || cell[0] == 0) && (cell[1] & 0x70) == 0;
  }
  const std::string hint = " vdview: any key ends the view ";
  for (size_t i = 0; i < hint.size(); ++i)
    screen_put_cell(with_hint, static_cast<int16_t>(i + 1), screen_rows,
                    static_cast<uint8_t>(hint[i]), 0x70);
  with_hint.cursor_x = screen.cursor_x;
  with_hint.cursor_y = screen.cursor_y;
  const auto hint_until = std::chrono::steady_clock::now() + std::chrono::seconds(4);

  static Console console;
  static KeyQueue keys;
  console_open(console, STDIN_FILENO, STDOUT_FILENO);
  for (;;) {
    const bool hinted = row_25_blank || std::chrono::steady_clock::now() < hint_until;
    console_update(console, hinted ? with_hint : screen);
    console_read_keys(console, keys);
    BiosKey key;
    if (key_take(keys, key) || console_input_ended(console)) break;
    console_wait(console);
  }
  // The screen stays; what follows goes below it.
  screen_set_cursor(screen, 1, screen_rows);
  console_close(console, screen);

  Sauce sauce;
  size_t content_size = 0;
  std::string error;
  if (sauce_read_file(path, sauce, content_size, error)) {
    std::printf("\n%s: SAUCE %s\n", path, sauce_summary(sauce, content_size).c_str());
    for (const std::string& finding : sauce_findings(sauce, content_size))
      std::printf("%s: warning: %s\n", path, finding.c_str());
  }
  int cells = 0;
  const std::string symbols = modern_control_symbols(screen.video_buffer, cells);
  if (cells > 0)
    std::printf(
        "%s: note: %d cell%s hold%s %s: terminals of today (xterm, tmux, most telnet programs) "
        "take %s as control codes and do not show %s; vdshot --format ans --printable writes "
        "look-alikes\n",
        path, cells, cells == 1 ? "" : "s", cells == 1 ? "s" : "", symbols.c_str(),
        cells == 1 ? "it" : "these", cells == 1 ? "it" : "them");
  return 0;
}
