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
import sys

import run as bench


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--case", default="5", choices=sorted(bench.CASES))
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--sets", type=int, default=4)
    args = parser.parse_args()

    _, mingw, wine_dir, work = bench.bench_folders()
    archive = os.path.join(work, "inputs", f"case{args.case}.7z")
    if not os.path.exists(archive):
        sys.exit(f"{archive} is missing: run bench/run.py --inputs-only first")
    reference = os.path.join(mingw, "bin", "7zz-reference.exe")
    twin = os.path.join(work, "7zz-twin.exe")
    shutil.copyfile(reference, twin)
    out = os.path.join(work, "out-noise")

    with bench.wine_display(wine_dir):
        try:
            measure(args, bench.Runner(mingw, wine_dir, work), reference, twin, archive, out)
        finally:
            shutil.rmtree(out, ignore_errors=True)
    return 0


def measure(args, runner, reference, twin, archive, out):
    for number in range(1, args.sets + 1):
        times = {reference: [], twin: []}
        for run in range(args.runs):
            # The order swaps every round, as in bench/run.py.
            for program in (reference, twin) if run % 2 == 0 else (twin, reference):
                shutil.rmtree(out, ignore_errors=True)
                elapsed, _, _, code = runner.run(bench.reference_line(program, args.case, archive, out),
                                                 os.path.basename(program))
                if code != 0:
                    sys.exit(f"{os.path.basename(program)} ended with {code}")
                times[program].append(elapsed)
        first, second = statistics.median(times[reference]), statistics.median(times[twin])
        print(f"case {args.case}, set {number}: 7zz {first:.2f} s, its copy {second:.2f} s, "
              f"ratio {second / first:.3f}", flush=True)


if __name__ == "__main__":
    sys.exit(main())
