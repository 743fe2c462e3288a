#!/usr/bin/env python3
"""Writes the typesetting benchmark's document: justified paragraphs of
made-up words, a fixed number of pages, each page a vertical block of one
page's lines emitted as a page; the pages repeat after 15 different ones.

  typeset_gen.py PAGES FONT [--seed N]           the paged document
  typeset_gen.py --second-pass PAGES FONT        the same, every paragraph
                                                 set by the hyphenating pass
  typeset_gen.py --long-paragraph WORDS FONT     one paragraph, wide tolerance
  typeset_gen.py --long-box WORDS FONT           one horizontal block

FONT is the metric file to load (for instance grid or NimbusRoman-Regular).
The same seed always gives the same document. Output goes to standard output.
"""
import random
import sys

LETTERS = "etaoinshrdlucmfwypvbgkjqxz"
WEIGHTS = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1]


def words(rng, n):
    out = []
    for _ in range(n):
        length = min(12, max(1, int(rng.expovariate(1 / 4.5)) + 1))
        out.append("".join(rng.choices(LETTERS, WEIGHTS, k=length)))
    return out


def sentence_text(rng, n):
    ws = words(rng, n)
    # sentences of 8 to 20 words, capital first letter, a period at the end
    i = 0
    while i < len(ws):
        ws[i] = ws[i][0].upper() + ws[i][1:]
        j = min(len(ws) - 1, i + rng.randint(8, 20))
        ws[j] = ws[j] + "."
        i = j + 1
    return " ".join(ws)


def preamble(font):
    return "\n".join([
        "\\charcategory`\\{=1 \\charcategory`\\}=2",
        "\\loadfont\\bodyfont=%s \\bodyfont" % font,
        "\\linelength=345pt \\indentwidth=15pt",
        "\\baselinegap=12pt plus 0pt minus 0pt",
        "\\firsttolerance=100 \\secondtolerance=200 \\linecost=10",
        "\\fitnessdemerit=10000 \\paraendgap=0pt plus 1inf",
        "\\hwarnbadness=1000 \\hwarnexcess=1pt",
        "",
    ])


# The document cycles through this many different pages, so that a run of
# any length needs no more memory at its largest page than the first cycle.
CYCLE = 15


def paged(pages, font, seed, extra=""):
    out = [preamble(font) + extra]
    for page in range(pages):
        rng = random.Random(seed * 1000 + page % CYCLE)
        out.append("\\emitpage\\vblock{")
        for _ in range(6):
            out.append(sentence_text(rng, rng.randint(60, 100)))
            out.append("")
        out.append("}")
    out.append("\\endrun")
    return "\n".join(out) + "\n"


def long_paragraph(n, font):
    rng = random.Random(1)
    return (preamble(font) + "\\firsttolerance=-1 \\secondtolerance=10000\n"
            "\\setblock0=\\vblock{" + sentence_text(rng, n) + "\n}\n\\endrun\n")


def long_box(n, font):
    rng = random.Random(2)
    return preamble(font) + "\\setblock0=\\hblock{" + sentence_text(rng, n) + "}\n\\endrun\n"


def main(argv):
    if len(argv) >= 3 and argv[0] == "--second-pass":
        # A first tolerance of -1 skips the pass without hyphenation.
        sys.stdout.write(paged(int(argv[1]), argv[2], 1, "\\firsttolerance=-1\n"))
    elif len(argv) >= 3 and argv[0] == "--long-paragraph":
        sys.stdout.write(long_paragraph(int(argv[1]), argv[2]))
    elif len(argv) >= 3 and argv[0] == "--long-box":
        sys.stdout.write(long_box(int(argv[1]), argv[2]))
    elif len(argv) >= 2:
        seed = int(argv[3]) if len(argv) >= 4 and argv[2] == "--seed" else 1
        sys.stdout.write(paged(int(argv[0]), argv[1], seed))
    else:
        sys.stderr.write(__doc__)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
