"""The release package: its files, that they are the built programs and the documents, that its
programs need nothing beyond Windows' own libraries, and the plugin's exports."""
import os
import struct
import sys
import unittest
import zipfile

PACKAGE, PLUGIN, TOOL, FEEDS_TOOL, DOCS = sys.argv[1:6]
PROGRAMS = {"Skimlet.dll": PLUGIN, "skimlet-feedcheck.exe": TOOL, "skimlet-feeds.exe": FEEDS_TOOL}
# Libraries every 32-bit Windows has (secur32 and crypt32: its own TLS and certificate checks);
# a MinGW runtime library (libgcc_s, libstdc++, libwinpthread) or a TLS library beside the
# plugin would be missing on a user's machine.
SYSTEM_LIBRARIES = {"kernel32.dll", "user32.dll", "gdi32.dll", "shell32.dll", "ws2_32.dll", "wsock32.dll",
                    "msvcrt.dll", "advapi32.dll", "msimg32.dll", "comctl32.dll", "comdlg32.dll", "ole32.dll",
                    "oleaut32.dll", "shlwapi.dll", "version.dll", "winmm.dll", "secur32.dll", "crypt32.dll"}
PLUGIN_EXPORTS = {"beginPlugin", "beginPluginEx", "beginSlitPlugin", "endPlugin", "pluginInfo"}
# The build alone decides the plugin's size. Below this bound none of the C++ library's standard
# streams and locale facets, its demangler or MinGW's C99 formatting and scanning is in it.
PLUGIN_SIZE_LIMIT = 300 * 1024


class PeImage:
    """The parts of a 32-bit PE file the checks need, read from its bytes."""

    def __init__(self, data):
        self.data = data
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[:2] != b"MZ" or data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE image")
        (self.machine, sections, _, symbols, self.symbol_count, optional_size,
         self.characteristics) = struct.unpack_from("<HHIIIHH", data, pe + 4)
        self.strings = symbols + 18 * self.symbol_count  # the COFF string table: section names over 8 bytes
        optional = pe + 24
        self.magic = struct.unpack_from("<H", data, optional)[0]
        self.subsystem = struct.unpack_from("<H", data, optional + 68)[0]
        self.directories = [struct.unpack_from("<II", data, optional + 96 + 8 * i) for i in range(16)]
        table = optional + optional_size
        self.sections = [struct.unpack_from("<8sIIII", data, table + 40 * i) for i in range(sections)]

    def offset(self, rva):
        for _, size, address, raw_size, raw in self.sections:
            if address <= rva < address + max(size, raw_size):
                return raw + rva - address
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def section_name(self, raw_name):
        name = raw_name.rstrip(b"\0").decode("ascii")
        if name.startswith("/"):
            at = self.strings + int(name[1:])
            name = self.data[at:self.data.index(b"\0", at)].decode("ascii")
        return name

    def section_names(self):
        return [self.section_name(name) for name, *_ in self.sections]

    def section_data(self, wanted):
        for name, size, _, raw_size, raw in self.sections:
            if self.section_name(name) == wanted:
                return self.data[raw:raw + min(size, raw_size)]
        raise KeyError(wanted)

    def text(self, rva):
        at = self.offset(rva)
        return self.data[at:self.data.index(b"\0", at)].decode("ascii")

    def imports(self):
        rva, _ = self.directories[1]
        names, at = [], self.offset(rva) if rva else None
        while at is not None:
            descriptor = struct.unpack_from("<IIIII", self.data, at)
            if not any(descriptor):
                break
            names.append(self.text(descriptor[3]))
            at += 20
        return names

    def exports(self):
        rva, _ = self.directories[0]
        if not rva:
            return []
        at = self.offset(rva)
        count, names = struct.unpack_from("<I", self.data, at + 24)[0], struct.unpack_from("<I", self.data, at + 32)[0]
        return [self.text(struct.unpack_from("<I", self.data, self.offset(names) + 4 * i)[0]) for i in range(count)]


def read(path):
    with open(path, "rb") as file:
        return file.read()


def as_windows_text(utf8):
    """A text of the tree (UTF-8, LF) as the package holds it: code page 1252, CR LF."""
    return utf8.decode("utf-8").replace("\n", "\r\n").encode("cp1252")


class ReleasePackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with zipfile.ZipFile(PACKAGE) as package:
            cls.names = package.namelist()
            cls.files = {name: package.read(name) for name in cls.names}

    def test_the_package_is_named_after_the_projects_version_and_holds_the_release_files(self):
        self.assertRegex(os.path.basename(PACKAGE), r"^Skimlet-\d+\.\d+\.\d+\.zip$")
        self.assertEqual(sorted(self.names),
                         ["Skimlet.dll", "Skimlet.rc", "skimlet-feedcheck.exe", "skimlet-feeds.exe", "user-guide.md"])
        # The built programs, without their debug sections.
        for name, built in PROGRAMS.items():
            with self.subTest(program=name):
                shipped, original = PeImage(self.files[name]), PeImage(read(built))
                self.assertEqual(shipped.section_names(),
                                 [n for n in original.section_names() if not n.startswith(".debug")])
                for section in shipped.section_names():
                    self.assertEqual(shipped.section_data(section), original.section_data(section), section)
                self.assertLess(len(self.files[name]), len(read(built)))
        for name in ("Skimlet.rc", "user-guide.md"):
            with self.subTest(text=name):
                self.assertEqual(self.files[name], as_windows_text(read(os.path.join(DOCS, name))))

    def test_the_texts_open_in_windows_editors_as_written(self):
        # CR LF line ends and code page 1252: "é" is one byte, and no line ends in a bare LF.
        for name in ("Skimlet.rc", "user-guide.md"):
            with self.subTest(text=name):
                text = self.files[name]
                self.assertEqual(text.count(b"\n"), text.count(b"\r\n"))
                self.assertGreater(text.count(b"\r\n"), 20)
                self.assertNotIn(b"\xc3", text, "no UTF-8 sequences")
        self.assertIn("Café Science".encode("cp1252"), self.files["user-guide.md"])

    def test_the_programs_are_fully_stripped_and_the_plugin_stays_small(self):
        for name in ("Skimlet.dll", "skimlet-feedcheck.exe"):
            with self.subTest(program=name):
                image = PeImage(self.files[name])
                self.assertEqual(image.symbol_count, 0, "symbols")
                self.assertEqual([n for n in image.section_names() if n.startswith(".debug")], [])
        self.assertLessEqual(len(self.files["Skimlet.dll"]), PLUGIN_SIZE_LIMIT)

    def test_the_programs_import_only_system_libraries(self):
        for name in PROGRAMS:
            with self.subTest(program=name):
                image = PeImage(self.files[name])
                self.assertEqual((image.machine, image.magic), (0x14C, 0x10B), "a 32-bit x86 image")
                imports = {library.lower() for library in image.imports()}
                self.assertIn("kernel32.dll", imports)
                self.assertLessEqual(imports, SYSTEM_LIBRARIES)

    def test_the_plugin_is_a_library_with_the_shells_entry_points(self):
        image = PeImage(self.files["Skimlet.dll"])
        self.assertTrue(image.characteristics & 0x2000, "IMAGE_FILE_DLL")
        self.assertLessEqual(PLUGIN_EXPORTS, set(image.exports()))
        for name in ("skimlet-feedcheck.exe", "skimlet-feeds.exe"):
            with self.subTest(program=name):
                self.assertEqual(PeImage(self.files[name]).subsystem, 3, "a console program")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
