"""endPlugin while a download hangs: a server accepts the request and never answers, and
stopping the plugin aborts the download at once instead of waiting for it.

What the tests cannot show: the status text that the aborted feed's title takes. endPlugin
destroys the window right after the worker has stored it, and the redraw that would show it
never comes, so no picture, menu or file carries it; the unit tests of the update worker see
it. Here the tests check what a user sees: the quick stop, the connection closed by the
plugin, and the feed after the held one downloaded beside it, not held back."""
import os
import unittest

import config
from expected_feeds import read_channel
from host_run import WAIT_MS, FeedEntry, HostProcess, Sandbox, base_settings, settings_text, titles
from web_server import HeldOpenServer, WebServer, served_directory

NEWS = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
SCIENCE = read_channel(os.path.join(config.SAMPLES, "science-rdf.xml"))


class Shutdown(unittest.TestCase):
    def setUp(self):
        served = served_directory(config.WORK, "served", {
            name: os.path.join(config.SAMPLES, name) for name in ("news-rss.xml", "science-rdf.xml")})
        self.server = WebServer(os.path.join(config.WORK, "nginx"))
        self.server.start(served)
        self.addCleanup(self.server.stop)
        self.sandbox = Sandbox(self._testMethodName)
        self.held = HeldOpenServer(self.sandbox.path("held-request"))
        self.addCleanup(self.held.close)

    def test_end_plugin_aborts_a_download_the_server_holds_open(self):
        self.sandbox.write("Skimlet.rc", settings_text(base_settings(reconfigureUpdate=True), [
            FeedEntry("News", self.server.url("news-rss.xml"), max_items=2),
            FeedEntry("Held", f"http://{config.HELD_ADDRESS}/held.xml"),
            FeedEntry("Science", self.server.url("science-rdf.xml"), max_items=2),
        ]))
        plugin = self.sandbox.win("Skimlet.dll")
        out = HostProcess(self.sandbox, [
            f"wait-text {WAIT_MS} {NEWS.title}",
            f"wait-text {WAIT_MS} {SCIENCE.title}",
            f"wait-file {WAIT_MS} {self.sandbox.win('held-request')}",
            "echo === held", "texts",
            "echo === stopping", "stop",
            "echo === stopped", "quit",
        ]).wait()
        self.assertEqual(out.code, 0, out.describe())
        ended = f"endPlugin {plugin}: 1"
        self.assertEqual(out.section("stopping"), [ended])
        self.assertLess(out.time_of(ended) - out.time_of("=== stopping"), 2.0, "endPlugin waited for the download")

        # While the download hung, the held feed's header said so (its caption: it has no title
        # yet) above the hint of a feed never read, and the feed after it was read meanwhile.
        self.assertEqual(titles(out.section("held")),
                         [NEWS.title, NEWS.entries[0].title, NEWS.entries[1].title, "Held...", "(not updated yet)",
                          SCIENCE.title, SCIENCE.entries[0].title, SCIENCE.entries[1].title])
        self.assertEqual(len(self.held.requests), 1)
        self.assertTrue(self.held.requests[0].startswith(b"GET /held.xml HTTP/1.0\r\n"))
        self.assertTrue(self.held.closed_by_client.wait(WAIT_MS / 1000), "the plugin left the connection open")
        self.assertEqual(sorted(self.server.requested_paths()), ["/news-rss.xml", "/science-rdf.xml"],
                         "the run went on after the abort")


if __name__ == "__main__":
    unittest.main()
