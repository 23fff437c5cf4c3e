// A telnet caller for the tests of the built pbsim: the protocol-level client and the screen that
// its received bytes draw on the project's emulator.
#pragma once

#include <functional>
#include <string>

#include "platform/pc/emulator.h"
#include "platform/pc/screen.h"
#include "tests/support/telnet_client.h"

struct TelnetCaller {
  TelnetClient client;
  Screen screen;
  TerminalState term;
  size_t shown = 0;  // bytes of client.data already drawn

  bool connect(uint16_t port) { return telnet_connect(client, port); }

  // Draws what has arrived since the last call.
  void draw() {
    for (; shown < client.data.size(); ++shown)
      term_feed(screen, term, static_cast<uint8_t>(client.data[shown]));
  }

  // Reads until pred holds for the screen (drawn afresh after every read), the connection
  // closes or timeout_ms pass; answers pred().
  bool wait_screen(const std::function<bool()>& pred, int timeout_ms = 10000) {
    return telnet_wait_for(
        client,
        [&] {
          draw();
          return pred();
        },
        timeout_ms);
  }

  uint8_t attribute(int x, int y) const { return screen.video_buffer[screen_offset(x, y) + 1]; }

  // Row y as text, trailing blanks cut.
  std::string row(int y) const {
    std::string text;
    for (int x = 1; x <= 80; ++x)
      text += static_cast<char>(screen.video_buffer[screen_offset(x, y)]);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};
