"""scripts/apt-deb-src.sh on made-up apt directories: deb-src entries come from the machine's own
entries for its release, with their addresses, suites and keys, and nothing else is touched."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = sys.argv.pop(1) if len(sys.argv) > 1 else "scripts/apt-deb-src.sh"

RELEASE = """Types: deb
# a comment between fields
URIs: http://packages.example/debian
Suites: bookworm bookworm-updates
Components: main contrib
Signed-By: /usr/share/keyrings/example-archive.gpg

Types: deb
URIs: http://packages.example/debian-security
Suites: bookworm-security
Components: main
Signed-By:
 -----BEGIN PGP PUBLIC KEY BLOCK-----
 .
 mQINBF
 -----END PGP PUBLIC KEY BLOCK-----
"""

THIRD_PARTY = """Types: deb
URIs: https://vendor.example/apt
Suites: nodistro
Components: main
"""


class AptDebSrc(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.apt = self.dir.name
        os.makedirs(os.path.join(self.apt, "sources.list.d"))

    def tearDown(self):
        self.dir.cleanup()

    def write(self, name, text):
        with open(os.path.join(self.apt, name), "w") as f:
            f.write(text)

    def read(self, name):
        path = os.path.join(self.apt, name)
        if not os.path.exists(path):
            return None
        with open(path) as f:
            return f.read()

    def run_script(self):
        return subprocess.run(["bash", SCRIPT, self.apt, "bookworm"], capture_output=True, text=True)

    def test_deb822_entries_of_the_release_are_mirrored_with_their_keys(self):
        self.write("sources.list.d/debian.sources", RELEASE)
        self.write("sources.list.d/vendor.sources", THIRD_PARTY)
        self.assertEqual(self.run_script().returncode, 0)
        derived = self.read("sources.list.d/skimlet-deb-src.sources")
        self.assertEqual(derived, (
            "Types: deb-src\nURIs: http://packages.example/debian\nSuites: bookworm bookworm-updates\n"
            "Components: main contrib\nSigned-By: /usr/share/keyrings/example-archive.gpg\n\n"
            "Types: deb-src\nURIs: http://packages.example/debian-security\nSuites: bookworm-security\n"
            "Components: main\nSigned-By:\n -----BEGIN PGP PUBLIC KEY BLOCK-----\n .\n mQINBF\n"
            " -----END PGP PUBLIC KEY BLOCK-----\n"))
        self.assertIsNone(self.read("sources.list.d/skimlet-deb-src.list"))

    def test_one_line_entries_keep_their_options(self):
        self.write("sources.list", "# old style\n"
                   "deb [arch=amd64 signed-by=/k.gpg] http://packages.example/debian bookworm main\n"
                   "deb http://packages.example/debian-security bookworm-security main\n"
                   "deb http://vendor.example/apt stable main\n")
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(self.read("sources.list.d/skimlet-deb-src.list"),
                         "deb-src [arch=amd64 signed-by=/k.gpg] http://packages.example/debian bookworm main\n"
                         "deb-src http://packages.example/debian-security bookworm-security main\n")

    def test_an_existing_deb822_deb_src_entry_is_left_alone(self):
        self.write("sources.list.d/debian.sources", RELEASE.replace("Types: deb\n", "Types: deb deb-src\n", 1))
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.apt, "sources.list.d")), ["debian.sources"])

    def test_an_existing_one_line_deb_src_entry_is_left_alone(self):
        self.write("sources.list", "deb-src http://packages.example/debian bookworm main\n")
        self.assertEqual(self.run_script().returncode, 0)
        self.assertEqual(os.listdir(os.path.join(self.apt, "sources.list.d")), [])

    def test_without_an_entry_for_the_release_it_fails_and_writes_nothing(self):
        self.write("sources.list.d/vendor.sources", THIRD_PARTY)
        result = self.run_script()
        self.assertEqual(result.returncode, 1)
        self.assertIn("bookworm", result.stderr)
        self.assertEqual(os.listdir(os.path.join(self.apt, "sources.list.d")), ["vendor.sources"])


if __name__ == "__main__":
    unittest.main()
