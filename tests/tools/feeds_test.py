"""skimlet-feeds run as a user runs it, under Wine: OPML imported into settings files with CRLF
and LF line endings, every other byte kept, also while the plugin rewrites the file; OPML
exported and read back by Python's own XML parser; failures that leave the settings file as it
was, its attributes included."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

EMULATOR, TOOL, FIXTURES, WORK, WRITER = sys.argv[1:6]
OPML = os.path.join(FIXTURES, "opml")


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def run(*args):
    done = subprocess.run([EMULATOR, TOOL, *args], capture_output=True, timeout=120)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


def settings_lines(*lines, ending):
    return b"".join(line + ending for line in lines)


def one_feed_opml(url):
    return (b'<?xml version="1.0" encoding="UTF-8"?><opml version="2.0"><body><outline text="New" xmlUrl="' +
            url.encode() + b'"/></body></opml>')


def first_values(settings):
    """The settings as the shell reads them: the first line of a key counts, keys in any case."""
    values = {}
    for line in settings.decode("latin-1").splitlines():
        key, colon, value = line.partition(":")
        if colon and key.strip() and not key.strip().startswith(("#", "!")):
            values.setdefault(key.strip().lower(), value.strip())
    return values


def attributes(path):
    """The Windows attribute letters of a file, as Wine's attrib shows them."""
    done = subprocess.run([EMULATOR, "attrib", wine_path(path)], capture_output=True, timeout=60, check=True)
    return set(done.stdout.decode().split("Z:")[0].replace(" ", ""))


def set_attributes(path, *changes):
    for change in changes:
        subprocess.run([EMULATOR, "attrib", change, wine_path(path)], capture_output=True, timeout=60, check=True)


class Folder:
    """A fresh folder in the build tree (a file system whose folders can be made unwritable),
    holding Skimlet.rc with the given bytes."""

    def __init__(self, settings):
        self.path = tempfile.mkdtemp(dir=WORK)
        self.settings = os.path.join(self.path, "Skimlet.rc")
        with open(self.settings, "wb") as file:
            file.write(settings)

    def read(self):
        with open(self.settings, "rb") as file:
            return file.read()

    def write_opml(self, name, body):
        path = os.path.join(self.path, name)
        with open(path, "wb") as file:
            file.write(body)
        return path

    def __enter__(self):
        return self

    def __exit__(self, *_):
        shutil.rmtree(self.path)


def outlines(document):
    root = ElementTree.fromstring(document.encode("utf-8"))
    return root, [(o.get("text"), o.get("xmlUrl")) for o in root.iter("outline")]


class Import(unittest.TestCase):
    def test_new_feeds_follow_the_existing_ones_and_every_other_byte_stays(self):
        for ending in (b"\r\n", b"\n"):
            with self.subTest(ending=ending), Folder(settings_lines(
                    b"# My settings: caf\xe9", b"Skimlet.x: 120", b"skimlet.FEEDCOUNT :  1 ",
                    b"Skimlet.feed[1].enabled: false", b"Skimlet.feed[1].caption: Old news",
                    b"Skimlet.feed[1].url: http://news.example.org/rss.xml", b"", b"! Skimlet.feed[2].url: x",
                    ending=ending)) as folder:
                before = folder.read()
                code, out, err = run("import", wine_path(os.path.join(OPML, "subscriptions.opml")),
                                     wine_path(folder.settings))
                self.assertEqual((code, err), (0, ""))
                self.assertEqual(out.splitlines(), [
                    "skipped  News <http://news.example.org/rss.xml>: already feed 1",
                    "added    feed 2: Café Science <http://science.example.org/rdf>",
                    "added    feed 3: Title only <http://physics.example.org/feed>",
                    "skipped  Also news <http://NEWS.example.org/rss.xml>: already feed 1",
                    '2 added, 2 skipped; feedCount is now 3. Choose "read settings" to load them.',
                ])
                expected = before.replace(b"FEEDCOUNT :  1 ", b"FEEDCOUNT :  3 ") + settings_lines(
                    b"Skimlet.feed[2].enabled: true", b"Skimlet.feed[2].caption: Caf\xe9 Science",
                    b"Skimlet.feed[2].url: http://science.example.org/rdf", b"Skimlet.feed[2].maxItems: 20",
                    b"Skimlet.feed[3].enabled: true", b"Skimlet.feed[3].caption: Title only",
                    b"Skimlet.feed[3].url: http://physics.example.org/feed", b"Skimlet.feed[3].maxItems: 20",
                    ending=ending)
                self.assertEqual(folder.read(), expected)
                self.assertEqual(os.listdir(folder.path), ["Skimlet.rc"], "a temporary file was left behind")

                # Everything is present now: the file is not written again.
                code, out, _ = run("import", wine_path(os.path.join(OPML, "subscriptions.opml")),
                                   wine_path(folder.settings))
                self.assertEqual(code, 0)
                self.assertIn("0 added, 4 skipped;", out)
                self.assertEqual(folder.read(), expected)

    def test_the_feed_limit_of_the_plugin_holds(self):
        with Folder(b"Skimlet.feedCount: 999\r\n") as folder:
            code, out, _ = run("import", wine_path(os.path.join(OPML, "subscriptions.opml")),
                               wine_path(folder.settings))
            self.assertEqual(code, 0)
            self.assertIn("added    feed 1000: News <http://news.example.org/rss.xml>", out)
            self.assertIn("skipped  Café Science <http://science.example.org/rdf>: Skimlet reads at most 1000 feeds",
                          out)
            self.assertIn("1 added, 3 skipped; feedCount is now 1000.", out)
            self.assertTrue(folder.read().startswith(b"Skimlet.feedCount: 1000\r\n"))

    def test_hostile_values_add_no_settings_line(self):
        opml = (b'<?xml version="1.0" encoding="UTF-8"?><opml version="2.0"><body>'
                b'<outline text="Evil&#13;&#10;Skimlet.x: 5" xmlUrl="http://evil.example.org/"/>'
                b'<outline text="Worse" xmlUrl="http://worse.example.org/&#10;Skimlet.alwaysOnTop: true"/>'
                b'</body></opml>')
        with Folder(b"Skimlet.x: 1\n") as folder:
            code, out, _ = run("import", wine_path(folder.write_opml("evil.opml", opml)), wine_path(folder.settings))
            self.assertEqual(code, 0)
            self.assertIn("skipped  Worse <http://worse.example.org/?Skimlet.alwaysOnTop: true>: "
                          "not an address Skimlet can fetch", out)
            self.assertEqual(folder.read(), settings_lines(
                b"Skimlet.x: 1", b"Skimlet.feed[1].enabled: true", b"Skimlet.feed[1].caption: Evil Skimlet.x: 5",
                b"Skimlet.feed[1].url: http://evil.example.org/", b"Skimlet.feed[1].maxItems: 20",
                b"Skimlet.feedCount: 1", ending=b"\n"))

    def test_character_references_give_their_characters_whatever_the_declaration(self):
        outline = b'<opml><body><outline text="Caf&#233; &#8217;quoted&#8217;" xmlUrl="http://a.example.org/"/></body></opml>'
        for declaration in (b"", b'<?xml version="1.0" encoding="ISO-8859-1"?>'):
            with self.subTest(declaration=declaration), Folder(b"") as folder:
                code, out, _ = run("import", wine_path(folder.write_opml("refs.opml", declaration + outline)),
                                   wine_path(folder.settings))
                self.assertEqual(code, 0)
                self.assertIn("added    feed 1: Café ’quoted’ <http://a.example.org/>", out)
                # The ANSI code page of the tests is 1252.
                self.assertIn(b"Skimlet.feed[1].caption: Caf\xe9 \x92quoted\x92\r\n", folder.read())

    def test_a_bare_ampersand_stays_in_captions_and_addresses(self):
        # Real exports write a bare '&' in addresses and captions; it must reach the settings
        # file as written, while the references XML knows are decoded.
        cases = [
            (b"AT&T news", b"http://rssfeeds.9news.com/kusa/home&x=1",
             b"AT&T news", b"http://rssfeeds.9news.com/kusa/home&x=1"),
            (b"Q&A", b"http://qa.example.org/?a=1&b=2&", b"Q&A", b"http://qa.example.org/?a=1&b=2&"),
            (b"&amp; &#38; &#x26;", b"http://refs.example.org/?a=1&amp;b=2&#38;c=3&#x26;d=4",
             b"& & &", b"http://refs.example.org/?a=1&b=2&c=3&d=4"),
            (b"&unknown; &# &#; &#x4g; &", b"http://broken.example.org/?q=&#&unknown;",
             b"&unknown; &# &#; &#x4g; &", b"http://broken.example.org/?q=&#&unknown;"),
        ]
        opml = b'<?xml version="1.0" encoding="UTF-8"?><opml version="2.0"><body>' + b"".join(
            b'<outline text="' + text + b'" xmlUrl="' + url + b'"/>' for text, url, _, _ in cases) + b"</body></opml>"
        with Folder(b"") as folder:
            code, _, err = run("import", wine_path(folder.write_opml("sloppy.opml", opml)), wine_path(folder.settings))
            self.assertEqual((code, err), (0, ""))
            expected = []
            for number, (_, _, caption, url) in enumerate(cases, start=1):
                feed = b"Skimlet.feed[%d]." % number
                expected += [feed + b"enabled: true", feed + b"caption: " + caption, feed + b"url: " + url,
                             feed + b"maxItems: 20"]
            self.assertEqual(folder.read().splitlines(), expected + [b"Skimlet.feedCount: 4"])

    def test_failures_leave_the_settings_file_untouched(self):
        deep = b"<opml><body>" + b'<outline text="f">' * 100000 + b"</body></opml>"
        cases = [
            ("malformed.opml", None, 1, "malformed.opml: it is not well-formed XML: "),
            ("rss.opml", b'<rss version="2.0"><channel/></rss>', 1, "its root element is <rss>, not <opml>"),
            ("deep.opml", deep, 1, "it is nested more than 256 levels deep"),
            ("zero.opml", b"<opml><body>\0</body></opml>", 1, "it holds a zero byte"),
            ("missing.opml", None, 1, "missing.opml: cannot read it"),
            ("large.opml", b" " * (8 * 1024 * 1024 + 1), 1, "larger than 8 MiB"),
            ("two.opml", one_feed_opml("http://a.example.org/") + b"\n" + one_feed_opml("http://b.example.org/"), 1,
             "it holds more than one document, or text after its <opml> element: something other than a comment "
             "follows it at line 2; nothing was imported"),
        ]
        settings = b"Skimlet.feedCount: 0\r\n"
        for name, body, want_code, reason in cases:
            with self.subTest(name=name), Folder(settings) as folder:
                path = os.path.join(OPML, name) if body is None else folder.write_opml(name, body)
                code, out, err = run("import", wine_path(path), wine_path(folder.settings))
                self.assertEqual((code, out), (want_code, ""))
                self.assertTrue(err.startswith("skimlet-feeds: "), err)
                self.assertIn(reason, err)
                self.assertEqual(folder.read(), settings)

    def test_an_unusable_settings_file_is_not_changed(self):
        opml = wine_path(os.path.join(OPML, "subscriptions.opml"))
        with Folder(b"Skimlet.feedCount: ten\n") as folder:
            code, _, err = run("import", opml, wine_path(folder.settings))
            self.assertEqual(code, 3)
            self.assertIn("its feedCount is not a whole number", err)
            self.assertEqual(folder.read(), b"Skimlet.feedCount: ten\n")
            code, _, err = run("import", opml, wine_path(os.path.join(folder.path, "none.rc")))
            self.assertEqual(code, 3)
            self.assertIn("none.rc: cannot read it", err)

    def test_lines_beyond_the_count_are_never_written_over(self):
        settings = settings_lines(b"Skimlet.feedCount: 1", b"Skimlet.feed[1].url: http://one.example.org/",
                                  b"# mine:", b"skimlet.FEED[3].url: http://hand-written.example.org/",
                                  b"Skimlet.feed[2].caption: Half", ending=b"\r\n")
        with Folder(settings) as folder:
            code, out, err = run("import", wine_path(os.path.join(OPML, "subscriptions.opml")),
                                 wine_path(folder.settings))
            self.assertEqual((code, out), (3, ""))
            self.assertIn("after its feedCount of 1, where the new feeds would go: Skimlet.feed[3].url (line 4), "
                          "Skimlet.feed[2].caption (line 5); raise feedCount", err)
            self.assertEqual(folder.read(), settings)

    def test_a_read_only_file_is_refused_and_other_attributes_are_kept(self):
        opml = wine_path(os.path.join(OPML, "subscriptions.opml"))
        with Folder(b"Skimlet.feedCount: 0\r\n") as folder:
            set_attributes(folder.settings, "+r")
            code, out, err = run("import", opml, wine_path(folder.settings))
            self.assertEqual((code, out), (3, ""))
            self.assertIn("it has the read-only attribute", err)
            self.assertEqual(folder.read(), b"Skimlet.feedCount: 0\r\n")
            self.assertIn("R", attributes(folder.settings))

            set_attributes(folder.settings, "-r", "+h", "+s")
            code, out, _ = run("import", opml, wine_path(folder.settings))
            self.assertEqual(code, 0)
            self.assertIn("3 added, 1 skipped", out)
            self.assertEqual(attributes(folder.settings), {"A", "H", "S"})

    def test_a_folder_that_cannot_be_written_keeps_the_old_file(self):
        settings = b"Skimlet.feedCount: 0\r\n"
        with Folder(settings) as folder:
            # Immutable, so that not even root may create the new file beside the old one.
            subprocess.run(["chattr", "+i", folder.path], check=True)
            try:
                code, out, err = run("import", wine_path(os.path.join(OPML, "subscriptions.opml")),
                                     wine_path(folder.settings))
            finally:
                subprocess.run(["chattr", "-i", folder.path], check=True)
            self.assertEqual((code, out), (3, ""))
            self.assertIn("cannot write a new settings file in its folder; the file is unchanged", err)
            self.assertEqual(folder.read(), settings)
            self.assertEqual(os.listdir(folder.path), ["Skimlet.rc"])


class WhileThePluginWrites(unittest.TestCase):
    """Imports while settings_writer does what the plugin's "settings.write" does, over and
    over: the host's writer truncates the file and writes it anew, one key at a time."""
    IMPORTS = 40
    FEEDS = 5

    def test_every_line_survives_and_the_count_matches_the_feeds(self):
        own = [b"# my settings", b"Skimlet.style.list: toolbar", b"Skimlet.margin.left: 4",
               b"Skimlet.popupNotify: true", b"Skimlet.x: 10", b"Skimlet.y: 20", b"Skimlet.width: 300",
               b"Skimlet.height: 200", b"Skimlet.timerUpdate: true", b"Skimlet.feedCount: 5"]
        for n in range(1, self.FEEDS + 1):
            own += [b"Skimlet.feed[%d].enabled: true" % n, b"Skimlet.feed[%d].caption: Feed %d" % (n, n),
                    b"Skimlet.feed[%d].url: http://feed%d.example.org/rss" % (n, n),
                    b"Skimlet.feed[%d].maxItems: 20" % n]
        with Folder(settings_lines(*own, ending=b"\r\n")) as folder:
            stop = os.path.join(folder.path, "stop")
            writer = subprocess.Popen([EMULATOR, WRITER, wine_path(folder.settings), wine_path(stop),
                                       str(self.FEEDS)], stdout=subprocess.PIPE)
            outcomes = []
            try:
                for i in range(self.IMPORTS):
                    opml = folder.write_opml(f"{i}.opml", one_feed_opml(f"http://new{i}.example.org/"))
                    outcomes.append(run("import", wine_path(opml), wine_path(folder.settings)))
            finally:
                open(stop, "wb").close()
                writes, failed = map(int, writer.communicate(timeout=120)[0].split())
            done = sum(code == 0 for code, _, _ in outcomes)
            print(f"{writes} writes of the plugin, {failed} of them refused, during {self.IMPORTS} imports "
                  f"({done} done)", file=sys.stderr, end="; ")
            self.assertGreater(writes, 25 * self.IMPORTS, "the writer did not run alongside the imports")
            for code, out, err in outcomes:
                # Refused only for the writer's sake, never with a file left half-done.
                self.assertTrue(code == 0 or (code == 3 and ("the file is unchanged" in err or
                                                             "another program kept it open" in err)),
                                (code, out, err))

            final = folder.read()
            lines = final.split(b"\r\n")
            for line in own[:9] + own[10:]:
                self.assertEqual(lines.count(line), 1, line)
            values = first_values(final)
            count = int(values["skimlet.feedcount"])
            self.assertGreater(count, self.FEEDS, "no import was kept")
            added = [values.get(f"skimlet.feed[{n}].url") for n in range(self.FEEDS + 1, count + 1)]
            self.assertEqual(len(set(added)), len(added), "an imported feed is there twice")
            self.assertTrue(set(added) <= {f"http://new{i}.example.org/" for i in range(self.IMPORTS)}, added)
            for n in range(self.FEEDS + 1, count + 1):
                self.assertEqual(values.get(f"skimlet.feed[{n}].maxitems"), "20", n)
            self.assertFalse([key for key in values if key.startswith(f"skimlet.feed[{count + 1}]")])
            print(f"{len(added)} feeds kept", file=sys.stderr, end=" ")


class Export(unittest.TestCase):
    SETTINGS = settings_lines(
        b"Skimlet.feedCount: 4",
        b"Skimlet.feed[1].enabled: true", b'Skimlet.feed[1].caption: Caf\xe9 & "quotes" <tags>',
        b"Skimlet.feed[1].url: http://a.example.org/?x=1&y=2",
        b"Skimlet.feed[2].enabled: false", b"Skimlet.feed[2].url: http://switched-off.example.org/",
        b"Skimlet.feed[3].caption: No address",
        b"Skimlet.feed[4].caption: \tTabbed\t", b"Skimlet.feed[4].url: http://d.example.org/",
        b"Skimlet.feed[5].url: http://beyond-the-count.example.org/", ending=b"\r\n")
    FEEDS = [('Café & "quotes" <tags>', "http://a.example.org/?x=1&y=2"),
             ("http://switched-off.example.org/", "http://switched-off.example.org/"),
             ("Tabbed", "http://d.example.org/")]

    def test_the_configured_feeds_as_opml(self):
        with Folder(self.SETTINGS) as folder:
            code, out, err = run("export", wine_path(folder.settings))
            self.assertEqual((code, err), (0, ""))
            root, found = outlines(out)
            self.assertEqual((root.tag, root.get("version")), ("opml", "2.0"))
            self.assertEqual(found, self.FEEDS)
            self.assertEqual({o.get("type") for o in root.iter("outline")}, {"rss"})
            self.assertEqual(folder.read(), self.SETTINGS)

    def test_export_then_import_gives_the_same_feeds(self):
        with Folder(self.SETTINGS) as source, Folder(b"") as target:
            _, exported, _ = run("export", wine_path(source.settings))
            opml = target.write_opml("feeds.opml", exported.encode("utf-8"))
            code, out, _ = run("import", wine_path(opml), wine_path(target.settings))
            self.assertEqual(code, 0)
            self.assertIn("3 added, 0 skipped; feedCount is now 3.", out)
            _, again, _ = run("export", wine_path(target.settings))
            self.assertEqual(outlines(again)[1], self.FEEDS)

    def test_usage_and_missing_files(self):
        for args in ([], ["export"], ["import", "a.opml"], ["export", "a.rc", "b.rc"], ["merge", "a", "b"]):
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual((code, out), (2, ""))
                self.assertTrue(err.startswith("usage: skimlet-feeds import FILE.opml SETTINGS.rc"), err)
        code, out, err = run("export", wine_path(os.path.join(WORK, "no-such.rc")))
        self.assertEqual((code, out), (3, ""))
        self.assertIn("cannot read it", err)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
