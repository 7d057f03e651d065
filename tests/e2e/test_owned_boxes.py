"""Boxes of a visible run belong to the progress window: the cancel question,
the disk-full question with the folder dialog after it, and an extraction
error are owned by it, and the progress window takes no input while one is
open. Cancel, Esc or a posted Cancel command never bring a second cancel
question on top of the first."""

import json
import os
import time
import unittest

import sfxtest
from sfxtest import SfxTestCase
from test_folders import FOLDER_TITLE, FILE_NAME_EDIT, big_archive, small_fs_for
from test_progress import slow_archive, small_archive

CANCELLED = 1602
BAD_PACKAGE = 0x20001004
SETUP_EXIT = 3010
OK, CANCEL, YES, NO = 1, 2, 6, 7
QUESTION_TEXT = "really want to cancel"
WS_EX_APPWINDOW = 0x00040000


def windows_now(**selector):
    """Every window that matches now (dicts as sfxtest.wait_window gives)."""
    args = []
    for option, value in (("--pid", selector.get("pid")), ("--text-contains", selector.get("text_contains")),
                          ("--class", selector.get("cls")), ("--title", selector.get("title"))):
        if value is not None:
            args += [option, str(value)]
    result = sfxtest.uidriver("windows", "--json", *args)
    if result.code not in (0, 1):
        raise sfxtest.UiDriverError(f"uidriver windows failed: {result.stderr.strip()}")
    return [json.loads(line) for line in result.output.splitlines() if line.strip()]


class OwnedBoxCase(SfxTestCase):
    def start_package(self, package, args=(), env=None):
        full_env = {"SFX_PROBE_REPORT": sfxtest.win_path(self.path("probe.txt")), "SFX_PROBE_EXIT": str(SETUP_EXIT)}
        full_env.update(env or {})
        return self.start(package, list(args), env=full_env, timeout=300)

    def window(self, process, **selector):
        window = sfxtest.wait_window(pid=process.pid, timeout_ms=selector.pop("timeout_ms", 60000), **selector)
        self.assertIsNotNone(window, f"no window {selector}\n{process.stdout}\n{process.stderr}")
        return window

    def state(self, window):
        """The window as it is now."""
        now = sfxtest.wait_window(hwnd=window["hwnd"], hidden=True, timeout_ms=2000)
        self.assertIsNotNone(now, f"window {window['hwnd']} is gone")
        return now

    def assertOwnedBy(self, box, owner):
        self.assertEqual(int(box["owner"], 16), int(owner["hwnd"], 16),
                         f"{box['title']!r} is owned by {box['owner']}, not by the progress window {owner['hwnd']}")
        self.assertEqual(int(box["exstyle"], 16) & WS_EX_APPWINDOW, 0, "an owned box has no taskbar button")
        self.assertFalse(self.state(owner)["enabled"], "the progress window takes input under the box")

    def assertEnabledAgain(self, window):
        deadline = time.monotonic() + 10
        while not self.state(window)["enabled"] and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(self.state(window)["enabled"], "the progress window stays disabled after the box")

    def assertForeground(self, window, why):
        deadline = time.monotonic() + 10
        while not self.state(window)["foreground"] and time.monotonic() < deadline:
            time.sleep(0.2)
        self.assertTrue(self.state(window)["foreground"], why)


class CancelQuestionTests(OwnedBoxCase):
    def progress_window(self, process):
        return self.window(process, title_contains="Extracting")

    def question(self, process):
        return self.window(process, text_contains=QUESTION_TEXT, timeout_ms=30000)

    def assertOneQuestion(self, process, seconds=3):
        """Exactly one cancel question, for a few seconds (time for a second
        one to appear)."""
        deadline = time.monotonic() + seconds
        while True:
            questions = windows_now(pid=process.pid, text_contains=QUESTION_TEXT)
            self.assertEqual(len(questions), 1, f"cancel questions: {[q['hwnd'] for q in questions]}")
            if time.monotonic() >= deadline:
                return questions[0]
            time.sleep(0.3)

    def test_the_question_is_owned_and_a_second_cancel_asks_nothing(self):
        process = self.start_package(sfxtest.build_package("[main]\nProductName=Owned Boxes\n", slow_archive(),
                                                           self.path("package.exe")))
        progress = self.progress_window(process)
        sfxtest.uidriver("activate", "--hwnd", progress["hwnd"])
        sfxtest.press(CANCEL, hwnd=progress["hwnd"])
        question = self.question(process)
        self.assertOwnedBy(question, progress)
        self.assertForeground(question, "the question is not the active window")
        # The button of the disabled window takes no click, but a posted
        # command and Esc still reach the window.
        sfxtest.press(CANCEL, command=True, hwnd=progress["hwnd"])
        sfxtest.send_keys("ESC", method="post", hwnd=progress["hwnd"])
        sfxtest.uidriver("close", "--hwnd", progress["hwnd"])
        self.assertEqual(self.assertOneQuestion(process)["hwnd"], question["hwnd"])
        self.assertIsNone(process.poll(), "the run ended under the question")

        sfxtest.press(NO, hwnd=question["hwnd"])
        self.assertTrue(sfxtest.window_gone(hwnd=question["hwnd"], timeout_ms=10000))
        self.assertEnabledAgain(progress)
        self.assertForeground(progress, "the activation does not return to the progress window")
        # The guard is released: Cancel asks again.
        sfxtest.press(CANCEL, hwnd=progress["hwnd"])
        again = self.question(process)
        self.assertNotEqual(again["hwnd"], question["hwnd"])
        self.assertOwnedBy(again, progress)
        sfxtest.press(NO, hwnd=again["hwnd"])
        self.assertExitCode(process.wait(240), SETUP_EXIT)
        self.assertIsNotNone(sfxtest.read_probe_report(self.path("probe.txt")), "the setup did not run")


class ErrorBoxTests(OwnedBoxCase):
    def test_an_extraction_error_is_owned_by_the_progress_window(self):
        out = self.path("out")
        package = sfxtest.build_package("[main]\nProductName=Owned Boxes\n", small_archive(["-pSecret"], "secret.7z"),
                                        self.path("package.exe"))
        process = self.start_package(package, ["/x", sfxtest.win_path(out)])
        dialog = self.window(process, title="Setup Self-Extractor")
        sfxtest.uidriver("settext", "--hwnd", dialog["hwnd"], "--id", 1009, "--text", "Wrong")
        sfxtest.press(OK, hwnd=dialog["hwnd"])
        error = self.window(process, text_contains="password is not correct")
        progress = self.window(process, title_contains="xtract", timeout_ms=5000)
        self.assertOwnedBy(error, progress)
        sfxtest.press(OK, hwnd=error["hwnd"])
        # The password question comes again, owned the same way.
        again = self.window(process, title="Setup Self-Extractor")
        self.assertOwnedBy(again, progress)
        sfxtest.press(CANCEL, hwnd=again["hwnd"])
        self.assertExitCode(process.wait(60), CANCELLED)


class DiskFullTests(OwnedBoxCase):
    product = "Owned Disk Full"

    def setUp(self):
        super().setUp()
        self.small = small_fs_for(self)

    def test_the_space_question_and_the_folder_dialog_are_owned_by_the_progress_window(self):
        roomy = self.path("roomy")
        os.makedirs(roomy)
        temp = sfxtest.win_path(self.small)
        package = sfxtest.build_package(f"[main]\nProductName={self.product}\n", big_archive(),
                                        self.path("package.exe"))
        process = self.start_package(package, env={"TEMP": temp, "TMP": temp})
        question = self.window(process, cls="#32770", text_contains="enough space")
        progress = self.window(process, title_contains="Extracting", timeout_ms=5000)
        self.assertOwnedBy(question, progress)
        sfxtest.press(CANCEL, command=True, hwnd=progress["hwnd"])
        time.sleep(1)
        self.assertEqual(windows_now(pid=process.pid, text_contains=QUESTION_TEXT), [],
                         "a cancel question under the space question")
        sfxtest.press(OK, hwnd=question["hwnd"])

        dialog = self.window(process, cls="#32770", title=self.product + FOLDER_TITLE, timeout_ms=30000)
        self.assertEqual(int(dialog["owner"], 16), int(progress["hwnd"], 16), "the folder dialog's owner")
        self.assertFalse(self.state(progress)["enabled"], "the progress window takes input under the folder dialog")
        sfxtest.uidriver("settext", "--hwnd", dialog["hwnd"], "--id", FILE_NAME_EDIT, "--text",
                         sfxtest.win_path(roomy))
        sfxtest.press(OK, hwnd=dialog["hwnd"])
        self.assertExitCode(process.wait(120), SETUP_EXIT)
        self.assertIsNotNone(sfxtest.read_probe_report(self.path("probe.txt")), "the setup did not run")
        self.assertEqual(os.listdir(roomy), [], "the second extraction folder was not removed")


if __name__ == "__main__":
    unittest.main()
