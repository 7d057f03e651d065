"""The stub's two-pass link (tools/gc-link.py): unused code is dropped, the
unwind information of what is kept still works under Wine, and the check
after the link refuses an image whose unwind information leads nowhere."""

import importlib.util
import os
import shutil
import struct
import subprocess
import sys
import unittest

import sfxtest
from sfxtest import SfxTestCase

HERE = os.path.dirname(os.path.abspath(__file__))
COMPILER = shutil.which("i686-w64-mingw32-g++-posix")
EXPECTED_OUTPUT = [
    "unwound inner",
    "unwound middle",
    "caught depth 2",
    "caught logic_error",
    "caught again",
    "caught int 7",
]
UNUSED_TEXT = b"unwind-probe: this text is never used"


def load_gc_link():
    spec = importlib.util.spec_from_file_location("gc_link", os.path.join(sfxtest.config().tools, "gc-link.py"))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


@unittest.skipIf(COMPILER is None, "the mingw-w64 compiler is not installed")
class GcLinkTests(SfxTestCase):
    def link(self, name, launcher):
        """The probe program compiled with one section per function and
        linked with --gc-sections, through the launcher or directly."""
        obj = self.path("unwind_probe.o")
        if not os.path.exists(obj):
            subprocess.run([COMPILER, "-std=c++17", "-Os", "-ffunction-sections", "-fdata-sections", "-c",
                            os.path.join(HERE, "fixtures", "unwind_probe.cpp"), "-o", obj], check=True)
        exe = self.path(name)
        command = [COMPILER, "-static", "-s", "-Wl,--gc-sections", obj, "-o", exe]
        if launcher:
            command = [sys.executable, os.path.join(sfxtest.config().tools, "gc-link.py"),
                       "--work", self.path("gc-link"), "--"] + command
        subprocess.run(command, check=True)
        return exe

    def test_the_two_pass_link_drops_unused_code_and_exceptions_still_unwind(self):
        plain = self.link("plain.exe", launcher=False)
        collected = self.link("collected.exe", launcher=True)
        for exe in (plain, collected):
            result = sfxtest.run_wine(exe)
            self.assertEqual(result.code, 0, exe)
            self.assertEqual(result.stdout.split(), " ".join(EXPECTED_OUTPUT).split(), exe)
        # The default script keeps the unused function through its unwind
        # information; the two-pass link does not.
        with open(plain, "rb") as file:
            self.assertIn(UNUSED_TEXT, file.read())
        with open(collected, "rb") as file:
            self.assertNotIn(UNUSED_TEXT, file.read())
        self.assertLess(os.path.getsize(collected), os.path.getsize(plain))
        gc_link = load_gc_link()
        self.assertEqual(gc_link.check_frames(collected), [])
        # The frame list is compacted: no description of discarded code is
        # left, and far fewer CIEs than the objects brought along.
        counts = {}
        for exe in (plain, collected):
            records = list(gc_link.frame_records(gc_link.Image(exe)))
            counts[exe] = sum(1 for r in records if r["kind"] == "CIE")
            if exe == collected:
                self.assertTrue(all(r["raw_start"] != 0 for r in records if r["kind"] == "FDE"))
        self.assertLess(counts[collected] * 4, counts[plain])

    def test_the_check_refuses_unwind_information_that_leads_nowhere(self):
        gc_link = load_gc_link()
        exe = self.link("collected.exe", launcher=True)
        image = gc_link.Image(exe)
        records = list(gc_link.frame_records(image))
        fde = next(r for r in records if r["kind"] == "FDE" and r["raw_start"] != 0)
        cie = next(r for r in records if r["kind"] == "CIE" and r["has_personality"])
        cases = [
            # An FDE whose start address leads into its own section.
            ("starts outside code", fde["start_field"], struct.pack("<i", -8)),
            # A personality pointer that leads to a slot holding 0.
            ("personality pointer leads nowhere", cie["personality_field"], struct.pack("<i", 0)),
        ]
        for problem, position, replacement in cases:
            with self.subTest(problem):
                broken = self.path("broken.exe")
                data = bytearray(image.data)
                data[position:position + len(replacement)] = replacement
                with open(broken, "wb") as file:
                    file.write(data)
                found = gc_link.check_frames(broken)
                self.assertTrue(any(problem in line for line in found), found)

    def test_a_replacement_in_the_linker_script_that_does_not_apply_fails_the_link(self):
        gc_link = load_gc_link()
        script = gc_link.default_script(COMPILER)
        cases = [
            (gc_link.probe_script, "KEEP(*(.eh_frame*))"),
            (gc_link.probe_script, "KEEP (*(.gcc_except_table))"),
            (lambda text: gc_link.final_script(text, []), "KEEP(*(.eh_frame*))"),
            (lambda text: gc_link.final_script(text, []), "SECTIONS\n{\n"),
        ]
        for rewrite, text in cases:
            with self.subTest(text):
                rewrite(script)  # the default script has every text
                with self.assertRaises(SystemExit) as failure:
                    rewrite(script.replace(text, ""))
                self.assertIn(repr(text), str(failure.exception))

    def test_the_rewrite_refuses_an_image_whose_file_offsets_it_would_not_move(self):
        gc_link = load_gc_link()
        exe = self.link("collected.exe", launcher=True)
        image = gc_link.Image(exe)
        cases = [
            ("debug directory", image.optional + 96 + 8 * 6, struct.pack("<II", 0x1000, 28)),
            ("certificate table", image.optional + 96 + 8 * 4, struct.pack("<II", 0x400, 8)),
            ("COFF symbol table", image.coff + 8, struct.pack("<I", 0x400)),
        ]
        for problem, position, replacement in cases:
            with self.subTest(problem):
                refused = self.path("refused.exe")
                data = bytearray(image.data)
                data[position:position + len(replacement)] = replacement
                with open(refused, "wb") as file:
                    file.write(data)
                with self.assertRaises(ValueError) as failure:
                    gc_link.compact_frames(refused, 0)
                self.assertIn(problem, str(failure.exception))
                with open(refused, "rb") as file:
                    self.assertEqual(file.read(), bytes(data))


if __name__ == "__main__":
    unittest.main()
