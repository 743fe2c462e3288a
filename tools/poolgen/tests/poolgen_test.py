"""poolgen on small tables of texts: help blocks, the manifest and the
errors on bad tables. Usage: poolgen_test.py POOLGEN"""
import os
import subprocess
import sys
import tempfile

POOLGEN = sys.argv[1]

# Strings 256..263; 263 must be empty.
FIXED = "".join(f"f{i}\tfixed {i}\n" for i in range(7)) + "empty\t\n"


def run(files, manifest):
    """Writes the table (files: name -> content; manifest: its text or None)
    and runs poolgen. Returns (status, messages, generated header)."""
    with tempfile.TemporaryDirectory() as d:
        texts = os.path.join(d, "texts")
        os.mkdir(texts)
        for name, content in files.items():
            with open(os.path.join(texts, name), "w") as f:
                f.write(content)
        if manifest is not None:
            with open(os.path.join(texts, "MANIFEST"), "w") as f:
                f.write(manifest)
        vocab = os.path.join(d, "vocabulary.tsv")
        open(vocab, "w").close()
        out = os.path.join(d, "out")
        p = subprocess.run([POOLGEN, "--texts", texts, "--vocabulary", vocab, "--out", out],
                           capture_output=True, text=True)
        header = ""
        if p.returncode == 0:
            with open(os.path.join(out, "pool_strings.h")) as f:
                header = f.read()
            with open(os.path.join(out, "halvune.pool")) as f:
                header += f.read()
        return p.returncode, p.stderr, header


failures = []


def expect(name, got, want_status, want_texts):
    status, messages, header = got
    for w in want_texts:
        if w not in messages + header:
            failures.append(f"{name}: expected {w!r} in\n{messages}{header}")
    if status != want_status:
        failures.append(f"{name}: status {status}, expected {want_status}\n{messages}")


BLOCK = ("one\tjust one line\n"
         "blk\tfirst line\n"
         "\tsecond line\n"
         "\t\n"
         "after\tthe next entry\n")

# The order of the manifest, not of the names; a block is consecutive
# strings and its constant holds its first line and count.
expect("blocks in manifest order",
       run({"fixed.tsv": FIXED, "a.tsv": "a_text\tfrom a\n", "z.tsv": BLOCK},
           "# comment\nfixed.tsv\n\nz.tsv\na.tsv\n"),
       0, ["constexpr int32_t one = 264;", "constexpr help_block blk{265, 3};",
           "constexpr int32_t after = 268;", "constexpr int32_t a_text = 269;",
           "10first line\n11second line\n00\n14the next entry\n06from a\n"])

CASES = [
    # (name, files, manifest, texts the message must hold)
    ("file not in the manifest", {"fixed.tsv": FIXED, "new-module.tsv": "x\ty\n"}, "fixed.tsv\n",
     ["new-module.tsv is not in", "MANIFEST: add its name there"]),
    ("manifest name without a file", {"fixed.tsv": FIXED}, "fixed.tsv\ngone.tsv\n",
     ["MANIFEST:2: names gone.tsv, which is not in"]),
    ("name given twice", {"fixed.tsv": FIXED}, "fixed.tsv\nfixed.tsv\n",
     ["MANIFEST:2: fixed.tsv is named twice"]),
    ("not a text file name", {"fixed.tsv": FIXED}, "fixed.tsv\nnotes.txt\n",
     ["MANIFEST:2: 'notes.txt' is not the name of a .tsv file"]),
    ("no manifest", {"fixed.tsv": FIXED}, None, ["cannot read", "MANIFEST"]),
    ("continuation after a comment", {"fixed.tsv": FIXED + "k\tline\n# note\n\tmore\n"}, "fixed.tsv\n",
     ["fixed.tsv:11: a line starting with a TAB continues the help block of the entry right above it"]),
    ("continuation first in a file", {"fixed.tsv": FIXED, "b.tsv": "\tstray\n"}, "fixed.tsv\nb.tsv\n",
     ["b.tsv:1: a line starting with a TAB"]),
    ("block of seven lines", {"fixed.tsv": FIXED + "k\t1\n" + "".join(f"\t{i}\n" for i in range(2, 8))},
     "fixed.tsv\n", ["fixed.tsv:15: a help block has at most 6 lines"]),
    ("long block line", {"fixed.tsv": FIXED + "k\t1\n\t" + "x" * 100 + "\n"}, "fixed.tsv\n",
     ["fixed.tsv:10: text longer than 99 bytes (100)"]),
    ("block over string 263", {"fixed.tsv": "".join(f"f{i}\tfixed {i}\n" for i in range(6)) + "k\ta\n\tb\n"},
     "fixed.tsv\n", ["string 263 must be the empty string"]),
]
for name, files, manifest, texts in CASES:
    expect(name, run(files, manifest), 1, texts)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
