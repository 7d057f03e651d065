#!/usr/bin/env python3
"""Benchmark of packages that sfxpack packs itself (`sfxpack build --from-dir`).

    python3 bench/pack_bench.py [--rows extract,blocks,pack] [--runs 3] [--pack-runs-single 2]
                                [--block-sizes 16m,32m,64m] [--no-build]

Rows (--rows picks them; all three by default):
  extract  Extraction under Wine of two packages of case 1's data (bench/run.py:
           one 256 MiB file): one packed by `sfxpack build --from-dir` at its
           defaults (LZMA2, level 5, an independent block every 64 MiB, every
           core), one made by `sfxpack build --archive` of case 1's archive
           (`7zz a -m0=LZMA2 -mmt2`: one LZMA2 stream). Both run as
           `package.exe /x DIR /q` through bench/run.py's runner (memprobe.exe
           in a Wine virtual desktop), alternating, --runs times; medians, the
           time ratio (from-dir / one stream) and the size ratio of the two
           archives (from-dir / one stream).
           After the first round both extracted trees are compared byte for
           byte with each other and with the packed folder.
  blocks   The same, for packages of case 1's data packed with
           `sfxpack build --from-dir --block-size B` for every B of
           --block-sizes and `--block-size solid` (one stream), against the
           one-stream package of case 1's archive; every round runs all of them
           in a rotated order. Archive size and extraction time per block size.
  pack     Packing speed, natively (no Wine), on case 1's data and on case 2's
           20,000-file tree: `sfxpack build --from-dir DIR --quiet
           --block-size 32m --level 5 --threads 2` (the same stub and
           configuration as above) against `7zz a -t7z -m0=LZMA2:c=32m -mx5
           -mmt2` (case 2: also -ms=on, which is 7z's default: solid blocks
           of the level's default size on both sides), alternating; case 1
           --pack-runs-single times, case 2 --runs times. sfxpack's time
           includes what it does besides packing: writing the package (the
           stub, the enciphered configuration, the archive copied in) and its
           checks, which list the archive it packed. Medians of elapsed time,
           processor time / elapsed and peak resident size (from wait4).

Trees and folders, from the environment (the defaults of bench/run.py):
    SFX_BENCH_NATIVE   native build tree                                   [build]
    SFX_BENCH_MINGW    mingw build tree (bin/sfxstub.exe, bin/memprobe.exe) [NATIVE/mingw]
    SFX_BENCH_WINE     Wine environment of tools/wine-env.sh                [NATIVE/wine]
    SFX_BENCH_WORK     inputs, packages and output folders                  [NATIVE/bench]
    SFX_BENCH_RELEASE  release tree (no sanitizers) that this script configures
                       and builds sfxpack in, unless --no-build             [build-bench]
    SFX_BENCH_SFXPACK  the sfxpack to use instead (then nothing is built)   [RELEASE/bin/sfxpack]
The native tree of the README is built with ASan and UBSan, which would be
measured with sfxpack; the release tree is configured with
`-DCMAKE_BUILD_TYPE=Release -DSFX_SANITIZE=OFF -DSFX_WITH_MINGW=OFF`. The
mingw tree is used as it is (build its sfxstub and memprobe targets first);
the stub is copied into the work folder once per run of this script, so a
rebuild meanwhile does not mix two stubs.

The figures in docs/performance.md came from:
    SFX_BENCH_WORK=/tmp/bench-work SFX_BENCH_WINE=/tmp/pack-bench-wine \\
        python3 bench/pack_bench.py --runs 3 --pack-runs-single 2
Inputs are bench/run.py's (made there the same way if missing); the packed
folders hold hard links to them, without run.py's stamp file. Packages are
kept in SFX_BENCH_WORK/pack-bench and made again only when sfxpack, the stub,
the configuration or the settings change.
"""

import argparse
import hashlib
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import time

import run as bench

ROOT = bench.ROOT
MIB = bench.MIB
# Case 1's archive and one stream: what the from-dir package is measured against.
ONE_STREAM = "one stream (7zz a -m0=LZMA2 -mmt2, case1.7z)"
# 7zz's switches and sfxpack's options for the packing rows: the same method,
# level, block size and threads on both sides.
PACK_7ZZ = ["-m0=LZMA2:c=32m", "-mx5", "-mmt2"]
PACK_SFXPACK = ["--block-size", "32m", "--level", "5", "--threads", "2"]
# sfxpack's default LZMA2 block size (sfxpack/src/archive/PackOptions.h).
DEFAULT_BLOCK_SIZE = "64m"
# The stub refuses nothing here, and sfxpack's checks need to know that the
# packages only extract (no setup program in them).
CONFIG = "[main]\nProductName=Benchmark\nExtractOnly=1\n"


def release_sfxpack(build):
    """The sfxpack to measure: SFX_BENCH_SFXPACK, or the release tree's, built
    here unless build is false."""
    if "SFX_BENCH_SFXPACK" in os.environ:
        return os.path.abspath(os.environ["SFX_BENCH_SFXPACK"])
    tree = os.path.abspath(os.environ.get("SFX_BENCH_RELEASE", os.path.join(ROOT, "build-bench")))
    if build:
        if not os.path.exists(os.path.join(tree, "CMakeCache.txt")):
            subprocess.run(["cmake", "-S", ROOT, "-B", tree, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                            "-DSFX_SANITIZE=OFF", "-DSFX_WITH_MINGW=OFF"], check=True)
        subprocess.run(["cmake", "--build", tree, "--target", "sfxpack", "-j2"], check=True)
    return os.path.join(tree, "bin", "sfxpack")


def file_digest(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for block in iter(lambda: f.read(1 << 20), b""):
            h.update(block)
    return h.hexdigest()


def linked_copy(source, target):
    """target: the same files as source (hard links, so no bytes are copied)
    without run.py's stamp file; made once."""
    stamp = os.path.join(os.path.dirname(target), "." + os.path.basename(target) + ".done")
    if os.path.exists(stamp):
        return target
    shutil.rmtree(target, ignore_errors=True)
    folders = []
    for folder, dirs, files in os.walk(source):
        dirs.sort()
        out = os.path.join(target, os.path.relpath(folder, source))
        os.makedirs(out, exist_ok=True)
        folders.append(out)
        for name in sorted(files):
            if folder == source and name == ".done":
                continue
            os.link(os.path.join(folder, name), os.path.join(out, name))
    for out in reversed(folders):
        os.utime(out, (bench.FIXED_MTIME, bench.FIXED_MTIME))
    open(stamp, "w").close()
    return target


def archive_size(stub, package):
    """The size of the 7z archive inside package: from its signature, the
    first one behind the stub and the configuration block, to the end (the
    benchmark's packages carry no data trailer)."""
    with open(package, "rb") as f:
        f.seek(os.path.getsize(stub))
        head = f.read(64 * 1024)
    at = head.find(b"7z\xbc\xaf\x27\x1c")
    if at < 0:
        raise RuntimeError(f"{package}: no 7z archive behind the stub")
    return os.path.getsize(package) - os.path.getsize(stub) - at


class Packages:
    """Packages of the benchmark, made once and kept while their recipe holds."""

    def __init__(self, sfxpack, stub, config, folder):
        self.sfxpack, self.stub, self.config, self.folder = sfxpack, stub, config, folder
        self.tool_id = [os.path.getsize(sfxpack), os.path.getmtime(sfxpack), file_digest(stub), CONFIG]

    def make(self, name, source_args):
        package = os.path.join(self.folder, name + ".exe")
        recipe = json.dumps(self.tool_id + source_args)
        recipe_file = package + ".recipe"
        if os.path.exists(package) and os.path.exists(recipe_file) and open(recipe_file).read() == recipe:
            return package
        print(f"packing {name}: sfxpack build {' '.join(source_args)}", flush=True)
        if os.path.exists(recipe_file):
            os.remove(recipe_file)
        started = time.perf_counter()
        subprocess.run([self.sfxpack, "build", "--quiet", "--stub", self.stub, "--config", self.config,
                        *source_args, "-o", package], check=True)
        print(f"  {time.perf_counter() - started:.1f} s", flush=True)
        with open(recipe_file, "w") as f:
            f.write(recipe)
        return package


# ---------------------------------------------------------------- extraction

def extract_rounds(runner, packages, source, work, runs):
    """Runs every package's `/x DIR /q` once per round, the order rotated each
    round; after the first round every extracted tree is compared with the
    packed folder. {label: [(elapsed, cpu, peak, exit code), ...]}"""
    labels = list(packages)
    results = {label: [] for label in labels}
    outs = {label: os.path.join(work, f"out-pack-{i}") for i, label in enumerate(labels)}
    for i in range(runs):
        order = labels[i % len(labels):] + labels[:i % len(labels)]
        for label in order:
            package = packages[label]
            shutil.rmtree(outs[label], ignore_errors=True)
            line = bench.cmdline([bench.win_path(package), "/x", bench.win_path(outs[label]), "/q"])
            result = runner.run(line, os.path.basename(package))
            if result[3] != 0:
                raise RuntimeError(f"{label}: the stub ended with exit code {result[3]}")
            results[label].append(result)
            print(f"  round {i + 1}: {label}: {result[0]:.2f} s", flush=True)
        if i == 0:
            for label in labels:
                if not bench.same_tree(outs[label], source):
                    raise RuntimeError(f"{label}: the extracted files differ from {source}")
    for out in outs.values():
        shutil.rmtree(out, ignore_errors=True)
    return results


def extract_table(title, results, sizes, reference, runs, targets=None):
    print(f"\n=== {title}")
    print(f"{runs} runs each, the order rotated every round; time = median s of `/x DIR /q` under Wine; "
          "peak = PeakWorkingSetSize (largest); cpu/wall = processor time / elapsed (median)")
    print("| package | archive bytes | size ratio | median s | time ratio | peak MiB | cpu/wall |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    ref_time = statistics.median(r[0] for r in results[reference])
    for label, rows in results.items():
        t = statistics.median(r[0] for r in rows)
        cpu = statistics.median(r[1] / r[0] for r in rows)
        print(f"| {label} | {sizes[label]:,} | {sizes[label] / sizes[reference]:.4f} | {t:.2f} "
              f"| {t / ref_time:.3f} | {max(r[2] for r in rows) / MIB:.1f} | {cpu:.2f} |")
    if targets:
        print(targets)
    print("runs (s):")
    for label, rows in results.items():
        print(f"  {label}: {' '.join(f'{r[0]:.2f}' for r in rows)}")


# ---------------------------------------------------------------- packing

def timed(args, cwd=None):
    """(elapsed s, processor s, peak resident bytes) of one run of args."""
    started = time.perf_counter()
    process = subprocess.Popen(args, cwd=cwd, stdout=subprocess.DEVNULL)
    _, status, usage = os.wait4(process.pid, 0)
    elapsed = time.perf_counter() - started
    process.returncode = os.waitstatus_to_exitcode(status)
    if process.returncode != 0:
        raise RuntimeError(f"{args[0]} ended with exit code {process.returncode}")
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def pack_rounds(name, folder, sfxpack, stub, config, sevenzip, extra_7zz, out_folder, runs):
    package = os.path.join(out_folder, f"packed-{name}.exe")
    archive = os.path.join(out_folder, f"packed-{name}.7z")
    names = sorted(n for n in os.listdir(folder) if not n.startswith("."))
    commands = {
        "sfxpack": ([sfxpack, "build", "--from-dir", folder, "--stub", stub, "--config", config, "--quiet",
                     *PACK_SFXPACK, "-o", package], None, package),
        # 7zz adds to an existing archive, so the archive is removed before every run.
        "7zz": ([sevenzip, "a", "-t7z", "-bd", "-bso0", "-bsp0", *PACK_7ZZ, *extra_7zz, archive, *names],
                folder, archive),
    }
    print(f"\npacking {name}:")
    print(f"  sfxpack: {bench.cmdline(commands['sfxpack'][0])}")
    shown = names if len(names) <= 3 else names[:2] + [f"... ({len(names)} names)"]
    print(f"  7zz (in {folder}): {bench.cmdline(commands['7zz'][0][:-len(names)] + shown)}", flush=True)
    results = {"sfxpack": [], "7zz": []}
    for i in range(runs):
        for target in ("sfxpack", "7zz") if i % 2 == 0 else ("7zz", "sfxpack"):
            args, cwd, output = commands[target]
            if os.path.exists(output):
                os.remove(output)
            results[target].append(timed(args, cwd))
            print(f"  round {i + 1}: {target}: {results[target][-1][0]:.1f} s", flush=True)
    sizes = {"sfxpack": archive_size(stub, package), "7zz": os.path.getsize(archive)}
    for output in (package, archive):
        os.remove(output)
    return results, sizes


def pack_table(rows):
    print("\n=== packing (native; sfxpack's time includes writing the package and its checks, "
          "which list the archive)")
    print("| data | runs | sfxpack median s | 7zz a median s | ratio | sfxpack cpu/wall | 7zz cpu/wall "
          "| sfxpack peak MiB | 7zz peak MiB | archive bytes sfxpack / 7zz |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    for name, runs, results, sizes in rows:
        s = statistics.median(r[0] for r in results["sfxpack"])
        z = statistics.median(r[0] for r in results["7zz"])
        s_cpu = statistics.median(r[1] / r[0] for r in results["sfxpack"])
        z_cpu = statistics.median(r[1] / r[0] for r in results["7zz"])
        print(f"| {name} | {runs} | {s:.1f} | {z:.1f} | {s / z:.3f} | {s_cpu:.2f} | {z_cpu:.2f} "
              f"| {max(r[2] for r in results['sfxpack']) / MIB:.0f} | {max(r[2] for r in results['7zz']) / MIB:.0f} "
              f"| {sizes['sfxpack']:,} / {sizes['7zz']:,} |")
    print("target: ratio <= 1.10")
    print("runs (s):")
    for name, _, results, _ in rows:
        print(f"  {name}: sfxpack {' '.join(f'{r[0]:.1f}' for r in results['sfxpack'])}; "
              f"7zz {' '.join(f'{r[0]:.1f}' for r in results['7zz'])}")


# ---------------------------------------------------------------- main

def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rows", default="extract,blocks,pack", help="extract, blocks and/or pack")
    parser.add_argument("--runs", type=int, default=3, help="runs of every extraction and of packing case 2")
    parser.add_argument("--pack-runs-single", type=int, default=2,
                        help="runs of packing case 1's 256 MiB (minutes each)")
    parser.add_argument("--block-sizes", default="16m,32m,64m", help="the blocks row's --block-size values")
    parser.add_argument("--no-build", action="store_true", help="use the release tree's sfxpack as it is")
    args = parser.parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    rows = [r.strip() for r in args.rows.split(",") if r.strip()]
    for r in rows:
        if r not in ("extract", "blocks", "pack"):
            parser.error(f"no row {r}")

    _, mingw, wine_dir, work = bench.bench_folders()
    sfxpack = release_sfxpack(not args.no_build)
    sevenzip = shutil.which("7zz")
    if sevenzip is None:
        sys.exit("7zz not found (tools/bootstrap.sh installs the 7zip package)")
    for needed in ("sfxstub.exe", "memprobe.exe"):
        if not os.path.exists(os.path.join(mingw, "bin", needed)):
            sys.exit(f"{mingw}/bin/{needed} missing: cmake --build {mingw} --target sfxstub memprobe")

    folder = os.path.join(work, "pack-bench")
    os.makedirs(folder, exist_ok=True)
    stub = os.path.join(folder, "sfxstub.exe")
    shutil.copyfile(os.path.join(mingw, "bin", "sfxstub.exe"), stub)
    config = os.path.join(folder, "config.txt")
    with open(config, "w") as f:
        f.write(CONFIG)
    inputs = os.path.join(work, "inputs")
    os.makedirs(inputs, exist_ok=True)
    case1_archive = bench.make_archive(sevenzip, "1", inputs)
    single = linked_copy(os.path.join(inputs, "data-single"), os.path.join(folder, "data-single"))
    packages = Packages(sfxpack, stub, config, folder)

    extraction_sets = []
    if "extract" in rows or "blocks" in rows:
        one_stream = packages.make("one-stream", ["--archive", case1_archive])
    if "extract" in rows:
        extraction_sets.append(("from-dir package (sfxpack defaults) against the one-stream package", {
            "from-dir (sfxpack defaults: LZMA2, level 5, 64 MiB blocks)":
                packages.make("from-dir", ["--from-dir", single]),
            ONE_STREAM: one_stream},
            "targets: time ratio <= 0.60, size ratio <= 1.01"))
    if "blocks" in rows:
        variants = {}
        for size in [s.strip() for s in args.block_sizes.split(",") if s.strip()] + ["solid"]:
            label = "sfxpack --block-size " + size + (" (one stream)" if size == "solid" else "")
            if size == DEFAULT_BLOCK_SIZE:
                # The same settings as the default package: not packed twice.
                variants[label + " (the default)"] = packages.make("from-dir", ["--from-dir", single])
            else:
                variants[label] = packages.make("from-dir-" + size, ["--from-dir", single, "--block-size", size])
        variants[ONE_STREAM] = one_stream
        extraction_sets.append(("LZMA2 block size of from-dir packages, case 1's data", variants, None))

    if extraction_sets:
        with bench.wine_display(wine_dir):
            runner = bench.Runner(mingw, wine_dir, work)
            for title, set_packages, targets in extraction_sets:
                print(f"\n{title}:", flush=True)
                results = extract_rounds(runner, set_packages, single, work, args.runs)
                sizes = {label: archive_size(stub, p) for label, p in set_packages.items()}
                extract_table(title, results, sizes, ONE_STREAM, args.runs, targets)

    if "pack" in rows:
        bench.make_data("tree", os.path.join(inputs, "data-tree"))
        tree = linked_copy(os.path.join(inputs, "data-tree"), os.path.join(folder, "data-tree"))
        out_folder = os.path.join(folder, "packed")
        os.makedirs(out_folder, exist_ok=True)
        pack_rows = []
        for name, data, extra, runs in (("case 1: 256 MiB, one file", single, [], args.pack_runs_single),
                                        ("case 2: 20,000 files", tree, ["-ms=on"], args.runs)):
            results, sizes = pack_rounds(name.split(":")[0].replace(" ", ""), data, sfxpack, stub, config,
                                         sevenzip, extra, out_folder, runs)
            pack_rows.append((name, runs, results, sizes))
            pack_table(pack_rows[-1:])
        print()
        pack_table(pack_rows)
    return 0


if __name__ == "__main__":
    sys.exit(main())
