"""The package check under Wine: a package stamped by sfxpack passes, a cut
or extended one is refused before anything is extracted, a signed package
is checked through its certificate table, and /e skips the check."""

import hashlib
import os
import shutil
import struct
import unittest

import sfxtest
from sfxtest import SfxTestCase

BAD_PACKAGE = 0x20001004
BAD_ARCHIVE_TEXT = "The setup file is corrupted."


def read_bytes(path):
    with open(path, "rb") as f:
        return f.read()


def size_lines(expected, actual):
    return f"Expected file size: {expected}\nActual file size: {actual}"


class PackageCheckTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        archive = sfxtest.make_archive({"setup.txt": "payload\n", "data/more.bin": bytes(range(256)) * 40},
                                       self.path("payload.7z"))
        self.archive = archive
        self.package = sfxtest.build_package("[main]\nProductName=Checked\n", archive, self.path("Setup.exe"))

    def run_extract_only(self, package, *extra):
        out = self.path("out")
        result = self.run_wine(package, [*extra, "/x", sfxtest.win_path(out), "/q"])
        return result, out

    def resize(self, delta):
        with open(self.package, "r+b") as f:
            f.seek(0, os.SEEK_END)
            size = f.tell()
            if delta < 0:
                f.truncate(size + delta)
            else:
                f.write(b"\0" * delta)
        return size

    def test_stamped_package_passes(self):
        result, out = self.run_extract_only(self.package)
        self.assertExitCode(result, 0)
        self.assertTrue(os.path.isfile(os.path.join(out, "setup.txt")))

    def test_cut_or_extended_package_is_refused_with_both_sizes(self):
        for delta in (-1, +1):
            with self.subTest(delta=delta):
                self.package = sfxtest.build_package("[main]\n", self.archive, self.path(f"Setup{delta}.exe"))
                size = self.resize(delta)
                result, out = self.run_extract_only(self.package)
                self.assertExitCode(result, BAD_PACKAGE)
                self.assertIn(BAD_ARCHIVE_TEXT, result.stdout)
                self.assertIn(size_lines(size, size + delta), result.stdout)
                self.assertFalse(os.path.exists(out), "nothing may be extracted")

    def test_package_without_the_size_resource_is_refused(self):
        # The resource directory names the resource as a counted UTF-16 string;
        # renaming it there removes the resource for the stub.
        name = struct.pack("<H", 11) + "_KVR_VERIFY".encode("utf-16-le")
        with open(self.package, "r+b") as f:
            data = f.read()
            at = data.find(name)
            self.assertGreater(at, 0)
            self.assertEqual(data.find(name, at + 1), -1)
            f.seek(at + len(name) - 2)
            f.write("Z".encode("utf-16-le"))
        result, out = self.run_extract_only(self.package)
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertIn("MessageBox: text='Resource _KVR_VERIFY is not found.', type=16", result.stdout)
        self.assertFalse(os.path.exists(out))

    def test_signed_package_passes_through_its_certificate_table(self):
        signed = self.path("Signed.exe")
        sfxtest.sign_package(self.package, signed, self.work)
        result, out = self.run_extract_only(signed)
        self.assertExitCode(result, 0)
        self.assertTrue(os.path.isfile(os.path.join(out, "setup.txt")))

        size = os.path.getsize(signed)
        with open(signed, "ab") as f:
            f.write(b"\0")
        result, _ = self.run_extract_only(signed)
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertIn(size_lines(size, size + 1), result.stdout)

    def digest_pieces(self, package):
        """(offset of the configuration block's start marker, offset of the
        archive, offset of the data trailer or None) in package."""
        data = read_bytes(package)
        start = data.find(b";!@Install@!UTF-8!")
        archive = data.find(b";!@InstallEnd@!", start) + len(";!@InstallEnd@!")
        trailer = data.find("##DATA##".encode("utf-16-le"), archive)
        return start, archive, (trailer if trailer >= 0 else None)

    def test_a_byte_changed_after_the_image_is_refused_before_anything_runs(self):
        """sfxpack stamps the SHA-256 of everything after the stub's image;
        one byte changed in the start marker, the enciphered block, the end
        marker, the archive's header or end, or the data trailer makes the
        stub refuse the package with the damaged-package message before
        anything is extracted, even where the configuration still reads."""
        package = sfxtest.build_package("[main]\nProductName=Checked\n", self.archive, self.path("Base.exe"),
                                        ["--data", "KEY=value"])
        start, archive, trailer = self.digest_pieces(package)
        size = os.path.getsize(package)
        cases = {"start marker": start + 1, "block": start + 18 + 20, "end marker": archive - 3,
                 "archive header": archive + 12, "archive end": trailer - 40, "data trailer": trailer + 20,
                 "last byte": size - 1}
        for name, offset in cases.items():
            with self.subTest(piece=name):
                changed = self.path(f"Changed-{name.replace(' ', '-')}.exe")
                data = bytearray(read_bytes(package))
                data[offset] ^= 0x01
                with open(changed, "wb") as f:
                    f.write(data)
                result, out = self.run_extract_only(changed)
                self.assertExitCode(result, BAD_PACKAGE)
                self.assertIn(f"MessageBox: text='{BAD_ARCHIVE_TEXT}", result.stdout)
                self.assertFalse(os.path.exists(out), "nothing may be extracted")
        result, out = self.run_extract_only(package)
        self.assertExitCode(result, 0)

    def test_a_signed_package_keeps_its_digest(self):
        """Signing appends the certificate table (and pads to 8 bytes) after
        the digest's bytes: the signed package runs; one byte of its archive
        changed is refused."""
        signed = self.path("Signed.exe")
        sfxtest.sign_package(self.package, signed, self.work)
        self.assertGreater(os.path.getsize(signed), os.path.getsize(self.package))
        result, out = self.run_extract_only(signed)
        self.assertExitCode(result, 0)
        _, archive, _ = self.digest_pieces(signed)
        data = bytearray(read_bytes(signed))
        data[archive + 40] ^= 0x01
        changed = self.path("SignedChanged.exe")
        with open(changed, "wb") as f:
            f.write(data)
        shutil.rmtree(out)
        result, out = self.run_extract_only(changed)
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertFalse(os.path.exists(out))

    def test_a_package_without_a_digest_runs_as_before(self):
        """A package made by an sfxpack that stamps no digest (the resource
        left all zero) or with a stub that has no digest resource runs."""
        name = struct.pack("<H", 11) + "_KVR_DIGEST".encode("utf-16-le")
        for case in ("zero", "no resource"):
            with self.subTest(case=case):
                package = self.path(f"Old-{case.replace(' ', '-')}.exe")
                data = bytearray(read_bytes(self.package))
                at = data.find(name)
                self.assertGreater(at, 0)
                if case == "no resource":
                    data[at + len(name) - 2:at + len(name)] = "Z".encode("utf-16-le")
                else:
                    stamp = self.digest_stamp_offset(data)
                    data[stamp:stamp + 40] = bytes(40)
                with open(package, "wb") as f:
                    f.write(data)
                result, out = self.run_extract_only(package)
                self.assertExitCode(result, 0)
                self.assertTrue(os.path.isfile(os.path.join(out, "setup.txt")))

    def digest_stamp_offset(self, data):
        """Where the 40 stamped bytes lie: the covered size, then the SHA-256
        of the bytes from the start marker on."""
        start = self.digest_pieces(self.package)[0]
        at = bytes(data).find(hashlib.sha256(bytes(data[start:])).digest())
        self.assertGreater(at, 8)
        return at - 8

    def test_external_archive_skips_the_check(self):
        self.resize(-100)  # a cut download can still extract another archive
        result, out = self.run_extract_only(self.package, "/e", sfxtest.win_path(self.archive))
        self.assertExitCode(result, 0)
        self.assertTrue(os.path.isfile(os.path.join(out, "data", "more.bin")))


if __name__ == "__main__":
    unittest.main()
