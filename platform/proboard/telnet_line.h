// A caller's telnet connection as the node process that serves it sees it: option negotiation
// and IAC handling by libtelnet, binary both ways, no echo from this side (the module draws
// everything), the caller's terminal type and window size taken and logged.
#pragma once

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "platform/proboard/pbsim.h"

struct telnet_t;

// Set (from a signal handler) when the system shuts down: every line then tells its caller so,
// once, and counts as dropped.
extern volatile std::sig_atomic_t telnet_shutdown_requested;

// What a caller reads when the system shuts down during the call.
constexpr const char* telnet_shutdown_notice =
    "\r\npbsim: the system is shutting down now. Goodbye.\r\n";

// How long output may wait for a caller who reads nothing before the line counts as dropped.
constexpr int telnet_stall_limit_ms = 30000;
// Output held back beyond this many bytes is sent before more is taken.
constexpr size_t telnet_output_limit = 64 * 1024;
// Bytes from the caller read ahead of the module (about); the rest waits in the socket.
constexpr size_t telnet_input_limit = 4096;

class TelnetLine final : public CallerLine {
 public:
  // Takes over the connected socket fd and opens the negotiation. log gets one line for each
  // thing worth a log line (terminal type, window size, protocol errors).
  TelnetLine(int fd, std::function<void(const std::string&)> log);
  // Hangs up when that has not been done.
  ~TelnetLine() override;
  TelnetLine(const TelnetLine&) = delete;
  TelnetLine& operator=(const TelnetLine&) = delete;

  void read(std::deque<uint8_t>& bytes) override;
  void send(const std::string& bytes) override;
  void wait(int max_ms) override;
  bool connected() override;

  // Sends what is held back (giving up after a few seconds), tells the caller that nothing more
  // comes, lets the caller close first for a moment, and closes the socket.
  void hang_up();

  // For libtelnet's event handler.
  void on_event(union telnet_event_t* event);

 private:
  void take_data(const char* data, size_t size);
  void write_some();
  bool flush(int limit_ms);
  void drop();
  void check_shutdown();

  int fd_;
  telnet_t* telnet_ = nullptr;
  std::function<void(const std::string&)> log_;
  std::deque<uint8_t> incoming_;    // the caller's bytes, IAC handled and line ends reduced
  std::string outgoing_;            // bytes on their way to the caller, IAC doubled
  int64_t stalled_since_ms_ = -1;   // when output last stopped moving; -1 while it moves
  int64_t empty_at_us_ = -1000000;  // when the socket was last found to hold nothing
  bool after_cr_ = false;           // the last data byte was CR: a NUL or LF after it is dropped
  bool dropped_ = false;
  bool shutdown_told_ = false;
};
