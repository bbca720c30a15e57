#!/usr/bin/env python3
"""libSBML's consistency check over SBML files written by kinorax-cli export-sbml.

Every example document (*.krm), every SBML test case and every SBML model given is exported;
each written file must pass libSBML's consistency checks without an error. Sources whose
import or export is refused are listed, not counted as failures, but a refused export must
leave no file. Every check category counts; only errors (not warnings) fail.

usage: sbml_export_consistency.py --cli PATH [--examples DIR] [--cases DIR] [--models DIR]
                                  [--sbml-parameters MODE] [--jobs N] [--timeout SECONDS]
                                  [SOURCE...]
Exit code 0 when every written file passed, 1 otherwise, 77 when libSBML or the input is missing.
"""

import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

SKIP = 77

try:
    import libsbml
except ImportError:
    print("libSBML for Python is not installed; skipped")
    sys.exit(SKIP)


def consistency_errors(path):
    document = libsbml.readSBMLFromFile(path)
    document.checkConsistency()
    errors = []
    for i in range(document.getNumErrors()):
        error = document.getError(i)
        if error.getSeverity() >= libsbml.LIBSBML_SEV_ERROR:
            errors.append("%d: %s" % (error.getErrorId(), error.getMessage().strip()))
    return errors


def last_error(err):
    lines = [l for l in err.splitlines() if l.strip()]
    return lines[-1] if lines else ""


def sources(arguments):
    """(name, path) of every source to export."""
    found = []
    if arguments.examples and os.path.isdir(arguments.examples):
        for entry in sorted(os.listdir(arguments.examples)):
            if entry.endswith(".krm"):
                found.append(("example " + entry, os.path.join(arguments.examples, entry)))
    if arguments.cases and os.path.isdir(arguments.cases):
        for entry in sorted(os.listdir(arguments.cases)):
            model = os.path.join(arguments.cases, entry, entry + "-sbml-l2v4.xml")
            if os.path.isfile(model):
                found.append(("case " + entry, model))
    if arguments.models and os.path.isdir(arguments.models):
        for folder, _, files in sorted(os.walk(arguments.models)):
            for entry in sorted(files):
                path = os.path.join(folder, entry)
                if entry.endswith(".xml") and "<sbml" in open(path, errors="replace").read(4096):
                    found.append(("model " + os.path.relpath(path, arguments.models), path))
    if arguments.only:
        found = [s for s in found if any(o in s[0] for o in arguments.only)]
    return found


def check(cli, work, timeout, index, name, path, mode):
    """('passed' | 'refused' | 'failed', detail)."""
    out = os.path.join(work, "%d.xml" % index)
    options = ["--sbml-parameters", mode] if mode and path.endswith(".xml") else []
    try:
        done = subprocess.run([cli, "export-sbml", path, "-o", out] + options,
                              capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return "failed", "no answer within %s s" % timeout
    if done.returncode not in (0, 1, 2):
        return "failed", "exit code %d: %s" % (done.returncode, last_error(done.stderr))
    if done.returncode != 0:
        if os.path.exists(out):
            return "failed", "a refused export left a file"
        return "refused", last_error(done.stderr)
    errors = consistency_errors(out)
    os.remove(out)
    if errors:
        return "failed", "; ".join(errors[:3])
    return "passed", ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--examples")
    parser.add_argument("--cases")
    parser.add_argument("--models")
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--sbml-parameters", default="",
                        help="how SBML sources are imported (default: the settings)")
    parser.add_argument("only", nargs="*")
    arguments = parser.parse_args()

    found = sources(arguments)
    if not found:
        print("no examples, SBML cases or models found; skipped")
        return SKIP
    work = tempfile.mkdtemp(prefix="kr-sbml-consistency-")
    counts = {"passed": 0, "refused": 0, "failed": 0}
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=arguments.jobs) as pool:
            futures = [pool.submit(check, arguments.cli, work, arguments.timeout, i, name, path,
                                   arguments.sbml_parameters)
                       for i, (name, path) in enumerate(found)]
            for (name, _), future in zip(found, futures):
                outcome, detail = future.result()
                counts[outcome] += 1
                if outcome != "passed":
                    print("%s %s: %s" % (name, outcome, detail), flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print("\n" + ", ".join("%s %d" % (k, counts[k]) for k in ("passed", "refused", "failed")))
    return 0 if counts["failed"] == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
