// The real terminal of a program that keeps a PC screen: keys read from an input descriptor into
// the keyboard queue, the screen mirrored onto an output descriptor, and the time slice given
// back by waiting on the input. Input that is not a terminal (a pipe, a file) is read as the bytes
// a terminal would send; output that is not a terminal gets nothing at all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc/key_decoder.h"
#include "platform/pc/key_queue.h"
#include "platform/pc/presenter.h"
#include "platform/pc/screen.h"

// What the terminal receives when the program ends, by a signal too: colours, cursor and line
// wrap handed back, and the cursor on a fresh line below row 25, so that the shell's prompt never
// lands on the status line.
constexpr const char* console_signal_restore_bytes = "\x1b[0m\x1b[?25h\x1b[?7h\x1b[25;1H\n";

// The smallest window that shows the whole screen; a smaller one gets a notice instead.
constexpr int console_min_columns = 80;
constexpr int console_min_rows = 25;

// About one PC timer tick, the longest a time-slice release waits.
constexpr int tick_ms = 55;

// Input is read only while the keyboard queue holds fewer keys than this (keys queued by the
// program itself may be more), and at most console_read_limit bytes in one call.
constexpr size_t console_queue_limit = 64;
constexpr size_t console_read_limit = 4096;

struct Console {
  int in_fd = -1;
  int out_fd = -1;
  bool input_is_terminal = false;
  bool output_is_terminal = false;
  bool input_ended = false;  // end of input reached: no key will ever come from it again
  int wake_fd = -1;          // another descriptor whose input ends a wait early, or -1
  bool input_held = false;   // input left waiting while the queue is full
  KeyDecoder decoder;
  int64_t last_byte_ms = 0;    // when the decoder last got a byte, for the lone-Escape wait
  int64_t last_update_ms = 0;  // when the screen was last shown
  Presenter presenter;
  std::string output;         // bytes of one update, written at once
  bool window_known = false;  // the window's size has been read since the last change
  bool window_small = false;  // the window is below 80x25: the notice stands instead of the screen
};

// Takes the descriptors: a terminal on in_fd goes into raw mode, and both are handed back at
// exit and on ending signals (console_close does it earlier). A closed or invalid in_fd counts
// as input that has ended.
void console_open(Console& c, int in_fd, int out_fd);
// Reads the bytes waiting on the input without blocking, within the limits above, and appends
// the keys they complete to q; a lone Escape is appended once escape_wait_ms have passed
// without another byte.
void console_read_keys(Console& c, KeyQueue& q);
// True once the input has ended and every byte of it has been decoded.
bool console_input_ended(const Console& c);
// Shows the changes of s on the output terminal with one write; nothing without a terminal. A
// changed window size makes it repaint everything; a window below 80x25 gets a one-line notice
// asking for more room instead, until it is large enough again.
void console_update(Console& c, const Screen& s);
// console_update when the last one is a tick ago or more: for a program that keeps busy
// without giving its time slice back, so that the screen is still shown.
void console_update_due(Console& c, const Screen& s);
// Gives the processor back: returns when input (or input on wake_fd) arrives, after max_ms, or
// sooner when a lone Escape is due. Ended input, or input held while the queue is full, is not
// waited on: then only wake_fd can end the wait early.
void console_wait(Console& c, int max_ms = tick_ms);
// Final update of s, then the terminal is handed back with the screen left standing and the
// cursor at the start of the line below it (s itself is not changed).
void console_close(Console& c, const Screen& s);
