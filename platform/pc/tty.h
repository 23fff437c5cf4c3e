// The real terminal's modes: raw keyboard input and the promise to hand the terminal back as it
// was, at exit and when any signal ends the process; a stop hands it back for the while and
// takes it again on continue. The saved state is process-wide, as the
// terminal itself is.
#pragma once

// Puts the terminal on fd into raw mode: no echo, no line editing, CR kept as CR (Enter), no
// flow control, reads that never wait, Ctrl-Z passed on as a key; Ctrl-C and Ctrl-\ still end
// the process. Arranges the restore below; a second call before it keeps the modes first saved.
// Answers false (and changes nothing) when fd is not a terminal.
bool tty_enter_raw(int fd);
// Arranges that bytes (static storage, or nullptr for none) are written to out_fd when the
// terminal is restored, e.g. to show the cursor and reset the colours.
void tty_set_restore_output(int out_fd, const char* bytes);
// Hands the terminal back now: the saved modes and the restore output. Does nothing the second
// time; async-signal-safe.
void tty_restore();
// True once for each change of the terminal window's size, and for each return from a stop
// (SIGTSTP or SIGSTOP, then SIGCONT), since the last call: the screen must be repainted.
bool tty_take_resized();
// The window size of the terminal on fd; false when it cannot be told (then nothing is changed).
bool tty_window_size(int fd, int& columns, int& rows);
