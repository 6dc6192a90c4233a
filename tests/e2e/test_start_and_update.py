"""Start and update as the user sees them: one header per enabled feed with its caption, then
titles, items and the status texts of feeds that failed, against the project's nginx."""
import os
import unittest

import config
import picture
from expected_feeds import read_channel
from host_run import (FONT_HEIGHT, MARGIN, PEN_COLOUR, WAIT_MS, FeedEntry, Sandbox, base_settings, descriptions,
                      menu_lines, run_host, settings_text, titles)
from web_server import WebServer, served_directory

server = None


def setUpModule():
    global server
    served = served_directory(config.WORK, "served-v1", {
        "news-rss.xml": os.path.join(config.SAMPLES, "news-rss.xml"),
        "science-rdf.xml": os.path.join(config.SAMPLES, "science-rdf.xml"),
        "broken.xml": os.path.join(config.SAMPLES, "broken.xml"),
        "nginx-probe.xml": os.path.join(config.SAMPLES, "nginx-probe.xml"),
        "empty.xml": b"",
    })
    server = WebServer(os.path.join(config.WORK, "nginx"))
    server.start(served)


def tearDownModule():
    server.stop()


def feeds():
    return [
        FeedEntry("News", server.url("news-rss.xml"), max_items=3),
        FeedEntry("Missing", server.url("missing.xml")),  # nginx answers 404: no document to read
        FeedEntry("Empty", server.url("empty.xml")),
        FeedEntry("Off", server.url("nginx-probe.xml"), enabled=False),
        FeedEntry("Broken", server.url("broken.xml")),
        FeedEntry("Down", f"http://{config.DEAD_ADDRESS}/feed.xml"),
        FeedEntry("Science", server.url("science-rdf.xml")),
    ]


class StartAndUpdate(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox(self._testMethodName)
        self.earlier_requests = len(server.requests())

    def geometry(self, settings, description_lines):
        return picture.ListGeometry(settings["width"], settings["height"], MARGIN,
                                    (description_lines + 1) * FONT_HEIGHT, FONT_HEIGHT)

    def test_start_shows_one_header_per_enabled_feed_with_its_caption_and_a_hint(self):
        settings = base_settings()
        self.sandbox.write("Skimlet.rc", settings_text(settings, feeds()))
        out = run_host(self.sandbox, ["texts", f"capture {self.sandbox.win('start.png')}", "menu", "stop"])
        self.assertEqual(out.code, 0, out.describe())

        # Under each header a hint that no update has reached the feed yet.
        enabled = [feed.caption for feed in feeds() if feed.enabled]
        shown = [line for caption in enabled for line in (caption, "(not updated yet)")]
        self.assertEqual(titles(out.lines), shown)
        self.assertEqual(descriptions(out.lines), [], "no feed has a description yet")
        shot = picture.read_png(self.sandbox.path("start.png"))
        geometry = self.geometry(settings, 0)
        self.assertEqual(picture.separator_rows(shot, geometry, PEN_COLOUR), list(range(0, len(shown), 2)))
        self.assertEqual(picture.text_rows(shot, geometry), list(range(len(shown))))
        # The menu names every feed, the disabled one too, with its switch.
        menu = menu_lines(out.lines)
        submenus = [line.strip() for line in menu if line.startswith('    submenu "')]
        self.assertEqual(submenus, [f'submenu "{feed.caption}" [Skimlet_IDFeed{n}]' for n, feed in enumerate(feeds())])
        self.assertIn('      item [ ] "enabled" -> "@Skimlet.feeds.toggle 3"', menu)
        # Without reconfigureUpdate nothing is downloaded at start.
        self.assertEqual(server.requested_paths(self.earlier_requests), [])

    def test_update_fills_titles_and_items_and_shows_why_feeds_failed(self):
        settings = base_settings(descriptionLines=1, height=440)
        self.sandbox.write("Skimlet.rc", settings_text(settings, feeds()))
        news = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
        science = read_channel(os.path.join(config.SAMPLES, "science-rdf.xml"))
        failed = ["Missing - ERROR: Server answered 404 Not Found", "Empty - ERROR: Document contains no data",
                  "Broken - ERROR: Error parsing XML file", "Down - ERROR: Unable to download data from server"]
        # The feeds download side by side and each shows as its own download ends: every one is
        # waited for.
        waits = [f"wait-text {WAIT_MS} {title}" for title in [news.title, science.title] + failed]
        out = run_host(self.sandbox, ["broadcast @Skimlet.update"] + waits +
                       ["texts", f"capture {self.sandbox.win('updated.png')}", "stop"])
        self.assertEqual(out.code, 0, out.describe())

        self.assertEqual(titles(out.lines), [news.title] + [e.title for e in news.entries[:3]] + failed +
                         [science.title] + [e.title for e in science.entries])
        expected = [news.description] + [e.description for e in news.entries[:3]] + [science.description] + \
            [e.description for e in science.entries]
        self.assertEqual(descriptions(out.lines), [text for text in expected if text])
        # One separator under each header line; every line's title row carries text.
        shot = picture.read_png(self.sandbox.path("updated.png"))
        geometry = self.geometry(settings, 1)
        line_count = 4 + len(failed) + 1 + len(science.entries)
        self.assertEqual(picture.separator_rows(shot, geometry, PEN_COLOUR), [0, 4, 5, 6, 7, 8])
        self.assertEqual(picture.text_rows(shot, geometry), list(range(line_count)))
        # Plain HTTP/1.0 requests, one a feed, in whatever order the downloads beside each other
        # ended; the disabled feed is passed by.
        paths = ["/news-rss.xml", "/missing.xml", "/empty.xml", "/broken.xml", "/science-rdf.xml"]
        self.assertEqual(sorted(server.requests()[self.earlier_requests:]),
                         sorted((f"GET {path} HTTP/1.0", "Skimlet@BB4Win") for path in paths))

    def test_an_https_feed_is_read_through_tls_and_a_refused_certificate_fails_its_download(self):
        secure_feeds = [FeedEntry("Secure", f"https://{config.TLS_ADDRESS}/news-rss.xml", max_items=2),
                        FeedEntry("Expired", f"https://{config.EXPIRED_TLS_ADDRESS}/news-rss.xml")]
        self.sandbox.write("Skimlet.rc", settings_text(base_settings(), secure_feeds))
        refused = "Expired - ERROR: Unable to download data from server"
        news = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
        # Both feeds download at once and either may end first.
        out = run_host(self.sandbox, ["broadcast @Skimlet.update", f"wait-text {WAIT_MS} {refused}",
                                      f"wait-text {WAIT_MS} {news.title}", "texts", "stop"])
        self.assertEqual(out.code, 0, out.describe())
        self.assertEqual(titles(out.lines), [news.title] + [e.title for e in news.entries[:2]] + [refused])
        # Nothing went to the module's plain HTTP server.
        self.assertEqual(server.requested_paths(self.earlier_requests), [])


if __name__ == "__main__":
    unittest.main()
