#!/usr/bin/env python3
"""The spread of a ratio on this machine: the reference console against a
byte-identical copy of itself, through the same runner as bench/run.py.

    python3 bench/noise_floor.py [--case 5] [--runs 5] [--sets 4]

Every set prints the two medians and their ratio; two identical programs
should give 1.000, so the sets show how far a ratio moves by chance. The
archives are bench/run.py's inputs (make them with `run.py --inputs-only`);
the build trees and folders come from the same environment variables.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys

import run as bench


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--case", default="5", choices=sorted(bench.CASES))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sets", type=int, default=4)
    args = parser.parse_args()

    native = os.path.abspath(os.environ.get("SFX_BENCH_NATIVE", os.path.join(bench.ROOT, "build")))
    mingw = os.path.abspath(os.environ.get("SFX_BENCH_MINGW", os.path.join(native, "mingw")))
    wine_dir = os.path.abspath(os.environ.get("SFX_BENCH_WINE", os.path.join(native, "wine")))
    work = os.path.abspath(os.environ.get("SFX_BENCH_WORK", os.path.join(native, "bench")))
    archive = os.path.join(work, "inputs", f"case{args.case}.7z")
    if not os.path.exists(archive):
        sys.exit(f"{archive} is missing: run bench/run.py --inputs-only first")
    reference = os.path.join(mingw, "bin", "7zz-reference.exe")
    twin = os.path.join(work, "7zz-twin.exe")
    shutil.copyfile(reference, twin)
    out = os.path.join(work, "out-noise")

    display_was_up = os.path.exists(os.path.join(wine_dir, "xvfb.pid"))
    subprocess.run([os.path.join(bench.TOOLS, "wine-env.sh"), "up", wine_dir], check=True)
    try:
        measure(args, bench.Runner(mingw, wine_dir, work), reference, twin, archive, out)
    finally:
        shutil.rmtree(out, ignore_errors=True)
        if not display_was_up:
            subprocess.run([os.path.join(bench.TOOLS, "wine-env.sh"), "down", wine_dir], check=False)
    return 0


def measure(args, runner, reference, twin, archive, out):
    password = bench.PASSWORD if any(s.startswith("-p") for s in bench.CASES[args.case]["switches"]) else None
    for number in range(1, args.sets + 1):
        times = {reference: [], twin: []}
        for run in range(args.runs):
            # The order swaps every round, as in bench/run.py.
            for program in (reference, twin) if run % 2 == 0 else (twin, reference):
                shutil.rmtree(out, ignore_errors=True)
                command = [bench.win_path(program), "x", "-y", "-bso0", "-bsp0", "-o" + bench.win_path(out)]
                if password:
                    command.append("-p" + password)
                elapsed, _, _, code = runner.run(bench.cmdline(command + [bench.win_path(archive)]),
                                                 os.path.basename(program))
                if code != 0:
                    sys.exit(f"{os.path.basename(program)} ended with {code}")
                times[program].append(elapsed)
        first, second = statistics.median(times[reference]), statistics.median(times[twin])
        print(f"case {args.case}, set {number}: 7zz {first:.2f} s, its copy {second:.2f} s, "
              f"ratio {second / first:.3f}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
