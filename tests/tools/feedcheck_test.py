"""skimlet-feedcheck run as a user runs it, under Wine: its output, JSON and exit codes, and the
console it leaves behind."""
import json
import os
import pty
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_addresses import address  # noqa: E402

EMULATOR, TOOL, SAMPLES, FIXTURES, CONSOLE_CODE_PAGE = sys.argv[1:6]
NGINX = os.environ.get("SKIMLET_NGINX_ADDRESS", "127.0.0.1")
BODY_ADDRESS = address("feedcheck_test", 0)  # the test's own server of exact response bodies
DEAD_ADDRESS = address("feedcheck_test", 19)  # nothing listens here


def run(*args):
    done = subprocess.run([EMULATOR, TOOL, *args], capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def code_pages_around(command, interrupt_marker=None):
    """(before, after, exit code) of a command run by console_code_page in a console of its own,
    interrupted with Ctrl+C once interrupt_marker exists if one is given. A terminal gives Wine's
    programs a real console, as a user's console window would."""
    with tempfile.TemporaryDirectory() as directory:
        result = os.path.join(directory, "result.txt")
        arguments = [wine_path(result), command] + ([wine_path(interrupt_marker)] if interrupt_marker else [])
        controller, terminal = pty.openpty()
        try:
            process = subprocess.Popen([EMULATOR, CONSOLE_CODE_PAGE, *arguments],
                                       stdin=terminal, stdout=terminal, stderr=terminal)
        finally:
            os.close(terminal)
        # The console's output must be read, or the programs block once the terminal is full.
        shown = []
        reader = threading.Thread(target=_drain, args=(controller, shown), daemon=True)
        reader.start()
        try:
            code = process.wait(timeout=150)
        finally:
            reader.join(timeout=30)
            os.close(controller)
        if code != 0 or not os.path.exists(result):
            raise AssertionError(f"console_code_page gave {code}: " + b"".join(shown).decode(errors="replace"))
        with open(result) as file:
            before, after, exit_code = file.read().split()
        return int(before), int(after), int(exit_code)


def _drain(controller, shown):
    while True:
        try:
            block = os.read(controller, 4096)
        except OSError:  # the terminal's other side closed
            return
        if not block:
            return
        shown.append(block)


class BodyServer:
    """Answers each request on BODY_ADDRESS:80 with a 200 response and the body given for its path;
    a request for HELD writes held_marker and is never answered."""

    HELD = "/held.xml"

    def __init__(self, bodies, held_marker=None):
        self.bodies = bodies
        self.held_marker = held_marker
        self.held = []
        self.listener = socket.create_server((BODY_ADDRESS, 80))
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            request = b""
            while b"\r\n\r\n" not in request:
                block = connection.recv(4096)
                if not block:
                    break
                request += block
            path = request.split(b" ")[1].decode() if request.count(b" ") >= 2 else ""
            if path == self.HELD:
                self.held.append(connection)
                with open(self.held_marker, "w"):
                    pass
                continue
            with connection:
                connection.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n\r\n" + self.bodies.get(path, b""))

    def url(self, path):
        return f"http://{BODY_ADDRESS}{path}"

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.listener.shutdown(socket.SHUT_RDWR)  # wakes the waiting accept
        self.listener.close()
        self.thread.join(timeout=30)
        for connection in self.held:
            connection.close()


class FeedCheckTool(unittest.TestCase):
    def read_json(self, *args):
        code, out, _ = run("--json", *args)
        return code, json.loads(out.decode("utf-8"))

    def test_rss_sample_is_stored_with_titles_converted(self):
        code, doc = self.read_json("--file", os.path.join(SAMPLES, "news-rss.xml"))
        self.assertEqual(code, 0)
        self.assertEqual(doc["outcome"], "stored")
        self.assertEqual(doc["status"], "")
        self.assertNotIn("fetch_result", doc)
        self.assertTrue(doc["title"])
        self.assertGreaterEqual(len(doc["items"]), 3)
        titles = [item["title"] for item in doc["items"]]
        # Converted to the ANSI code page and back: non-ASCII letters survive as themselves.
        self.assertTrue(any(any(ord(ch) > 127 for ch in t) for t in titles), titles)
        self.assertFalse(any("\u00c3" in t for t in titles), "UTF-8 bytes were stored unconverted")
        for item in doc["items"]:
            self.assertEqual(set(item), {"title", "link", "description"})

    def test_outcomes_and_exit_codes(self):
        cases = [
            (["--file", os.path.join(SAMPLES, "science-rdf.xml")], 0, "stored", ""),
            (["--file", os.path.join(SAMPLES, "broken.xml")], 1, "parse_error", " - ERROR: Error parsing XML file"),
            (["--file", os.path.join(FIXTURES, "feedcheck", "atom.xml")], 1, "invalid_format",
             " - ERROR: Invalid document format"),
            (["--file", os.path.join(FIXTURES, "feedcheck", "empty.xml")], 1, "no_data",
             " - ERROR: Document contains no data"),
            # The reader sees the text before the first zero byte: an empty document, as in the plugin.
            (["--file", os.path.join(FIXTURES, "feedcheck", "zero-first-byte.xml")], 1, "parse_error",
             " - ERROR: Error parsing XML file"),
        ]
        for args, want_code, want_outcome, want_status in cases:
            with self.subTest(args=args):
                code, doc = self.read_json(*args)
                self.assertEqual((code, doc["outcome"], doc["status"]), (want_code, want_outcome, want_status))

    def test_json_escapes_quotes_backslashes_and_control_characters(self):
        code, doc = self.read_json("--file", os.path.join(FIXTURES, "feedcheck", "escapes.xml"))
        self.assertEqual(code, 0)
        self.assertEqual(doc["title"], 'Say "hi" \\ back')
        self.assertEqual(doc["items"][0]["link"], "http://example.org/a?x=1&y=\"2\"")

    def test_url_fetched_from_the_web_server(self):
        code, doc = self.read_json(f"http://{NGINX}/news-rss.xml")
        self.assertEqual((code, doc["outcome"], doc["fetch_result"]), (0, "stored", 0))
        _, from_file = self.read_json("--file", os.path.join(SAMPLES, "news-rss.xml"))
        self.assertEqual(doc["items"], from_file["items"])

    def test_url_failures(self):
        # Nothing listens on this loopback address; a missing page is read as a document.
        code, doc = self.read_json(f"http://{DEAD_ADDRESS}/feed.xml")
        self.assertEqual((code, doc["outcome"], doc["fetch_result"]), (1, "download_failed", -3))
        self.assertEqual(doc["status"], " - ERROR: Unable to download data from server")
        code, doc = self.read_json(f"http://{NGINX}/no-such-feed.xml")
        self.assertEqual((code, doc["fetch_result"]), (1, 0))
        self.assertIn(doc["outcome"], ("parse_error", "invalid_format"))

    def test_downloaded_bodies_are_judged_as_the_plugin_judges_them(self):
        with open(os.path.join(FIXTURES, "feedcheck", "zero-first-byte.xml"), "rb") as file:
            zero_first = file.read()
        bodies = {"/empty.xml": b"", "/zero-first-byte.xml": zero_first, "/after-the-zero.xml": zero_first[1:]}
        cases = [
            ("/empty.xml", 1, "no_data", " - ERROR: Document contains no data"),
            ("/zero-first-byte.xml", 1, "parse_error", " - ERROR: Error parsing XML file"),
            ("/after-the-zero.xml", 0, "stored", ""),
        ]
        with BodyServer(bodies) as server:
            for path, want_code, want_outcome, want_status in cases:
                with self.subTest(path=path):
                    code, doc = self.read_json(server.url(path))
                    self.assertEqual((code, doc["fetch_result"], doc["outcome"], doc["status"]),
                                     (want_code, 0, want_outcome, want_status))

    def test_the_console_keeps_its_code_page_however_the_tool_ends(self):
        tool = f'"{wine_path(TOOL)}"'
        cases = [
            (f'{tool} --file "{wine_path(os.path.join(SAMPLES, "news-rss.xml"))}"', 0),
            (f'{tool} --json --file "{wine_path(os.path.join(SAMPLES, "broken.xml"))}"', 1),
            (f'{tool} --file "{wine_path(os.path.join(FIXTURES, "feedcheck", "no-such-file.xml"))}"', 1),
            (f"{tool} http://{DEAD_ADDRESS}/feed.xml", 1),
            (f"{tool} --bogus", 2),
            (tool, 2),
        ]
        for command, want_code in cases:
            with self.subTest(command=command):
                before, after, code = code_pages_around(command)
                self.assertEqual((after, code), (before, want_code))

    def test_the_console_keeps_its_code_page_when_the_tool_is_interrupted(self):
        with tempfile.TemporaryDirectory() as directory:
            marker = os.path.join(directory, "requested")
            with BodyServer({}, held_marker=marker) as server:
                # Ctrl+C while the tool waits for a server that never answers.
                before, after, _ = code_pages_around(f'"{wine_path(TOOL)}" {server.url(BodyServer.HELD)}', marker)
            self.assertTrue(os.path.exists(marker), "the tool never asked the server")
            self.assertEqual(after, before)

    def test_plain_output_names_outcome_title_and_items(self):
        code, out, _ = run("--file", os.path.join(SAMPLES, "science-rdf.xml"))
        text = out.decode("utf-8")
        self.assertEqual(code, 0)
        self.assertIn("outcome:     stored", text)
        self.assertIn("[1] ", text)
        code, out, _ = run("--file", os.path.join(SAMPLES, "broken.xml"))
        self.assertEqual(code, 1)
        self.assertIn('status:      " - ERROR: Error parsing XML file"', out.decode("utf-8"))

    def test_usage_errors(self):
        for args in ([], ["--json"], ["--file"], ["--bogus"], ["http://a/", "http://b/"]):
            with self.subTest(args=args):
                code, out, err = run(*args)
                self.assertEqual(code, 2)
                self.assertEqual(out, b"")
                self.assertTrue(err.decode().startswith("usage: skimlet-feedcheck"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
