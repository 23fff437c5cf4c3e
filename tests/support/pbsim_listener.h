// A running `pbsim --listen` for the tests and the load run: started in a directory on an
// ephemeral loopback port, watched through /proc, stopped with SIGTERM.
#pragma once

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

class PbsimListener {
 public:
  // Starts `pbsim --listen 0 ARGS...` in dir and reads the port from its first line.
  PbsimListener(const std::string& pbsim, const std::string& dir,
                const std::vector<std::string>& args) {
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(127);
      dup2(out[1], STDOUT_FILENO);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, STDIN_FILENO);
      std::vector<std::string> words = {pbsim, "--listen", "0"};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& w : words) argv.push_back(w.data());
      argv.push_back(nullptr);
      execv(pbsim.c_str(), argv.data());
      _exit(127);
    }
    close(out[1]);
    out_fd_ = out[0];
    const std::string line = read_line(10000);
    first_line_ = line;
    const size_t at = line.find("127.0.0.1:");
    if (at != std::string::npos) port_ = static_cast<uint16_t>(std::atoi(line.c_str() + at + 10));
  }

  ~PbsimListener() {
    stop(10000);
    if (out_fd_ >= 0) close(out_fd_);
  }

  PbsimListener(const PbsimListener&) = delete;
  PbsimListener& operator=(const PbsimListener&) = delete;

  uint16_t port() const { return port_; }
  pid_t pid() const { return pid_; }
  const std::string& first_line() const { return first_line_; }

  // The processes whose parent is the listener (zombies included).
  std::vector<pid_t> children() const {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
      const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
      if (pid <= 0) continue;
      const std::string text = read_proc("/proc/" + std::to_string(pid) + "/stat");
      const size_t paren = text.rfind(')');
      if (paren == std::string::npos) continue;
      char state = 0;
      int parent = 0;
      if (std::sscanf(text.c_str() + paren + 1, " %c %d", &state, &parent) == 2 && parent == pid_)
        found.push_back(pid);
    }
    closedir(proc);
    return found;
  }

  // The listener's open descriptors.
  int descriptors() const {
    int count = 0;
    DIR* fds = opendir(("/proc/" + std::to_string(pid_) + "/fd").c_str());
    if (!fds) return -1;
    while (const dirent* entry = readdir(fds))
      if (entry->d_name[0] != '.') ++count;
    closedir(fds);
    return count;
  }

  // Waits up to timeout_ms until the listener has no child process left.
  bool wait_childless(int timeout_ms) const {
    for (int waited = 0; waited < timeout_ms; waited += 20) {
      if (children().empty()) return true;
      sleep_ms(20);
    }
    return children().empty();
  }

  // Sends SIGTERM and waits up to timeout_ms for the exit (then kills it); answers the exit code,
  // -1 when it did not end by itself. What it printed after the first line goes to output().
  int stop(int timeout_ms) {
    if (pid_ <= 0) return exit_code_;
    kill(pid_, SIGTERM);
    for (int waited = 0;; waited += 10) {
      int status = 0;
      const pid_t done = waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (waited >= timeout_ms) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        exit_code_ = -1;
        break;
      }
      sleep_ms(10);
    }
    pid_ = 0;
    output_ = read_line(0);
    return exit_code_;
  }

  const std::string& output() const { return output_; }

  // A file of /proc read with plain reads; "" when it cannot be read (the process has gone).
  static std::string read_proc(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char buffer[1024];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
  }

  static void sleep_ms(int ms) {
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
  }

 private:
  // Reads standard output up to a line end (timeout_ms > 0) or all there is (0).
  std::string read_line(int timeout_ms) {
    std::string text;
    for (int waited = 0;;) {
      pollfd p{out_fd_, POLLIN, 0};
      if (poll(&p, 1, timeout_ms > 0 ? 50 : 0) > 0) {
        char c;
        if (read(out_fd_, &c, 1) != 1) break;
        text += c;
        if (c == '\n' && timeout_ms > 0) break;
        continue;
      }
      if (timeout_ms == 0 || (waited += 50) >= timeout_ms) break;
    }
    return text;
  }

  pid_t pid_ = -1;
  int out_fd_ = -1;
  uint16_t port_ = 0;
  int exit_code_ = -1;
  std::string first_line_, output_;
};
