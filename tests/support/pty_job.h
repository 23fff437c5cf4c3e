// Runs a built program on a pseudo-terminal as a shell runs a foreground job: in a session of
// its own whose leader (a small stand-in for the shell) waits for it, in its own process group
// that owns the terminal, so that job-control stops work as they do at a real prompt.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

class PtyJob {
 public:
  // Starts argv (argv[0] a path) in directory dir on an 80x25 terminal; with ignore_hangup the
  // program starts with SIGHUP ignored, as under nohup; env holds NAME=value settings for the
  // program alone.
  PtyJob(const std::string& dir, const std::vector<std::string>& argv, bool ignore_hangup = false,
         const std::vector<std::string>& env = {}) {
    int pid_pipe[2];
    if (pipe(pid_pipe) != 0) return;
    winsize size{25, 80, 0, 0};
    leader_ = forkpty(&master_, nullptr, nullptr, &size);
    if (leader_ < 0) return;
    if (leader_ == 0) {
      close(pid_pipe[0]);
      // The terminal's modes before the program can change them.
      termios initial{};
      tcgetattr(STDIN_FILENO, &initial);
      (void)!write(pid_pipe[1], &initial, sizeof initial);
      signal(SIGTTOU, SIG_IGN);
      const pid_t job = fork();
      if (job == 0) {
        setpgid(0, 0);
        tcsetpgrp(STDIN_FILENO, getpid());
        if (ignore_hangup) signal(SIGHUP, SIG_IGN);
        signal(SIGTTOU, SIG_DFL);
        if (chdir(dir.c_str()) != 0) _exit(126);
        for (const std::string& setting : env) putenv(const_cast<char*>(setting.c_str()));
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
      }
      setpgid(job, job);
      tcsetpgrp(STDIN_FILENO, job);
      (void)!write(pid_pipe[1], &job, sizeof job);
      close(pid_pipe[1]);
      int status = 0;
      while (waitpid(job, &status, 0) != job) {
      }
      _exit(WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status));
    }
    close(pid_pipe[1]);
    if (read(pid_pipe[0], &initial_modes_, sizeof initial_modes_) != sizeof initial_modes_ ||
        read(pid_pipe[0], &job_, sizeof job_) != sizeof job_)
      job_ = -1;
    close(pid_pipe[0]);
  }
  ~PtyJob() {
    if (job_ > 0) kill(job_, SIGKILL);
    if (leader_ > 0) waitpid(leader_, nullptr, 0);
    if (master_ >= 0) close(master_);
  }
  PtyJob(const PtyJob&) = delete;
  PtyJob& operator=(const PtyJob&) = delete;

  bool started() const { return job_ > 0; }
  pid_t job() const { return job_; }

  // Types bytes on the terminal's keyboard.
  void type(const std::string& bytes) { (void)!write(master_, bytes.data(), bytes.size()); }
  // Whether the program ignores signal (its disposition is SIG_IGN), as /proc tells.
  bool ignores(int signal) const {
    std::ifstream status("/proc/" + std::to_string(job_) + "/status");
    std::string line;
    while (std::getline(status, line))
      if (line.rfind("SigIgn:", 0) == 0)
        return (std::stoull(line.substr(7), nullptr, 16) >> (signal - 1)) & 1;
    return false;
  }
  // Everything written to the terminal until text has appeared (true) or ms have passed.
  bool read_until(const std::string& text, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (output.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline)
      drain(20);
    return output.find(text) != std::string::npos;
  }
  // Reads what comes within ms (waits ms when the terminal has nothing more to give).
  void drain(int ms) {
    pollfd p{master_, POLLIN, 0};
    char buffer[8192];
    const ssize_t n = poll(&p, 1, ms) > 0 ? read(master_, buffer, sizeof buffer) : 0;
    if (n > 0)
      output.append(buffer, static_cast<size_t>(n));
    else if (p.revents & (POLLHUP | POLLERR))
      usleep(static_cast<useconds_t>(ms) * 1000);
  }
  // The program's state as the system has it ('R', 'S', 'T' for stopped, ...), '?' when gone.
  char state() const {
    std::ifstream stat("/proc/" + std::to_string(job_) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;  // the name has no blanks: it is the program's
    return state.empty() ? '?' : state[0];
  }
  // Waits up to ms until the program is stopped (job control); answers whether it is.
  bool wait_stopped(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      if (state() == 'T') return true;
      drain(10);
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }
  // The terminal's modes as they were before the program started.
  const termios& initial_modes() const { return initial_modes_; }
  // The terminal's modes as the program sets them.
  termios modes() const {
    termios t{};
    tcgetattr(master_, &t);
    return t;
  }
  // Waits up to ms for the program's end: its exit code, 128 + signal, or -1 while it runs.
  int wait_exit(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    do {
      int status = 0;
      if (waitpid(leader_, &status, WNOHANG) == leader_) {
        leader_ = -1;
        job_ = -1;
        // What the program wrote last is still on its way through the terminal: read it all.
        char buffer[8192];
        for (;;) {
          pollfd p{master_, POLLIN, 0};
          if (poll(&p, 1, 0) <= 0) break;
          const ssize_t n = read(master_, buffer, sizeof buffer);
          if (n <= 0) break;
          output.append(buffer, static_cast<size_t>(n));
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
      drain(20);
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
  }

  std::string output;  // all read so far

 private:
  int master_ = -1;
  pid_t leader_ = -1;
  termios initial_modes_{};
  pid_t job_ = -1;
};
