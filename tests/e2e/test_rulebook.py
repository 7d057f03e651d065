"""One rulebook, two readers: sfxpack's build and verify accept a package
exactly when the stub, run on it with /x DIR /q, extracts it and ends with
exit code 0, and a package they refuse for an entry's name is refused naming
that entry.

The rows: one folder per entry name of the table (an extract-only
configuration, the name beside ordinary files), packed once by
"sfxpack build --from-dir" and once from a 7z archive that 7zz made of the
same folder; then the damaged packages of test_damaged_packages, each
verified and run."""

import os
import subprocess
import unittest

import sfxtest
from sfxtest import SfxTestCase
from test_damaged_packages import Cipher, CONFIG, NOT_STARTED, Package, damaged_cases
from test_from_dir import run_pack, tree
from test_progress import probe_bytes

LIMIT_SECONDS = 120
EXTRACT_ONLY = "[main]\nProductName=Rulebook\nExtractOnly=1\n"
# Entry names, "/" between folders; each row's folder holds one of them
# beside the ordinary files below.
NAMES = ["CON", "con.txt", "CONIN$", "CONOUT$", "COM1", "COM\u00b9", "LPT9.log", "sub/CONIN$.txt", "a.",
         "ok.txt"]
ORDINARY = {"readme.txt": "an ordinary file\r\n", "data/values.bin": bytes(range(256)) * 16}


def stored_paths(archive):
    """The entry paths 7zz lists in the archive, with "/" between folders."""
    listing = subprocess.run([sfxtest.config().sevenzip, "l", "-slt", "-ba", archive], stdout=subprocess.PIPE,
                             stderr=subprocess.STDOUT, env=dict(os.environ, LC_ALL="C.UTF-8"), check=True,
                             timeout=120).stdout.decode("utf-8", "replace")
    return {line[len("Path = "):].replace("\\", "/") for line in listing.splitlines()
            if line.startswith("Path = ")}


def make_7z(folder, out):
    """A 7z archive of the folder's content made by 7zz, names as they are
    (UTF-8 names read as such)."""
    if os.path.exists(out):
        os.remove(out)
    done = subprocess.run([sfxtest.config().sevenzip, "a", "-t7z", "-bd", "-y", out, "--",
                           *sorted(os.listdir(folder))],
                          cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          env=dict(os.environ, LC_ALL="C.UTF-8"), timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"7zz a failed:\n{done.stdout.decode('utf-8', 'replace')}")
    return out


class RulebookTests(SfxTestCase):
    def build(self, out, config, *source, force=False):
        """sfxpack build: (exit code, stderr)."""
        code, _, err = run_pack("build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", config, *source,
                                "-o", out, *(["--force"] if force else []))
        return code, err

    def extract(self, package, name):
        """The stub's /x run: (exit code or NOT_STARTED, folder, output)."""
        out = self.path(name)
        try:
            result = self.run_wine(package, ["/x", sfxtest.win_path(out), "/q"], timeout=LIMIT_SECONDS)
        except sfxtest.WineError as error:  # a time-out stays a failure
            if "could not start" not in str(error):
                raise
            return NOT_STARTED, out, str(error)
        return result.code, out, result.stdout + result.stderr

    def assertAgree(self, row, accepted, code, output):
        shown = code if isinstance(code, str) else hex(code)
        self.assertEqual(accepted, code == 0,
                         f"{row}: sfxpack {'accepts' if accepted else 'refuses'} it, the stub ends with {shown}"
                         f"\n{output}")

    def test_entry_names(self):
        config = self.path("setup.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(EXTRACT_ONLY)
        outcomes = []
        for index, name in enumerate(NAMES):
            with self.subTest(name=name):
                row = self.path(f"row{index}")
                product = os.path.join(row, "product")
                files = dict(ORDINARY)
                files[name] = f"the entry {name}\r\n"
                for relative, data in files.items():
                    path = os.path.join(product, relative)
                    os.makedirs(os.path.dirname(path), exist_ok=True)
                    with open(path, "wb") as f:
                        f.write(data.encode("utf-8") if isinstance(data, str) else data)
                entry = name.replace("/", "\\")  # as sfxpack names an archive's entry

                # From the folder: build refuses the name, or builds a package
                # that verify passes.
                from_dir = os.path.join(row, "FromDir.exe")
                code, err = self.build(from_dir, config, "--from-dir", product)
                verdicts = {"build --from-dir": code == 0}
                if code == 0:
                    code, _, err = run_pack("verify", from_dir)
                    verdicts["verify (from the folder)"] = code == 0
                    self.assertEqual(code, 0, err)
                else:
                    self.assertIn(os.path.join(product, name), err, f"{name}: the refusal names the file")
                    self.assertFalse(os.path.exists(from_dir))

                # From 7zz's archive: build refuses the entry, or builds; built
                # anyway (--force), verify refuses it the same way.
                archive = make_7z(product, os.path.join(row, "payload.7z"))
                if name not in stored_paths(archive):
                    self.skipTest(f"7zz cannot store the name {name!r}: the archive holds "
                                  f"{sorted(stored_paths(archive))}")
                from_archive = os.path.join(row, "FromArchive.exe")
                code, err = self.build(from_archive, config, "--archive", archive)
                verdicts["build --archive"] = code == 0
                if code != 0:
                    self.assertIn(entry, err, f"{name}: the refusal names the entry")
                    self.assertFalse(os.path.exists(from_archive))
                    code, err = self.build(from_archive, config, "--archive", archive, force=True)
                    self.assertEqual(code, 0, err)
                code, _, err = run_pack("verify", from_archive)
                verdicts["verify"] = code == 0
                if code != 0:
                    self.assertIn(entry, err, f"{name}: verify names the entry")

                accepted = set(verdicts.values())
                self.assertEqual(len(accepted), 1, f"{name}: sfxpack's verdicts differ: {verdicts}")
                accepted = accepted.pop()
                packages = [from_archive] + ([from_dir] if os.path.exists(from_dir) else [])
                for number, package in enumerate(packages):
                    code, out, output = self.extract(package, f"out{index}-{number}")
                    outcomes.append((name, os.path.basename(package), accepted, code))
                    self.assertAgree(f"{name} ({os.path.basename(package)})", accepted, code, output)
                    if accepted:
                        self.assertEqual(tree(out), tree(product))
                    else:
                        self.assertFalse(os.path.lexists(os.path.join(out, name)),
                                         f"{name}: the stub made the entry it refuses")
        print("\nentry names:")
        for name, package, accepted, code in outcomes:
            print(f"  {name} {package}: sfxpack {'accepts' if accepted else 'refuses'}, the stub ends with "
                  f"{code if isinstance(code, str) else hex(code)}")

    def test_damaged_packages(self):
        if Cipher is None:
            self.skipTest("Python's cryptography module is not installed")
        archive = sfxtest.make_archive(
            {"setup.exe": probe_bytes(), "data/values.bin": bytes(range(256)) * 256}, self.path("payload.7z"))
        built = sfxtest.build_package(CONFIG, archive, self.path("built.exe"), force=False)
        with open(built, "rb") as f:
            package = Package(f.read())
        outcomes = []
        for index, (name, data, extra, _, _) in enumerate(damaged_cases(package, self.path)):
            # A run with /e reads another file than the package, which
            # itself is sound: no row of this table.
            if extra:
                continue
            with self.subTest(name):
                path = self.path(f"case{index:02d}.exe")
                with open(path, "wb") as f:
                    f.write(data)
                code, _, err = run_pack("verify", path)
                accepted = code == 0
                stub, _, output = self.extract(path, f"x{index:02d}")
                outcomes.append((name, accepted, stub))
                self.assertAgree(name, accepted, stub, f"--- sfxpack verify:\n{err}--- the stub:\n{output}")
        print("\ndamaged packages:")
        for name, accepted, code in outcomes:
            print(f"  {name}: sfxpack {'accepts' if accepted else 'refuses'}, the stub ends with "
                  f"{code if isinstance(code, str) else hex(code)}")


if __name__ == "__main__":
    unittest.main()
