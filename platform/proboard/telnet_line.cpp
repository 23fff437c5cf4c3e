#include "platform/proboard/telnet_line.h"

#include <libtelnet.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

volatile std::sig_atomic_t telnet_shutdown_requested = 0;

namespace {

// What this side offers and accepts. The server claims the echo so that the caller's terminal
// does not echo locally, and echoes nothing: the module draws every character the caller sees.
const telnet_telopt_t options[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO}, {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT}, {TELNET_TELOPT_NAWS, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},  {-1, 0, 0},
};

int64_t now_us() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000 + t.tv_nsec / 1000;
}

int64_t now_ms() {
  return now_us() / 1000;
}

void handle_event(telnet_t*, telnet_event_t* event, void* line) {
  static_cast<TelnetLine*>(line)->on_event(event);
}

}  // namespace

TelnetLine::TelnetLine(int fd, std::function<void(const std::string&)> log)
    : fd_(fd), log_(std::move(log)) {
  telnet_ = telnet_init(options, handle_event, 0, this);
  if (!telnet_) {
    drop();
    return;
  }
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_NAWS);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  write_some();
}

TelnetLine::~TelnetLine() {
  hang_up();
  if (telnet_) telnet_free(telnet_);
}

void TelnetLine::on_event(telnet_event_t* event) {
  switch (event->type) {
    case TELNET_EV_DATA:
      take_data(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      outgoing_.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WILL:
      if (event->neg.telopt == TELNET_TELOPT_TTYPE) telnet_ttype_send(telnet_);
      break;
    case TELNET_EV_TTYPE:
      if (event->ttype.cmd == TELNET_TTYPE_IS)
        log_(std::string("terminal type ") + (event->ttype.name ? event->ttype.name : ""));
      break;
    case TELNET_EV_SUBNEGOTIATION:
      if (event->sub.telopt == TELNET_TELOPT_NAWS && event->sub.size == 4) {
        const auto* b = reinterpret_cast<const uint8_t*>(event->sub.buffer);
        log_("window " + std::to_string(b[0] * 256 + b[1]) + "x" +
             std::to_string(b[2] * 256 + b[3]));
      }
      break;
    case TELNET_EV_WARNING:
      log_(std::string("telnet: ") + event->error.msg);
      break;
    case TELNET_EV_ERROR:
      // The stream cannot be followed any further: the call ends here.
      log_(std::string("telnet: ") + event->error.msg + "; hanging up");
      drop();
      break;
    default:
      break;
  }
}

void TelnetLine::take_data(const char* data, size_t size) {
  // Enter comes as CR NUL or CR LF from most terminals, as a lone CR from some: all are one CR.
  for (size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<uint8_t>(data[i]);
    if (after_cr_ && (byte == 0 || byte == '\n')) {
      after_cr_ = false;
      continue;
    }
    after_cr_ = byte == '\r';
    incoming_.push_back(byte);
  }
}

void TelnetLine::check_shutdown() {
  if (!telnet_shutdown_requested || shutdown_told_) return;
  shutdown_told_ = true;
  if (dropped_) return;
  const std::string notice = telnet_shutdown_notice;
  if (telnet_) telnet_send(telnet_, notice.data(), notice.size());
  flush(1000);
  drop();
}

void TelnetLine::read(std::deque<uint8_t>& bytes) {
  check_shutdown();
  write_some();
  // The module asks several times in one pass of its loop; a socket found empty a moment ago is
  // taken as still empty, which spares an idle call most of its system calls.
  const int64_t now = now_us();
  // Bytes the module has not taken yet hold back further reading: the caller's window fills.
  while (!dropped_ && bytes.size() + incoming_.size() < telnet_input_limit &&
         now - empty_at_us_ > 200) {
    char buffer[1024];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      telnet_recv(telnet_, buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) drop();
    empty_at_us_ = now;
    break;
  }
  bytes.insert(bytes.end(), incoming_.begin(), incoming_.end());
  incoming_.clear();
  write_some();  // the answers to the caller's negotiation
}

void TelnetLine::send(const std::string& bytes) {
  if (dropped_ || bytes.empty()) return;
  telnet_send(telnet_, bytes.data(), bytes.size());
  if (outgoing_.size() > telnet_output_limit) flush(telnet_stall_limit_ms);
}

void TelnetLine::wait(int max_ms) {
  check_shutdown();
  write_some();
  if (dropped_) {
    timespec pause{max_ms / 1000, (max_ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
    return;
  }
  const int64_t end = now_ms() + max_ms;
  for (;;) {
    const int64_t left = end - now_ms();
    if (left <= 0) return;
    pollfd p{fd_, static_cast<short>(POLLIN | (outgoing_.empty() ? 0 : POLLOUT)), 0};
    const int ready = poll(&p, 1, static_cast<int>(left));
    if (ready < 0 && errno != EINTR) return;
    if (telnet_shutdown_requested) return;
    if (ready > 0 && (p.revents & ~POLLOUT) != 0) {  // input, or the line has closed
      empty_at_us_ = -1000000;
      return;
    }
    write_some();
    if (dropped_) return;
  }
}

bool TelnetLine::connected() {
  check_shutdown();
  write_some();
  return !dropped_;
}

void TelnetLine::write_some() {
  while (!dropped_ && !outgoing_.empty()) {
    const ssize_t n = ::send(fd_, outgoing_.data(), outgoing_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      outgoing_.erase(0, static_cast<size_t>(n));
      stalled_since_ms_ = -1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // A caller who reads nothing for too long has hung up as far as the call is concerned.
      const int64_t now = now_ms();
      if (stalled_since_ms_ < 0) stalled_since_ms_ = now;
      if (now - stalled_since_ms_ >= telnet_stall_limit_ms) drop();
      return;
    }
    drop();
  }
}

bool TelnetLine::flush(int limit_ms) {
  const int64_t end = now_ms() + limit_ms;
  write_some();
  while (!dropped_ && !outgoing_.empty()) {
    const int64_t left = end - now_ms();
    if (left <= 0) return false;
    if (telnet_shutdown_requested && limit_ms > 1000) return false;  // the notice goes first
    pollfd p{fd_, POLLOUT, 0};
    poll(&p, 1, static_cast<int>(left < 100 ? left : 100));
    write_some();
  }
  return outgoing_.empty();
}

void TelnetLine::drop() {
  dropped_ = true;
}

void TelnetLine::hang_up() {
  if (fd_ < 0) return;
  if (!dropped_) flush(5000);
  // A close with unread input would reset the connection and could cost the caller the last
  // screen: say that nothing more comes, then read until the caller closes (or briefly).
  shutdown(fd_, SHUT_WR);
  const int64_t end = now_ms() + 2000;
  for (;;) {
    const int64_t left = end - now_ms();
    if (left <= 0) break;
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[1024];
    const ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) break;
  }
  close(fd_);
  fd_ = -1;
  dropped_ = true;
}
