"""Opening a line's link with a double click and with Enter, through the "open" command that the
test prefix registers for http links: a recorder that writes down every address it is given."""
import os
import subprocess
import time
import unittest

import config
import picture
from expected_feeds import read_channel
from host_run import (FONT_HEIGHT, HOST_TIMEOUT, MARGIN, SELECT_COLOUR, WAIT_MS, FeedEntry, HostProcess, Sandbox,
                      base_settings, settings_text, wine_path)
from web_server import WebServer, served_directory

server = None
NEWS = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
SCIENCE = read_channel(os.path.join(config.SAMPLES, "science-rdf.xml"))


def setUpModule():
    global server
    # Wine's ShellExecute looks the command up in HKEY_CLASSES_ROOT, which Wine keeps in
    # HKLM\Software\Classes alone: a handler under HKCU\Software\Classes is not used there.
    command = f'"{wine_path(config.RECORDER)}" "%1"'
    subprocess.run([config.EMULATOR, "reg", "add", r"HKCR\http\shell\open\command", "/ve", "/d", command, "/f"],
                   check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    served = served_directory(config.WORK, "served", {
        name: os.path.join(config.SAMPLES, name) for name in ("news-rss.xml", "science-rdf.xml")})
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
        script = ["broadcast @Skimlet.update", f"wait-text {WAIT_MS} {SCIENCE.title}",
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
        self.assertEqual(sandbox.lines_of("opened.txt"), [NEWS.entries[0].link, NEWS.entries[1].link, SCIENCE.link,
                                                          SCIENCE.entries[1].link])
        for name, rows in (("click", [1]), ("down", [2]), ("header", [4]), ("nothing", []), ("enter", [0])):
            with self.subTest(picture=name):
                shot = picture.read_png(sandbox.path(f"{name}.png"))
                self.assertEqual(picture.selected_rows(shot, geometry, SELECT_COLOUR), rows)

    def wait_for_lines(self, host, sandbox, count):
        deadline = time.monotonic() + HOST_TIMEOUT
        while len(sandbox.lines_of("opened.txt")) < count:
            if host.process.poll() is not None or time.monotonic() > deadline:
                self.fail(f"{len(sandbox.lines_of('opened.txt'))} link(s) opened, not {count}:\n" + host.describe())
            time.sleep(0.05)


if __name__ == "__main__":
    unittest.main()
