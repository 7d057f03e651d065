"""The product's identity in a package: the icon, version strings and
numbers and execution level that sfxpack build puts into the stub are what
Windows reads (GetFileVersionInfoW, ExtractIconExW, LoadImageW, through
fixtures/identity_probe.c), the package still extracts and starts its setup,
and a signed package passes osslsigncode verify and sfxpack verify."""

import hashlib
import os
import shutil
import struct
import subprocess
import unittest
import zlib

import sfxtest
from sfxtest import SfxTestCase

SETUP_EXIT = 3010
IDENTITY = ["--version-info", "FileVersion=2.3.4.5", "--version-info", "ProductVersion=2024 beta",
            "--version-info", "ProductName=Zorbix Suite \u2713", "--version-info", "CompanyName=Zorbix Ltd",
            "--version-info", "Comments=packed for the tests", "--execution-level", "asInvoker"]


def png(size, seed):
    """A PNG of noise, which does not compress: the stub's resources grow by
    more than a section alignment and the base relocations after them move."""
    noise = b"".join(hashlib.sha256(seed + i.to_bytes(4, "little")).digest() for i in range(size * size * 4 // 32))
    row = size * 4
    raw = b"".join(b"\0" + noise[y * row:(y + 1) * row] for y in range(size))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def dib(size, bgra):
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    return header + bytes(bgra) * size * size + b"\0" * ((size + 31) // 32) * 4 * size


def write_icon(out):
    """An .ico of a 16 and a 32 pixel bitmap and a 256 pixel PNG image."""
    images = [(16, dib(16, (0, 0, 255, 255))), (32, dib(32, (0, 255, 0, 255))), (256, png(256, b"identity"))]
    data = struct.pack("<HHH", 0, 1, len(images))
    body = b""
    for size, image in images:
        side = 0 if size == 256 else size
        data += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(image), 6 + 16 * len(images) + len(body))
        body += image
    with open(out, "wb") as f:
        f.write(data + body)
    return out


def probe_exe():
    return sfxtest.fixture_exe("identity_probe", ["-lversion", "-lgdi32"])


class IdentityTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        with open(sfxtest.win_bin("setupprobe.exe"), "rb") as f:
            archive = sfxtest.make_archive({"setup.exe": f.read()}, self.path("payload.7z"))
        self.icon = write_icon(self.path("product.ico"))
        self.package = sfxtest.build_package("[main]\nProductName=Identity\n", archive, self.path("Setup.exe"),
                                             ["--icon", self.icon, *IDENTITY], force=False)

    def identity(self, exe):
        report = self.path("identity.txt")
        result = self.run_wine(probe_exe(), [sfxtest.win_path(report), sfxtest.win_path(exe)])
        self.assertExitCode(result, 0)
        facts = {}
        with open(report, encoding="utf-8") as f:
            for line in f.read().splitlines():
                key, _, value = line.partition("=")
                facts[key] = value
        self.assertEqual(facts.get("end"), "1")
        return facts

    def assertIdentity(self, exe):
        facts = self.identity(exe)
        self.assertEqual(facts["fixed"], "2.3.4.5 1.6.2.0", "a text ProductVersion keeps the fixed numbers")
        self.assertEqual(facts["string.FileVersion"], "2.3.4.5")
        self.assertEqual(facts["string.ProductVersion"], "2024 beta")
        self.assertEqual(facts["string.ProductName"], "Zorbix Suite \u2713")
        self.assertEqual(facts["string.CompanyName"], "Zorbix Ltd")
        self.assertEqual(facts["string.Comments"], "packed for the tests")
        self.assertEqual(facts["string.FileDescription"], "Setup Self-Extractor", "keys not given stay")
        self.assertEqual(facts["string.KV_StubVersion"], "1.6.2.0")
        self.assertEqual(facts["string.KV_Culture"], "en-II")
        self.assertEqual(facts["string.KV_StubConfig"], "Release")
        self.assertEqual(facts["extracted"], "1 1")
        self.assertEqual(facts["icon.16"], "16 16")
        self.assertEqual(facts["icon.32"], "32 32")
        self.assertEqual(facts["icon.256"], "256 256")

    def assertSetupRuns(self, package, args=("/q",)):
        report = self.path("probe.txt")
        if os.path.exists(report):
            os.remove(report)
        env = {"SFX_PROBE_REPORT": sfxtest.win_path(report), "SFX_PROBE_EXIT": str(SETUP_EXIT)}
        result = self.run_wine(package, list(args), timeout=120, env=env)
        self.assertIsNotNone(sfxtest.read_probe_report(report), f"the setup did not run\n{result.stdout}")
        self.assertExitCode(result, SETUP_EXIT)

    def test_windows_reads_the_identity_and_the_package_starts_its_setup(self):
        stub_size = os.path.getsize(sfxtest.win_bin("sfxstub.exe"))
        self.assertGreater(os.path.getsize(self.package), stub_size + 256 * 1024, "the resources grew")
        self.assertIdentity(self.package)
        self.assertSetupRuns(self.package)
        # The normal level too: the progress window, then the setup.
        self.assertSetupRuns(self.package, ())
        inspect = subprocess.run([sfxtest.config().pack, "inspect", self.package], capture_output=True, text=True,
                                 check=True)
        self.assertIn("icon 128:      16x16, 32x32, 256x256\n", inspect.stdout)
        self.assertIn("execution:     asInvoker\n", inspect.stdout)

    def test_signed_package_verifies_and_runs(self):
        if shutil.which("osslsigncode") is None:
            raise unittest.SkipTest("no osslsigncode")
        signed = self.path("Signed.exe")
        cert = sfxtest.sign_package(self.package, signed, self.work)
        verified = subprocess.run(["osslsigncode", "verify", "-in", signed, "-CAfile", cert], capture_output=True,
                                  text=True)
        self.assertEqual(verified.returncode, 0, verified.stdout + verified.stderr)
        self.assertIn("Signature verification: ok", verified.stdout)
        checked = subprocess.run([sfxtest.config().pack, "verify", signed], capture_output=True, text=True)
        self.assertEqual(checked.returncode, 0, checked.stdout + checked.stderr)
        self.assertIdentity(signed)
        self.assertSetupRuns(signed)


if __name__ == "__main__":
    unittest.main()
