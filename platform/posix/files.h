// What the programs take from POSIX for their files: advisory locks that serialise processes,
// opening only regular files for reading (never a FIFO, device or directory, which could block
// or never end), and output files that are complete or absent.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

// Takes an exclusive advisory lock on path, created when missing; a link at path is refused.
// Waits up to wait_ms for a process that holds it. Returns a handle for unlock_file, or -1 when
// the lock cannot be had. The lock ends with the process at the latest.
int lock_file(const char* path, int wait_ms);
// How long the programs wait for a lock another process holds.
constexpr int lock_wait_ms = 2000;
void unlock_file(int handle);

// Opens path for reading raw bytes when it is a regular file (a link to one counts). Opening
// never blocks. Returns nullptr and a reason ("No such file or directory", "is a directory",
// "is not a regular file", ...) otherwise.
std::FILE* open_regular_file(const std::string& path, std::string& reason);

// Reads all of the regular file path into bytes; false with a reason when it cannot be opened
// or read, or holds more than max_bytes.
bool read_regular_file(const std::string& path, size_t max_bytes, std::string& bytes,
                       std::string& reason);

// Writes bytes as the whole file path (created or emptied); false with a reason when it cannot
// be created or written completely, and then no cut file is left behind.
bool write_whole_file(const std::string& path, const std::string& bytes, std::string& reason);

// Closes an output file written by the caller (file may be nullptr) and checks that every
// write reached it: false with a reason when a write or the close failed (a full disk), and
// then the cut file at path is removed (an empty path removes nothing, for a file appended to).
// ok is false when the caller already saw a write fail.
bool finish_output_file(std::FILE* file, const std::string& path, bool ok, std::string& reason);
