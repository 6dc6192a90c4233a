"""New items reach the notification stand-in: the server switches to a second version of the
news feed while the plugin runs, and the next update announces its new items, each once, in
document order, no more of them than the feed's maxItems; a third version that only retitles an
item announces nothing."""
import os
import unittest

import config
from expected_feeds import read_channel
from host_run import (WAIT_MS, FeedEntry, HostProcess, Sandbox, base_settings, settings_text, titles,
                      window_handle)
from web_server import WebServer, served_directory

NEWS_V1 = os.path.join(config.SAMPLES, "news-rss.xml")
NEWS_V2 = os.path.join(config.SAMPLES, "v2", "news-rss.xml")
SCIENCE = os.path.join(config.SAMPLES, "science-rdf.xml")


def science_titled(title):
    """The science sample under another channel title, which shows when it has been read."""
    with open(SCIENCE, "rb") as file:
        text = file.read()
    return text.replace(b"<title>Fieldstone Science Digest</title>", f"<title>{title}</title>".encode(), 1)


NEWS_V3_TITLE = "Riverside Courier, late edition"


def news_retitled():
    """Version 3: version 2 with an item's title changed and its link kept, under a channel title
    of its own that shows when it has been read."""
    with open(NEWS_V2, "rb") as file:
        text = file.read()
    text = text.replace(b"<title>Riverside Courier</title>", f"<title>{NEWS_V3_TITLE}</title>".encode(), 1)
    return text.replace(b"<title>Weir repairs close the towpath for two weeks</title>",
                        b"<title>Weir repairs: towpath closed until the 26th</title>", 1)


class NewItems(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox(self._testMethodName)
        self.versions = [
            served_directory(config.WORK, "v1", {"news-rss.xml": NEWS_V1, "science-rdf.xml": SCIENCE}),
            served_directory(config.WORK, "v2", {"news-rss.xml": NEWS_V2,
                                                 "science-rdf.xml": science_titled("Science, June")}),
            served_directory(config.WORK, "v3", {"news-rss.xml": news_retitled(),
                                                 "science-rdf.xml": science_titled("Science, July")}),
        ]
        self.server = WebServer(os.path.join(config.WORK, "nginx"))
        self.server.start(self.versions[0])
        self.addCleanup(self.server.stop)

    def test_the_second_version_announces_exactly_its_new_items_in_document_order(self):
        # maxItems 1: of the two new items, one update announces the first alone.
        settings = base_settings(popupNotify=True, reconfigureUpdate=True)
        self.sandbox.write("Skimlet.rc", settings_text(settings, [
            FeedEntry("News", self.server.url("news-rss.xml"), max_items=1),
            FeedEntry("Science", self.server.url("science-rdf.xml")),
        ]))
        box = self.sandbox.win
        host = HostProcess(self.sandbox, [
            f"wait-text {WAIT_MS} Fieldstone Science Digest",
            "echo === first", "log",
            f"capture {box('v1.png')}",
            f"wait-file {WAIT_MS} {box('v2-served')}",
            "broadcast @Skimlet.update",
            # The two feeds download at once: the second update has ended once Science shows its
            # new title and News has announced its new item.
            f"wait-text {WAIT_MS} Science, June",
            f"wait-log 1 {WAIT_MS}",
            "echo === second", "texts", "log",
            f"capture {box('v2.png')}",
            f"wait-file {WAIT_MS} {box('v3-served')}",
            "broadcast @Skimlet.update",
            f"wait-text {WAIT_MS} Science, July",
            f"wait-text {WAIT_MS} {NEWS_V3_TITLE}",
            "echo === third", "texts", "log", "window",
            "stop",
        ])
        for version, shot, marker in ((1, "v1.png", "v2-served"), (2, "v2.png", "v3-served")):
            host.wait_for_file(self.sandbox.path(shot))
            self.server.serve(self.versions[version])
            self.sandbox.write(marker, "")
        out = host.wait()
        self.assertEqual(out.code, 0, out.describe())

        old = {entry.link for entry in read_channel(NEWS_V1).entries}
        news = read_channel(NEWS_V2)
        new_titles = [entry.title for entry in news.entries if entry.link not in old]
        self.assertEqual(len(new_titles), 2, "the second version brings two new items")
        handle = window_handle(out.lines)
        expected = [f'@Chimebox.addevent {handle} "News: {new_titles[0]}"']

        def logged(section):
            return [line[len("log "):] for line in out.section(section) if line.startswith("log ")]

        self.assertEqual(logged("first"), [], "the first update after start announces nothing")
        self.assertEqual(titles(out.section("second"))[:2], [news.title, new_titles[0]])
        self.assertEqual(logged("second"), expected)
        self.assertEqual(logged("third"), expected, "a retitled item that keeps its link is no new item")
        self.assertEqual(self.sandbox.lines_of("notifications.log"), expected)


if __name__ == "__main__":
    unittest.main()
