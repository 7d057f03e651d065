"""A setup that starts a copy of itself and ends before it: with
WaitForAllProcesses=1 the stub waits for the copy too, passes on the first
process's exit code and removes the folder only after the copy has ended;
without the key it removes the folder after the first process, and the log
names what the copy still holds and that the folder stays. Wine runs every
process elevated (the token says so): even so nothing is handed to the
system for removal at the next restart, which would go by path long after
the run let go of the folder."""

import os
import re
import shutil
import time
import unittest

import sfxtest
from sfxtest import SfxTestCase
from test_log_file import read_log, records

RELAUNCH_EXIT = 7
PAYLOAD = "the product's payload\n"
FOLDER_NAME = re.compile(r"^kvr[a-z0-9]{8}$")
PENDING_KEY = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager"


def linux_path(windows_path):
    """The Linux path of a Z: path or of a C: path inside the Wine prefix."""
    drive, rest = windows_path[:2].upper(), [p for p in windows_path[2:].split("\\") if p]
    if drive == "Z:":
        return os.path.join("/", *rest)
    if drive == "C:":
        return os.path.join(sfxtest.config().wine_dir, "prefix", "drive_c", *rest)
    raise AssertionError(f"neither on drive C: nor Z: {windows_path}")


class RelaunchTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        self.temp = self.path("temp")
        os.makedirs(self.temp)
        self.probe = self.path("probe.txt")
        self.copy_report = self.path("copy.txt")
        self.log = self.path("setup.log")

    def run_package(self, wait_for_all):
        """Runs a package whose setup relaunches itself; returns the stub's
        result and the extraction folder (the first process's folder)."""
        config = ("[main]\nProductName=Relaunch\n"
                  f'SetupParams=--relaunch "{sfxtest.win_path(self.copy_report)}"\n'
                  f"LogFile={sfxtest.win_path(self.log)}\n")
        if wait_for_all:
            config += "WaitForAllProcesses=1\n"
        archive = sfxtest.make_archive({"setup.exe": sfxtest.probe_bytes(), "payload.txt": PAYLOAD},
                                       self.path("package.7z"))
        package = sfxtest.build_package(config, archive, self.path("package.exe"))
        env = {"SFX_PROBE_REPORT": sfxtest.win_path(self.probe), "SFX_PROBE_EXIT": str(RELAUNCH_EXIT),
               "TEMP": sfxtest.win_path(self.temp), "TMP": sfxtest.win_path(self.temp)}
        # The copy that outlives the stub must not end with it: runreport
        # would otherwise terminate what the stub leaves running.
        result = self.run_wine(package, ["/q"], timeout=120, env=env, keep=True)
        probe = sfxtest.read_probe_report(self.probe)
        self.assertIsNotNone(probe, f"the setup did not run\n{result.stdout}")
        folder = probe.args[0].rsplit("\\", 1)[0]
        self.assertRegex(folder.rsplit("\\", 1)[1], FOLDER_NAME)
        self.assertIn("--relaunch", probe.args)
        return result, folder

    def copy_facts(self, timeout=30):
        """The copy's report as a dict (waiting for it up to timeout
        seconds); None when it did not come."""
        deadline = time.monotonic() + timeout
        while True:
            facts = self.read_copy_report()
            if facts is not None or time.monotonic() > deadline:
                return facts
            time.sleep(0.2)

    def read_copy_report(self):
        """The copy's report (format at the top of SetupProbe.cpp) as a dict
        of unescaped values; None while it is missing or incomplete."""
        try:
            with open(self.copy_report, encoding="utf-8") as f:
                lines = f.read().split("\n")
        except FileNotFoundError:
            return None
        facts = dict(line.split("=", 1) for line in lines if "=" in line)
        if facts.get("end") != "1":
            return None
        escapes = {"\\": "\\", "n": "\n", "r": "\r", "t": "\t"}
        return {key: re.sub(r"\\(.)", lambda m: escapes.get(m.group(1), m.group(1)), value)
                for key, value in facts.items()}

    def log_records(self):
        return records(read_log(self.log))

    def test_with_the_key_the_stub_waits_for_the_copy_and_then_removes_the_folder(self):
        result, folder = self.run_package(wait_for_all=True)
        # The copy's report is there the moment the stub has ended: the stub
        # ended after the copy.
        facts = self.read_copy_report()
        self.assertIsNotNone(facts, f"the stub ended before the copy\n{result.stdout}")
        self.assertEqual(facts.get("payload"), PAYLOAD, facts)
        self.assertEqual(facts["lockFile"].lower(), (folder + "\\relaunch.lock").lower())
        self.assertExitCode(result, RELAUNCH_EXIT)
        self.assertEqual(result.left, 0, "a process of the setup outlived the stub")
        self.assertFalse(os.path.exists(linux_path(folder)), f"{folder} was not removed")
        parent = linux_path(folder.rsplit("\\", 1)[0])
        left = [name for name in os.listdir(parent) if FOLDER_NAME.match(name)]
        self.assertEqual(left, [], f"extraction folders left in {parent}")

        texts = [text for _, text in self.log_records()]
        ended = [i for i, text in enumerate(texts) if text.startswith("The setup ended with exit code 7 ")]
        every = [i for i, text in enumerate(texts) if text == "Every process of the setup has ended (2 in all)."]
        self.assertEqual(len(ended), 1, texts)
        self.assertEqual(len(every), 1, texts)
        self.assertLess(ended[0], every[0])
        self.assertFalse([t for t in texts if "Could not remove" in t or "the wait covers" in t], texts)

    def test_without_the_key_what_the_copy_holds_is_logged_and_the_folder_stays(self):
        result, folder = self.run_package(wait_for_all=False)
        self.assertExitCode(result, RELAUNCH_EXIT)
        self.assertEqual(result.left, 1, "the copy should still run when the stub ends")
        facts = self.copy_facts()
        self.assertIsNotNone(facts, "the copy wrote no report")
        # The copy's payload was removed under it.
        self.assertIn("payloadError", facts, facts)
        self.assertNotIn("payload", facts)
        self.addCleanup(shutil.rmtree, linux_path(folder), ignore_errors=True)

        lock = folder + "\\relaunch.lock"
        found = self.log_records()
        warnings = [text for level, text in found if level == "warning"]
        self.assertIn(f'Could not remove the file "{lock}": ', "\n".join(warnings))
        self.assertTrue(any(text.startswith(f'Could not remove the folder "{folder}": ') for text in warnings),
                        warnings)
        # Elevated as the run is, what stays stays: the system's list of
        # removals at the next start names nothing of it.
        self.assertTrue(any(text.startswith(f'The extraction folder "{folder}" stays with ') for text in warnings),
                        warnings)
        self.assertEqual(facts["lockFile"].lower(), lock.lower())
        pending = self.run_wine("reg.exe", ["query", PENDING_KEY, "/v", "PendingFileRenameOperations"])
        self.assertNotIn(folder.lower(), pending.stdout.lower())

if __name__ == "__main__":
    unittest.main()
