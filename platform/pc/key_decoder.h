// Turns the bytes a terminal sends into PC keystrokes: CSI and SS3 sequences of xterm, the Linux
// console, tmux and rxvt into BIOS scan codes, a lone Escape after a short wait, UTF-8 into code
// page 437. Pure: bytes in, keystrokes out; time enters only through key_decoder_timeout.
#pragma once

#include <cstdint>

#include "platform/pc/key_queue.h"

// How long a lone ESC waits for the rest of a sequence before it counts as the Escape key.
constexpr int escape_wait_ms = 100;

// Decoder state between bytes; a fresh one is ready.
struct KeyDecoder {
  enum Mode : uint8_t { ground, escape, csi, csi_linux, ss3, utf8 };
  Mode mode = ground;
  uint8_t length = 0;  // bytes seen since the sequence began, ESC excluded
  uint8_t parameter_count = 0;
  uint16_t parameters[4] = {};
  bool private_marker = false;  // a sequence with markers like "?" or ">" is no key
  char32_t code_point = 0;      // UTF-8 character being collected
  uint8_t utf8_remaining = 0;
};

// Feeds one byte; any keystrokes it completes are appended to out in order.
void key_decoder_feed(KeyDecoder& d, uint8_t byte, KeyQueue& out);
// Tells the decoder that escape_wait_ms passed without a byte (or that input ended): a lone ESC
// becomes Escape, ESC [ Alt-[, ESC O Alt-O; any other unfinished sequence is dropped.
void key_decoder_timeout(KeyDecoder& d, KeyQueue& out);
// True while a sequence is unfinished, so the caller should call key_decoder_timeout once the
// escape wait has passed.
bool key_decoder_pending(const KeyDecoder& d);
