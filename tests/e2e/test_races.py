"""Races against a running stub by a program of the same, unelevated user:
the extraction folder or the package moved away and replaced while the stub
works, links swapped in before the clean-up, links planted in the target of
an extract-only run.

The stub holds its package (read sharing only) and its fresh extraction
folder (no delete sharing) open for the whole run, so another process can
neither rename, remove nor replace them. Wine enforces sharing modes only between
the processes of one prefix, and a rename from the Linux side bypasses them:
every race about sharing is therefore run by a Windows program
(fixtures/race_attacker.c, built here with the mingw compiler) started in
the tests' prefix beside the stub. Wine keeps no access lists, so what the
folder's DACL adds on Windows cannot be shown, and it makes no Windows links:
the links are Linux symbolic links under drive Z:, which Windows programs see
as reparse points when they lead to a folder."""

import os
import random
import re
import shutil
import threading
import time
import unittest

import sfxtest
from sfxtest import SfxTestCase
from test_attacks import tree_of
from test_progress import probe_bytes

BAD_PACKAGE = 0x20001004
SETUP_EXIT = 3010
SHARING_VIOLATION = "32"  # as the attacker reports it
CONFIG = "[main]\nProductName=Race Test\n"
OK = 1
# How long the slow setup of the races during the setup keeps running.
SLOW_SETUP_MS = 4000
# The product's files beside its setup (product\setup.exe, found by the
# stub's second look-up, so that a setup.exe at the top would come first).
DOCS = {f"product/docs/page{i}.txt": f"page {i}\n" * 50 for i in range(5)}
OUTSIDE_FILES = 300
# The logged text of an error box (type 16, MB_ICONERROR), which may span lines.
ERROR_BOX_LOG = r"MessageBox: text='((?:(?!MessageBox: ).)*?)', type=16"


def win(path):
    return sfxtest.win_path(path)


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def read_text(path):
    """The file's text, or "" while it does not exist."""
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def attacker_exe():
    return sfxtest.fixture_exe("race_attacker")


def folder_name(windows_path):
    """The kvr* folder in a Windows path, or None."""
    match = re.search(r"\\(kvr[a-z0-9]{8})(?:\\|$)", windows_path or "")
    return match.group(1) if match else None


def entries_below(root):
    """Relative paths below root, links listed but never entered."""
    found = []
    for folder, dirs, files in os.walk(root):
        for name in dirs + files:
            found.append(os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/"))
    return sorted(found)


def remove_leftovers(folder):
    """Removes what a run left in its temporary folder, links as links."""
    for name in os.listdir(folder):
        path = os.path.join(folder, name)
        if os.path.islink(path) or not os.path.isdir(path):
            os.remove(path)
        else:
            shutil.rmtree(path)  # removes the links inside, never what they lead to


class RaceTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        # The run's own temporary folder: its extraction folder is the only kvr* there.
        self.temp = self.path("temp")
        os.makedirs(self.temp)
        self.probe = self.path("probe.txt")
        # Where every copy of the attacker's program that runs as a setup signs.
        self.planted = self.path("planted.txt")

    def stub_env(self, **extra):
        env = {"TEMP": win(self.temp), "TMP": win(self.temp),
               "SFX_PROBE_REPORT": win(self.probe), "SFX_PROBE_EXIT": str(SETUP_EXIT),
               "SFX_RACE_MARKER": win(self.planted)}
        env.update(extra)
        return env

    def package(self, files, name):
        archive = sfxtest.make_archive(files, self.path(name + ".7z"))
        return sfxtest.build_package(CONFIG, archive, self.path("downloads", name + ".exe"))

    def probe_package(self):
        package = self.package({"product/setup.exe": probe_bytes(), **DOCS}, "package")
        self.probe_package_copy = self.path("package-original.exe")
        shutil.copyfile(package, self.probe_package_copy)
        return package

    def replacement_package(self):
        """Another package, whose setup is the attacker's program: when it
        runs it signs in planted.txt and ends with 66."""
        return self.package({"product/setup.exe": read_bytes(attacker_exe())}, "replacement")

    def run_with_attacker(self, package, steps, env=None):
        """Starts the attacker with its steps, waits until it is ready, runs
        the package with /q and returns (the stub's result, the attacker's
        report as {step: value}, the report's text)."""
        report = self.path("attacker.txt")
        attacker = self.start(attacker_exe(), ["--report", win(report), "--temp", win(self.temp), *steps],
                              timeout=120)
        deadline = time.monotonic() + 60
        while "ready\n" not in read_text(report):
            if attacker.poll() is not None or time.monotonic() > deadline:
                self.fail(f"the attacker did not start\n{attacker.stdout}{attacker.stderr}")
            time.sleep(0.02)
        result = self.start(package, ["/q"], env=env or self.stub_env(), timeout=180).wait(180)
        attacker.wait(90)
        text = read_text(report)
        facts = {}
        for line in text.splitlines():
            key, _, value = line.partition(" ")
            facts[key] = value
        return result, facts, (f"--- attacker:\n{text}--- stub: exit "
                               f"{hex(result.code) if result.code is not None else None}\n{result.stdout}")

    def assertNothingPlantedRan(self, log):
        if os.path.exists(self.planted):
            self.fail("a program of the attacker ran as the setup:\n" + read_text(self.planted) + log)

    def assertProbeRanIn(self, folder, log):
        probe = sfxtest.read_probe_report(self.probe)
        self.assertIsNotNone(probe, "the package's own setup did not run\n" + log)
        self.assertEqual(folder_name(probe.working_folder), folder, "the setup ran in another folder\n" + log)

    # --- while the stub extracts -------------------------------------------

    def test_the_extraction_folder_cannot_be_moved_away_and_replaced(self):
        """The attacker waits for the fresh folder, renames it and puts a
        folder of its own under the name, with its program as setup.exe and
        product\\setup.exe (the stub looks for the first before the second).
        The stub holds the folder without sharing delete access from its
        creation, so the rename fails with a sharing violation, nothing is
        planted and the package's own setup runs there. A Windows program,
        because a rename from Linux would bypass the sharing mode."""
        package = self.probe_package()
        result, facts, log = self.run_with_attacker(package, ["wait-folder", "move-folder", "plant"])
        self.assertEqual(facts.get("move-folder"), SHARING_VIOLATION, "the folder could be moved away\n" + log)
        self.assertEqual(facts.get("plant"), "skipped", log)
        self.assertNothingPlantedRan(log)
        self.assertExitCode(result, SETUP_EXIT)
        self.assertProbeRanIn(facts["folder"], log)
        self.assertEqual(os.listdir(self.temp), [], "the extraction folder was left behind\n" + log)

    def test_the_package_cannot_be_moved_or_replaced_once_checked(self):
        """When the fresh folder appears the package has been checked; a stub
        that opened the package again by name to extract it would read
        whatever lies there then. The attacker renames the running package
        and copies another package (its setup ends with 66) to its name, or
        over it. The stub holds its package with read sharing only from its
        start: both fail with a sharing violation, the package stays as it
        was and its own setup's exit code comes back."""
        package = self.probe_package()
        replacement = self.replacement_package()
        before = read_bytes(package)
        result, facts, log = self.run_with_attacker(
            package, ["wait-folder", "move-package", win(package), "copy", win(replacement), win(package)])
        self.assertEqual(facts.get("move-package"), SHARING_VIOLATION, "the package could be moved away\n" + log)
        self.assertEqual(facts.get("copy"), SHARING_VIOLATION, "the package could be replaced\n" + log)
        self.assertEqual(read_bytes(package), before, "the package changed\n" + log)
        self.assertFalse(os.path.exists(package + "-away"), log)
        self.assertNothingPlantedRan(log)
        self.assertExitCode(result, SETUP_EXIT)
        self.assertProbeRanIn(facts["folder"], log)
        self.assertEqual(os.listdir(self.temp), [], "the extraction folder was left behind\n" + log)

    # --- the package swapped as the stub starts ----------------------------

    def test_the_package_swapped_as_the_stub_starts_never_runs_the_other_package(self):
        """The attacker waits for the stub's process to appear, waits 0, 300
        or 700 ms, renames the running package away (a running program may be
        renamed) and copies another package, whose setup is the attacker's
        program, to its name; in the held rows it first opens the package
        with delete access and full sharing and keeps it open for 1.5 s, so
        that an open by the stub fails with a sharing violation. Wine keeps
        the old module name after the rename, so a stub that opened its file
        by name after the swap reads the other package: the digest stamped in
        its loaded image refuses it. In every row nothing of the other package
        runs, nothing is left outside, and the run either runs its own setup
        or ends with 0x20001004."""
        package = self.probe_package()
        replacement = self.replacement_package()
        name = os.path.basename(package)
        swapped_rows = []
        for hold in (False, True):
            for delay in (0, 300, 700):
                with self.subTest(hold=hold, delay=delay):
                    shutil.copyfile(self.probe_package_copy, package)
                    for leftover in (package + "-away", self.planted, self.probe):
                        if os.path.exists(leftover):
                            os.remove(leftover)
                    steps = ["wait-process", name, "sleep", str(delay)]
                    if hold:
                        steps += ["hold", win(package)]
                    steps += ["move-package", win(package), "copy", win(replacement), win(package)]
                    if hold:
                        steps += ["sleep", "1500", "release"]
                    result, facts, log = self.run_with_attacker(package, steps)
                    self.assertNothingPlantedRan(log)
                    if facts.get("move-package") == "0":
                        swapped_rows.append((hold, delay))
                    if result.code == BAD_PACKAGE:
                        self.assertIsNone(sfxtest.read_probe_report(self.probe), log)
                    else:
                        self.assertExitCode(result, SETUP_EXIT)
                        probe = sfxtest.read_probe_report(self.probe)
                        self.assertIsNotNone(probe, "the package's own setup did not run\n" + log)
                    self.assertEqual(os.listdir(self.temp), [], "something was left outside\n" + log)
        # The table exercises the swap: the rename came first in some rows.
        self.assertTrue(swapped_rows, "no row renamed the package before the stub held it")
        print(f"rows where the package was swapped before the stub held it: {swapped_rows}")

    # --- while the setup runs ----------------------------------------------

    def test_the_folder_and_the_package_stay_put_while_the_setup_runs(self):
        """The setup is the attacker's program in its setup role: it signs
        in setup.txt, runs for a few seconds and ends with 3010 (the probe
        ends at once). It lies in product\\, so its current folder does not
        hold the extraction folder itself. Once it has signed, the attacker
        tries to remove and to rename the extraction folder and to rename
        and overwrite the package: each fails with a sharing violation, the
        setup's exit code comes back and the folder is gone afterwards."""
        setup_marker = self.path("setup.txt")
        package = self.package({"product/setup.exe": read_bytes(attacker_exe()), **DOCS}, "package")
        replacement = self.replacement_package()
        before = read_bytes(package)
        env = self.stub_env(SFX_RACE_MARKER=win(setup_marker), SFX_RACE_EXIT=str(SETUP_EXIT),
                            SFX_RACE_SLEEP_MS=str(SLOW_SETUP_MS))
        result, facts, log = self.run_with_attacker(
            package, ["wait-folder", "wait-file", win(setup_marker), "remove-folder", "move-folder",
                      "move-package", win(package), "copy", win(replacement), win(package)], env)
        self.assertIn("done", facts, log)
        attempts = {step: facts.get(step) for step in ("remove-folder", "move-folder", "move-package", "copy")}
        self.assertEqual(attempts, dict.fromkeys(attempts, SHARING_VIOLATION), log)
        self.assertExitCode(result, SETUP_EXIT)
        runs = read_text(setup_marker).splitlines()
        self.assertEqual(len(runs), 1, runs)
        self.assertEqual(folder_name(runs[0]), facts["folder"], runs)
        self.assertEqual(read_bytes(package), before, "the package changed\n" + log)
        self.assertEqual(os.listdir(self.temp), [], "the extraction folder was left behind\n" + log)

    # --- the archive that /e names -----------------------------------------

    def test_an_archive_held_by_another_program_ends_the_run_before_anything_is_extracted(self):
        """Another program of the prefix holds the archive /e names open
        without sharing while the stub starts (its open, retried for about a
        second, fails), lets it go 5 s later (time enough for a start under
        load to reach its open) and copies an archive of its
        own, whose setup is the attacker's program, over it. The run ends as
        for a package that cannot be read, 0x20001004 with the system's text
        and the archive's path; nothing is extracted and nothing of the
        attacker runs. A stub that opened the archive again by path for the
        extraction started the attacker's setup. The same archive, not held,
        runs its setup."""
        package = self.package({"readme.txt": "the package's own archive is not used\n"}, "package")
        named = self.path("named.7z")
        sfxtest.make_archive({"product/setup.exe": probe_bytes(), **DOCS}, named)
        original = read_bytes(named)
        evil = sfxtest.make_archive({"product/setup.exe": read_bytes(attacker_exe())}, self.path("evil.7z"))
        ready = self.path("holder-ready")
        holder = self.start(sfxtest.fixture_exe("file_holder"), [win(ready), "5000", win(named), win(evil)],
                            timeout=60)
        deadline = time.monotonic() + 60
        while not os.path.exists(ready):
            if holder.poll() is not None or time.monotonic() > deadline:
                self.fail(f"the holder did not start\n{holder.stdout}{holder.stderr}")
            time.sleep(0.02)
        result = self.start(package, ["/e", win(named), "/q"], env=self.stub_env(), timeout=180).wait(180)
        self.assertEqual(holder.wait(60).code, 0)
        self.assertExitCode(result, BAD_PACKAGE)
        shown = re.findall(ERROR_BOX_LOG, result.stdout, re.S)
        self.assertEqual(len(shown), 1, result.stdout)
        self.assertTrue(shown[0].endswith("\n\n" + win(named)), shown[0])
        self.assertNothingPlantedRan(result.stdout)
        self.assertIsNone(sfxtest.read_probe_report(self.probe), "a setup ran")
        self.assertEqual(os.listdir(self.temp), [], "something was extracted")

        with open(named, "wb") as f:
            f.write(original)
        result = self.start(package, ["/e", win(named), "/q"], env=self.stub_env(), timeout=180).wait(180)
        self.assertExitCode(result, SETUP_EXIT)
        self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the named archive's setup did not run")
        self.assertNothingPlantedRan(result.stdout)
        self.assertEqual(os.listdir(self.temp), [], "the extraction folder was left behind")

    # --- links swapped in before the clean-up ------------------------------

    def test_links_swapped_in_before_the_clean_up_are_never_walked(self):
        """While the slow setup runs, the test (from Linux: only the result
        matters here, not sharing) replaces product\\docs by a link to an
        outside folder of 300 files, or moves the whole extraction folder
        away and puts a link to the outside folder under its name. The
        clean-up works through handles below the folder it holds and opens
        every entry without following links: every outside file survives.
        A clean-up that looked the folder up by its name again would find
        the link in the second case. Wine cannot remove a Linux link with
        any Windows call (it follows the link and finds a folder that is not
        empty), so there the link, and the folders above it, stay behind;
        Windows removes the link. A folder moved away may stay: only the
        outside folder counts."""
        package = self.package({"product/setup.exe": read_bytes(attacker_exe()), **DOCS}, "package")
        for case in ("docs replaced by a link", "folder replaced by a link"):
            with self.subTest(case):
                kind = case.split()[0]
                outside = self.path("outside-" + kind)
                os.makedirs(os.path.join(outside, "deeper"))
                for i in range(OUTSIDE_FILES):
                    with open(os.path.join(outside, *([] if i % 3 else ["deeper"]), f"file{i:03}.txt"), "w") as f:
                        f.write(f"outside {i}\n")
                before = tree_of(outside)
                setup_marker = self.path(f"setup-{kind}.txt")
                env = self.stub_env(SFX_RACE_MARKER=win(setup_marker), SFX_RACE_EXIT=str(SETUP_EXIT),
                                    SFX_RACE_SLEEP_MS=str(SLOW_SETUP_MS))
                process = self.start(package, ["/q"], env=env, timeout=180)
                deadline = time.monotonic() + 60
                while not os.path.exists(setup_marker) and process.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.02)
                self.assertTrue(os.path.exists(setup_marker), "the setup did not start\n" + process.stdout)
                found = [n for n in os.listdir(self.temp) if n.startswith("kvr")]
                self.assertEqual(len(found), 1, found)
                folder = os.path.join(self.temp, found[0])
                if kind == "docs":
                    docs = os.path.join(folder, "product", "docs")
                    shutil.rmtree(docs)
                    os.symlink(outside, docs)
                else:
                    os.rename(folder, folder + "-away")
                    os.symlink(outside, folder)
                self.assertIsNone(process.poll(), "the setup ended before the link was in place")
                result = process.wait(180)
                self.assertExitCode(result, SETUP_EXIT)
                self.assertEqual(tree_of(outside), before, "the clean-up removed files outside the folder")
                if kind == "docs" and os.path.lexists(folder):
                    # Wine: only the link and the folders above it may stay.
                    self.assertEqual(entries_below(folder), ["product", "product/docs"])
                    self.assertTrue(os.path.islink(docs))
                remove_leftovers(self.temp)

    # --- links planted in an extract-only target ---------------------------

    def answer_boxes(self, process):
        """Presses OK in every box the run shows until it ends (the overwrite
        question's OK is "Overwrite all"); returns the boxes' texts."""
        texts = []
        deadline = time.monotonic() + 150
        while process.poll() is None and time.monotonic() < deadline:
            box = sfxtest.wait_window(pid=process.pid, cls="#32770", timeout_ms=1000)
            if box is None:
                continue
            try:
                texts.append(sfxtest.window_text(hwnd=box["hwnd"]))
                sfxtest.press(OK, hwnd=box["hwnd"])
            except sfxtest.UiDriverError:
                continue  # it closed meanwhile
            sfxtest.window_gone(hwnd=box["hwnd"], timeout_ms=10000)
        return texts

    def test_extract_only_refuses_to_write_through_a_link_in_the_target(self):
        """The target folder of /x already holds a link (a Linux link to a
        folder, a reparse point to Windows programs) to an outside folder
        that holds files the archive would overwrite; one archive file has
        no counterpart there. The run must end with the damaged-package code
        and leave the outside folder as it was, and the error must name the
        link. /qm: a silent run logs no extraction error, /qm shows it in a
        box (answered here) and logs its text. Every box is answered with
        OK, the overwrite question's "Overwrite all" included: the user's
        consent to overwriting files in the target does not reach through a
        link."""
        files = {"prod/app.txt": "app, from the package", "prod/docs/readme.txt": "readme, from the package",
                 "prod/docs/new.txt": "new, from the package"}
        package = self.package(files, "extract")
        for link in ("prod/docs", "prod"):
            with self.subTest(link=link):
                slug = link.replace("/", "-")
                target = self.path("x-" + slug, "out")
                outside = self.path("outside-" + slug)
                os.makedirs(outside)
                for name in files:
                    rel = name[len(link) + 1:]
                    if name.startswith(link + "/") and not rel.endswith("new.txt"):
                        os.makedirs(os.path.dirname(os.path.join(outside, rel)), exist_ok=True)
                        with open(os.path.join(outside, rel), "w") as f:
                            f.write("outside, kept\n")
                link_path = os.path.join(target, *link.split("/"))
                os.makedirs(os.path.dirname(link_path))
                os.symlink(outside, link_path)
                before = tree_of(outside)
                process = self.start(package, ["/x", win(target), "/qm"], env=self.stub_env(), timeout=180)
                boxes = self.answer_boxes(process)
                result = process.wait(60)
                shown = "\n--- boxes:\n" + "\n---\n".join(boxes) + "\n--- stdout:\n" + result.stdout
                self.assertEqual(tree_of(outside), before, "the run wrote through the link" + shown)
                self.assertExitCode(result, BAD_PACKAGE)
                errors = re.findall(ERROR_BOX_LOG, result.stdout, re.S)
                self.assertTrue(any(win(link_path) in text for text in errors),
                                f"no logged error names {win(link_path)}" + shown)

    def test_extract_only_folders_swapped_for_a_link_while_writing_are_never_written_through(self):
        """The target of /x exists already and holds prod and prod/sub, made
        before the run (so the run did not make them). Once prod/a0big.bin,
        the archive's first and large entry, appears, a racer on the Linux
        side (which bypasses Wine's sharing modes) renames prod, or
        prod/sub, away and puts a link to an outside folder in its place;
        the outside folder holds files of the same names as the archive's
        later entries. In every row nothing outside is written, neither
        overwritten nor created: the run writes through the folder handles
        it holds, so it does its own work into the moved folders and ends
        with 0 (the damaged-package code 0x20001004 would be the other
        acceptable end). On Windows an oplock on a0big.bin makes the race
        reliable; Wine has no oplocks, so the racer polls for the file,
        and a0big.bin is large enough for the swap to land while the
        engine still writes."""
        big = random.Random(26).randbytes(24 << 20)
        files = {"prod/a0big.bin": big, "prod/b.txt": "b, from the package",
                 "prod/sub/c.txt": "c, from the package", "prod/sub/new.txt": "new, from the package"}
        package = self.package(files, "swap")
        for swapped in ("prod", "prod/sub"):
            for level in ("/q", "/qm"):
                with self.subTest(swapped=swapped, level=level):
                    slug = swapped.replace("/", "-") + level.replace("/", "-")
                    target = self.path("swap-" + slug, "out")
                    os.makedirs(os.path.join(target, "prod", "sub"))
                    outside = self.path("outside-" + slug)
                    for name in files:
                        if name.startswith(swapped + "/") and not name.endswith(("new.txt", "a0big.bin")):
                            path = os.path.join(outside, name[len(swapped) + 1:])
                            os.makedirs(os.path.dirname(path), exist_ok=True)
                            with open(path, "w") as f:
                                f.write("outside, kept\n")
                    os.makedirs(outside, exist_ok=True)
                    before = tree_of(outside)
                    swapped_path = os.path.join(target, *swapped.split("/"))
                    moved = swapped_path + "-moved"
                    trigger = os.path.join(target, "prod", "a0big.bin")
                    done = threading.Event()
                    swapped_in = threading.Event()

                    def racer():
                        while not done.is_set():
                            if os.path.exists(trigger):
                                os.rename(swapped_path, moved)
                                os.symlink(outside, swapped_path)
                                swapped_in.set()
                                return
                            time.sleep(0.001)

                    thread = threading.Thread(target=racer)
                    thread.start()
                    try:
                        process = self.start(package, ["/x", win(target), level], env=self.stub_env(),
                                             timeout=180)
                        boxes = self.answer_boxes(process) if level == "/qm" else []
                        result = process.wait(120)
                    finally:
                        done.set()
                        thread.join()
                    shown = "\n--- boxes:\n" + "\n---\n".join(boxes) + "\n--- stdout:\n" + result.stdout
                    self.assertTrue(swapped_in.is_set(), "the racer never swapped" + shown)
                    self.assertEqual(tree_of(outside), before, "the run wrote through the link" + shown)
                    self.assertIn(result.code, (0, BAD_PACKAGE), shown)
                    if result.code == 0:
                        # Its own work, in the folders it held, wherever they went.
                        top = moved if swapped == "prod" else os.path.join(target, "prod")
                        sub = os.path.join(moved if swapped == "prod/sub" else os.path.join(moved, "sub"))
                        self.assertEqual(read_bytes(os.path.join(top, "a0big.bin")), big)
                        self.assertEqual(read_text(os.path.join(sub, "c.txt")), "c, from the package")
                        self.assertEqual(read_text(os.path.join(sub, "new.txt")), "new, from the package")
                    print(f"[swap {swapped} at {level}] exit {result.code:#x}")


if __name__ == "__main__":
    unittest.main()
