#!/usr/bin/python3
"""The work of scipy's LSODA (odeint) on a model's MATLAB/Octave export: steps,
right-hand-side evaluations and Jacobians (each followed by one factorisation) over
t = 0..100 with 1000 output intervals, at a relative tolerance RTOL and an absolute one of
1e-6 RTOL (1e-12 at 1e-6, as in COPASI). The export states algebraic rules as fast
relaxations, so models with rules are a slightly different problem; models with
compartments or events are not exported. Run through bench/gear-counts --lsoda.
  lsoda_counts.py CLI RTOL MODEL.xml..."""
import os, re, subprocess, sys, tempfile, time

import numpy as np
from scipy.integrate import odeint


def translate(ode_text, name):
    """The body of NAME_ODE.m as a Python function f(X, t) (1-based indices shifted)."""
    lines = []
    for line in ode_text.splitlines():
        line = line.strip()
        if not line or line.startswith("function") or line.startswith("global") or line == "end":
            continue
        if line.startswith("f = ["):
            names = re.findall(r"dX(\d+)dt", line)
            lines.append("return [" + ", ".join(f"dX{n}dt" for n in names) + "]")
            continue
        line = line.rstrip(";")
        line = re.sub(r"\b([Xak])\((\d+)\)", lambda m: f"{m.group(1)}[{int(m.group(2)) - 1}]", line)
        line = line.replace("^", "**")
        line = re.sub(r"\b(exp|log|sqrt|sin|cos|tan|abs|floor|ceil|log10)\(", r"np.\1(", line)
        if line.startswith("a["):
            line = "a" + line[1:]
        lines.append(line)
    size = max([int(m) for m in re.findall(r"\ba\[(\d+)\]", "\n".join(lines))] + [-1]) + 1
    body = "\n    ".join([f"a = [0.0] * {size}"] + lines)
    source = f"def f(X, t):\n    {body}\n"
    scope = {"np": np}
    exec(compile(source, name, "exec"), scope)
    return scope["f"]


def main():
    cli, rtol, models = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
    print("| model | LSODA steps | evaluations | Jacobians (= factorisations) | processor s |")
    print("|---|---|---|---|---|")
    for model in models:
        stem = os.path.splitext(os.path.basename(model))[0]
        with tempfile.TemporaryDirectory() as work:
            krm = os.path.join(work, "m.krm")
            subprocess.run([cli, "import-sbml", model, "--sbml-parameters", "all", "-o", krm],
                           check=True, capture_output=True)
            script = os.path.join(work, "m.m")
            exported = subprocess.run([cli, "export-octave", krm, "-o", script, "--end", "100",
                                       "--points", "1000"], capture_output=True, text=True)
            if exported.returncode != 0:
                print(f"| {stem} | no export: {exported.stderr.strip().splitlines()[-1]} | | | |")
                continue
            main_text = open(script).read()
            ode_text = open(os.path.join(work, "m_ODE.m")).read()
        k = [float(v) for v in re.search(r"k = \[([^\]]*)\]", main_text).group(1).split(";")]
        x0 = [float(v) for v in re.search(r"X0 = \[([^\]]*)\]", main_text).group(1).split(";")]
        body = translate(ode_text, stem)
        body.__globals__["k"] = k
        start = time.process_time()
        _, info = odeint(body, x0, np.linspace(0, 100, 1001), rtol=rtol, atol=1e-6 * rtol,
                         full_output=True, mxstep=1000000)
        seconds = time.process_time() - start
        print(f"| {stem} | {info['nst'][-1]} | {info['nfe'][-1]} | {info['nje'][-1]} | {seconds:.2f} |")


if __name__ == "__main__":
    main()
