"""skimlet-feedcheck run as a user runs it, under Wine: its output, JSON and exit codes."""
import json
import os
import subprocess
import sys
import unittest

EMULATOR, TOOL, SAMPLES, FIXTURES = sys.argv[1:5]
NGINX = os.environ.get("SKIMLET_NGINX_ADDRESS", "127.0.0.1")


def run(*args):
    done = subprocess.run([EMULATOR, TOOL, *args], capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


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
        code, doc = self.read_json("http://127.0.0.250/feed.xml")
        self.assertEqual((code, doc["outcome"], doc["fetch_result"]), (1, "download_failed", -3))
        self.assertEqual(doc["status"], " - ERROR: Unable to download data from server")
        code, doc = self.read_json(f"http://{NGINX}/no-such-feed.xml")
        self.assertEqual((code, doc["fetch_result"]), (1, 0))
        self.assertIn(doc["outcome"], ("parse_error", "invalid_format"))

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
