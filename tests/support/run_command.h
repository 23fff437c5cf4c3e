// Runs a shell command line for the end-to-end tests of the built programs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

struct CommandRun {
  int exit_code = -1;  // -1 when the command did not exit normally
  std::string out;     // what it wrote on standard output
};

// Runs command with /bin/sh and collects its standard output and exit code.
inline CommandRun run_command(const std::string& command) {
  CommandRun r;
  std::FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) r.out.append(buffer, n);
  const int status = pclose(pipe);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}
