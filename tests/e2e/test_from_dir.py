"""sfxpack's folder workflow and its build-time checks, with the real stub
under Wine: a package built from a folder runs and hands its setup every
file byte for byte; packages the stub could not run are refused by build and
by verify; builds with SOURCE_DATE_EPOCH are byte-identical."""

import filecmp
import os
import random
import subprocess
import time

import sfxtest
from sfxtest import SfxTestCase

SETUP_EXIT = 3010


def run_pack(*args, env_extra=None, stdin=None):
    env = dict(os.environ)
    env.pop("SOURCE_DATE_EPOCH", None)
    env.update(env_extra or {})
    done = subprocess.run([sfxtest.config().pack, *args], input=stdin, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, env=env, timeout=300)
    return done.returncode, done.stdout.decode("utf-8", "replace"), done.stderr.decode("utf-8", "replace")


def tree(root):
    """{relative path: bytes, or None for a folder} of everything below root."""
    found = {}
    for folder, dirs, files in os.walk(root):
        for name in dirs:
            found[os.path.relpath(os.path.join(folder, name), root)] = None
        for name in files:
            with open(os.path.join(folder, name), "rb") as f:
                found[os.path.relpath(os.path.join(folder, name), root)] = f.read()
    return found


class FromDirTests(SfxTestCase):
    def setUp(self):
        super().setUp()
        self.product = self.path("product")
        rng = random.Random(18)
        files = {
            "setup.exe": open(sfxtest.win_bin("setupprobe.exe"), "rb").read(),
            "tools/helper.exe": open(sfxtest.win_bin("uidriver.exe"), "rb").read(),
            "Größe/日本語 テキスト.txt": "Grüße aus dem Paket\r\n" * 200,
            "docs/Ünïcödé name.bin": rng.randbytes(300_000),
            "docs/empty.txt": b"",
            "empty folder/": None,
            "nested/deeper/empty/": None,
        }
        for name, data in files.items():
            path = os.path.join(self.product, name)
            if data is None:
                os.makedirs(path, exist_ok=True)
                continue
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data.encode("utf-8") if isinstance(data, str) else data)
        self.config = self.path("setup.ini")
        with open(self.config, "w", encoding="utf-8") as f:
            f.write("[main]\nProductName=Folder Demo\n")

    def build(self, out, *extra, env_extra=None):
        return run_pack("build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", self.config,
                        "--from-dir", self.product, "-o", out, *extra, env_extra=env_extra)

    def test_folder_package_runs_and_the_setup_gets_every_file(self):
        package = self.path("Setup.exe")
        code, out, err = self.build(package)
        self.assertEqual(code, 0, err)
        self.assertEqual(err, "", "a sound package draws no warning, and no progress off a terminal")
        code, out, err = run_pack("verify", package)
        self.assertEqual(code, 0, err)
        self.assertIn("decodes without error", out)
        # The executables are packed with the x86 branch filter, in 32 MiB-or-larger LZMA2 blocks.
        listing = subprocess.run([sfxtest.config().sevenzip, "l", "-slt", package], stdout=subprocess.PIPE,
                                 check=True).stdout.decode()
        self.assertIn("BCJ", listing)

        copy = self.path("given")
        os.makedirs(copy)
        result = self.run_wine(package, ["/q"], timeout=120, env={
            "SFX_PROBE_COPY_TO": sfxtest.win_path(copy), "SFX_PROBE_EXIT": str(SETUP_EXIT),
            "SFX_PROBE_REPORT": sfxtest.win_path(self.path("report.txt"))})
        self.assertExitCode(result, SETUP_EXIT)
        expected = tree(self.product)
        self.assertEqual(sorted(tree(copy)), sorted(expected))
        self.assertEqual(tree(copy), expected)

    def test_builds_with_source_date_epoch_are_identical(self):
        epoch = {"SOURCE_DATE_EPOCH": "1767225600"}
        first, second = self.path("first.exe"), self.path("second.exe")
        self.assertEqual(self.build(first, "--quiet", env_extra=epoch)[0], 0)
        # A checkout made later gives the files newer times: they are clamped.
        later = time.time() + 3600
        for folder, dirs, files in os.walk(self.product):
            for name in dirs + files:
                os.utime(os.path.join(folder, name), (later, later))
        self.assertEqual(self.build(second, "--quiet", env_extra=epoch)[0], 0)
        self.assertTrue(filecmp.cmp(first, second, shallow=False), "the two packages differ")
        # Without it the configuration block gets a fresh IV every time.
        third, fourth = self.path("third.exe"), self.path("fourth.exe")
        self.assertEqual(self.build(third)[0], 0)
        self.assertEqual(self.build(fourth)[0], 0)
        self.assertFalse(filecmp.cmp(third, fourth, shallow=False))

    def test_configuration_from_standard_input(self):
        package = self.path("Stdin.exe")
        code, _, err = run_pack("build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", "-",
                                "--from-dir", self.product, "-o", package,
                                stdin="[main]\nExtractOnly=1\n".encode())
        self.assertEqual(code, 0, err)
        result = self.run_wine(package, ["/x", sfxtest.win_path(self.path("out")), "/q"], timeout=120)
        self.assertExitCode(result, 0)
        self.assertEqual(tree(self.path("out")), tree(self.product))


class RefusedPackageTests(SfxTestCase):
    """Each package the stub could not run: build refuses it and writes
    nothing; built anyway with --force, verify refuses it with the same
    message."""

    def setUp(self):
        super().setUp()
        self.files = {"setup.exe": open(sfxtest.win_bin("setupprobe.exe"), "rb").read(),
                      "data/payload.bin": bytes(range(256)) * 512}

    def refuse(self, config_text, archive, message, extra=()):
        config = self.path("config.ini")
        with open(config, "w", encoding="utf-8") as f:
            f.write(config_text)
        package = self.path("Refused.exe")
        if os.path.exists(package):
            os.remove(package)
        args = ["build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", config, "--archive", archive,
                "-o", package, *extra]
        code, _, err = run_pack(*args)
        self.assertEqual(code, 1, err)
        self.assertIn(message, err)
        self.assertFalse(os.path.exists(package), "nothing may be written")
        code, _, err = run_pack(*args, "--force")
        self.assertEqual(code, 0, err)
        self.assertIn("written anyway", err)
        code, _, err = run_pack("verify", package)
        self.assertEqual(code, 1, err)
        self.assertIn(message, err)
        return package

    def test_methods_the_stub_cannot_decode(self):
        for method, name in (("BZip2", "BZip2"), ("Deflate64", "Deflate64"), ("Deflate", "Deflate")):
            with self.subTest(method=method):
                archive = sfxtest.make_archive(self.files, self.path(f"{method}.7z"), [f"-m0={method}"])
                self.refuse("[main]\n", archive, name)

    def test_missing_setup_program(self):
        archive = sfxtest.make_archive(self.files, self.path("payload.7z"))
        package = self.refuse("[main]\nSetupFileName=install.exe\n", archive, "install.exe")
        # The stub, run anyway, fails just as the check said it would.
        result = self.run_wine(package, ["/q"], timeout=120)
        self.assertNotEqual(result.code, 0)

    def test_damaged_and_cut_archives(self):
        good = sfxtest.make_archive(self.files, self.path("payload.7z"), ["-m0=Copy"])
        data = open(good, "rb").read()
        cut = self.path("cut.7z")
        with open(cut, "wb") as f:
            f.write(data[: len(data) // 2])
        config = self.path("config.ini")
        with open(config, "w") as f:
            f.write("[main]\n")
        code, _, err = run_pack("build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", config,
                                "--archive", cut, "-o", self.path("Cut.exe"))
        self.assertEqual(code, 1, err)
        self.assertIn("cut short", err)
        self.assertFalse(os.path.exists(self.path("Cut.exe")))
        # Damage in the stored data: the archive opens, but decoding fails its checksum.
        damaged = self.path("damaged.7z")
        middle = len(data) // 2
        with open(damaged, "wb") as f:
            f.write(data[:middle] + bytes(b ^ 0xFF for b in data[middle:middle + 16]) + data[middle + 16:])
        self.refuse("[main]\n", damaged, "checksum")

    def test_stamped_value_holding_a_marker(self):
        archive = sfxtest.make_archive(self.files, self.path("payload.7z"))
        self.refuse("[main]\n", archive, ";!@Install@!UTF-8!", ["--stamp", "KVRID=x;!@Install@!UTF-8!"])

    def test_folder_names_windows_cannot_create(self):
        product = self.path("product")
        os.makedirs(product)
        with open(os.path.join(product, "setup.exe"), "wb") as f:
            f.write(self.files["setup.exe"])
        config = self.path("config.ini")
        with open(config, "w") as f:
            f.write("[main]\n")
        for bad in ("a:b.txt", "CON.txt", "trailing."):
            with self.subTest(name=bad):
                path = os.path.join(product, bad)
                with open(path, "w") as f:
                    f.write("x")
                code, _, err = run_pack("build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config",
                                        config, "--from-dir", product,
                                        "-o", self.path("Bad.exe"))
                os.remove(path)
                self.assertEqual(code, 1, err)
                self.assertIn(bad, err)
                self.assertFalse(os.path.exists(self.path("Bad.exe")))

    def test_misspelt_keys_warn_and_strict_refuses(self):
        archive = sfxtest.make_archive(self.files, self.path("payload.7z"))
        config = self.path("typos.ini")
        with open(config, "w") as f:
            f.write("[main]\nSetupFileNam=setup.exe\nForwardResorceDataFromSFX=1\n[mian]\n[LANG_de_DE]\n")
        args = ["build", "--stub", sfxtest.win_bin("sfxstub.exe"), "--config", config, "--archive", archive,
                "-o", self.path("Typos.exe")]
        code, _, err = run_pack(*args)
        self.assertEqual(code, 0, err)
        for text in ("SetupFileName", "ForwardResourceDataFromSFX", "[main]", "de-DE"):
            self.assertIn(text, err)
        code, _, err = run_pack("verify", "--strict", self.path("Typos.exe"))
        self.assertEqual(code, 1, err)
        os.remove(self.path("Typos.exe"))
        code, _, err = run_pack(*args, "--strict")
        self.assertEqual(code, 1, err)
        self.assertFalse(os.path.exists(self.path("Typos.exe")))


if __name__ == "__main__":
    import unittest
    unittest.main()
