"""The format checker fails on a file that is not formatted and names it,
passes a formatted tree, and --fix formats what it finds."""
import os
import shutil
import subprocess
import tempfile
import unittest

CHECKER = os.environ["SFX_CHECK_FORMAT"]
CONFIG = os.environ["SFX_CLANG_FORMAT_CONFIG"]

FORMATTED = "int Add(int a, int b) {\n    return a + b;\n}\n"
UNFORMATTED = "int  Add( int a,int b ){return a+b;}\n"


class CheckFormatTest(unittest.TestCase):
    def setUp(self):
        self.tree = tempfile.mkdtemp(prefix="check-format-")
        self.addCleanup(shutil.rmtree, self.tree)
        shutil.copy(CONFIG, os.path.join(self.tree, ".clang-format"))
        subprocess.run(["git", "init", "-q", self.tree], check=True)
        self.write("src/Good.cpp", FORMATTED)

    def write(self, name, text):
        path = os.path.join(self.tree, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write(text)
        return path

    def check(self, *args):
        env = dict(os.environ, SFX_FORMAT_ROOT=self.tree)
        return subprocess.run(["bash", CHECKER, *args], env=env, capture_output=True, text=True)

    def test_formatted_tree_passes(self):
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stderr)

    def test_unformatted_files_fail_and_are_named(self):
        self.write("src/Bad.cpp", UNFORMATTED)
        self.write("include/Bad.h", "#pragma once\nint  Twice(int);\n")
        result = self.check()
        self.assertEqual(result.returncode, 1)
        self.assertIn("2 file(s) not formatted", result.stderr)
        self.assertIn("src/Bad.cpp", result.stderr)
        self.assertIn("include/Bad.h", result.stderr)
        self.assertNotIn("Good.cpp", result.stderr)

    def test_fix_formats_and_then_passes(self):
        bad = self.write("src/Bad.cpp", UNFORMATTED)
        self.assertEqual(self.check("--fix").returncode, 0)
        with open(bad) as file:
            self.assertEqual(file.read(), FORMATTED)
        self.assertEqual(self.check().returncode, 0)


if __name__ == "__main__":
    unittest.main()
