#!/usr/bin/env python3
"""Prints a vdplay screen dump (VDPLAY.SCR) on a UTF-8 terminal.

    python3 show_dump.py [VDPLAY.SCR] [--colour] [--attributes]

The dump is 4002 bytes: 25 rows of 80 cells (character byte, attribute byte), then the cursor
column and row. Without options the 25 rows are printed as plain text, followed by the cursor
position. --colour prints them in their colours; --attributes prints, under each row that is not
all light grey on black, the attribute of each cell as a hex digit pair per column group.
"""

import sys

# Code page 437 glyphs for the control range; the rest comes from Python's cp437 codec.
LOW = ("\u0020☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼")
ANSI = [0, 4, 2, 6, 1, 5, 3, 7]


def glyph(b):
    if b < 32:
        return LOW[b]
    if b == 127:
        return "⌂"
    return bytes([b]).decode("cp437")


def sgr(a):
    parts = ["0"]
    if a & 0x08:
        parts.append("1")
    if a & 0x80:
        parts.append("5")
    parts += [str(30 + ANSI[a & 7]), str(40 + ANSI[(a >> 4) & 7])]
    return "\x1b[" + ";".join(parts) + "m"


def main(argv):
    paths = [a for a in argv if not a.startswith("--")]
    data = open(paths[0] if paths else "VDPLAY.SCR", "rb").read()
    if len(data) != 4002:
        sys.exit(f"not a screen dump: {len(data)} bytes instead of 4002")
    colour = "--colour" in argv
    for y in range(25):
        row = data[y * 160:(y + 1) * 160]
        chars, attrs = row[0::2], row[1::2]
        if colour:
            line, last = "", None
            for c, a in zip(chars, attrs):
                if a != last:
                    line += sgr(a)
                    last = a
                line += glyph(c)
            print(line + "\x1b[0m")
        else:
            print("".join(glyph(c) for c in chars).rstrip())
        if "--attributes" in argv and any(a != 7 for a in attrs):
            print("  " + " ".join(f"{a:02X}" for a in attrs[:40]))
            print("  " + " ".join(f"{a:02X}" for a in attrs[40:]))
    print(f"cursor: column {data[4000]}, row {data[4001]}")


if __name__ == "__main__":
    main(sys.argv[1:])
