"""Opening a line's link with a double click and with Enter, through the "open" command that the
test prefix registers for http links: a recorder that writes down the arguments it is given."""
import os
import subprocess
import time
import unittest
import urllib.parse
from xml.etree import ElementTree

import config
import picture
from expected_feeds import read_channel
from host_run import (FONT_HEIGHT, HOST_TIMEOUT, MARGIN, SELECT_COLOUR, WAIT_MS, FeedEntry, HostProcess, Sandbox,
                      base_settings, settings_text, wine_path)
from web_server import WebServer, served_directory

server = None
NEWS = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
SCIENCE = read_channel(os.path.join(config.SAMPLES, "science-rdf.xml"))
ATOM = os.path.join(config.FIXTURES, "atom-relative.xml")
ATOM_NS = "{http://www.w3.org/2005/Atom}"
XML_BASE = "{http://www.w3.org/XML/1998/namespace}base"
# Each fixture's channel title, and its items' links as the browser must get them: the host and
# path a browser reads in the link, as one argument, in the UTF-8 form of the characters.
LINK_FEEDS = {
    "links.xml": ("Awkward links", [
        "http://example.org/%22%20--gpu-launcher=%22calc.exe%22%20%22x",
        "http://example.org/a/%22%20b//%22",
        "http://example.org/two%20words/?q=a%20b",
        "http://example.org/tabhere?x=1",
        "http://example.org/caf%C3%A9/%C3%BCber?%C3%9F=%E2%82%AC",
        "http://example.org/a%3Cb%3Ec/d%5Ee%60f%7Bg%7Ch%7D%20",
        "http://example.org/@evil.example/",
        "http://example.org/?a=1&b=2&",
        "http://example.org/spaced",
    ]),
    "links-latin1.xml": ("Latin-1 links", [
        "http://example.org/caf%C3%A9?q=%C3%BCber",
        "http://example.org/caf%C3%A9",
        "http://example.org/%E2%82%AC",
    ]),
}


def opened(link):
    """The recorder's line for a link that reached it as one argument."""
    return "1\t" + link


def setUpModule():
    global server
    # Wine's ShellExecute looks the command up in HKEY_CLASSES_ROOT, which Wine keeps in
    # HKLM\Software\Classes alone: a handler under HKCU\Software\Classes is not used there.
    command = f'"{wine_path(config.RECORDER)}" "%1"'
    subprocess.run([config.EMULATOR, "reg", "add", r"HKCR\http\shell\open\command", "/ve", "/d", command, "/f"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    files = {name: os.path.join(config.SAMPLES, name) for name in ("news-rss.xml", "science-rdf.xml")}
    files.update({name: os.path.join(config.FIXTURES, name) for name in LINK_FEEDS})
    files["atom-relative.xml"] = ATOM
    served = served_directory(config.WORK, "served", files)
    server = WebServer(os.path.join(config.WORK, "nginx"))
    server.start(served)


def tearDownModule():
    server.stop()


class OpeningLinks(unittest.TestCase):
    def test_double_click_and_enter_open_the_selected_lines_link(self):
        sandbox = Sandbox(self._testMethodName)
        settings = base_settings()
        sandbox.write("Skimlet.rc", settings_text(settings, [
            FeedEntry("News", server.url("news-rss.xml"), max_items=3),
            FeedEntry("Science", server.url("science-rdf.xml"), max_items=2),
        ]))
        geometry = picture.ListGeometry(settings["width"], settings["height"], MARGIN, FONT_HEIGHT, FONT_HEIGHT)

        def at(row):
            return "{} {}".format(*geometry.row_centre(row))

        # Each opening waits until the recorder has written, so the lines come in the script's order.
        # Both feeds download at once and either may be read first.
        script = ["broadcast @Skimlet.update", f"wait-text {WAIT_MS} {NEWS.title}", f"wait-text {WAIT_MS} {SCIENCE.title}",
                  f"click {at(1)}", f"capture {sandbox.win('click.png')}",
                  "key enter", f"wait-file {WAIT_MS} {sandbox.win('opened-1')}",
                  "key down", f"capture {sandbox.win('down.png')}",
                  "key enter", f"wait-file {WAIT_MS} {sandbox.win('opened-2')}",
                  f"dblclick {at(4)}", f"wait-file {WAIT_MS} {sandbox.win('opened-3')}",
                  f"capture {sandbox.win('header.png')}",
                  f"dblclick {at(6)}", f"wait-file {WAIT_MS} {sandbox.win('opened-4')}",
                  # Below the last line: no selection, so Enter opens nothing and selects line 0.
                  f"click {at(8)}", f"capture {sandbox.win('nothing.png')}",
                  "key enter", f"capture {sandbox.win('enter.png')}",
                  # Time for a recorder that a wrong opening would start to write its line.
                  "wait 500", "stop"]
        host = HostProcess(sandbox, script)
        for count in range(1, 5):
            self.wait_for_lines(host, sandbox, count)
            sandbox.write(f"opened-{count}", "")
        out = host.wait()
        self.assertEqual(out.code, 0, out.describe())
        self.assertEqual(sandbox.lines_of("opened.txt"), [opened(NEWS.entries[0].link), opened(NEWS.entries[1].link),
                                                          opened(SCIENCE.link), opened(SCIENCE.entries[1].link)])
        for name, rows in (("click", [1]), ("down", [2]), ("header", [4]), ("nothing", []), ("enter", [0])):
            with self.subTest(picture=name):
                shot = picture.read_png(sandbox.path(f"{name}.png"))
                self.assertEqual(picture.selected_rows(shot, geometry, SELECT_COLOUR), rows)

    def test_each_link_reaches_the_browser_as_one_argument_naming_the_host_the_feed_named(self):
        for name, (title, expected) in LINK_FEEDS.items():
            with self.subTest(feed=name):
                recorded = self.open_every_item(name, title, len(expected))
                for want, got in zip(expected, recorded):
                    self.assertEqual(got, opened(want))
                self.assertEqual(len(recorded), len(expected))

    def open_every_item(self, name, title, count):
        """The recorder's lines after Enter on each of the feed's first count items in turn."""
        sandbox = Sandbox(f"{self._testMethodName}-{name}")
        settings = base_settings()
        sandbox.write("Skimlet.rc", settings_text(settings, [FeedEntry("Links", server.url(name))]))
        geometry = picture.ListGeometry(settings["width"], settings["height"], MARGIN, FONT_HEIGHT, FONT_HEIGHT)
        script = ["broadcast @Skimlet.update", f"wait-text {WAIT_MS} {title}",
                  "click {} {}".format(*geometry.row_centre(1))]
        for number in range(1, count + 1):
            script += ["key enter", f"wait-file {WAIT_MS} {sandbox.win(f'opened-{number}')}", "key down"]
        host = HostProcess(sandbox, script + ["stop"])
        for number in range(1, count + 1):
            self.wait_for_lines(host, sandbox, number)
            sandbox.write(f"opened-{number}", "")
        out = host.wait()
        self.assertEqual(out.code, 0, out.describe())
        return sandbox.lines_of("opened.txt")

    def test_atom_links_open_resolved_against_the_feeds_address(self):
        # Python's own resolution of each entry's alternate href under its xml:base and the
        # address the feed was downloaded from; an entry without one opens its id.
        url = server.url("atom-relative.xml")
        expected = []
        for entry in ElementTree.parse(ATOM).getroot().iter(ATOM_NS + "entry"):
            hrefs = [link.get("href") for link in entry.findall(ATOM_NS + "link")
                     if link.get("rel", "alternate") == "alternate"]
            base = urllib.parse.urljoin(url, entry.get(XML_BASE, ""))
            expected.append(opened(urllib.parse.urljoin(base, hrefs[0]) if hrefs else entry.findtext(ATOM_NS + "id")))
        self.assertEqual(self.open_every_item("atom-relative.xml", "Atom with relative links", len(expected)), expected)

    def wait_for_lines(self, host, sandbox, count):
        deadline = time.monotonic() + HOST_TIMEOUT
        while len(sandbox.lines_of("opened.txt")) < count:
            if host.process.poll() is not None or time.monotonic() > deadline:
                self.fail(f"{len(sandbox.lines_of('opened.txt'))} link(s) opened, not {count}:\n" + host.describe())
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
