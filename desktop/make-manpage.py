#!/usr/bin/env python3
"""Writes the manual page velmora(6) from the game's own --help text, so the page and the help
never disagree: the usage lines become the synopsis, each option line (the option, two or more
spaces, what it does; more-indented lines continue it) an entry of OPTIONS.

    make-manpage.py VELMORA OUT DATA

DATA is where the installed content lies, from the binary's folder (../share/games/velmora)."""

import re
import subprocess
import sys

DESCRIPTION = """\
A single-player 3D game: your dragon walks, runs, jumps and flies over an island and plays ten
missions. Without options it opens a window at the splash screen.
.PP
Playing: WASD or the arrow keys move, Shift toggles running, Space jumps, E takes off and lands,
dragging with the mouse turns the camera and the wheel zooms. A game controller, a touch screen
and the on-screen stick and buttons work too. Escape pauses a level; F11 and Alt+Enter switch
between a window and fullscreen; F12 saves a screenshot.
.PP
The game finds its content (scenes, settings) in the installed data folder next to its binary,
or in the source tree when it runs from a build folder; \\fB\\-\\-content\\fR chooses another.
A run ends with one summary line and exits 0 unless the run itself failed; bad options print
the usage and exit 2; content that cannot be read is named in one line, and the exit status is 1."""

FILES = """\
.TP
.I $XDG_DATA_HOME/velmora/ \\fR(default \\fI~/.local/share/velmora/\\fR)
The data folder: the save game, preferences, options and screenshots.
.TP
.I %(data)s/ \\fR(from the binary's folder)
The installed content: scenes, prefabs, resources, settings and the baked island and sounds."""


def roff(text):
    """Plain text as roff: backslashes and option dashes escaped, no line starting with a dot."""
    text = text.replace("\\", "\\e").replace("-", "\\-")
    return re.sub(r"^([.'])", r"\\&\1", text, flags=re.M)


def bold_options(text):
    return re.sub(r"(\\-\\-[a-z][a-z\\-]*)", r"\\fB\1\\fR", text)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    binary, out, data = sys.argv[1:]
    help_text = subprocess.run([binary, "--help"], check=True, capture_output=True, text=True).stdout
    version = subprocess.run([binary, "--version"], check=True, capture_output=True, text=True).stdout.split()[1]
    lines = help_text.rstrip("\n").split("\n")
    split = lines.index("options:")
    synopsis = [re.sub(r"^(usage:)?\s+", "", line) for line in lines[:split]]
    options = []  # (option, [text lines])
    for line in lines[split + 1:]:
        match = re.match(r"^  (\S.*?)(?:\s{2,}(.*))?$", line)
        if match and not line.startswith("   "):
            options.append((match.group(1), [match.group(2) or ""]))
        elif options:
            options[-1][1].append(line.strip())
        else:
            sys.exit("make-manpage.py: an option line was expected, not %r" % line)
    page = ['.TH VELMORA 6 "" "velmora %s" "Games"' % version,
            ".SH NAME", "velmora \\- fly a dragon over an island and play ten missions",
            ".SH SYNOPSIS"]
    for line in synopsis:
        page += [".nf" if line is synopsis[0] else "", bold_options(roff(line))]
    page = [p for p in page if p != ""] + [".fi", ".SH DESCRIPTION", DESCRIPTION, ".SH OPTIONS"]
    for option, text in options:
        page += [".TP", bold_options(roff(option)), roff(" ".join(t for t in text if t))]
    page += [".SH FILES", FILES % {"data": roff(data)}]
    with open(out, "w") as f:
        f.write("\n".join(page) + "\n")


if __name__ == "__main__":
    main()
