#!/usr/bin/env python3
"""Runs one end-to-end case: a real program on a real document.

A case is a set of files NAME.* in a feature folder tests/e2e/FEATURE/.
The driver copies the case's inputs into a fresh temporary folder, runs the
program there with LC_ALL=C, no terminal and a time limit, masks what
varies from run to run, and compares standard output, the exit status and,
when their expectation files exist, standard error and the transcript.
See tests/e2e/README.md for the files of a case.

Usage: driver.py --program PATH --case FOLDER/NAME [--update] [--keep]
"""

import argparse
import difflib
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile

DEFAULT_ARGS = "-ini -interaction=batchmode {case}.vyk"
DEFAULT_TIMEOUT = 60.0

# Variables passed from the caller's environment; everything else is left
# out, so the user's VYK* settings never reach a case.
PASSED_VARIABLES = ("PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS")

MONTHS = "JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC"
# "21 DEC 2025 14:10" in the transcript heading and the banner.
DATE_TIME = re.compile(r"\b\d{1,2} (?:%s) \d{4} \d{2}:\d{2}\b" % MONTHS)
# "2025.12.21" in a format identification.
FORMAT_DATE = re.compile(r"\b\d{4}\.\d{1,2}\.\d{1,2}\b")
# The creation date of a PDF file, in its information dictionary and as
# pdfinfo shows it.
PDF_DATE = re.compile(r"/CreationDate \(D:[0-9]+\)")
PDFINFO_DATE = re.compile(r"^CreationDate:.*$", re.M)


def banner_pattern(program):
    """The banner of PROGRAM ("This is Halvune, Version 0.9-0.9.1-0.9
    (Fenwo 0.9)"): the only thing the two programs print differently in
    most cases. Only the banner with this program's own name matches, so a
    wrong name is still caught."""
    name = re.escape(program[:1].upper() + program[1:])
    return re.compile(r"This is %s, Version [0-9][0-9.-]* \(Fenwo [0-9][0-9.]*\)" % name)


class Case:
    """The files of one case, with per-program files winning."""

    def __init__(self, path, program):
        self.folder = os.path.dirname(os.path.abspath(path))
        self.name = os.path.basename(path)
        self.program = program

    def file(self, kind):
        """Path of NAME.PROGRAM.KIND if it exists, else of NAME.KIND."""
        specific = os.path.join(self.folder, "%s.%s.%s" % (self.name, self.program, kind))
        shared = os.path.join(self.folder, "%s.%s" % (self.name, kind))
        if os.path.exists(specific):
            return specific
        return shared

    def read(self, kind):
        """Contents of the case file of that kind, or None."""
        path = self.file(kind)
        if not os.path.exists(path):
            return None
        with open(path, "rb") as f:
            return f.read().decode("latin-1")


def substitute(text, values):
    for key, value in values.items():
        text = text.replace("{%s}" % key, value)
    return text


def case_masks(case):
    """The case's own masks: NAME.mask holds one regular expression a line
    (blank lines and lines starting with # are skipped); each match is
    replaced by {masked}, for numbers that change whenever the engine's
    texts or tables grow, such as the statistics of a run."""
    text = case.read("mask")
    if text is None:
        return []
    return [re.compile(line) for line in text.splitlines()
            if line.strip() and not line.startswith("#")]


def mask(text, tmpdir, bindir, extra=(), program=None):
    """Replaces what differs between runs by fixed tokens, and the banner
    of PROGRAM by {banner}."""
    for pattern in extra:
        text = pattern.sub("{masked}", text)
    if program:
        text = banner_pattern(program).sub("{banner}", text)
    for path in sorted({os.path.realpath(tmpdir), tmpdir}, key=len, reverse=True):
        text = text.replace(path, "{tmp}")
    if bindir:
        for path in sorted({os.path.realpath(bindir), bindir}, key=len, reverse=True):
            text = text.replace(path, "{bindir}")
    text = DATE_TIME.sub("{date}", text)
    return FORMAT_DATE.sub("{date}", text)


def build_environment(case, values):
    env = {k: os.environ[k] for k in PASSED_VARIABLES if k in os.environ}
    env.update({"LC_ALL": "C", "LANG": "C", "TZ": "UTC", "HOME": values["tmp"]})
    extra = case.read("env")
    for number, line in enumerate((extra or "").splitlines(), 1):
        line = line.strip()
        if not line or line.startswith("#"):
            continue
        if "=" not in line:
            raise SystemExit("%s:%d: expected VAR=VALUE" % (case.file("env"), number))
        var, value = line.split("=", 1)
        env[var.strip()] = substitute(value, values)
    return env


def copy_inputs(case, tmpdir):
    document = os.path.join(case.folder, case.name + ".vyk")
    if os.path.exists(document):
        shutil.copy(document, tmpdir)
    files = os.path.join(case.folder, case.name + ".files")
    if os.path.isdir(files):
        shutil.copytree(files, tmpdir, dirs_exist_ok=True)


def run(program, case, tmpdir, timeout):
    """Runs the program; returns (status, stdout, stderr) as text, status
    None on timeout."""
    values = {"prog": case.program, "case": case.name, "tmp": tmpdir}
    args_text = case.read("args")
    args_text = DEFAULT_ARGS if args_text is None else args_text.strip()
    args = shlex.split(substitute(args_text, values))
    stdin_path = case.file("stdin")
    stdin = open(stdin_path, "rb") if os.path.exists(stdin_path) else open(os.devnull, "rb")
    env = build_environment(case, values)
    with stdin:
        proc = subprocess.Popen([case.program] + args, executable=program, cwd=tmpdir, env=env,
                                stdin=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)
        try:
            out, err = proc.communicate(timeout=timeout)
            status = proc.returncode
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            out, err = proc.communicate()
            status = None
    return status, out.decode("latin-1"), err.decode("latin-1")


def run_reader(args):
    """Output of a PDF reader (standard output and error), with its exit
    status when that is not 0."""
    proc = subprocess.run(args, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env={"PATH": os.environ.get("PATH", ""), "LC_ALL": "C", "TZ": "UTC"})
    text = proc.stdout.decode("latin-1")
    if proc.returncode != 0:
        text += "(exit status %d)\n" % proc.returncode
    return text


FONT_FILE_LENGTHS = re.compile(r"/Length1 (\d+)\s+/Length2 (\d+)\s+/Length3 (\d+)\s")


def shorten_font_files(qdf):
    """A Type 1 font file (a stream with the three lengths) shown by its
    clear-text part; the encrypted part and the trailer by their sizes."""
    out, at = [], 0
    while True:
        start = qdf.find("\nstream\n", at)
        if start < 0:
            break
        data = start + len("\nstream\n")
        head = qdf[max(at, qdf.rfind(" obj\n", at, start)):start]
        m = FONT_FILE_LENGTHS.search(head)
        if m:
            l1, l2, l3 = (int(g) for g in m.groups())
            end = data + l1 + l2 + l3
            if qdf.startswith("\nendstream", end) or qdf.startswith("endstream", end):
                out.append(qdf[at:data] + qdf[data:data + l1])
                out.append("{encrypted part: %d bytes}\n{trailer: %d bytes}\n" % (l2, l3))
                at = end
                continue
        out.append(qdf[at:data])
        at = data
    out.append(qdf[at:])
    return "".join(out)


def pdf_expectations(pdf_path, tmpdir):
    """The normalised, inflated form of a PDF file (every stream decoded,
    objects one by one, the creation date masked) and the readers'
    verdicts on it (qpdf --check, pdfinfo)."""
    flat = os.path.join(tmpdir, "normalised.qdf")
    normalised = run_reader(["qpdf", "--qdf", "--static-id", "--object-streams=disable",
                             "--decode-level=generalized", pdf_path, flat])
    if os.path.exists(flat):
        with open(flat, "rb") as f:
            normalised = shorten_font_files(f.read().decode("latin-1"))
    readers = "qpdf --check:\n" + run_reader(["qpdf", "--check", pdf_path])
    readers += "pdfinfo:\n" + PDFINFO_DATE.sub("CreationDate: {date}", run_reader(["pdfinfo", pdf_path]))
    return PDF_DATE.sub("/CreationDate {date}", normalised), readers.replace(tmpdir, "{tmp}")


def text_expectations(pdf_path, tmpdir):
    """What the text readers make of a PDF file: the fonts pdffonts lists,
    the text pdftotext extracts and what pdftoppm says while rendering the
    pages (nothing, when they render cleanly)."""
    text = "pdffonts:\n" + run_reader(["pdffonts", pdf_path])
    text += "pdftotext:\n" + run_reader(["pdftotext", "-layout", pdf_path, "-"])
    text += "pdftoppm:\n" + run_reader(["pdftoppm", "-r", "20", "-png", pdf_path,
                                        os.path.join(tmpdir, "render")])
    return text.replace(tmpdir, "{tmp}")


def compare(label, expected, actual, expected_path):
    if expected == actual:
        return True
    print("--- %s differs (expected: %s)" % (label, os.path.relpath(expected_path)))
    diff = difflib.unified_diff(expected.splitlines(True), actual.splitlines(True),
                                "expected " + label, "actual " + label)
    for line in diff:
        sys.stdout.write(line if line.endswith("\n") else line + "\n\\ no line end\n")
    return False


def write_expectation(path, text):
    with open(path, "wb") as f:
        f.write(text.encode("latin-1"))
    print("wrote %s" % os.path.relpath(path))


def main():
    parser = argparse.ArgumentParser(description="Runs one end-to-end case.")
    parser.add_argument("--program", required=True, help="path of the program to run")
    parser.add_argument("--case", required=True, help="FEATURE_FOLDER/NAME of the case")
    parser.add_argument("--name", help="program name (default: the program file's name)")
    parser.add_argument("--timeout", type=float,
                        default=float(os.environ.get("VYK_E2E_TIMEOUT", DEFAULT_TIMEOUT)))
    parser.add_argument("--update", action="store_true",
                        help="rewrite the expectation files from this run (check them before committing)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    parser.add_argument("--vykdvi", help="path of vykdvi (default: tools/vykdvi/vykdvi beside the program)")
    opts = parser.parse_args()

    program = os.path.abspath(opts.program)
    case = Case(opts.case, opts.name or os.path.basename(program))
    tmpdir = tempfile.mkdtemp(prefix="vyk-e2e-%s-%s-" % (case.program, case.name))
    try:
        copy_inputs(case, tmpdir)
        status, out, err = run(program, case, tmpdir, opts.timeout)
        bindir = os.path.dirname(program)
        extra = case_masks(case)
        actual = {"out": mask(out, tmpdir, bindir, extra, case.program),
                  "err": mask(err, tmpdir, bindir, extra, case.program)}
        job = (case.read("job") or case.name).strip()
        log_path = os.path.join(tmpdir, job + ".log")
        if os.path.exists(log_path):
            with open(log_path, "rb") as f:
                actual["log"] = mask(f.read().decode("latin-1"), tmpdir, bindir, extra, case.program)
        dvi_path = os.path.join(tmpdir, job + ".dvi")
        if os.path.exists(dvi_path):
            vykdvi = opts.vykdvi or os.path.join(bindir, "tools", "vykdvi", "vykdvi")
            actual["dvicheck"], actual["dvidump"] = read_dvi(vykdvi, dvi_path, tmpdir, bindir)
            actual["dvidump"] = mask(actual["dvidump"], tmpdir, bindir, extra, case.program)
        pdf_path = os.path.join(tmpdir, job + ".pdf")
        if os.path.exists(pdf_path) and (case.read("pdfdump") is not None or case.read("readers") is not None):
            actual["pdfdump"], actual["readers"] = pdf_expectations(pdf_path, tmpdir)
        if os.path.exists(pdf_path) and case.read("text") is not None:
            actual["text"] = text_expectations(pdf_path, tmpdir)
        if status is None:
            print("FAIL: %s timed out after %g s" % (case.program, opts.timeout))
            print(actual["err"], end="")
            return 1
        if opts.update:
            return update(case, status, actual)
        return check(case, status, actual)
    finally:
        if opts.keep:
            print("kept %s" % tmpdir)
        else:
            shutil.rmtree(tmpdir, ignore_errors=True)


def read_dvi(vykdvi, dvi_path, tmpdir, bindir):
    """vykdvi's verdict on the DVI file (None when valid) and its dump."""
    checked = subprocess.run([vykdvi, "check", dvi_path], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT)
    verdict = None if checked.returncode == 0 else checked.stdout.decode("latin-1")
    folders = [tmpdir]
    for root, _dirs, _files in os.walk(os.path.join(bindir, "data")):
        folders.append(root)
    dumped = subprocess.run([vykdvi, "dump", dvi_path] + folders, stdout=subprocess.PIPE,
                            stderr=subprocess.STDOUT)
    return verdict, dumped.stdout.decode("latin-1")


def check(case, status, actual):
    ok = True
    if actual.get("dvicheck"):
        print("--- the DVI file breaks a rule: %s" % actual["dvicheck"].strip())
        ok = False
    expected_dump = case.read("dvidump")
    if expected_dump is not None:
        if "dvidump" not in actual:
            print("--- no DVI file was written")
            ok = False
        else:
            ok &= compare("DVI dump", expected_dump, actual["dvidump"], case.file("dvidump"))
    expected_status = int((case.read("status") or "0").strip())
    if status != expected_status:
        how = "killed by signal %d" % -status if status < 0 else "exit status %d" % status
        print("--- %s, expected exit status %d" % (how, expected_status))
        ok = False
    ok &= compare("stdout", case.read("out") or "", actual["out"], case.file("out"))
    for kind, label in (("err", "stderr"), ("log", "transcript"), ("pdfdump", "PDF file"),
                        ("readers", "readers' verdicts"), ("text", "text readers' output")):
        expected = case.read(kind)
        if expected is None:
            continue
        if kind not in actual:
            print("--- no %s was written for %s" % ("PDF file" if kind in ("pdfdump", "readers", "text")
                                               else "transcript", os.path.basename(case.file(kind))))
            ok = False
            continue
        ok &= compare(label, expected, actual[kind], case.file(kind))
    if not ok and case.read("err") is None and actual["err"]:
        print("--- stderr (not compared):")
        print(actual["err"], end="" if actual["err"].endswith("\n") else "\n")
    print("%s: %s %s" % ("PASS" if ok else "FAIL", case.program, os.path.join(case.folder, case.name)))
    return 0 if ok else 1


def update(case, status, actual):
    write_expectation(case.file("out"), actual["out"])
    status_path = case.file("status")
    if status != 0 or os.path.exists(status_path):
        write_expectation(status_path, "%d\n" % status)
    for kind in ("err", "log", "dvidump", "pdfdump", "readers", "text"):
        if not os.path.exists(case.file(kind)):
            continue
        if kind in actual:
            write_expectation(case.file(kind), actual[kind])
        else:
            what = {"dvidump": "DVI file", "pdfdump": "PDF file", "readers": "PDF file", "text": "PDF file"}.get(kind, "transcript")
            print("no %s was written; %s left as it was" % (what, os.path.relpath(case.file(kind))))
    print("check the rewritten files by hand before committing them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
