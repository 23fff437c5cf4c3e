// pcdemo: shows the PC text screen on this terminal, to check the presenter and the key decoder
// by eye. Without arguments it draws code page 437 box drawing, shades, the PC symbols and every
// colour; with file arguments it plays those ANSI/Avatar/ASCII screen files instead. Each key
// pressed is shown with its scan code and character; Escape or q ends it, as does the end of
// piped input.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/pc/console.h"
#include "platform/pc/emulator.h"
#include "platform/pc/key_queue.h"
#include "platform/pc/screen.h"

namespace {

void feed(Screen& s, TerminalState& t, const std::string& bytes) {
  for (unsigned char b : bytes) term_feed(s, t, b);
}

void put_text(Screen& s, int x, int y, uint8_t attribute, const char* text) {
  for (; *text != '\0'; ++text, ++x) {
    screen_put_cell(s, static_cast<int16_t>(x), static_cast<int16_t>(y),
                    static_cast<uint8_t>(*text), attribute);
  }
}

void draw_picture(Screen& s, TerminalState& t) {
  // Double-line frame with a single-line box inside, drawn through the emulator as a screen
  // file would draw them.
  std::string art = "\x0c\x1b[1;37;44m Vandrel PC screen demo \x1b[0m\r\n\n";
  art += "\x1b[1;33m\xC9" + std::string(36, '\xCD') + "\xBB\r\n";
  art +=
      "\xBA\x1b[0;36m \xDA\xC4\xC4\xC4\xC2\xC4\xC4\xC4\xBF  \xD5\xCD\xD1\xCD\xB8  "
      "\xD6\xC4\xD2\xC4\xB7"
      "            \x1b[1;33m\xBA\r\n";
  art +=
      "\xBA\x1b[0;36m \xC3\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xB4  \xC6\xCD\xD8\xCD\xB5  "
      "\xC7\xC4\xD7\xC4\xB6"
      "            \x1b[1;33m\xBA\r\n";
  art +=
      "\xBA\x1b[0;36m \xC0\xC4\xC4\xC4\xC1\xC4\xC4\xC4\xD9  \xD4\xCD\xCF\xCD\xBE  "
      "\xD3\xC4\xD0\xC4\xBD"
      "            \x1b[1;33m\xBA\r\n";
  art += "\xC7" + std::string(36, '\xC4') + "\xB6\r\n";
  art += "\xBA \x1b[0m\xB0\xB0\xB1\xB1\xB2\xB2\xDB\xDB \xDC\xDC\xDF\xDF \xDD\xDE" +
         std::string(19, ' ') + "\x1b[1;33m\xBA\r\n";
  art += "\xC8" + std::string(36, '\xCD') + "\xBC\x1b[0m\r\n";
  feed(s, t, art);
  // The PC symbols of the control range cannot pass through the emulator (it acts on some of
  // them), so they go straight into the cells.
  put_text(s, 1, 10, 7, "Symbols:");
  for (int c = 1; c < 32; ++c) screen_put_cell(s, static_cast<int16_t>(9 + c), 10, c, 0x0F);
  screen_put_cell(s, 41, 10, 127, 0x0F);
  put_text(s, 1, 11, 7,
           "Letters: \x80\x81\x82\x83\x84\x85 \xE0\xE1\xE2\xE3 \xF1\xF2\xF3\xF6\xF8\xFB");
  // Every attribute of foreground 0-15 on background 0-7, labelled with its hex value.
  put_text(s, 1, 13, 7, "Colours (attribute in hex), then blinking:");
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < 16; ++foreground) {
      const int attribute = background << 4 | foreground;
      char label[4];
      std::snprintf(label, sizeof label, "%02X ", attribute);
      put_text(s, 1 + foreground * 3, 14 + background, static_cast<uint8_t>(attribute), label);
    }
  }
  put_text(s, 50, 14, 0x8E, " blink ");
  put_text(s, 50, 15, 0xCF, " blink ");
}

}  // namespace

int main(int argc, char** argv) {
  Screen screen;
  TerminalState term;
  KeyQueue keys;
  Console console;
  console_open(console, STDIN_FILENO, STDOUT_FILENO);

  if (argc > 1) {
    int16_t x = 1, y = 1;
    uint16_t attribute = 7;
    for (int i = 1; i < argc; ++i) {
      if (!term_play_file(screen, term, argv[i], x, y, attribute)) {
        std::fprintf(stderr, "pcdemo: cannot open %s\n", argv[i]);
      }
    }
  } else {
    draw_picture(screen, term);
  }
  put_text(screen, 1, 23, 7, "Last key:");
  char status[81];
  std::snprintf(status, sizeof status, "%-80s",
                " pcdemo - press keys to see their codes; Esc or q ends");
  put_text(screen, 1, 25, 0x70, status);
  screen_set_cursor(screen, 11, 23);

  for (bool done = false; !done;) {
    console_read_keys(console, keys);
    BiosKey key;
    while (!done && key_take(keys, key)) {
      char line[70];
      std::snprintf(line, sizeof line, "scan %02X char %02X code %04X          ", key.scan,
                    key.character, bios_key_code(key));
      put_text(screen, 11, 23, 0x0B, line);
      done = bios_key_code(key) == key_escape || key.character == 'q';
    }
    if (console_input_ended(console) && keys.keys.empty()) done = true;
    console_update(console, screen);
    if (!done) console_wait(console);
  }
  screen_set_cursor(screen, 1, 25);
  console_close(console, screen);
  return 0;
}
