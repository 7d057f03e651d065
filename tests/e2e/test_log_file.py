"""The setup log under Wine: a message-box text that the ANSI code page cannot
hold keeps its whole line on standard output, and the configuration's
LogFile receives a header line and the run's records in UTF-8: a failed
extraction, the setup's command line and its exit code. A log file that
cannot be written changes nothing else."""

import os
import random
import re
import unittest

import sfxtest
from sfxtest import SfxTestCase
from test_damaged_packages import Package
from test_progress import probe_bytes
from test_startup import log_messages

BAD_PACKAGE = 0x20001004
SETUP_EXIT = 3010
ENGLISH_US = {"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}
JA_BAD_ARCHIVE = ("セットアップ ファイルが壊れています。"
                  "このファイルをインターネットからダウンロードした場合は、もう一度ダウンロードしてください。")
SKIPPED = "Skipping MessageBox because UiLevel is Silent."
# A record line of the file: the line form of standard output with the record's own level.
FILE_LINE = re.compile(r"\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6}\] \[0x[0-9a-f]{8}\] "
                       r"\[(trace\]  |info\]   |notice\] |warning\]|error\]  |fatal\]  ) (.*)$")


def read_log(path):
    """The log file's lines: checks that it is UTF-8 without a byte-order mark
    and that every line ends with CR LF."""
    with open(path, "rb") as f:
        data = f.read()
    text = data.decode("utf-8")
    assert not text.startswith("\ufeff"), "the file starts with a byte-order mark"
    assert data.endswith(b"\r\n"), f"the last line has no CR LF: {data[-40:]!r}"
    assert data.count(b"\n") == data.count(b"\r\n"), "a line ends with LF alone"
    return text[:-2].split("\r\n")


def records(lines):
    """(level, text) of the record lines; a line that is no record line
    continues the text before it (a text with line breaks)."""
    found = []
    for line in lines:
        match = FILE_LINE.match(line)
        if match:
            found.append((match.group(1).split("]")[0], match.group(2)))
        elif found:
            found[-1] = (found[-1][0], found[-1][1] + "\n" + line)
    return found


def entries(folder):
    """The names in folder, sorted."""
    return sorted(os.listdir(folder))


def missing_drive():
    """A drive letter that the Wine prefix does not have."""
    devices = os.path.join(sfxtest.config().wine_dir, "prefix", "dosdevices")
    present = set(os.listdir(devices)) if os.path.isdir(devices) else set()
    return next(letter for letter in "QRSTUVWXYB" if f"{letter.lower()}:" not in present)


class LogFileTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        self.temp = self.path("temp")
        os.makedirs(self.temp)
        self.probe = self.path("probe.txt")

    def env(self, **extra):
        env = {"SFX_PROBE_REPORT": sfxtest.win_path(self.probe), "SFX_PROBE_EXIT": str(SETUP_EXIT),
               "TEMP": sfxtest.win_path(self.temp), "TMP": sfxtest.win_path(self.temp)}
        env.update(extra)
        return env

    def package(self, config, name="Setup.exe"):
        archive = sfxtest.make_archive({"setup.exe": probe_bytes(), "readme.txt": "files\n"},
                                       self.path("payload.7z"))
        return sfxtest.build_package(config, archive, self.path(name))

    def header(self, line, package, args):
        """Checks the header line of a run."""
        self.assertTrue(line.startswith("sfxstub "), line)
        fields = line.split(" | ")
        self.assertTrue(fields[1].startswith("command line: "), line)
        for arg in args:
            self.assertIn(arg, fields[1])
        self.assertTrue(fields[2].startswith("package: ") and fields[2].endswith(os.path.basename(package)), line)
        self.assertTrue(fields[3].startswith("culture: "), line)
        self.assertTrue(fields[4].startswith("user interface: "), line)
        self.assertRegex(fields[5], r"^elevated: (yes|no)$")
        return fields

    def test_japanese_error_text_keeps_its_whole_line_on_an_english_system(self):
        log = self.path("logs", "setup.log")
        os.makedirs(os.path.dirname(log))
        config = (f"[main]\nProductName=Product\nLogFile={sfxtest.win_path(log)}\n"
                  "[LANG_en-US]\n[LANG_ja-JP]\nProductName=製品\n")
        package = self.package(config)
        with open(package, "r+b") as f:  # one byte short: the size check fails
            f.truncate(f.seek(0, 2) - 1)
        result = self.run_wine(package, ["/q", "/l", "ja-JP"], env=self.env(**ENGLISH_US))
        self.assertExitCode(result, BAD_PACKAGE)

        # Standard output: cp1252, the kana as '?', the line whole and the next record after it.
        stdout = result.stdout_bytes.decode("cp1252")
        messages = log_messages(stdout.replace("\r\n", "\n"))
        self.assertEqual(len(messages), 2, stdout)
        self.assertEqual(messages[1], SKIPPED)
        shown = messages[0]
        self.assertTrue(shown.startswith("MessageBox: text='") and shown.endswith("', type=16"), shown)
        text = shown[len("MessageBox: text='"):-len("', type=16")]
        head = text[:len(JA_BAD_ARCHIVE)]
        self.assertEqual(len(head), len(JA_BAD_ARCHIVE), text)
        self.assertTrue(all(s == j or s == "?" for s, j in zip(head, JA_BAD_ARCHIVE)), head)
        self.assertGreater(head.count("?"), 40, head)
        self.assertEqual(stdout.count("\r\n"), stdout.count("\n"), "standard output keeps its CR LF line ends")

        # The file: the same records, the Japanese text itself.
        lines = read_log(log)
        fields = self.header(lines[0], package, ["/q", "/l", "ja-JP"])
        self.assertEqual(fields[3], "culture: ja-JP")
        self.assertEqual(fields[4], "user interface: /q")
        found = records(lines[1:])
        # The box's two records, then the run's end.
        self.assertEqual(len(found), 3, lines)
        self.assertEqual(found[2], ("error", "The run ends with exit code 536875012 (0x20001004): "
                                             "the package check failed: the package is cut or grown."))
        level, message = found[0]
        self.assertEqual(level, "error")
        self.assertTrue(message.startswith("MessageBox: text='" + JA_BAD_ARCHIVE), message)
        self.assertTrue(message.endswith("', type=16"), message)
        # The file holds what standard output shows, with the characters it could not.
        self.assertEqual(len(message), len(shown))
        self.assertTrue(all(s == m or s == "?" for s, m in zip(shown, message)), (shown, message))
        self.assertEqual(found[1], ("error", SKIPPED))

    def test_failed_extraction_is_recorded_with_a_header_naming_the_run(self):
        log = self.path("logs", "setup.log")
        os.makedirs(os.path.dirname(log))
        archive = sfxtest.make_archive({"setup.exe": probe_bytes(),
                                        "data/random.bin": random.Random(11).randbytes(64 << 10)},
                                       self.path("payload.7z"))
        built = sfxtest.build_package(f"[main]\nProductName=Log Test\nLogFile={sfxtest.win_path(log)}\n",
                                      archive, self.path("built.exe"))
        with open(built, "rb") as f:
            parts = Package(f.read())
        package = self.path("Setup.exe")
        with open(package, "wb") as f:  # the archive cut in its data, the size stamp following
            f.write(parts.join(archive=parts.archive[:32 + 4000]))
        result = self.run_wine(package, ["/q"], env=self.env())
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertFalse(os.path.exists(self.probe), "the setup ran")

        lines = read_log(log)
        fields = self.header(lines[0], package, ["/q"])
        self.assertEqual(fields[3], "culture: (default)")
        self.assertEqual(fields[4], "user interface: /q")
        found = records(lines[1:])
        failures = [text for level, text in found if text.startswith("The extraction failed: ")]
        self.assertEqual(len(failures), 1, found)
        self.assertGreater(len(failures[0]), len("The extraction failed: ") + 5, failures[0])
        self.assertIn(("error", failures[0]), found)
        # The run record is for the file alone.
        self.assertNotIn("The extraction failed", result.stdout)
        # What standard output shows, the file holds too.
        for message in log_messages(result.stdout):
            self.assertIn(message, [text for _, text in found])

    def test_successful_silent_run_records_the_setup_and_its_exit_code_and_prints_nothing(self):
        package = self.package("[main]\nProductName=Log Test\nSetupParams=/from-config\n"
                               "LogFile=[TempFolder]Acme-Setup.log\n")
        log = os.path.join(self.temp, "Acme-Setup.log")
        for run in (1, 2):
            with self.subTest(run=run):
                if os.path.exists(self.probe):
                    os.remove(self.probe)
                result = self.run_wine(package, ["/q", "/extra"], env=self.env())
                self.assertExitCode(result, SETUP_EXIT)
                self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the setup did not run")
                self.assertEqual(result.stdout, "", "a successful silent run prints nothing")

                lines = read_log(log)
                headers = [i for i, line in enumerate(lines) if line.startswith("sfxstub ")]
                self.assertEqual(len(headers), run, "each run appends its own part")
                self.header(lines[headers[-1]], package, ["/q", "/extra"])
                found = records(lines[headers[-1] + 1:])
                starts = [text for level, text in found if text.startswith("Starting the setup: ")]
                self.assertEqual(len(starts), 1, found)
                self.assertRegex(starts[0], r'^Starting the setup: ".*\\setup\.exe" .*/from-config.*/extra')
                self.assertIn(("info", f"The setup ended with exit code {SETUP_EXIT} (0x{SETUP_EXIT:08X})."), found)
                self.assertLess(found.index(("info", starts[0])),
                                found.index(("info", f"The setup ended with exit code {SETUP_EXIT} "
                                                     f"(0x{SETUP_EXIT:08X}).")))

    def test_a_log_file_that_cannot_be_written_changes_nothing_else(self):
        folder = self.path("a-folder.log")
        os.makedirs(folder)
        drive = missing_drive()
        places = {
            "missing drive": f"{drive}:\\no such folder\\setup.log",
            "missing folder": sfxtest.win_path(self.path("no-such-folder", "setup.log")),
            "a folder": sfxtest.win_path(folder),
        }
        baseline = self.run_wine(self.package("[main]\nProductName=Log Test\n", "Plain.exe"), ["/q"],
                                 env=self.env())
        self.assertExitCode(baseline, SETUP_EXIT)
        for name, place in places.items():
            with self.subTest(name):
                os.remove(self.probe)
                package = self.package(f"[main]\nProductName=Log Test\nLogFile={place}\n")
                result = self.run_wine(package, ["/q"], env=self.env())
                self.assertExitCode(result, baseline.code)
                self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the setup did not run")
                self.assertEqual(result.stdout, baseline.stdout)
                self.assertEqual(os.listdir(folder), [])
                self.assertFalse(os.path.exists(self.path("no-such-folder")), "a folder was created")

    def test_a_log_path_through_a_link_or_to_nowhere_is_refused_and_the_run_goes_on(self):
        """The stub may run elevated: a program of the user could have made a
        folder on the log's way a link to a folder of the system. Linux
        symbolic links under Z: are links (reparse points) to Windows
        programs. Each path is refused on standard output, nothing is written
        through the link or into the current folder, and the setup runs."""
        outside = self.path("outside")
        os.makedirs(outside)
        linked = self.path("linked")
        os.symlink(outside, linked)
        linked_temp = self.path("linked-temp")
        os.symlink(self.temp, linked_temp)
        current = self.path("current")
        os.makedirs(current)
        cases = [
            ("a linked parent folder", sfxtest.win_path(os.path.join(linked, "setup.log")), {}, linked),
            ("a deeper linked parent folder", sfxtest.win_path(os.path.join(linked, "deeper", "setup.log")), {},
             linked),
            ("a linked TEMP", "[TempFolder]Acme-Setup.log",
             {"TEMP": sfxtest.win_path(linked_temp), "TMP": sfxtest.win_path(linked_temp)}, linked_temp),
            # GetTempPathW gives no folder that does not exist: [TempFolder]
            # expands to nothing, and the path that is left is relative.
            ("a TEMP whose folder is missing", "[TempFolder]Acme-Setup.log",
             {"TEMP": sfxtest.win_path(self.path("no", "temp")), "TMP": sfxtest.win_path(self.path("no", "temp"))},
             None),
        ]
        os.makedirs(os.path.join(outside, "deeper"))
        for name, log, extra, link in cases:
            with self.subTest(name):
                if os.path.exists(self.probe):
                    os.remove(self.probe)
                package = self.package(f"[main]\nProductName=Log Test\nLogFile={log}\n")
                result = self.run_wine(package, ["/q"], env=self.env(**extra), cwd=current)
                self.assertExitCode(result, SETUP_EXIT)
                self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the setup did not run")
                self.assertEqual(entries(outside), ["deeper"], "something was written through the link")
                self.assertEqual(os.listdir(current), [], "something was written into the current folder")
                self.assertNotIn("Acme-Setup.log", os.listdir(self.temp))
                refusals = [m for m in log_messages(result.stdout) if m.startswith("The log file ")]
                self.assertEqual(len(refusals), 1, result.stdout)
                self.assertIn(" is not used: ", refusals[0])
                if link is not None:
                    self.assertIn(f'the folder "{sfxtest.win_path(link)}" is a link', refusals[0])

        # An empty TEMP and TMP do not make [TempFolder] expand to nothing:
        # GetTempPathW falls back to the user's profile folder, an absolute
        # path, where the log goes; the current folder gets nothing.
        os.remove(self.probe)
        profiles = os.path.join(sfxtest.config().wine_dir, "prefix", "drive_c", "users")
        fallback = [os.path.join(profiles, user, "Acme-Setup.log") for user in os.listdir(profiles)]
        for path in fallback:
            if os.path.exists(path):
                os.remove(path)
        package = self.package("[main]\nProductName=Log Test\nLogFile=[TempFolder]Acme-Setup.log\n")
        result = self.run_wine(package, ["/q"], env=self.env(TEMP="", TMP=""), cwd=current)
        self.assertExitCode(result, SETUP_EXIT)
        self.assertIsNotNone(sfxtest.read_probe_report(self.probe), "the setup did not run")
        self.assertEqual(os.listdir(current), [], "something was written into the current folder")
        written = [path for path in fallback if os.path.exists(path)]
        self.assertEqual(len(written), 1, fallback)
        self.header(read_log(written[0])[0], package, ["/q"])
        os.remove(written[0])

        # The same place without the link: the log is written.
        log = os.path.join(outside, "setup.log")
        os.remove(self.probe)
        result = self.run_wine(self.package(f"[main]\nProductName=Log Test\nLogFile={sfxtest.win_path(log)}\n"),
                               ["/q"], env=self.env(), cwd=current)
        self.assertExitCode(result, SETUP_EXIT)
        self.assertEqual(result.stdout, "")
        self.header(read_log(log)[0], self.path("Setup.exe"), ["/q"])


if __name__ == "__main__":
    unittest.main()
