// The terminal key decoder: byte sequences of real terminals in, BIOS keystrokes out.
#include "platform/pc/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Keystrokes as "scan:char" in hex, e.g. "48:00 1C:0D".
std::string describe(const KeyQueue& q) {
  std::string text;
  for (const BiosKey& k : q.keys) {
    // A key takes five characters, two hex digits on each side of the colon, plus the terminating
    // zero, so eight bytes are enough.
    char one[8];
    std::snprintf(one, sizeof one, "%02X:%02X", k.scan, k.character);
    // The separator goes in front of every key but the first, so an empty queue gives an empty
    // string, which is what the cases with dropped input compare against.
    if (!text.empty()) text += ' ';
    text += one;
  }
  return text;
}

// Feeds the pieces with the escape wait passing between them; the keys they give.
std::string decode(const std::vector<std::string>& pieces, bool* pending = nullptr) {
  // Decoder and queue are new for each call, so an unfinished sequence in one case cannot spill
  // into the next.
  KeyDecoder d;
  KeyQueue q;
  for (size_t i = 0; i < pieces.size(); ++i) {
    // The timeout runs before each piece except the first. A single piece is thus decoded with no
    // timeout at all, while a last piece of "" makes the wait pass with nothing after it.
    if (i > 0) key_decoder_timeout(d, q);
    // Going through unsigned char keeps bytes above 7F in the range 0 to 255; a UTF-8 lead byte
    // such as C3 could otherwise turn negative where char is signed.
    for (unsigned char b : pieces[i]) key_decoder_feed(d, b, q);
  }
  // Read after the last byte with no timeout in between, so true means that the decoder is still
  // waiting for more.
  if (pending != nullptr) *pending = key_decoder_pending(d);
  return describe(q);
}

struct DecodeCase {
  const char* terminal;
  // A std::string rather than a C string, because the ctrl-space case holds a zero byte. Some
  // literals in the table are split, as in "\x1b" "1", since a hex escape would swallow hex digits
  // that follow it directly.
  std::string bytes;
  const char* keys;
};

// clang-format off
const std::vector<DecodeCase> decode_cases = {
    // xterm, normal and application cursor modes.
    {"xterm up", "\x1b[A", "48:00"},
    {"xterm down", "\x1b[B", "50:00"},
    {"xterm right", "\x1b[C", "4D:00"},
    {"xterm left", "\x1b[D", "4B:00"},
    {"xterm app up", "\x1bOA", "48:00"},
    {"xterm app left", "\x1bOD", "4B:00"},
    {"xterm home", "\x1b[H", "47:00"},
    {"xterm end", "\x1b[F", "4F:00"},
    {"xterm app home", "\x1bOH", "47:00"},
    {"xterm app end", "\x1bOF", "4F:00"},
    {"xterm insert delete", "\x1b[2~\x1b[3~", "52:00 53:00"},
    {"xterm pgup pgdn", "\x1b[5~\x1b[6~", "49:00 51:00"},
    {"xterm f1-f4", "\x1bOP\x1bOQ\x1bOR\x1bOS", "3B:00 3C:00 3D:00 3E:00"},
    {"xterm f5-f12", "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     "3F:00 40:00 41:00 42:00 43:00 44:00 85:00 86:00"},
    {"xterm ctrl-up", "\x1b[1;5A", "8D:00"},
    {"xterm ctrl-pgup ctrl-pgdn", "\x1b[5;5~\x1b[6;5~", "84:00 76:00"},
    {"xterm shift-f1 ctrl-f1 alt-f1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", "54:00 5E:00 68:00"},
    {"xterm shift-f5 alt-f12", "\x1b[15;2~\x1b[24;3~", "58:00 8C:00"},
    {"xterm shift-up is up", "\x1b[1;2A", "48:00"},
    {"xterm alt-ctrl-home is alt-home", "\x1b[1;7H", "97:00"},
    {"xterm shift-tab", "\x1b[Z", "0F:00"},
    {"xterm alt-m", "\x1bm", "32:00"},
    {"xterm alt-shift-x", "\x1bX", "2D:00"},
    {"xterm alt-1 alt-0 alt-=", "\x1b" "1\x1b" "0\x1b=", "78:00 81:00 83:00"},
    {"xterm keypad app mode", "\x1bOM\x1bOp\x1bOy\x1bOk", "1C:0D 00:30 00:39 00:2B"},
    {"old xterm modified ss3", "\x1bO5A", "8D:00"},
    // Linux console.
    {"linux home end", "\x1b[1~\x1b[4~", "47:00 4F:00"},
    {"linux f1-f5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", "3B:00 3C:00 3D:00 3E:00 3F:00"},
    {"linux f6", "\x1b[17~", "40:00"},
    // tmux (TERM=screen or tmux).
    {"tmux home end", "\x1b[1~\x1b[4~", "47:00 4F:00"},
    {"tmux ctrl-pgup", "\x1b[5;5~", "84:00"},
    // rxvt.
    {"rxvt home end", "\x1b[7~\x1b[8~", "47:00 4F:00"},
    {"rxvt ctrl-pgup shift-home ctrl-shift-end", "\x1b[5^\x1b[7$\x1b[8@", "84:00 47:00 75:00"},
    // Plain bytes.
    {"enter", "\r", "1C:0D"},
    {"line feed", "\n", "1C:0A"},
    {"backspace both ways", "\x7f\x08", "0E:08 0E:08"},
    {"tab space", "\t ", "0F:09 39:20"},
    {"letters and ctrl", "aZ\x01", "00:61 00:5A 00:01"},
    {"ctrl-space", "\0"s, "03:00"},
    {"escape then up (alt-up in some terminals)", "\x1b\x1b[A", "01:1B 48:00"},
    {"escape before a control byte", "\x1b\r", "01:1B 1C:0D"},
    {"escape before a byte without an alt key", "\x1b!", "01:1B 00:21"},
    // UTF-8 to code page 437.
    {"utf-8 letters", "\xc3\xa9\xc3\x87\xc3\xbc", "00:82 00:80 00:81"},
    {"utf-8 box and shade", "\xe2\x95\x94\xe2\x96\x91", "00:C9 00:B0"},
    {"utf-8 greek beta as sharp s", "\xce\xb2", "00:E1"},
    {"utf-8 without a cp437 form", "\xe2\x82\xac" "a", "00:61"},
    {"four-byte utf-8", "\xf0\x9f\x98\x80" "b", "00:62"},
    {"broken utf-8 keeps the next byte", "\xc3" "a\xff" "b", "00:61 00:62"},
    // Sequences that are no keys.
    {"focus and private reports", "\x1b[I\x1b[O\x1b[?1;2c" "x", "00:78"},
    {"unknown tilde number", "\x1b[99~\x1b[29~" "y", "00:79"},
    {"sequence cut by a control byte", "\x1b[1\r", "1C:0D"},
};
// clang-format on

TEST(KeyDecoderTest, TerminalSequences) {
  for (const DecodeCase& c : decode_cases) {
    // Starts as true, so the check below passes only if decode really stored false.
    bool pending = true;
    EXPECT_EQ(c.keys, decode({c.bytes}, &pending)) << c.terminal;
    EXPECT_FALSE(pending) << c.terminal;  // complete without waiting for the escape time
  }
}

TEST(KeyDecoderTest, EscapeWaitsForTheRestOfASequence) {
  struct WaitCase {
    // In the case "\x1b[1;5" then "A", the timeout discards the five open bytes, and the A that
    // follows is an ordinary letter, 00:41, instead of the end of ctrl-up.
    std::vector<std::string> pieces;  // the escape wait passes between pieces
    const char* keys;
  };
  const std::vector<WaitCase> cases = {
      {{"\x1b", ""}, "01:1B"},                // a lone Escape
      {{"\x1b", "[A"}, "01:1B 00:5B 00:41"},  // the rest came too late
      {{"\x1b[", ""}, "1A:00"},               // Alt-[
      {{"\x1bO", ""}, "18:00"},               // Alt-O
      {{"\x1b[1;5", "A"}, "00:41"},           // an unfinished sequence is dropped
      {{"\xe2\x95", "\x94"}, ""},             // so is a broken character
      {{"\x1b\x1b", ""}, "01:1B 01:1B"},
  };
  // These cases have no name, so a failure is labelled with the keys that were expected.
  for (const WaitCase& c : cases) EXPECT_EQ(c.keys, decode(c.pieces)) << c.keys;
}

TEST(KeyDecoderTest, PendingOnlyWhileASequenceIsOpen) {
  KeyDecoder d;
  KeyQueue q;
  EXPECT_FALSE(key_decoder_pending(d));
  key_decoder_feed(d, 0x1b, q);
  EXPECT_TRUE(key_decoder_pending(d));
  // The sequence ESC [ 6 ~ is fed byte by byte to look at the states in between. After the 6 it is
  // still open and no key may have been queued; only the tilde closes it and gives Page Down,
  // 51:00.
  key_decoder_feed(d, '[', q);
  key_decoder_feed(d, '6', q);
  EXPECT_TRUE(key_decoder_pending(d));
  EXPECT_TRUE(q.keys.empty());
  key_decoder_feed(d, '~', q);
  EXPECT_FALSE(key_decoder_pending(d));
  EXPECT_EQ("51:00", describe(q));
}

}  // namespace
