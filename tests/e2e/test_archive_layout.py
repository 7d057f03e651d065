"""Where the archive lies and what it declares.

Archive far into the package: a package may carry several MiB between its
stub and its configuration block (a larger stub, resources, padding from a
packaging step), as long as the block lies within the first 20 MiB. The
archive then begins far beyond the point where a search for the 7z
signature would give up; the stub must open the archive where the block
ends, not wherever it finds a signature. The packages are built by putting
zero bytes before the block of one sfxpack package and stamping the new size,
so that the stub's size check passes and only the archive's position
differs. `sfxpack verify` and the run must agree: a package that verify
accepts extracts and runs its setup; one it refuses is refused by the stub.

Entry sizes that wrap around: a 7z archive declares the unpacked size of each
entry as a 64-bit number; 2^62 + 2^62 + 2^63 is 2^64, which is 0 in 64 bits,
so with the setup program beside them the plain sum is just the setup's size
and the free-space check would let the extraction start. The archive is
written by hand (7zz would never make one): every entry is a folder of its
own with the Copy method, the huge ones with 16 packed bytes. 7zz lists the
sizes, which shows that the archive opens and the refusal is the free-space
check's, not a failure to read the header. The stub must refuse it before it
writes a single file: at /q with TEMP in the test's folder, and with /x into
a folder of the test (an extract-only run keeps what it wrote before a
failure, so a file written there stays visible).
"""

import os
import random
import struct
import subprocess
import threading
import unittest
import zlib

import sfxtest
from sfxtest import SfxTestCase
from test_damaged_packages import BAD_PACKAGE, END_MARKER, SETUP_EXIT, START_MARKER, Package
from test_progress import probe_bytes, temp_folders

MIB = 1 << 20
LIMIT_SECONDS = 120
CONFIG_ARG = "from-the-configuration"
CONFIG = f"[main]\nProductName=Archive Layout Test\nSetupParams={CONFIG_ARG}\n".encode()
SEVEN_ZIP_SIGNATURE = b"7z\xbc\xaf\x27\x1c"
# Where the archive begins, from the start of the package. Just below 8 MiB
# and at 8 MiB a signature search still finds it; beyond that only the
# configuration block's end tells where it is.
ARCHIVE_OFFSETS = [
    ("archive at 7.9 MiB", int(7.9 * MIB)),
    ("archive at 8 MiB", 8 * MIB),
    ("archive at 9 MiB", 9 * MIB),
    ("archive at 19 MiB", 19 * MIB),
]
HUGE_SIZES = [("huge-1.bin", 1 << 62), ("huge-2.bin", 1 << 62), ("huge-3.bin", 1 << 63)]


def seven_zip_number(value):
    """A 7z NUMBER: the count of leading one bits of the first byte is the
    count of bytes that follow (little-endian); the first byte's remaining
    bits hold the value's highest bits."""
    for extra in range(8):
        if value < (1 << (7 - extra)) << (8 * extra):
            first = ((0xFF << (8 - extra)) & 0xFF) | (value >> (8 * extra))
            return bytes([first]) + (value & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")
    return b"\xff" + value.to_bytes(8, "little")


def copy_archive(entries):
    """A 7z archive of (name, declared unpacked size, packed bytes) entries,
    each a folder of its own with the Copy method; the header is not packed.
    A declared size larger than the packed bytes makes a damaged entry."""
    number = seven_zip_number
    packed = b"".join(data for _, _, data in entries)
    count = number(len(entries))
    header = bytearray(b"\x01")  # Header
    header += b"\x04"  # MainStreamsInfo
    header += b"\x06" + number(0) + count  # PackInfo: position, stream count
    header += b"\x09" + b"".join(number(len(data)) for _, _, data in entries) + b"\x00"
    header += b"\x07\x0b" + count + b"\x00"  # UnpackInfo, Folder, not external
    header += b"\x01\x01\x00" * len(entries)  # one coder; simple, 1-byte id; id 00 = Copy
    header += b"\x0c" + b"".join(number(size) for _, size, _ in entries) + b"\x00"  # CodersUnpackSize
    header += b"\x00"  # end of MainStreamsInfo
    names = b"".join(name.encode("utf-16-le") + b"\0\0" for name, _, _ in entries)
    header += b"\x05" + count  # FilesInfo
    header += b"\x11" + number(len(names) + 1) + b"\x00" + names  # names, not external
    header += b"\x00"  # end of FilesInfo
    header += b"\x00"  # end of Header
    start = struct.pack("<QQI", len(packed), len(header), zlib.crc32(header))
    return SEVEN_ZIP_SIGNATURE + b"\x00\x04" + struct.pack("<I", zlib.crc32(start)) + start + packed + bytes(header)


class ArchiveLayoutTests(SfxTestCase):
    def probe_env(self, probe, temp):
        os.makedirs(temp, exist_ok=True)
        return {"SFX_PROBE_REPORT": sfxtest.win_path(probe), "SFX_PROBE_EXIT": str(SETUP_EXIT),
                "TEMP": sfxtest.win_path(temp), "TMP": sfxtest.win_path(temp)}

    def assertNotCrashed(self, result, what):
        shown = "none" if result.code is None else hex(result.code)
        self.assertFalse(result.code is None or result.code >= 0xC0000000,
                         f"{what}: ended with {shown}\n{result.stdout}{result.stderr}")

    def test_archive_far_into_the_package_is_extracted_or_refused_with_verify(self):
        archive = sfxtest.make_archive(
            {"setup.exe": probe_bytes(), "data/random.bin": random.Random(5).randbytes(64 << 10)},
            self.path("payload.7z"))
        with open(sfxtest.build_package(CONFIG, archive, self.path("built.exe")), "rb") as f:
            package = Package(f.read())
        archive_offset = len(package.stub) + len(START_MARKER) + len(package.block) + len(END_MARKER)
        wine_before = temp_folders()
        outcomes = []
        for index, (name, offset) in enumerate(ARCHIVE_OFFSETS):
            with self.subTest(name):
                data = package.join(before_block=bytes(offset - archive_offset))
                self.assertEqual(data[offset:offset + len(SEVEN_ZIP_SIGNATURE)], SEVEN_ZIP_SIGNATURE)
                path = self.path(f"case{index}.exe")
                with open(path, "wb") as f:
                    f.write(data)
                verify = subprocess.run([sfxtest.config().pack, "verify", path], stdout=subprocess.PIPE,
                                        stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)
                accepted = verify.returncode == 0
                probe = self.path(f"probe{index}.txt")
                temp = self.path(f"temp{index}")
                result = self.run_wine(path, ["/q"], timeout=LIMIT_SECONDS, env=self.probe_env(probe, temp))
                outcomes.append((name, accepted, result.code))
                self.assertNotCrashed(result, name)
                report = sfxtest.read_probe_report(probe)
                verdict = f"{name}: sfxpack verify {'accepts' if accepted else 'refuses'} it:\n" \
                          f"{verify.stdout.decode(errors='replace')}"
                if accepted:
                    self.assertExitCode(result, SETUP_EXIT)
                    self.assertIsNotNone(report, f"{verdict}but the setup did not run")
                    self.assertIn(CONFIG_ARG, report.args, f"{name}: configuration not applied")
                else:
                    self.assertExitCode(result, BAD_PACKAGE)
                    self.assertIsNone(report, f"{verdict}but the setup ran")
                self.assertEqual(os.listdir(temp), [], f"{name}: extraction folder left behind")
        self.assertEqual(temp_folders() - wine_before, set(), "extraction folders left in Wine's temp folder")
        print("\narchive layout:")
        for name, accepted, code in outcomes:
            print(f"  {name}: verify {'accepts' if accepted else 'refuses'}, run ends with "
                  f"{'none' if code is None else hex(code)}")

    def listed_sizes(self, archive):
        """{path: size} as `7zz l -slt` lists the archive."""
        done = subprocess.run([sfxtest.config().sevenzip, "l", "-slt", archive], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL, timeout=60)
        text = done.stdout.decode(errors="replace")
        self.assertEqual(done.returncode, 0, f"7zz cannot list the crafted archive:\n{text}")
        entries = text.split("\n----------\n", 1)[-1].split("\n\n")
        sizes = {}
        for entry in entries:
            fields = dict(line.split(" = ", 1) for line in entry.splitlines() if " = " in line)
            if "Path" in fields and "Size" in fields:
                sizes[fields["Path"]] = int(fields["Size"])
        return sizes

    def test_entry_sizes_that_wrap_around_are_refused_before_anything_is_written(self):
        setup = probe_bytes()
        entries = [("setup.exe", len(setup), setup)]
        entries += [(name, size, b"\xa5" * 16) for name, size in HUGE_SIZES]
        archive = self.path("wrapping.7z")
        with open(archive, "wb") as f:
            f.write(copy_archive(entries))
        declared = {name: size for name, size, _ in entries}
        self.assertEqual(self.listed_sizes(archive), declared)
        self.assertEqual(sum(declared.values()) % (1 << 64), len(setup), "the sizes do not wrap around")
        package = sfxtest.build_package(CONFIG, archive, self.path("wrapping.exe"))
        wine_before = temp_folders()

        # /q: the extraction folder in TEMP. Its files are looked for while the
        # package runs as well, since a failed run removes the folder.
        temp = self.path("temp-q")
        probe = self.path("probe-q.txt")
        env = self.probe_env(probe, temp)
        seen = set()
        done = threading.Event()

        def watch():
            while not done.is_set():
                for _, _, files in os.walk(temp):
                    seen.update(files)
                done.wait(0.005)

        watcher = threading.Thread(target=watch, daemon=True)
        watcher.start()
        try:
            result = self.run_wine(package, ["/q"], timeout=LIMIT_SECONDS, env=env)
        finally:
            done.set()
            watcher.join()
        self.assertNotCrashed(result, "/q")
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertIsNone(sfxtest.read_probe_report(probe), "/q: the setup ran")
        self.assertEqual(seen & set(declared), set(), "/q: entries were written before the refusal")
        self.assertEqual(os.listdir(temp), [], "/q: extraction folder left behind")

        # /x: an extract-only run keeps what it wrote, so any entry written
        # before the refusal is still there afterwards.
        target = self.path("x", "out")
        temp = self.path("temp-x")
        probe = self.path("probe-x.txt")
        result = self.run_wine(package, ["/x", sfxtest.win_path(target), "/q"], timeout=LIMIT_SECONDS,
                               env=self.probe_env(probe, temp))
        self.assertNotCrashed(result, "/x")
        self.assertExitCode(result, BAD_PACKAGE)
        self.assertIsNone(sfxtest.read_probe_report(probe), "/x: the setup ran")
        written = [os.path.relpath(os.path.join(folder, name), target)
                   for folder, _, files in os.walk(target) for name in files]
        self.assertEqual(written, [], "/x: entries were written before the refusal")
        self.assertEqual(os.listdir(temp), [], "/x: something was left in TEMP")
        self.assertEqual(temp_folders() - wine_before, set(), "extraction folders left in Wine's temp folder")


if __name__ == "__main__":
    unittest.main()
