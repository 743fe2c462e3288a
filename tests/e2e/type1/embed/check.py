#!/usr/bin/env python3
"""Reads the font files back out of the PDF files the steps wrote (in the
run folder, as STEP.pdf.seen) and checks what a comparison of the readers'
output cannot: the sections against the PFB file's segments, the decrypted
charstrings and subroutines, the subroutines the glyphs reach, the subset
tags, the size of an ASCII subset, and renderings compared pixel by pixel.
Prints one line a fact; the sequence compares them with check.out."""

import base64
import json
import os
import re
import subprocess
import sys

PFB = "/usr/share/fonts/X11/Type1/NimbusRoman-Regular.pfb"
EEXEC_KEY, CHARSTRING_KEY = 55665, 4330


def decrypt(data, key):
    out = bytearray()
    for c in data:
        out.append(c ^ (key >> 8))
        key = ((c + key) * 52845 + 22719) & 0xFFFF
    return bytes(out)


def pfb_segments(path):
    with open(path, "rb") as f:
        data = f.read()
    segments, at = [], 0
    while data[at] == 128 and data[at + 1] != 3:
        n = int.from_bytes(data[at + 2:at + 6], "little")
        segments.append(data[at + 6:at + 6 + n])
        at += 6 + n
    return segments


def pdf_objects(pdf):
    """Object number -> (dictionary, stream data or None), streams decoded."""
    out = subprocess.run(["qpdf", "--json=2", "--json-stream-data=inline", "--decode-level=generalized",
                          pdf, "-"], stdout=subprocess.PIPE, check=True).stdout
    objects = {}
    for key, value in json.loads(out)["qpdf"][1].items():
        if not key.startswith("obj:"):
            continue
        number = int(key.split(":")[1].split()[0])
        if "stream" in value:
            objects[number] = (value["stream"]["dict"], base64.b64decode(value["stream"].get("data", "")))
        else:
            objects[number] = (value.get("value"), None)
    return objects


def ref(r):
    return int(r.split()[0])


class Font:
    """The one Type 1 font of a step's PDF file: dictionary, descriptor and
    font file split into its three sections (the middle one decrypted)."""

    def __init__(self, step):
        objects = pdf_objects(step + ".pdf.seen")
        self.dict = next(d for d, _ in objects.values() if isinstance(d, dict) and d.get("/Type") == "/Font")
        self.descriptor = objects[ref(self.dict["/FontDescriptor"])][0]
        self.stream_dict, self.data = objects[ref(self.descriptor["/FontFile"])]
        self.lengths = [self.stream_dict["/Length%d" % k] for k in (1, 2, 3)]
        l1, l2, _ = self.lengths
        self.clear = self.data[:l1]
        self.cipher = self.data[l1:l1 + l2]
        self.plain = decrypt(self.cipher, EEXEC_KEY)
        self.trailer = self.data[l1 + l2:]
        self.tag = self.dict["/BaseFont"][1:].split("+")[0] if "+" in self.dict["/BaseFont"] else ""


ENTRY = re.compile(rb"(?:dup (\d+)|/([^\s/\[\]{}()]+)) (\d+) (?:RD|-\|) ")


def charstrings(plain):
    """The subroutines (number -> bytes) and glyphs (name -> bytes) of a
    decrypted encrypted part, each charstring found by its length."""
    subrs, glyphs = {}, {}
    start = plain.find(b"/Subrs")
    charstrings_at = plain.find(b"/CharStrings")
    for first, table, end in ((start, subrs, charstrings_at), (charstrings_at, glyphs, len(plain))):
        if first < 0:
            continue
        at = plain.find(b"\n", first)
        while True:
            m = ENTRY.search(plain, at, end)
            if not m or plain.find(b"\nend", at, m.start()) >= 0:
                break
            n = int(m.group(3))
            table[int(m.group(1)) if m.group(1) else m.group(2).decode()] = plain[m.end():m.end() + n]
            at = m.end() + n
    return subrs, glyphs


def reached_subrs(charstring, subrs, len_iv, seen):
    """Adds to seen every subroutine the charstring calls, directly or not."""
    code = decrypt(charstring, CHARSTRING_KEY)[len_iv:]
    stack, results, i = [], [], 0
    while i < len(code):
        b = code[i]
        i += 1
        if b >= 32:
            if b <= 246:
                stack.append(b - 139)
            elif b <= 250:
                stack.append((b - 247) * 256 + code[i] + 108)
                i += 1
            elif b <= 254:
                stack.append(-(b - 251) * 256 - code[i] - 108)
                i += 1
            else:
                stack.append(int.from_bytes(code[i:i + 4], "big", signed=True))
                i += 4
            continue
        op = b
        if b == 12:
            op = 32 + code[i]
            i += 1
        if op == 10:  # callsubr
            n = stack.pop()
            if n not in seen:
                seen.add(n)
                reached_subrs(subrs[n], subrs, len_iv, seen)
        elif op == 32 + 16:  # callothersubr: its arguments come back through pop
            stack.pop()
            n = stack.pop()
            results = stack[len(stack) - n:] if n else []
            del stack[len(stack) - n:]
        elif op == 32 + 17:  # pop
            stack.append(results.pop() if results else 0)
        elif op in (11, 32 + 12):  # return, div
            if op == 32 + 12:
                stack[-2:] = [0]
        else:
            stack = []


def render(step, name):
    subprocess.run(["pdftoppm", "-r", "100", step + ".pdf.seen", name], check=True)
    with open(name + "-1.ppm", "rb") as f:
        return f.read()


def yes(flag):
    return "yes" if flag else "NO"


def main():
    segments = pfb_segments(PFB)
    file_subrs, file_glyphs = charstrings(decrypt(segments[1], EEXEC_KEY))

    whole = Font("whole")
    subrs, glyphs = charstrings(whole.plain)
    print("whole: clear text and trailer are the file's first and third segments:",
          yes(whole.clear == segments[0] and whole.trailer == segments[2]))
    print("whole: lengths", whole.lengths, "; the file's segments", [len(s) for s in segments])
    print("whole: the encrypted part begins with four zero bytes:", yes(whole.plain[:4] == bytes(4)))
    print("whole: %d glyphs and %d subroutines, each as in the file:" % (len(glyphs), len(subrs)),
          yes(glyphs == file_glyphs and subrs == file_subrs))
    print("whole: /BaseFont", whole.dict["/BaseFont"], "/FontName", whole.descriptor["/FontName"])

    t1 = Font("whole-t1")
    print("whole-t1: the package's binary file embeds the same bytes as the PFB:",
          yes(t1.data == whole.data and t1.lengths == whole.lengths))
    pfa = Font("whole-pfa")
    print("whole-pfa: a PFA made by our converter embeds the same bytes as the PFB:",
          yes(pfa.data == whole.data and pfa.lengths == whole.lengths))

    slanted = Font("slanted")
    for key in (rb"/FontMatrix", rb"/FontName", rb"/ItalicAngle"):
        line = next(l for l in slanted.clear.split(b"\n") if l.startswith(key))
        print("slanted:", line.decode())
    print("slanted: descriptor /FontName", slanted.descriptor["/FontName"],
          "/ItalicAngle", slanted.descriptor["/ItalicAngle"])
    upright = render("whole", "whole")
    print("slanted: renders unlike the upright font:", yes(render("slanted", "slanted") != upright))

    subset = Font("subset")
    print("subset: renders pixel-identical with the whole font:", yes(render("subset", "subset") == upright))

    ac = Font("ac")
    subrs, glyphs = charstrings(ac.plain)
    len_iv = 4
    reached = set()
    for cs in glyphs.values():
        reached_subrs(cs, subrs, len_iv, reached)
    print("ac: /BaseFont", ac.dict["/BaseFont"], "/CharSet", ac.descriptor["/CharSet"][2:])
    print("ac: glyphs", sorted(glyphs), "; subroutines", sorted(subrs))
    print("ac: subroutines reached from the glyphs", sorted(reached))
    print("ac: the subroutines are 0-3 and those reached:", yes(set(subrs) == reached | {0, 1, 2, 3}))
    print("ac: the glyphs are the file's:", yes(all(glyphs[g] == file_glyphs[g] for g in glyphs)))
    print("ac: /Subrs count is the highest number + 1:",
          yes(re.search(rb"/Subrs %d " % (max(subrs) + 1), ac.plain) is not None))
    print("ac: the tag is six letters A-F:", yes(re.fullmatch("[A-F]{6}", ac.tag) is not None))
    again = Font("ac-again")
    print("ac-again: the same tag and font file:", yes(again.tag == ac.tag and again.data == ac.data))
    print("ab: another tag:", yes(Font("ab").tag != ac.tag))

    builtin = Font("builtin")
    encoding = pdf_objects("builtin.pdf.seen")[ref(builtin.dict["/Encoding"])][0]
    print("builtin: /Encoding", encoding["/Differences"], "; /CharSet", builtin.descriptor["/CharSet"][2:])
    print("builtin: the subset's own encoding:",
          yes(re.search(rb"/Encoding StandardEncoding def\n", builtin.clear) is not None))

    moved = Font("moved")
    encoding = pdf_objects("moved.pdf.seen")[ref(moved.dict["/Encoding"])][0]
    print("moved: /Encoding", encoding["/Differences"][-4:], "; /CharSet", moved.descriptor["/CharSet"][2:],
          "; /FirstChar", moved.dict["/FirstChar"], "/LastChar", moved.dict["/LastChar"])
    print("moved: the subset encodes the space at 255:", yes(b"dup 255 /space put\n" in moved.clear))

    ascii_font = Font("ascii")
    size = os.path.getsize("ascii.pdf.seen")
    print("ascii: %d glyphs; the font file under 20 KB:" % len(charstrings(ascii_font.plain)[1]),
          yes(len(ascii_font.data) < 20000), "; the PDF file under 24 KB:", yes(size < 24000))

    for step in ("bad-marker", "truncated", "long-line"):
        with open(step + ".pdf.seen", "rb") as f:
            print("%s: the PDF file is left unfinished:" % step, yes(b"%%EOF" not in f.read()))
    return 0


if __name__ == "__main__":
    sys.exit(main())
