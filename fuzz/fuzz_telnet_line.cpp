// Any bytes from a caller through TelnetLine, over a socket pair with a small send buffer, so that
// output backs up as it does for a caller who reads nothing. Input layout:
//   byte 0   bit 0: the caller reads its output from the start (otherwise only once the line
//            stops taking its bytes)
//   then     the caller's bytes
// Checks, on every read: the bytes taken from the socket and the output held back stay within
// their bounds; the log lines stay few and hold no control characters. At the end: the data
// bytes the module received are those of a telnet stream decoded here (IAC IAC one 255, every
// command and subnegotiation taken out, CR NUL and CR LF one CR), or the start of them when the
// line hung up or the decoding here is not sure; what the caller received is the module's text
// with IAC doubled, and every option the line asks for is asked for once per change of state.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>

#include "pbsim/telnet_line.h"

namespace {

// A failed check names its line: the checks are inlined, the stack does not say which failed.
void check(bool ok, int line = __builtin_LINE()) {
  if (ok) return;
  std::fprintf(stderr, "fuzz_telnet_line.cpp:%d: check failed\n", line);
  std::abort();
}

constexpr uint8_t IAC = 255, SB = 250, SE = 240, WILL = 251, DO = 253;

// The counts of WONT and DONT per option a stream holds.
struct Disables {
  int wont[256] = {}, dont[256] = {};
};

// The data of a caller's telnet stream, decoded the way the line promises. exact is how much of
// it is sure to match: libtelnet has ways of its own after a protocol fault (a command inside a
// subnegotiation may cost the byte after it), with a subnegotiation longer than its buffer, and
// with a compressed stream. counted is false after the last two, which make the counts of
// disables unsure too.
std::string decode(const uint8_t* data, size_t size, size_t& exact, bool& counted,
                   Disables& disables) {
  enum { text, iac, option, sb_option, sb_data, sb_iac } state = text;
  uint8_t command = 0;
  std::string out;
  bool after_cr = false;
  size_t sb_size = 0;
  uint8_t sb_telopt = 0;
  exact = std::string::npos;
  counted = true;
  const auto unsure = [&](bool also_counts) {
    exact = std::min(exact, out.size());
    if (also_counts) counted = false;
  };
  const auto put = [&](uint8_t byte) {
    if (after_cr && (byte == 0 || byte == '\n')) {
      after_cr = false;
      return;
    }
    after_cr = byte == '\r';
    out += static_cast<char>(byte);
  };
  for (size_t i = 0; i < size && counted; ++i) {
    uint8_t byte = data[i];
    switch (state) {
      case text:
        if (byte == IAC)
          state = iac;
        else
          put(byte);
        break;
      case sb_iac:
        if (byte == SE) {
          state = text;
          if (sb_telopt == 86) unsure(true);  // compression starts
          break;
        }
        if (byte == IAC) {
          state = sb_data;
          ++sb_size;
          break;
        }
        // A command inside a subnegotiation ends it and counts as the command.
        unsure(sb_telopt == 86);
        [[fallthrough]];
      case iac:
        if (byte == IAC) {
          put(byte);
          state = text;
        } else if (byte >= WILL) {
          command = byte;
          state = option;
        } else if (byte == SB) {
          state = sb_option;
        } else {
          state = text;
        }
        break;
      case option:
        if (command == WILL + 1) ++disables.wont[byte];
        if (command == DO + 1) ++disables.dont[byte];
        state = text;
        break;
      case sb_option:
        sb_telopt = byte;
        sb_size = 0;
        state = sb_data;
        break;
      case sb_data:
        if (byte == IAC)
          state = sb_iac;
        else if (++sb_size > 16000)  // near libtelnet's buffer for one
          unsure(true);
        break;
    }
  }
  return out;
}

size_t unread(int fd) {
  int n = 0;
  ioctl(fd, FIONREAD, &n);
  return static_cast<size_t>(n);
}

void drain(int fd, std::string& into) {
  char buffer[65536];
  ssize_t n;
  while ((n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
    into.append(buffer, static_cast<size_t>(n));
}

// The data in what the line sent, and a check of its requests: the line asks to enable an
// option (DO, WILL) once, and again only after the caller disabled it (WONT, DONT); a refusal
// (DONT, WONT) may come as often as the caller asks.
std::string server_data(const std::string& wire, const Disables& caller) {
  std::string out;
  int will[256] = {}, do_[256] = {};
  for (size_t i = 0; i < wire.size(); ++i) {
    const auto byte = static_cast<uint8_t>(wire[i]);
    if (byte != IAC) {
      out += static_cast<char>(byte);
      continue;
    }
    if (++i >= wire.size()) break;
    const auto command = static_cast<uint8_t>(wire[i]);
    if (command == IAC) {
      out += static_cast<char>(IAC);
    } else if (command >= WILL && i + 1 < wire.size()) {
      const auto telopt = static_cast<uint8_t>(wire[++i]);
      if (command == WILL) check(++will[telopt] <= 1 + caller.dont[telopt]);
      if (command == DO) check(++do_[telopt] <= 1 + caller.wont[telopt]);
    } else if (command == SB) {
      while (i + 1 < wire.size() &&
             !(static_cast<uint8_t>(wire[i]) == IAC && static_cast<uint8_t>(wire[i + 1]) == SE))
        ++i;
      ++i;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool reads_early = (data[0] & 1) != 0;
  const uint8_t* caller = data + 1;
  const size_t caller_size = size - 1;

  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return 0;
  const int small = 4096, large = 1 << 20;
  setsockopt(ends[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &large, sizeof large);
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  size_t written = 0;
  while (written < caller_size) {
    const ssize_t n = send(ends[1], caller + written, caller_size - written, MSG_NOSIGNAL);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }

  int lines = 0;
  std::string wire;
  std::string received;
  const std::string module_text = "Menu \xff\xfa\r\n\x1b[1;1H\xff";
  bool dropped = false, all_taken = false;
  {
    TelnetLine line(ends[0], [&](const std::string& text) {
      ++lines;
      check(text.size() <= 300);
      for (char c : text) check(static_cast<uint8_t>(c) >= 0x20 && static_cast<uint8_t>(c) != 0x7F);
    });
    line.send(module_text);
    std::deque<uint8_t> bytes;
    bool reading = reads_early;
    for (int round = 0; round < 10000; ++round) {
      const size_t before = unread(ends[0]);
      line.read(bytes);
      const size_t after = unread(ends[0]);
      check(before - after <= telnet_read_limit + 1024);
      check(line.pending_output() <= telnet_output_limit + 8192);
      received.append(bytes.begin(), bytes.end());
      bytes.clear();
      if (reading) drain(ends[1], wire);
      if (!line.connected()) {
        dropped = true;
        break;
      }
      if (after == 0) {
        all_taken = true;
        break;
      }
      if (after == before) {
        if (reading) break;  // nothing moves any more
        reading = true;      // the line waits for the caller to read: now it does
      }
    }
    // Everything held back reaches a caller who reads.
    for (int round = 0; round < 1000 && !dropped && line.pending_output() > 0; ++round) {
      drain(ends[1], wire);
      dropped = !line.connected();
    }
    drain(ends[1], wire);
    if (!dropped) check(line.pending_output() == 0);
    // Notes within their bound, the hang-up and the count of notes left out.
    check(lines <= telnet_notes_per_minute + 2);
    shutdown(ends[1], SHUT_RDWR);  // the caller hangs up, so the line's hang-up ends at once
  }
  close(ends[1]);

  size_t exact = 0;
  bool counted = true;
  Disables disables;
  const std::string expected = decode(caller, caller_size, exact, counted, disables);
  const size_t same = std::min({exact, received.size(), expected.size()});
  check(received.compare(0, same, expected, 0, same) == 0);
  if (exact == std::string::npos) {
    check(received.size() <= expected.size());
    if (!dropped && all_taken && written == caller_size) check(received == expected);
  }
  if (counted) {
    const std::string sent = server_data(wire, disables);
    check(dropped ? module_text.compare(0, sent.size(), sent) == 0 : sent == module_text);
  }
  return 0;
}
