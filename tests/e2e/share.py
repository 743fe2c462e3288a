#!/usr/bin/env python3
"""Writes the banner of the expectation files as {banner} and makes one
shared file of each per-program pair that then says the same.

Run it after adding cases with per-program expectations (or after a merge
that brought some): NAME.halvune.KIND and NAME.sorvan.KIND (KIND out, err
or log) become NAME.KIND when they differ only in the banner.

Usage: tests/e2e/share.py [FOLDER...]   (default: every feature folder)
"""

import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import driver  # noqa: E402

PROGRAMS = ("halvune", "sorvan")
PER_PROGRAM = re.compile(r"(.*)\.(halvune|sorvan)\.(out|err|log)$")
SHARED = re.compile(r"(.*)\.(out|err|log)$")


def read(path):
    with open(path, "rb") as f:
        return f.read().decode("latin-1")


def write(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    folders = sys.argv[1:] or [here]
    files = sorted(f for folder in folders for f in glob.glob(os.path.join(folder, "**", "*"), recursive=True)
                   if os.path.isfile(f) and ".files" + os.sep not in f)
    seen, shared = set(), 0
    for path in files:
        m = PER_PROGRAM.match(path)
        if m:
            base, _, kind = m.groups()
            if (base, kind) in seen:
                continue
            seen.add((base, kind))
            paths = {p: "%s.%s.%s" % (base, p, kind) for p in PROGRAMS}
            texts = {p: driver.banner_pattern(p).sub("{banner}", read(f))
                     for p, f in paths.items() if os.path.exists(f)}
            target = "%s.%s" % (base, kind)
            if len(texts) == 2 and texts["halvune"] == texts["sorvan"] and not os.path.exists(target):
                write(target, texts["halvune"])
                for f in paths.values():
                    os.remove(f)
                shared += 1
            else:
                for p, text in texts.items():
                    write(paths[p], text)
        elif SHARED.match(path):
            text = read(path)
            masked = text
            for p in PROGRAMS:
                masked = driver.banner_pattern(p).sub("{banner}", masked)
            if masked != text:
                write(path, masked)
    print("%d pairs made shared" % shared)
    return 0


if __name__ == "__main__":
    sys.exit(main())
