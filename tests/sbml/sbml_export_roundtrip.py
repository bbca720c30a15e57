#!/usr/bin/env python3
"""SBML export round trip through kinorax-cli.

For every example document (*.krm) and every SBML case whose import is accepted: export the
scheme as SBML, check the file with libSBML's consistency checks (no errors), run the
exported file and compare its time course with the time course of the original scheme.
Examples are compared within 1e-6 + 1e-5 * |value|, cases within their own tolerances.

usage: sbml_export_roundtrip.py --cli PATH [--examples DIR] [--cases DIR] [--work DIR]
                                [--timeout SECONDS] [--report FILE] [CASE...]
Exit code 0 when everything passed, 1 otherwise, 77 when libSBML or the input is missing.
Refusals of the import and of the export checks are listed, not counted as failures.
"""

import argparse
import csv
import math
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


def run(arguments, timeout):
    try:
        done = subprocess.run(arguments, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return None, "no answer within %s s" % timeout
    return done.returncode, done.stderr


def read_csv(path):
    with open(path, newline="") as f:
        rows = list(csv.reader(f))
    names = [n.strip() for n in rows[0]]
    values = [[float(c) for c in row] for row in rows[1:] if row]
    return names, values


def consistency_errors(path):
    document = libsbml.readSBMLFromFile(path)
    document.checkConsistency()
    errors = []
    for i in range(document.getNumErrors()):
        error = document.getError(i)
        if error.getSeverity() >= libsbml.LIBSBML_SEV_ERROR:
            errors.append("%d: %s" % (error.getErrorId(), error.getShortMessage()))
    return errors


def exported_names(path):
    """id -> name of the species, compartments and parameters of an exported document."""
    model = libsbml.readSBMLFromFile(path).getModel()
    names = {}
    for items in (model.getListOfSpecies(), model.getListOfCompartments(),
                  model.getListOfParameters()):
        for item in items:
            names[item.getId()] = item.getName() or item.getId()
    return names


def has_discontinuities(path):
    with open(path, errors="replace") as f:
        text = f.read()
    return any(tag in text for tag in ("<event", "<piecewise", "<ceiling", "<floor",
                                        "<factorial", "<rem"))


def compare(original_csv, exported_csv, names, absolute, relative):
    """The first difference beyond the tolerance, or None."""
    original_names, original = read_csv(original_csv)
    exported_names_, exported = read_csv(exported_csv)
    by_name = {}
    for column, identifier in enumerate(exported_names_):
        by_name[names.get(identifier, identifier)] = column
    if len(original) != len(exported):
        return "%d rows instead of %d" % (len(exported), len(original))
    compared = 0
    for column, name in enumerate(original_names):
        if name not in by_name:
            continue
        compared += 1
        other = by_name[name]
        for row in range(len(original)):
            a, b = original[row][column], exported[row][other]
            if math.isnan(a) and math.isnan(b):
                continue
            if math.isinf(a) and a == b:
                continue
            if not abs(a - b) <= absolute + relative * abs(a):
                return "%s at t=%g: exported %.10g, original %.10g" % (
                    name, original[row][0], b, a)
    if compared < 2:
        return "no columns in common"
    return None


def read_settings(path):
    values = {}
    with open(path) as f:
        for line in f:
            if ":" in line:
                key, value = line.split(":", 1)
                values[key.strip()] = value.strip()
    return values


class RoundTrip:
    def __init__(self, cli, work, timeout):
        self.cli, self.work, self.timeout = cli, work, timeout

    def run_options(self, end, points, max_step):
        return ["--end", "%.17g" % end, "--points", str(points), "--exact-times", "--method",
                "Gear", "--convergence", "1e-8", "--max-step", "%.17g" % max_step, "--seed", "1",
                "--interpret", "--quiet"]

    def one(self, name, source, end, points, max_step, absolute, relative, sbml_source):
        """('passed' | 'refused' | 'failed', detail)."""
        exported = os.path.join(self.work, name + "-exported.xml")
        mode = ["--sbml-parameters", "all"] if sbml_source else []
        original_csv = os.path.join(self.work, name + "-original.csv")
        code, err = run([self.cli, "run", source] + mode +
                        self.run_options(end, points, max_step) + ["-o", original_csv],
                        self.timeout)
        if code is None:
            return "failed", "original run: " + err
        if code == 2 and "SBML import failed" in err:
            return "refused", "import: " + last_error(err)
        if code != 0:
            return "refused", "original run: " + last_error(err)
        code, err = run([self.cli, "export-sbml", source, "-o", exported] + mode, self.timeout)
        if code is None or code not in (0, 1):
            return "failed", "export crashed: %s" % err
        if code == 1:
            if os.path.exists(exported):
                return "failed", "a refused export left a file"
            return "refused", "export: " + last_error(err)
        errors = consistency_errors(exported)
        if errors:
            return "failed", "libSBML: " + "; ".join(errors[:3])
        exported_csv = os.path.join(self.work, name + "-exported.csv")
        code, err = run([self.cli, "run", exported, "--sbml-parameters", "all"] +
                        self.run_options(end, points, max_step) + ["-o", exported_csv],
                        self.timeout)
        if code is None or code != 0:
            return "failed", "exported run: " + (last_error(err) if code is not None else err)
        difference = compare(original_csv, exported_csv, exported_names(exported), absolute,
                             relative)
        if difference:
            return "failed", difference
        return "passed", ""


def last_error(err):
    lines = [l for l in err.splitlines() if l.strip()]
    errors = [l[7:] for l in lines if l.startswith("error: ")]
    return " / ".join(errors) if errors else (lines[-1] if lines else "")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", required=True)
    parser.add_argument("--examples")
    parser.add_argument("--cases")
    parser.add_argument("--work")
    parser.add_argument("--timeout", type=float, default=120)
    parser.add_argument("--report")
    parser.add_argument("only", nargs="*")
    arguments = parser.parse_args()

    work = arguments.work or tempfile.mkdtemp(prefix="kr-sbml-export-")
    os.makedirs(work, exist_ok=True)
    trip = RoundTrip(arguments.cli, work, arguments.timeout)
    results = []

    if arguments.examples and os.path.isdir(arguments.examples):
        for entry in sorted(os.listdir(arguments.examples)):
            if not entry.endswith(".krm"):
                continue
            name = entry[:-4]
            if arguments.only and name not in arguments.only:
                continue
            outcome = trip.one(name, os.path.join(arguments.examples, entry), 20.0, 200, 0.01,
                               1e-6, 1e-5, False)
            results.append((name,) + outcome)
            print("%s %s %s" % ((name,) + outcome), flush=True)

    if arguments.cases and os.path.isdir(arguments.cases):
        for entry in sorted(os.listdir(arguments.cases)):
            folder = os.path.join(arguments.cases, entry)
            model = os.path.join(folder, entry + "-sbml-l2v4.xml")
            settings_path = os.path.join(folder, entry + "-settings.txt")
            if arguments.only and entry not in arguments.only:
                continue
            if not (os.path.isfile(model) and os.path.isfile(settings_path)):
                continue
            settings = read_settings(settings_path)
            end, points = float(settings["duration"]), int(float(settings["steps"]))
            interval = end / points
            max_step = (min(interval / 1000, end / 1e5) if has_discontinuities(model)
                        else interval / 100)
            outcome = trip.one(entry, model, end, points, max_step,
                               float(settings.get("absolute") or 0),
                               float(settings.get("relative") or 0), True)
            results.append((entry,) + outcome)
            print("%s %s %s" % ((entry,) + outcome), flush=True)

    if not arguments.work:
        shutil.rmtree(work, ignore_errors=True)
    if not results:
        print("no examples or SBML cases found; skipped")
        return SKIP
    counts = {}
    for _, outcome, _ in results:
        counts[outcome] = counts.get(outcome, 0) + 1
    summary = ", ".join("%s %d" % (k, counts.get(k, 0)) for k in ("passed", "refused", "failed"))
    print("\n" + summary)
    if arguments.report:
        with open(arguments.report, "w") as f:
            f.write(summary + "\n\n")
            for name, outcome, detail in results:
                if outcome != "passed":
                    f.write("- %s %s: %s\n" % (name, outcome, detail))
    return 0 if counts.get("failed", 0) == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
