"""Folder choices of visible runs under Xvfb: the disk-full question and a
roomier folder, the folder question of a configured extract-only run, the
extract-only note with its folder link, and the overwrite question."""

import os
import random
import re
import shutil
import time
import unittest

import sfxtest
from sfxtest import SfxTestCase, probe_bytes

BAD_PACKAGE = 0x20001004
CANCELLED = 1602
PROBE_EXIT = 3010
OK, CANCEL = 1, 2
TEXT_ID = 1001
FILE_NAME_EDIT = 1152  # the common item dialog's file-name box
EXTRACT_SUCCESS = "The installation files have been successfully extracted into the folder:"
FOLDER_TITLE = " - Choose destination location"
RANDOM_BYTES = 6 << 20  # more than the 4 MiB of the small file system


def shared_path(*parts):
    """Inputs shared by the tests of this module (built once per work tree)."""
    path = os.path.join(sfxtest.config().work, "shared-folders", *parts)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    return path


def big_archive():
    """The setup probe and 6 MiB of incompressible bytes: does not fit the
    small file system once unpacked."""
    # Named after the probe: the tests compute the space needed from its size.
    return sfxtest.shared_input(
        f"big-{sfxtest.probe_digest()}.7z",
        lambda out: sfxtest.make_archive({"setup.exe": probe_bytes(),
                                          "data/random.bin": random.Random(5).randbytes(RANDOM_BYTES)}, out))


# Entries in archive order: the existing files of the overwrite tests are the
# second and the fourth.
ENTRIES = {"1-new.txt": "one", "2-old.txt": "two, new", "3-new.txt": "three", "4-old.txt": "four, new"}
OLD = {"2-old.txt": "two, old", "4-old.txt": "four, old"}


def text_archive():
    out = shared_path("texts.7z")
    if not os.path.exists(out):
        sfxtest.make_archive(ENTRIES, out)
    return out


def small_fs():
    """The 4 MiB tmpfs of tools/wine-env.sh, or None when it is not mounted."""
    path = os.path.join(sfxtest.config().wine_dir, "small-fs")
    return path if os.path.ismount(path) else None


def empty_folder(path):
    for name in os.listdir(path):
        full = os.path.join(path, name)
        if os.path.isdir(full) and not os.path.islink(full):
            shutil.rmtree(full, ignore_errors=True)
        else:
            os.remove(full)


def small_fs_for(test):
    """The small file system, empty, and emptied again after the test; the
    test is skipped where it is not mounted."""
    small = small_fs()
    if small is None:
        test.skipTest("the 4 MiB tmpfs at SFX_WINE_DIR/small-fs is not mounted "
                      "(tools/wine-env.sh up mounts it only when run as root)")
    empty_folder(small)
    test.addCleanup(empty_folder, small)
    return small


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()


class FolderCase(SfxTestCase):
    product = "Folder Test"

    def package(self, archive, extra_config=""):
        return sfxtest.build_package(f"[main]\nProductName={self.product}\n{extra_config}", archive,
                                     self.path("package.exe"))

    def start_package(self, package, args=(), env=None):
        full_env = {"SFX_PROBE_REPORT": sfxtest.win_path(self.path("probe.txt")), "SFX_PROBE_EXIT": str(PROBE_EXIT)}
        full_env.update(env or {})
        return self.start(package, list(args), env=full_env, timeout=180)

    def box(self, process, text):
        box = sfxtest.wait_window(pid=process.pid, cls="#32770", text_contains=text, timeout_ms=60000)
        self.assertIsNotNone(box, f"no box with {text!r}\n{process.stdout}")
        return box

    def folder_dialog(self, process):
        """Wine's common item dialog with the stub's title."""
        dialog = sfxtest.wait_window(pid=process.pid, cls="#32770", title=self.product + FOLDER_TITLE,
                                     timeout_ms=30000)
        self.assertIsNotNone(dialog, "no folder dialog\n" + process.stdout)
        return dialog

    def choose_folder(self, dialog, folder):
        sfxtest.uidriver("settext", "--hwnd", dialog["hwnd"], "--id", FILE_NAME_EDIT, "--text",
                         sfxtest.win_path(folder))
        sfxtest.press(OK, hwnd=dialog["hwnd"])

    def buttons(self, window):
        """(id, text) of the window's visible buttons, in window order."""
        return [(c["id"], c["text"]) for c in sfxtest.list_controls(hwnd=window["hwnd"])
                if c["class"].upper() == "BUTTON" and c["visible"]]

    def probe_report(self):
        return sfxtest.read_probe_report(self.path("probe.txt"))


class DiskFullTests(FolderCase):
    product = "Disk Full Test"

    def setUp(self):
        super().setUp()
        self.small = small_fs_for(self)

    def start_full_run(self):
        # Wine's temporary folder on the small file system.
        temp = sfxtest.win_path(self.small)
        return self.start_package(self.package(big_archive()), env={"TEMP": temp, "TMP": temp})

    def space_question(self, process):
        question = self.box(process, "enough space")
        text = sfxtest.control(TEXT_ID, hwnd=question["hwnd"])["text"]
        required = RANDOM_BYTES + len(probe_bytes())
        size = f"{required / 1048576:.1f} MB"
        self.assertTrue(size in text or size.replace(".", ",") in text, f"{size} is not in {text!r}")
        self.assertEqual(self.buttons(question), [(OK, "OK")])
        return question

    def test_a_roomier_folder_restarts_the_extraction_in_a_fresh_folder_there(self):
        roomy = self.path("roomy")
        os.makedirs(roomy)
        process = self.start_full_run()
        question = self.space_question(process)
        sfxtest.screenshot(self.path("disk-full-question.png"), hwnd=question["hwnd"])
        sfxtest.press(OK, hwnd=question["hwnd"])
        dialog = self.folder_dialog(process)
        sfxtest.screenshot(self.path("folder-dialog.png"), hwnd=dialog["hwnd"])
        self.choose_folder(dialog, roomy)
        result = process.wait(120)
        self.assertExitCode(result, PROBE_EXIT)
        report = self.probe_report()
        self.assertIsNotNone(report, "the setup did not run")
        self.assertRegex(report.working_folder, "^" + re.escape(sfxtest.win_path(roomy)) + r"\\kvr[a-z0-9]{8}$")
        self.assertEqual(os.listdir(roomy), [], "the second extraction folder was not removed")
        self.assertEqual(os.listdir(self.small), [], "the first extraction folder was not removed")

    def test_declining_ends_with_the_bad_package_code(self):
        def close_question(process):
            sfxtest.uidriver("close", "--hwnd", self.space_question(process)["hwnd"])

        def cancel_folder_dialog(process):
            sfxtest.press(OK, hwnd=self.space_question(process)["hwnd"])
            sfxtest.press(CANCEL, hwnd=self.folder_dialog(process)["hwnd"])

        for name, decline in (("close box of the question", close_question),
                              ("Cancel in the folder dialog", cancel_folder_dialog)):
            with self.subTest(name):
                process = self.start_full_run()
                decline(process)
                self.assertExitCode(process.wait(60), BAD_PACKAGE)
                self.assertIsNone(self.probe_report(), "the setup must not run")
                self.assertEqual(os.listdir(self.small), [], "the extraction folder was not removed")


class ExtractOnlyTests(FolderCase):
    def note(self, process):
        note = self.box(process, EXTRACT_SUCCESS)
        text = sfxtest.control(TEXT_ID, hwnd=note["hwnd"])
        self.assertEqual(text["class"].upper(), "RICHEDIT50W")
        return note

    def assertExtracted(self, folder, expected=None):
        expected = expected or ENTRIES
        for name, content in expected.items():
            self.assertEqual(read(os.path.join(folder, name)), content, name)

    def test_x_extracts_and_shows_the_note(self):
        out = self.path("out")
        process = self.start_package(self.package(text_archive()), ["/x", sfxtest.win_path(out)])
        note = self.note(process)
        self.assertEqual(note["title"], self.product)
        sfxtest.screenshot(self.path("extract-note.png"), hwnd=note["hwnd"])
        self.assertExtracted(out)
        self.assertIsNone(process.poll(), "the note waits for the user")
        sfxtest.press(OK, hwnd=note["hwnd"])
        self.assertExitCode(process.wait(60), 0)
        self.assertExtracted(out)

    def test_the_link_opens_the_folder_or_reports_why_not_and_the_note_stays(self):
        out = self.path("out")
        process = self.start_package(self.package(text_archive()), ["/x", sfxtest.win_path(out)])
        note = self.note(process)
        click = sfxtest.uidriver("linkclick", "--hwnd", note["hwnd"], "--id", TEXT_ID)
        if click.code == 3 and "no link" in click.stderr:
            # A rich edit that drops RTF fields and cannot mark links itself
            # shows no folder link.
            sfxtest.press(OK, hwnd=note["hwnd"])
            self.assertExitCode(process.wait(60), 0)
            self.skipTest("this rich edit shows no hyperlink fields (Wine): the note has no link to click")
        self.assertEqual(click.code, 0, click.stderr)
        # Where the shell cannot open the folder (SHOpenFolderAndSelectItems
        # missing or failing) an error box says so; either way the note stays.
        # Wine's folder window is an "ExplorerWClass" once its explorer has
        # kept settings in the prefix (a second run of the tests), a
        # "CabinetWClass" before; Windows has "CabinetWClass" and "ExploreWClass".
        opened = error = None
        deadline = time.monotonic() + 30
        while opened is None and error is None and time.monotonic() < deadline:
            for cls in ("CabinetWClass", "ExploreWClass", "ExplorerWClass"):
                opened = opened or sfxtest.wait_window(cls=cls, timeout_ms=200)
            if opened is None:
                error = sfxtest.wait_window(pid=process.pid, cls="#32770", text_contains="Could not open folder",
                                            timeout_ms=300)
        if opened is not None:
            sfxtest.uidriver("close", "--hwnd", opened["hwnd"])
        else:
            self.assertIsNotNone(error, "neither a folder window nor the error box appeared")
            sfxtest.press(OK, hwnd=error["hwnd"])
            self.assertTrue(sfxtest.window_gone(hwnd=error["hwnd"], timeout_ms=10000))
        self.assertIsNotNone(sfxtest.wait_window(hwnd=note["hwnd"], timeout_ms=2000), "the note closed")
        self.assertIsNone(process.poll())
        sfxtest.press(OK, hwnd=note["hwnd"])
        self.assertExitCode(process.wait(60), 0)

    def test_configured_extract_only_asks_for_the_folder_first(self):
        default = self.path("default")
        os.makedirs(default)
        package = self.package(text_archive(), f"ExtractOnly=1\nDefaultExtractDir={sfxtest.win_path(default)}\n")
        with self.subTest("Cancel"):
            process = self.start_package(package)
            sfxtest.press(CANCEL, hwnd=self.folder_dialog(process)["hwnd"])
            self.assertExitCode(process.wait(60), 0)
            self.assertEqual(os.listdir(default), [], "nothing may be extracted")
        with self.subTest("a chosen folder is used as it is"):
            chosen = self.path("chosen")
            os.makedirs(chosen)
            process = self.start_package(package)
            self.choose_folder(self.folder_dialog(process), chosen)
            sfxtest.press(OK, hwnd=self.note(process)["hwnd"])
            self.assertExitCode(process.wait(60), 0)
            self.assertExtracted(chosen)
            self.assertEqual(os.listdir(default), [])

    def existing_output(self, name):
        out = self.path(name)
        os.makedirs(out)
        for file_name, content in OLD.items():
            with open(os.path.join(out, file_name), "w", encoding="utf-8") as f:
                f.write(content)
        return out

    def overwrite_question(self, process):
        question = self.box(process, "Overwrite all existing files?")
        text = sfxtest.control(TEXT_ID, hwnd=question["hwnd"])["text"]
        self.assertIn('"2-old.txt"', text, "the first existing file, by name only")
        self.assertEqual(self.buttons(question), [(OK, "Overwrite all"), (CANCEL, "Cancel")])
        self.assertEqual(question.get("defid"), CANCEL)
        return question

    def test_overwrite_all_asks_once_and_overwrites_both_files(self):
        out = self.existing_output("out")
        process = self.start_package(self.package(text_archive()), ["/x", sfxtest.win_path(out)])
        question = self.overwrite_question(process)
        sfxtest.screenshot(self.path("overwrite-question.png"), hwnd=question["hwnd"])
        sfxtest.press(OK, hwnd=question["hwnd"])
        self.assertTrue(sfxtest.window_gone(hwnd=question["hwnd"], timeout_ms=10000))
        # The next box of the run is the note: there is no second question.
        next_box = sfxtest.wait_window(pid=process.pid, cls="#32770", text_contains="xtract", timeout_ms=60000)
        self.assertIsNotNone(next_box)
        self.assertIn(EXTRACT_SUCCESS, sfxtest.control(TEXT_ID, hwnd=next_box["hwnd"])["text"])
        sfxtest.press(OK, hwnd=next_box["hwnd"])
        self.assertExitCode(process.wait(60), 0)
        self.assertExtracted(out)

    def test_cancel_in_the_overwrite_question_ends_with_1602_and_keeps_the_files(self):
        out = self.existing_output("out")
        process = self.start_package(self.package(text_archive()), ["/x", sfxtest.win_path(out)])
        sfxtest.press(CANCEL, hwnd=self.overwrite_question(process)["hwnd"])
        self.assertExitCode(process.wait(60), CANCELLED)
        self.assertExtracted(out, {"1-new.txt": ENTRIES["1-new.txt"], **OLD})

    def test_the_silent_overwrite_answer(self):
        package = self.package(text_archive())
        overwritten = dict(ENTRIES)
        kept = {**ENTRIES, **OLD}
        for answer, expected in (("No", kept), ("yestoall", overwritten), ("maybe", overwritten)):
            with self.subTest(answer):
                out = self.existing_output("out-" + answer)
                process = self.start_package(package, ["/x", sfxtest.win_path(out), "/q", "/overwriteanswer", answer])
                # No question and no note at this level: the run ends by itself.
                self.assertExitCode(process.wait(60), 0)
                self.assertExtracted(out, expected)


if __name__ == "__main__":
    unittest.main()
