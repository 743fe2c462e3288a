#!/usr/bin/env python3
"""Runs a sequence of end-to-end steps in one run folder.

A format file is written by one run and read by the next, so its cases
need several runs that share a folder. A sequence is a folder
tests/e2e/format/SEQUENCE/ whose file `steps` lists the step names in
order, one a line. Each step STEP is an ordinary case of driver.py
(STEP.vyk, STEP.args, STEP.out, STEP.log, STEP.dvidump, STEP.status, per-program files;
see tests/e2e/README.md). The steps run one after the other in the same
folder, each seeing what the earlier ones wrote. A step whose file
STEP.with says `other` runs the other program (sorvan beside halvune, and
the reverse); its per-program files are named after the program that runs
it. Before a step runs, each line `SOURCE TARGET [BYTES]` of its file
STEP.copy copies a file of the run folder (only its first BYTES bytes when
a count is given); in both names `{ext}` stands for the format extension
of the sequence's program and `{otherext}` for the other program's. Each line of STEP.mask is a regular expression; what it
matches in the step's output and transcript becomes `{masked}` (for
figures that change whenever the build's texts or vocabulary grow).
A step's PDF file is compared like a case's (STEP.pdfdump, STEP.readers,
STEP.text); it is kept in the run folder as JOB.pdf.seen. After the steps, a
file check.py in the sequence's folder, when there is one, runs in the run
folder with the program's name as its argument (for checks on what the
steps wrote that need more than a comparison); its output, with the run
folder written {tmp}, is compared with check.out (and its exit status must
be 0).

Usage: sequence.py --program PATH --sequence FOLDER [--update] [--keep]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import driver  # noqa: E402

OTHER = {"halvune": "sorvan", "sorvan": "halvune"}
FORMAT_EXT = {"halvune": ".ofmt", "sorvan": ".fmt"}


def step_program(folder, step, program):
    """The program path and name that run this step."""
    with_path = os.path.join(folder, step + ".with")
    name = os.path.basename(program)
    if os.path.exists(with_path):
        with open(with_path) as f:
            if f.read().strip() == "other":
                name = OTHER[name]
                program = os.path.join(os.path.dirname(program), name)
    return program, name


def copy_files(folder, step, program_name, tmpdir):
    """Carries out the copies that STEP.copy asks for."""
    path = os.path.join(folder, step + ".copy")
    if not os.path.exists(path):
        return
    values = {"ext": FORMAT_EXT[program_name], "otherext": FORMAT_EXT[OTHER[program_name]]}
    with open(path) as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            words = [driver.substitute(w, values) for w in line.split()]
            with open(os.path.join(tmpdir, words[0]), "rb") as f:
                data = f.read()
            if len(words) > 2:
                data = data[:int(words[2])]
            with open(os.path.join(tmpdir, words[1]), "wb") as f:
                f.write(data)


def step_masks(folder, step):
    """The compiled expressions of STEP.mask."""
    path = os.path.join(folder, step + ".mask")
    if not os.path.exists(path):
        return []
    with open(path) as f:
        return [re.compile(line.rstrip("\n")) for line in f if line.strip() and not line.startswith("#")]


def mask_step(text, masks):
    for expression in masks:
        text = expression.sub("{masked}", text)
    return text


def run_check(folder, program, tmpdir, opts):
    """Runs the sequence's check.py, when it has one; 1 when it fails."""
    script = os.path.join(folder, "check.py")
    if not os.path.exists(script):
        return 0
    proc = subprocess.run([sys.executable, script, os.path.basename(program)], cwd=tmpdir,
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=opts.timeout,
                          env={"PATH": os.environ.get("PATH", ""), "LC_ALL": "C", "TZ": "UTC"})
    out = proc.stdout.decode("latin-1").replace(tmpdir, "{tmp}")
    if proc.returncode != 0:
        out += "(exit status %d)\n" % proc.returncode
    expected_path = os.path.join(folder, "check.out")
    if opts.update:
        driver.write_expectation(expected_path, out)
        return 0
    expected = ""
    if os.path.exists(expected_path):
        with open(expected_path, "rb") as f:
            expected = f.read().decode("latin-1")
    return 0 if driver.compare("check output", expected, out, expected_path) else 1


def main():
    parser = argparse.ArgumentParser(description="Runs a sequence of end-to-end steps.")
    parser.add_argument("--program", required=True, help="path of the program to run")
    parser.add_argument("--sequence", required=True, help="folder of the sequence")
    parser.add_argument("--timeout", type=float,
                        default=float(os.environ.get("VYK_E2E_TIMEOUT", driver.DEFAULT_TIMEOUT)))
    parser.add_argument("--update", action="store_true",
                        help="rewrite the expectation files (check them before committing)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    opts = parser.parse_args()

    folder = os.path.abspath(opts.sequence)
    with open(os.path.join(folder, "steps")) as f:
        steps = [line.strip() for line in f if line.strip() and not line.startswith("#")]
    main_program = os.path.abspath(opts.program)
    tmpdir = tempfile.mkdtemp(prefix="vyk-seq-%s-%s-" % (os.path.basename(main_program),
                                                          os.path.basename(folder)))
    failed = 0
    try:
        for step in steps:
            program, name = step_program(folder, step, main_program)
            case = driver.Case(os.path.join(folder, step), name)
            driver.copy_inputs(case, tmpdir)
            copy_files(folder, step, os.path.basename(main_program), tmpdir)
            status, out, err = driver.run(program, case, tmpdir, opts.timeout)
            bindir = os.path.dirname(program)
            masks = step_masks(folder, step)
            actual = {"out": mask_step(driver.mask(out, tmpdir, bindir, (), name), masks),
                      "err": mask_step(driver.mask(err, tmpdir, bindir, (), name), masks)}
            job = (case.read("job") or case.name).strip()
            log_path = os.path.join(tmpdir, job + ".log")
            if os.path.exists(log_path):
                with open(log_path, "rb") as f:
                    actual["log"] = mask_step(driver.mask(f.read().decode("latin-1"), tmpdir, bindir, (), name), masks)
                os.rename(log_path, log_path + ".seen")  # a later step of the same job starts afresh
            pdf_path = os.path.join(tmpdir, job + ".pdf")
            if os.path.exists(pdf_path):
                if case.read("pdfdump") is not None or case.read("readers") is not None:
                    actual["pdfdump"], actual["readers"] = driver.pdf_expectations(pdf_path, tmpdir)
                if case.read("text") is not None:
                    actual["text"] = driver.text_expectations(pdf_path, tmpdir)
                os.rename(pdf_path, pdf_path + ".seen")
            dvi_path = os.path.join(tmpdir, job + ".dvi")
            if os.path.exists(dvi_path) and case.read("dvidump") is not None:
                vykdvi = os.path.join(bindir, "tools", "vykdvi", "vykdvi")
                actual["dvicheck"], actual["dvidump"] = driver.read_dvi(vykdvi, dvi_path, tmpdir, bindir)
                actual["dvidump"] = driver.mask(actual["dvidump"], tmpdir, bindir, (), name)
            if status is None:
                print("FAIL: %s timed out in step %s" % (name, step))
                return 1
            if opts.update:
                driver.update(case, status, actual)
            else:
                failed += driver.check(case, status, actual)
        failed += run_check(folder, main_program, tmpdir, opts)
    finally:
        if opts.keep:
            print("kept %s" % tmpdir)
        else:
            shutil.rmtree(tmpdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
