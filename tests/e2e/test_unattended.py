"""Unattended runs under Wine: at /q and /qm no situation waits for a person
(an encrypted archive, files that exist, a full disk, an extract-only
package, a missing setup, a cut package); each run ends within seconds with
its code, leaves nothing in the temporary folder and ends its log file with
the record that names the code and why. At /qm error boxes are still shown,
as that level promises; nothing else is. A wrong password at the normal
level is said to be one and asked for again, three times at most."""

import os
import re
import shutil
import time
import unittest

import sfxtest
from sfxtest import SfxTestCase, probe_bytes
from test_folders import big_archive, small_fs_for
from test_log_file import read_log, records

CANCELLED = 1602
BAD_PACKAGE = 0x20001004
START_FAILED = 0x20001005
SETUP_EXIT = 3010
OK, CANCEL = 1, 2
PASSWORD_EDIT = 1009
PRODUCT = "Unattended"
END_RECORD = re.compile(r"^The run ends with exit code (\d+) \(0x([0-9A-F]{8})\): (.+)\.$")
# An unattended run ends within this (seconds), whatever happened.
PROMPT_END = 30


def payload():
    return {"setup.exe": probe_bytes(), "data/readme.txt": "the product's files\n"}


class UnattendedCase(SfxTestCase):
    def setUp(self):
        super().setUp()
        self.temp = self.path("temp")
        os.makedirs(self.temp)
        self.log = self.path("setup.log")
        self.probe = self.path("probe.txt")

    def env(self, temp=None):
        temp = sfxtest.win_path(temp or self.temp)
        return {"SFX_PROBE_REPORT": sfxtest.win_path(self.probe), "SFX_PROBE_EXIT": str(SETUP_EXIT),
                "TEMP": temp, "TMP": temp}

    def package(self, extra_config="", archive_args=(), archive=None, name="Setup.exe"):
        archive = archive or sfxtest.make_archive(payload(), self.path("payload.7z"), list(archive_args))
        config = f"[main]\nProductName={PRODUCT}\nLogFile={sfxtest.win_path(self.log)}\n{extra_config}"
        return sfxtest.build_package(config, archive, self.path(name))

    def log_records(self):
        return records(read_log(self.log))

    def assertRunEnd(self, code, reason_part):
        """The log file's last record names the code in decimal and hex, and the reason."""
        found = self.log_records()
        self.assertTrue(found, "the log file is empty")
        level, text = found[-1]
        match = END_RECORD.match(text)
        self.assertIsNotNone(match, f"the last record does not name the exit code: {text!r}")
        self.assertEqual((int(match.group(1)), int(match.group(2), 16)), (code, code), text)
        self.assertIn(reason_part, match.group(3))
        return found

    def assertNothingLeft(self, temp=None):
        self.assertEqual(os.listdir(temp or self.temp), [], "the run left files in the temporary folder")


class SilentContractTests(UnattendedCase):
    """Each situation at /q and /qm."""

    # situation: (code, words of the end record, shows its error box at /qm)
    SITUATIONS = {
        "encrypted archive": (CANCELLED, "needs a password", False),
        "existing files": (0, "extracted into", False),
        "disk full": (BAD_PACKAGE, "extraction failed", False),
        "extract-only package": (0, "extracted into", False),
        "missing setup": (START_FAILED, "setup could not be started", True),
        "cut package": (BAD_PACKAGE, "package check failed", True),
    }

    def prepare(self, situation):
        """(package, arguments, temporary folder, check after the run)."""
        out = self.path("out")
        if situation == "encrypted archive":
            return self.package(archive_args=["-pSecret"]), [], self.temp, None
        if situation == "existing files":
            os.makedirs(os.path.join(out, "data"))
            old = os.path.join(out, "data", "readme.txt")
            with open(old, "w") as f:
                f.write("an older version\n")

            def overwritten():
                with open(old) as f:
                    self.assertEqual(f.read(), "the product's files\n", "the preset answer YesToAll")
            return self.package(), ["/x", sfxtest.win_path(out)], self.temp, overwritten
        if situation == "disk full":
            return self.package(archive=big_archive()), [], small_fs_for(self), None
        if situation == "extract-only package":
            os.makedirs(out)
            config = f"ExtractOnly=1\nDefaultExtractDir={sfxtest.win_path(out)}\n"

            def extracted():
                self.assertTrue(os.path.isfile(os.path.join(out, "data", "readme.txt")))
            return self.package(config), [], self.temp, extracted
        if situation == "missing setup":
            return self.package("SetupFileName=absent.exe\n"), [], self.temp, None
        package = self.package()
        with open(package, "r+b") as f:  # one byte short: the size check refuses it
            f.truncate(f.seek(0, 2) - 1)
        return package, [], self.temp, None

    def run_unattended(self, situation, level):
        code, reason, error_box_at_qm = self.SITUATIONS[situation]
        package, args, temp, check = self.prepare(situation)
        # The level comes first: /x takes the argument after it.
        began = time.monotonic()
        process = self.start(package, [level, *args], env=self.env(temp), timeout=60)
        watch = sfxtest.ShownWindows(process.pid, for_ms=PROMPT_END * 1000)
        if level == "/qm" and error_box_at_qm:
            box = sfxtest.wait_window(pid=process.pid, title=PRODUCT, timeout_ms=PROMPT_END * 1000)
            self.assertIsNotNone(box, "no error box at /qm")
            sfxtest.press(OK, hwnd=box["hwnd"])
        result = process.wait(PROMPT_END)
        took = time.monotonic() - began
        shown = watch.windows()
        print(f"[{situation} at {level}] exit {result.code:#x} after {took:.1f} s, {len(shown)} window(s) shown")
        self.assertExitCode(result, code)
        if level == "/qm" and error_box_at_qm:
            self.assertEqual(len(shown), 1, f"windows other than the error box: {shown}")
            self.assertEqual(shown[0]["title"], PRODUCT)
        else:
            self.assertEqual(shown, [], "a window became visible")
        self.assertIsNone(sfxtest.read_probe_report(self.probe) if code != 0 else None, "the setup ran")
        found = self.assertRunEnd(code, reason)
        self.assertNothingLeft(temp)
        if check:
            check()
        return found

    def test_every_situation_at_q_and_qm_ends_alone(self):
        for situation in self.SITUATIONS:
            for level in ("/q", "/qm"):
                with self.subTest(situation=situation, level=level):
                    for leftover in (self.log, self.probe):
                        if os.path.exists(leftover):
                            os.remove(leftover)
                    shutil.rmtree(self.path("out"), ignore_errors=True)
                    found = self.run_unattended(situation, level)
                    if situation == "encrypted archive":
                        self.assertTrue(any("password" in text and f"not asked at {level}" in text
                                            for _, text in found), found)
                    if situation == "existing files":
                        self.assertTrue(any("preset answer YesToAll" in text for _, text in found), found)


class PasswordTests(UnattendedCase):
    def start_package(self):
        package = self.package(archive_args=["-pSecret"])
        return self.start(package, env=self.env(), timeout=120)

    def answer_password(self, process, password):
        dialog = sfxtest.wait_window(pid=process.pid, title="Setup Self-Extractor", timeout_ms=60000)
        self.assertIsNotNone(dialog, "no password question")
        sfxtest.uidriver("settext", "--hwnd", dialog["hwnd"], "--id", PASSWORD_EDIT, "--text", password)
        sfxtest.press(OK, hwnd=dialog["hwnd"])

    def confirm_wrong(self, process):
        box = sfxtest.wait_window(pid=process.pid, text_contains="password is not correct", timeout_ms=60000)
        self.assertIsNotNone(box, "a wrong password is not said to be one")
        sfxtest.press(OK, hwnd=box["hwnd"])

    def test_a_wrong_password_is_asked_again_and_the_right_one_installs(self):
        process = self.start_package()
        self.answer_password(process, "Wrong")
        self.confirm_wrong(process)
        self.answer_password(process, "Secret")
        self.assertExitCode(process.wait(120), SETUP_EXIT)
        self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the setup did not run")
        texts = [text for _, text in self.assertRunEnd(SETUP_EXIT, "setup ended")]
        self.assertIn("Password question (try 1 of 3): answered.", texts)
        self.assertIn("Password question (try 2 of 3): answered.", texts)
        self.assertIn("The extraction failed: The password is not correct.", texts)
        self.assertNothingLeft()

    def test_three_wrong_passwords_end_the_run(self):
        process = self.start_package()
        for _ in range(3):
            self.answer_password(process, "Wrong")
            self.confirm_wrong(process)
        self.assertExitCode(process.wait(60), BAD_PACKAGE)
        self.assertIsNone(sfxtest.read_probe_report(self.probe), "the setup ran")
        self.assertRunEnd(BAD_PACKAGE, "not correct at any of the 3 tries")
        self.assertNothingLeft()


class QuestionLogTests(UnattendedCase):
    def test_the_overwrite_question_and_its_cancel_are_logged(self):
        out = self.path("out")
        os.makedirs(os.path.join(out, "data"))
        with open(os.path.join(out, "data", "readme.txt"), "w") as f:
            f.write("an older version\n")
        process = self.start(self.package(), ["/qb", "/x", sfxtest.win_path(out)], env=self.env())
        box = sfxtest.wait_window(pid=process.pid, text_contains="readme.txt", timeout_ms=60000)
        self.assertIsNotNone(box, "no overwrite question")
        sfxtest.press(CANCEL, hwnd=box["hwnd"])
        self.assertExitCode(process.wait(60), CANCELLED)
        texts = [text for _, text in self.assertRunEnd(CANCELLED, "overwrite question was answered Cancel")]
        self.assertTrue(any(t.startswith('Overwrite question for "') and t.endswith('": answered Cancel.')
                            for t in texts), texts)

    def test_a_cancelled_language_dialog_ends_the_log_with_its_code(self):
        package = self.package("ShowUnzipLanguageDlg=1\n[LANG_de-DE]\n[LANG_fr-FR]\n")
        process = self.start(package, env=self.env())
        dialog = sfxtest.wait_window(pid=process.pid, cls="#32770", timeout_ms=60000)
        self.assertIsNotNone(dialog, "no language dialog")
        sfxtest.press(CANCEL, hwnd=dialog["hwnd"])
        self.assertExitCode(process.wait(60), CANCELLED)
        lines = read_log(self.log)
        self.assertTrue(lines[0].startswith("sfxstub "), lines[0])
        texts = [text for _, text in self.assertRunEnd(CANCELLED, "language dialog was cancelled")]
        self.assertIn("Language question: cancelled.", texts)


if __name__ == "__main__":
    unittest.main()
