"""skimlet-feedcheck run as a user runs it, under Wine: its output, JSON and exit codes, its
diagnosis of failing feeds, and the console it leaves behind."""
import json
import os
import pty
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
from test_addresses import address  # noqa: E402

EMULATOR, TOOL, SAMPLES, FIXTURES, CONSOLE_CODE_PAGE, CERTIFICATES = sys.argv[1:7]
NGINX = os.environ.get("SKIMLET_NGINX_ADDRESS", "127.0.0.1")
BODY_ADDRESS = address("feedcheck_test", 0)  # the test's own server of exact response bodies
DEAD_ADDRESS = address("feedcheck_test", 19)  # nothing listens here
FEEDCHECK_FIXTURES = os.path.join(FIXTURES, "feedcheck")


def fixture(name):
    with open(os.path.join(FEEDCHECK_FIXTURES, name), "rb") as file:
        return file.read()


def ok(body, content_type=b"text/xml"):
    return b"HTTP/1.0 200 OK\r\nContent-Type: " + content_type + b"\r\n\r\n" + body


def printable(data):
    """The tool's form of bytes from the network: printable ASCII, every other byte and the
    backslash as \\xNN."""
    return "".join(chr(b) if 0x20 <= b < 0x7f and b != 0x5c else f"\\x{b:02x}" for b in data)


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


def _collect_lines(stream, lines, listening):
    for line in iter(stream.readline, b""):
        lines.append(line)
        if line.startswith(b"ACCEPT"):
            listening.set()


def _wait_for(lines, text, seconds=60):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if any(text in line for line in list(lines)):
            return True
        time.sleep(0.05)
    return False


class TlsRelay:
    """Takes one connection on address:443 and relays it to upstream:443. The client's bytes go
    on at once; with holding, the server's bytes after the client's first application-data
    record (the request) are kept until the server closes and then handed over in one piece."""

    def __init__(self, address, upstream, holding):
        self.address = address
        self.held_bytes = 0
        self._listener = socket.create_server((address, 443))
        self._listener.settimeout(60)
        self._upstream = upstream
        self._holding = holding
        self._requested = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def join(self):
        self._thread.join(timeout=30)

    def _run(self):
        with self._listener:
            client, _ = self._listener.accept()
        with client, socket.create_connection((self._upstream, 443), timeout=60) as server:
            forward = threading.Thread(target=self._client_to_server, args=(client, server), daemon=True)
            forward.start()
            held = b""
            for block in iter(lambda: server.recv(65536), b""):
                if self._holding and self._requested.is_set():
                    held += block
                else:
                    client.sendall(block)
            self.held_bytes = len(held)
            client.sendall(held)
            client.shutdown(socket.SHUT_WR)
            forward.join(timeout=30)

    def _client_to_server(self, client, server):
        records = b""
        try:
            for block in iter(lambda: client.recv(65536), b""):
                server.sendall(block)
                records += block
                # A record is a 5-byte header, its type first and its length last.
                while len(records) >= 5 and len(records) >= 5 + int.from_bytes(records[3:5], "big"):
                    if records[0] == 23:
                        self._requested.set()
                    records = records[5 + int.from_bytes(records[3:5], "big"):]
            server.shutdown(socket.SHUT_WR)
        except OSError:
            pass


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
    """Answers each request on BODY_ADDRESS:80 with the whole response given for its path, or an
    empty 200 response; a request for HELD writes held_marker and is never answered."""

    HELD = "/held.xml"

    def __init__(self, responses, held_marker=None):
        self.responses = responses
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
                connection.sendall(self.responses.get(path, ok(b"")))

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
            (["--file", os.path.join(FIXTURES, "atom", "blog.xml")], 0, "stored", ""),
            (["--file", os.path.join(FIXTURES, "feedcheck", "atom-0.3.xml")], 1, "invalid_format",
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
        # Nothing listens on this loopback address; a missing page is no document.
        code, doc = self.read_json(f"http://{DEAD_ADDRESS}/feed.xml")
        self.assertEqual((code, doc["outcome"], doc["fetch_result"]), (1, "download_failed", -3))
        self.assertEqual(doc["status"], " - ERROR: Unable to download data from server")
        code, doc = self.read_json(f"http://{NGINX}/no-such-feed.xml")
        self.assertEqual((code, doc["fetch_result"], doc["outcome"]), (1, 0, "http_status"))

    def test_downloaded_bodies_are_judged_as_the_plugin_judges_them(self):
        with open(os.path.join(FIXTURES, "feedcheck", "zero-first-byte.xml"), "rb") as file:
            zero_first = file.read()
        bodies = {"/empty.xml": ok(b""), "/zero-first-byte.xml": ok(zero_first),
                  "/after-the-zero.xml": ok(zero_first[1:])}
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


def codes(doc):
    return [finding["code"] for finding in doc["diagnosis"]["findings"]]


def sentence(doc, code):
    return next(finding["text"] for finding in doc["diagnosis"]["findings"] if finding["code"] == code)


def moved(location):
    return (b"HTTP/1.1 301 Moved Permanently\r\nLocation: " + location.encode() +
            b"\r\nContent-Type: text/html\r\n\r\n<html><body>Moved</body></html>")


class Diagnosis(unittest.TestCase):
    """Each finding of the diagnosis, from real downloads and from fixture documents. The codes
    are compared in full and in order, so that a finding that should not be there fails too."""

    def diagnose(self, *args):
        code, out, _ = run("--json", *args)
        return code, json.loads(out.decode("utf-8"))

    def check_cases(self, cases, to_args):
        for source, want_outcome, want_codes, want_facts, want_words in cases:
            with self.subTest(source=source):
                code, doc = self.diagnose(*to_args(source))
                self.assertEqual((doc["outcome"], codes(doc)), (want_outcome, want_codes))
                self.assertEqual(code, 0 if want_outcome == "stored" else 1)
                for key, value in want_facts.items():
                    self.assertEqual(doc["diagnosis"][key], value, key)
                for finding_code, words in want_words.items():
                    self.assertIn(words, sentence(doc, finding_code))

    def test_answers_of_the_server(self):
        with open(os.path.join(SAMPLES, "news-rss.xml"), "rb") as file:
            news = file.read()
        error_page = fixture("error-page.html")
        responses = {
            "/news.xml": ok(news, b"application/rss+xml"),
            "/moved.xml": moved(f"http://{BODY_ADDRESS}/news.xml"),
            "/dir/moved-here.xml": moved("../news.xml"),
            "/moved-secure.xml": moved(f"https://{BODY_ADDRESS}/feed.xml"),
            "/moved-away.xml": moved(f"ftp://{BODY_ADDRESS}/feed.xml"),
            "/loop.xml": moved("/loop.xml"),
            "/error-page.xml": b"HTTP/1.1 404 Not Found\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" + error_page,
            "/short.xml": (b"HTTP/1.0 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: 5000\r\n\r\n" +
                           news[:300]),
            "/chunked.xml": (b"HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                             b"%x\r\n" % len(news) + news + b"\r\n0\r\n\r\n"),
            "/compressed.xml": b"HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Encoding: gzip\r\n\r\n\x1f\x8b",
            "/headers-only.xml": b"HTTP/1.0 200 OK\r\nContent-Type: text/xml\r\n",
            "/zero-inside.xml": ok(news[:500] + b"\0" + news[500:]),
            "/deep.xml": ok(b"<rss>" + b"<a>" * 300 + b"</a>" * 300 + b"</rss>"),
            "/busy.xml": (b"HTTP/1.1 503 Service Unavailable\r\nRetry-After: 120\r\nContent-Type: text/html\r\n\r\n"
                          b"<html><body>Busy</body></html>"),
            "/php-warning.xml": ok(b"<br />\n<b>Warning</b>:  Undefined variable $ad in <b>/srv/feed.php</b> on line "
                                   b"<b>3</b><br />\n" + news),
            "/site/index.html": ok(b'<!DOCTYPE html>\n<html><head><meta charset="utf-8"><title>Courier</title>\n'
                                   b'<link rel="alternate" type="application/rss+xml" title="News" href="../news.xml">\n'
                                   b"</head><body><p>Welcome</p></body></html>", b"text/html; charset=utf-8"),
            "/utf16.xml": ok(news.decode("utf-8").encode("utf-16")),
            "/latin1-as-utf8.xml": ok(b'<?xml version="1.0" encoding="UTF-8"?>\n<rss version="2.0"><channel>'
                                      b"<title>Caf\xe9 \xfc ok</title><link>http://a.example/</link></channel></rss>"),
            "/marked.xml": ok(b"\xef\xbb\xbf<rss version=\"2.0\"><channel><title>Caf\xc3\xa9</title>"
                              b"<link>http://a.example/</link></channel></rss>"),
            # A Location of 5,000 bytes whose value begins at byte 16,305 of the 16,384 read.
            "/moved-far.xml": (b"HTTP/1.1 301 Moved Permanently\r\nX-Padding: " + b"p" * 16250 +
                               b"\r\nLocation: http://" + b"c" * 4993 + b"\r\n\r\n<html><body>Moved</body></html>"),
        }
        unfollowed = ["download_failed", "http_status", "redirect", "content_type"]
        cases = [
            # Redirects are followed: the facts are the final answer's.
            (f"http://{BODY_ADDRESS}/moved.xml", "stored", ["encoding"],
             {"status_code": 200, "content_type": "application/rss+xml", "location": None}, {}),
            (f"http://{BODY_ADDRESS}/dir/moved-here.xml", "stored", ["encoding"], {"status_code": 200}, {}),
            # A redirect to https is followed too; this server has no TLS port, and the failure is
            # the https address's.
            (f"http://{BODY_ADDRESS}/moved-secure.xml", "download_failed", ["download_failed"],
             {"status_code": None, "body_bytes": None},
             {"download_failed": "No server took the connection on port 443"}),
            (f"http://{BODY_ADDRESS}/moved-away.xml", "download_failed", unfollowed,
             {"location": f"ftp://{BODY_ADDRESS}/feed.xml"},
             {"redirect": f'"ftp://{BODY_ADDRESS}/feed.xml"', "download_failed": "does not go to"}),
            (f"http://{BODY_ADDRESS}/loop.xml", "download_failed", unfollowed, {"status_code": 301},
             {"redirect": f'"http://{BODY_ADDRESS}/loop.xml"', "download_failed": "in a circle"}),
            (f"https://{DEAD_ADDRESS}/feed.xml", "download_failed", ["download_failed"],
             {"status_code": None, "body_bytes": None}, {"download_failed": "No server took the connection on port 443"}),
            (f"gopher://{BODY_ADDRESS}/news.xml", "download_failed", ["download_failed"], {},
             {"download_failed": "scheme is not supported"}),
            (f"http://{DEAD_ADDRESS}/feed.xml", "download_failed", ["download_failed"], {},
             {"download_failed": "No server took the connection on port 80"}),
            (f"http://{BODY_ADDRESS}/error-page.xml", "http_status", ["http_status", "content_type"],
             {"status_code": 404, "content_type": "text/html; charset=utf-8"}, {"http_status": '"404 Not Found"'}),
            (f"http://{BODY_ADDRESS}/short.xml", "parse_error", ["content_length", "parse_error", "body_cut_off"],
             {"content_length": 5000, "body_bytes": 300}, {"content_length": "announced 5000 bytes but sent 300"}),
            (f"http://{BODY_ADDRESS}/chunked.xml", "stored", ["chunked", "encoding"],
             {"chunked": True, "body_bytes": len(news)}, {}),
            (f"http://{BODY_ADDRESS}/compressed.xml", "download_failed", ["download_failed"], {},
             {"download_failed": "compressed"}),
            (f"http://{BODY_ADDRESS}/headers-only.xml", "no_data", ["no_header_end", "body_empty"],
             {"status_code": 200, "body_bytes": 0}, {}),
            (f"http://{BODY_ADDRESS}/zero-inside.xml", "parse_error", ["zero_byte", "parse_error", "body_cut_off"],
             {}, {"zero_byte": "after 500 bytes"}),
            (f"http://{BODY_ADDRESS}/deep.xml", "parse_error", ["beyond_limits"], {"parse_error": None}, {}),
            (f"http://{BODY_ADDRESS}/busy.xml", "http_status", ["http_status", "content_type", "retry_after"],
             {"status_code": 503}, {"retry_after": "tried again in 120 seconds"}),
            (f"http://{BODY_ADDRESS}/php-warning.xml", "invalid_format", ["root_element", "text_before_document"],
             {"root_element": "br"}, {"text_before_document": '94 bytes, beginning "<br />\\x0a<b>Warning</b>:'}),
            (f"http://{BODY_ADDRESS}/site/index.html", "parse_error", ["content_type", "parse_error", "body_html", "feed_link"],
             {}, {"feed_link": f'an RSS feed at "http://{BODY_ADDRESS}/news.xml": use that address instead.'}),
            (f"http://{BODY_ADDRESS}/utf16.xml", "parse_error", ["utf16", "zero_byte", "parse_error"], {},
             {"utf16": "little-endian, by its byte-order mark"}),
            (f"http://{BODY_ADDRESS}/latin1-as-utf8.xml", "stored", ["encoding", "not_utf8"],
             {"unshown_characters": 0},
             {"encoding": "shows every character", "not_utf8": "2 byte sequences are no UTF-8, the first at row 2, column 39"}),
            (f"http://{BODY_ADDRESS}/marked.xml", "stored", ["byte_order_mark", "encoding"], {},
             {"byte_order_mark": "but declares no encoding"}),
            # What was cut is said to be cut, and no address is given to use; the fetcher, which
            # reads it whole, finds no host of that length.
            (f"http://{BODY_ADDRESS}/moved-far.xml", "download_failed", ["download_failed", "http_status", "redirect",
                                                                         "long_header"],
             {"location": "http://" + "c" * (16384 - 16305 - 7), "cut_values": {"location": 5000}},
             {"redirect": 'The server redirects, but its Location field was cut: it is 5000 bytes long, beginning '
                          '"http://cccc'}),
        ]
        with BodyServer(responses):
            self.check_cases(cases, lambda url: [url])

    def test_a_real_web_server(self):
        code, doc = self.diagnose(f"http://{NGINX}/news-rss.xml")
        facts = doc["diagnosis"]
        self.assertEqual((code, codes(doc)), (0, ["encoding"]))
        self.assertEqual((facts["status_code"], facts["content_type"], facts["chunked"]),
                         (200, "application/rss+xml", False))
        self.assertEqual(facts["content_length"], os.path.getsize(os.path.join(SAMPLES, "news-rss.xml")))
        self.assertEqual(facts["body_bytes"], facts["content_length"])
        # nginx's own page for a missing file is no document.
        code, doc = self.diagnose(f"http://{NGINX}/no-such-feed.xml")
        self.assertEqual((code, doc["outcome"], codes(doc)), (1, "http_status", ["http_status", "content_type"]))
        self.assertIn('"404 Not Found"', sentence(doc, "http_status"))
        self.assertEqual(doc["status"], " - ERROR: Server answered 404 Not Found")


    def test_the_chain_of_redirects_is_shown(self):
        # Five redirects of five kinds end at the news feed.
        chain = [("/redirect/a/found.xml", 302), ("/redirect/a/see-other.xml", 303), ("/redirect/b/temporary.xml", 307),
                 ("/redirect/b/permanent.xml", 308), ("/redirect/b/permanent.xml?step=last", 308), ("/news-rss.xml", 200)]
        code, doc = self.diagnose(f"http://{NGINX}/redirect/a/found.xml")
        self.assertEqual((code, doc["outcome"], doc["diagnosis"]["status_code"]), (0, "stored", 200))
        self.assertEqual(doc["addresses"], [{"address": f"http://{NGINX}{path}", "status_code": status}
                                            for path, status in chain])
        _, out, _ = run(f"http://{NGINX}/redirect/a/found.xml")
        lines = out.decode("utf-8").split("\n")
        asked = [f"http://{NGINX}{path} ({status})" for path, status in chain]
        self.assertEqual(lines[2:8], ["asked:       " + asked[0]] + ["             " + line for line in asked[1:]])
        # A chain that ends early ends at the address whose answer is diagnosed.
        code, doc = self.diagnose(f"http://{NGINX}/redirect/loop-a.xml")
        self.assertEqual((code, doc["fetch_result"], doc["addresses"]),
                         (1, -21, [{"address": f"http://{NGINX}/redirect/loop-a.xml", "status_code": 302},
                                   {"address": f"http://{NGINX}/redirect/loop-b.xml", "status_code": 302}]))
        self.assertIn(f'"http://{NGINX}/redirect/loop-a.xml"', sentence(doc, "redirect"))
        # Nothing asked: no address.
        code, doc = self.diagnose(f"gopher://{NGINX}/news-rss.xml")
        self.assertEqual((doc["fetch_result"], doc["addresses"]), (-20, []))

    def test_redirects_lead_into_tls_but_never_out_of_it(self):
        """The session's nginx on port 443: from http to https is followed, a relative location
        keeps https, and from https back to plain http is refused with a sentence that says so."""
        code, doc = self.diagnose(f"http://{NGINX}/redirect/to-https.xml")
        self.assertEqual((code, doc["outcome"], doc["addresses"]),
                         (0, "stored", [{"address": f"http://{NGINX}/redirect/to-https.xml", "status_code": 301},
                                        {"address": f"https://{NGINX}/news-rss.xml", "status_code": 200}]))
        code, doc = self.diagnose(f"https://{NGINX}/redirect/moved.xml")
        self.assertEqual((code, doc["outcome"], doc["addresses"]),
                         (0, "stored", [{"address": f"https://{NGINX}/redirect/moved.xml", "status_code": 301},
                                        {"address": f"https://{NGINX}/news-rss.xml", "status_code": 200}]))
        code, doc = self.diagnose(f"https://{NGINX}/redirect/to-http.xml")
        self.assertEqual((code, doc["outcome"], doc["fetch_result"], doc["addresses"]),
                         (1, "download_failed", -22,
                          [{"address": f"https://{NGINX}/redirect/to-http.xml", "status_code": 301}]))
        self.assertIn(f'plain http address "http://{NGINX}/news-rss.xml", which Skimlet refuses',
                      sentence(doc, "redirect"))

    def test_secure_servers(self):
        """nginx's TLS servers of the test session, one for each certificate case: the feed is
        read through TLS, and a refused certificate is said in a sentence that names the check."""
        tls = [address("tls_servers", n) for n in range(4)]
        code, doc = self.diagnose(f"https://{tls[0]}/news-rss.xml")
        self.assertEqual((code, doc["outcome"], codes(doc)), (0, "stored", ["encoding"]))
        self.assertEqual(doc["diagnosis"]["status_code"], 200)
        cases = [
            (tls[1], "certificate_expired", "expired"),
            (tls[2], "certificate_wrong_name", f'another name than "{tls[2]}"'),
            (tls[3], "certificate_untrusted", "not trusted"),
        ]
        for server, finding_code, words in cases:
            with self.subTest(finding_code):
                code, doc = self.diagnose(f"https://{server}/news-rss.xml")
                self.assertEqual((code, doc["outcome"], doc["fetch_result"], codes(doc)),
                                 (1, "download_failed", -12, [finding_code]))
                self.assertIn(words, sentence(doc, finding_code))

    def test_a_server_that_asks_for_a_new_handshake_during_the_download(self):
        """openssl's own server (TLS 1.2) asks for a renegotiation after the request, then sends
        the feed in chunks; the download goes on and the feed comes whole, its chunks joined,
        whether the records come as they are sent or, as a slow reader finds them, the request,
        the feed and the closing all in one receive."""
        for holding in (False, True):
            with self.subTest(held_until_closed=holding):
                self.renegotiating_download(holding)

    def renegotiating_download(self, holding):
        server_address = address("feedcheck_test", 18)
        # Line-buffered, so that each line it says is read as it is said.
        server = subprocess.Popen(["stdbuf", "-oL", "openssl", "s_server", "-accept", f"{server_address}:443", "-tls1_2", "-naccept", "1",
                                   "-cert", os.path.join(CERTIFICATES, "good-88.pem"),
                                   "-key", os.path.join(CERTIFICATES, "good-88.key")],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        said = []
        listening = threading.Event()
        reader = threading.Thread(target=_collect_lines, args=(server.stdout, said, listening), daemon=True)
        reader.start()
        tool = None
        try:
            self.assertTrue(listening.wait(30), b"".join(said))
            # The certificate names the relay's address, which the tool asks for.
            relay = TlsRelay(address("tls_servers", 8), server_address, holding)
            tool = subprocess.Popen([EMULATOR, TOOL, "--json", f"https://{relay.address}/feed.xml"],
                                    stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            self.assertTrue(_wait_for(said, b"User-Agent: Skimlet@BB4Win"), b"".join(said))
            # The server reads its input in blocks, and a block of one letter is a command: "r"
            # asks the client for a new handshake. The feed follows once that block is read, and
            # the end of the input closes the connection.
            server.stdin.write(b"r\n")
            server.stdin.flush()
            self.assertTrue(_wait_for(said, b"SSL_do_handshake"), b"".join(said))
            server.stdin.write(b"HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n"
                               b"1a\r\n<rss><channel><title>Asked\r\n"
                               b"3a\r\n</title><item><title>After</title></item></channel></rss>\n\r\n0\r\n\r\n")
            server.stdin.close()
            out, _ = tool.communicate(timeout=90)
            server.wait(timeout=30)
            relay.join()
        finally:
            for process in (tool, server):
                if process and process.poll() is None:
                    process.kill()
                    process.wait()
        reader.join(timeout=10)
        doc = json.loads(out.decode("utf-8"))
        self.assertEqual((doc["outcome"], doc["title"], [item["title"] for item in doc["items"]],
                          doc["diagnosis"]["chunked"]), ("stored", "Asked", ["After"], True))
        self.assertIn(b"1 server renegotiates", b"".join(said))
        self.assertEqual(relay.held_bytes > 0, holding)

    def test_documents(self):
        mismatched = fixture("mismatched-end-tag.xml").decode().split("\n")
        row = next(n for n, line in enumerate(mismatched, 1) if "</itme>" in line)
        column = mismatched[row - 1].index("</itme>") + 1
        cases = [
            ("mismatched-end-tag.xml", "parse_error", ["parse_error"],
             {"parse_error": {"text": "Error reading end tag.", "row": row, "column": column}},
             {"parse_error": f"at row {row}, column {column}"}),
            ("cut-off.xml", "parse_error", ["parse_error", "body_cut_off"], {}, {"body_cut_off": "<rss>"}),
            ("error-page.html", "parse_error", ["parse_error", "body_html"], {}, {}),
            ("white-space.xml", "parse_error", ["parse_error", "body_empty"], {}, {}),
            ("zero-first-byte.xml", "parse_error", ["parse_error", "body_empty"], {}, {"body_empty": "zero byte"}),
            ("empty.xml", "no_data", ["body_empty"], {}, {}),
            ("atom-0.3.xml", "invalid_format", ["root_element"], {"root_element": "feed"},
             {"root_element": "not of Atom 1.0"}),
            ("atom-unbound-prefix.xml", "invalid_format", ["root_element"], {"root_element": "atom:feed"},
             {"root_element": "<atom:feed> makes it an Atom feed, but not of Atom 1.0"}),
            ("other-root.xml", "invalid_format", ["root_element"], {"root_element": "opml"},
             {"root_element": "<opml> is neither RSS 2.0 (<rss>), RDF (<rdf:RDF>) nor Atom 1.0 (<feed>)"}),
            ("web-page.xhtml", "invalid_format", ["root_element", "feed_link"], {"root_element": "html"},
             {"root_element": "web page", "feed_link": '"/rss.xml", relative to the page\'s own address'}),
            ("rss-without-channel.xml", "invalid_format", ["root_element"], {"root_element": "rss"},
             {"root_element": "<channel>"}),
            ("declared-latin1.xml", "stored", ["encoding"], {"encoding": "ISO-8859-1", "unshown_characters": 0},
             {"encoding": '"ISO-8859-1"'}),
            # Only "utf-8" converts; the name without its hyphen leaves the bytes as they are.
            ("declared-utf8-without-hyphen.xml", "stored", ["encoding"], {"encoding": "utf8"},
             {"encoding": "converts only UTF-8"}),
            ("no-declaration.xml", "stored", ["encoding"], {"encoding": None}, {"encoding": "no encoding"}),
        ]
        self.check_cases(cases, lambda name: ["--file", os.path.join(FEEDCHECK_FIXTURES, name)])

    def test_characters_the_code_page_cannot_show_are_counted(self):
        path = os.path.join(FEEDCHECK_FIXTURES, "unshown-characters.xml")
        channel = ElementTree.parse(path).getroot().find("channel")
        shown = [channel] + channel.findall("item")
        texts = [element.findtext(name) or "" for element in shown for name in ("title", "description")]
        want = sum(1 for text in texts for ch in text if not _in_cp1252(ch))
        self.assertGreater(want, 0)
        code, doc = self.diagnose("--file", path)
        self.assertEqual(code, 0)
        self.assertEqual((doc["diagnosis"]["encoding"], doc["diagnosis"]["ansi_code_page"]), ("UTF-8", 1252))
        self.assertEqual(doc["diagnosis"]["unshown_characters"], want)
        self.assertIn(f"; {want} characters of its titles", sentence(doc, "encoding"))
        self.assertIn("?", doc["title"])

    def test_atom_texts_are_read_and_counted_as_the_reader_stores_them(self):
        code, doc = self.diagnose("--file", os.path.join(FEEDCHECK_FIXTURES, "atom-unshown-characters.xml"))
        self.assertEqual((code, doc["outcome"]), (0, "stored"))
        # One in the title, three in the first entry, one in the second; not the unread content's.
        self.assertEqual(doc["diagnosis"]["unshown_characters"], 5)
        self.assertEqual((doc["title"], doc["link"]), ("? café", "http://omega.example.org/"))
        self.assertEqual(doc["items"], [
            {"title": "? entry", "link": "http://omega.example.org/1", "description": "<p>? and ?</p>"},
            {"title": "Second", "link": "http://omega.example.org/2", "description": "? 5 €"},
        ])

    def test_hostile_bytes_never_reach_the_console_raw(self):
        location = bytes(b for b in range(1, 256) if b not in (10, 13))
        content_type = bytes(range(0x80, 0x100))
        # A redirect that leads nowhere, and a document stored with control characters.
        moved_away = (b"HTTP/1.1 302 \x1b[2JFound\r\nLocation: " + location + b"\r\nContent-Type: " + content_type +
                      b"\r\n\r\n")
        stored = (b"HTTP/1.1 200 \x1b[2JFine\r\nContent-Type: " + content_type + b"\r\n\r\n" +
                  fixture("control-characters.xml"))
        with BodyServer({"/hostile.xml": moved_away, "/hostile-feed.xml": stored}) as server:
            code, doc = self.diagnose(server.url("/hostile.xml"))
            _, moved_out, _ = run(server.url("/hostile.xml"))
            stored_code, stored_doc = self.diagnose(server.url("/hostile-feed.xml"))
            _, out, _ = run(server.url("/hostile-feed.xml"))
        facts = doc["diagnosis"]
        self.assertEqual((code, doc["outcome"], stored_code, stored_doc["outcome"]), (1, "download_failed", 0, "stored"))
        self.assertEqual((facts["location"], facts["content_type"]), (printable(location), printable(content_type)))
        self.assertEqual(facts["status_line"], printable(b"HTTP/1.1 302 \x1b[2JFound"))
        self.assertIn(printable(location), sentence(doc, "redirect"))
        self.assertEqual(stored_doc["diagnosis"]["status_line"], printable(b"HTTP/1.1 200 \x1b[2JFine"))
        # JSON keeps the stored texts whole; the console gets them escaped.
        self.assertIn("\x1b[31m", stored_doc["title"])
        for shown in (moved_out, out):
            self.assertFalse([b for b in shown if b < 0x20 and b != 0x0a], "a control byte reached the console")
            text = shown.decode("utf-8")
            self.assertFalse([ch for ch in text if 0x7f <= ord(ch) <= 0x9f], "a control character reached the console")
        self.assertIn("Red \\x1b[31malert", out.decode("utf-8"))

    def test_plain_output_shows_each_finding_on_a_line(self):
        with BodyServer({"/moved.xml": moved(f"ftp://{DEAD_ADDRESS}/feed.xml")}) as server:
            _, doc = self.diagnose(server.url("/moved.xml"))
            _, out, _ = run(server.url("/moved.xml"))
        lines = out.decode("utf-8").split("\n")
        texts = [finding["text"] for finding in doc["diagnosis"]["findings"]]
        self.assertEqual(lines[3:3 + len(texts)],
                         ["diagnosis:   " + texts[0]] + ["             " + text for text in texts[1:]])


def _in_cp1252(ch):
    try:
        ch.encode("cp1252")
        return True
    except UnicodeEncodeError:
        return False


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
