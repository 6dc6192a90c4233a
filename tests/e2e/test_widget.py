"""The widget as its user sees it: cut texts end in an ellipsis, the tip beside the pointer shows a
line in full and a header's feed state, links show a hand and a highlight, headers are bold, the
list scrolls no further than its last line, the title bar stays whole, a window without styles is
readable, and the packaged settings show news on the first run. The module moves the pointer, so
it runs alone."""
import os
import re
import unittest

import config
import picture
from host_run import (FONT_HEIGHT, LIST_COLOUR, MARGIN, SELECT_COLOUR, WAIT_MS, FeedEntry, Sandbox, base_settings,
                      description_rows, popups, run_host, settings_text, state_of, title_texts, titles)
from test_addresses import address
from web_server import WebServer, served_directory

server = None
FERRY_TITLE = ("The ferry timetable changes on Monday for the whole winter season and beyond the new year")
FERRY_DESCRIPTION = ("From Monday the morning ferry leaves twenty minutes earlier, the evening ferry runs only on "
                     "weekdays, and the night crossing is suspended until the spring maintenance of the outer pier "
                     "has been completed by the contractors.")
DOWN_TITLE = "Down - ERROR: Unable to download data from server"
LINE = 2 * FONT_HEIGHT  # one description row
TIP_MS = 10000


def setUpModule():
    global server
    served = served_directory(config.WORK, "served", {"widget.xml": os.path.join(config.FIXTURES, "widget.xml")})
    server = WebServer(os.path.join(config.WORK, "nginx"), address("e2e_widget", 0))
    server.start(served)


def tearDownModule():
    server.stop()


def harbour():
    return FeedEntry("Harbour", server.url("widget.xml"))


def down():
    return FeedEntry("Down", f"http://{config.DEAD_ADDRESS}/feed.xml")


def row_point(row, margin_top=MARGIN):
    return f"{MARGIN + 60} {margin_top + picture.PAD_TOP + row * LINE + FONT_HEIGHT // 2}"


def band(shot, row, top=MARGIN):
    """The pixels of row's title band (its first font height), across the text area."""
    y0 = top + picture.PAD_TOP + row * LINE
    return [shot.colour(x, y) for y in range(y0 + 1, y0 + FONT_HEIGHT)
            for x in range(MARGIN + picture.PAD_LEFT, shot.width - MARGIN - picture.PAD_RIGHT)]


def ink(pixels):
    """How many pixels differ from the band's own background."""
    background = max(set(pixels), key=pixels.count)
    return sum(1 for c in pixels if c != background)


class Widget(unittest.TestCase):
    def setUp(self):
        self.sandbox = Sandbox(self._testMethodName)

    def start(self, feeds, script, **values):
        settings = base_settings(width=260, height=200, descriptionLines=1, reconfigureUpdate=True)
        settings.update(values)
        self.sandbox.write("Skimlet.rc", settings_text(settings, feeds))
        out = run_host(self.sandbox, script)
        self.assertEqual(out.code, 0, out.describe())
        return out

    def shot(self, name):
        return picture.read_png(self.sandbox.path(name))

    def test_cut_texts_end_in_an_ellipsis_and_headers_are_bold(self):
        out = self.start([harbour()], [f"wait-text {WAIT_MS} Harbour notes", "wait-still", "texts",
                                       f"capture {self.sandbox.win('list.png')}", "stop"])
        drawn = {title.text: title for title in title_texts(out.lines)}
        ferry = drawn[FERRY_TITLE]
        self.assertTrue(ferry.shown.endswith("...") and len(ferry.shown) < len(FERRY_TITLE), ferry)
        self.assertTrue(FERRY_TITLE.startswith(ferry.shown[:-3]))
        self.assertEqual(drawn["Item 4"].shown, "Item 4", "a title that fits is shown whole")
        rows = [row for row in description_rows(out.lines) if FERRY_DESCRIPTION.startswith(row.text[:20])]
        self.assertEqual(len(rows), 1, out.describe())
        self.assertTrue(rows[0].shown.endswith("..."), rows[0])
        # The header and the first item carry the same title: the header's is bold.
        shot = self.shot("list.png")
        self.assertEqual(titles(out.lines)[:2], ["Harbour notes", "Harbour notes"])
        self.assertGreater(ink(band(shot, 0)), ink(band(shot, 1)) * 1.15)

    def test_the_list_scrolls_until_its_last_line_is_on_the_bottom_row_and_draws_whole_rows(self):
        # A text area of 200 - 20 - 4 = 176 holds six rows of 28; the 14 lines end with Down's header.
        out = self.start([harbour(), down()], [
            f"wait-text {WAIT_MS} Harbour notes", "echo === start", "key down ctrl", "texts",
            f"capture {self.sandbox.win('scrolled.png')}",
            "echo === end", "key end", f"wait-text {WAIT_MS} {DOWN_TITLE}", "texts",
            "echo === wheel", "key home", "wheel down 20", "texts", "stop"])
        geometry = picture.ListGeometry(260, 200, MARGIN, LINE, FONT_HEIGHT)
        self.assertEqual(geometry.visible_rows, 6)
        scrolled = titles(out.section("start"))
        self.assertEqual(scrolled[0], "Harbour notes", "Ctrl+Down without a selection scrolls one line")
        self.assertEqual(picture.selected_rows(self.shot("scrolled.png"), geometry, SELECT_COLOUR), [],
                         "and selects nothing")
        for section in ("end", "wheel"):
            shown = titles(out.section(section))
            self.assertEqual(len(shown), 6, f"{section}: whole rows only")
            self.assertEqual(shown[-1], DOWN_TITLE, f"{section}: the last line on the bottom row")
            self.assertEqual(shown[0], "Item 8", section)

    def test_the_tip_shows_a_line_in_full_follows_the_pointer_and_goes(self):
        out = self.start([down(), harbour()], [
            # The pointer may rest anywhere at start (a step before moved it): it leaves first.
            f"wait-text {WAIT_MS} Harbour notes", "leave", "wait 1000", "wait-still",
            f"capture {self.sandbox.win('plain.png')}",
            "echo === ferry", f"hover {row_point(3)}", f"wait-popup {TIP_MS} shown", "popups", "cursor",
            f"capture {self.sandbox.win('hovered.png')}", f"capture-popup {self.sandbox.win('tip.png')}",
            "echo === notice", f"hover {row_point(4)}", "popups", "cursor",
            "echo === header", f"hover {row_point(1)}", "popups",
            "echo === failed", f"hover {row_point(0)}", "popups",
            "echo === left", "leave", f"wait-popup {TIP_MS} hidden", "popups",
            "echo === stopped", "stop", "popups"])
        tips = popups(out.section("ferry"))
        self.assertEqual(tips, [("SkimletTipClass", True, FERRY_TITLE + "\r\n\r\n" + FERRY_DESCRIPTION)])
        self.assertIn("cursor hand", out.section("ferry"))
        # The hovered link is highlighted; no other row changes (the rows below may lie under the tip).
        plain, hovered = self.shot("plain.png"), self.shot("hovered.png")
        changed = [row for row in range(4) if band(plain, row) != band(hovered, row)]
        self.assertEqual(changed, [3])
        tip = self.shot("tip.png")
        tip_pixels = [tip.colour(x, y) for y in range(tip.height) for x in range(tip.width)]
        self.assertNotIn(LIST_COLOUR, tip_pixels, "the tip is a window of its own, in the system's tip colours")
        self.assertGreater(ink(tip_pixels), 200, "with its text drawn")
        # It follows the pointer at once; a link that is not opened shows no hand.
        self.assertEqual(popups(out.section("notice")), [("SkimletTipClass", True, "Notice board\r\n\r\nKept at the office")])
        self.assertIn("cursor arrow", out.section("notice"))
        header = popups(out.section("header"))[0][2].split("\r\n")
        self.assertEqual(header[:2], [server.url("widget.xml"), "12 items"])
        self.assertRegex(header[2], r"^Last read: .*\d")
        failed = popups(out.section("failed"))[0][2].split("\r\n")
        self.assertEqual(failed, [f"http://{config.DEAD_ADDRESS}/feed.xml",
                                  "Last update failed: Unable to download data from server",
                                  "No server took the connection on port 80.", "Last read: never"])
        self.assertEqual([visible for _, visible, _ in popups(out.section("left"))], [False])
        self.assertEqual(popups(out.section("stopped")), [], "the tip is destroyed at stop")

    def test_a_failed_feeds_tip_says_why_as_the_feed_check_tool_does(self):
        # Failed feeds show their headers alone, one a row.
        missing = FeedEntry("Missing", server.url("no-such-feed.xml"))
        looping = FeedEntry("Looping", server.url("redirect/loop-a.xml"))
        out = self.start([missing, looping], [
            f"wait-text {WAIT_MS} Looping - ERROR: Unable to download data from server", "leave", "wait-still",
            "echo === missing", f"hover {row_point(0)}", f"wait-popup {TIP_MS} shown", "popups",
            # The pointer leaves, so that the next test finds no line hovered.
            "echo === looping", f"hover {row_point(1)}", "popups", "leave", "stop"])
        tips = {name: popups(out.section(name))[0][2].split("\r\n") for name in ("missing", "looping")}
        self.assertEqual(tips["missing"][:4], [
            server.url("no-such-feed.xml"), "Last update failed: Server answered 404 Not Found",
            'The server answered "404 Not Found" rather than "200 OK".',
            'The server labels the answer "text/html", which is no XML type: it is probably not a feed.'])
        # The loop's diagnosis has more findings than the tip keeps: the first three.
        self.assertEqual(tips["looping"], [
            server.url("redirect/loop-a.xml"), "Last update failed: Unable to download data from server",
            "The redirects lead in a circle, or on past the five that Skimlet follows.",
            'The server answered "302 Moved Temporarily" rather than "200 OK".',
            f'The server redirects to "{server.url("redirect/loop-a.xml")}".', "Last read: never"])

    def test_the_title_bar_stays_whole_above_the_list(self):
        out = self.start([harbour()], [f"wait-text {WAIT_MS} Harbour notes", "wait-still", "texts",
                                       f"capture {self.sandbox.win('bar.png')}", "stop"], showTitlebar=True,
                         descriptionLines=0)
        shot = self.shot("bar.png")
        right_of_text = [shot.colour(x, y) for y in range(FONT_HEIGHT) for x in range(120, 260)]
        self.assertEqual(set(right_of_text), {SELECT_COLOUR}, "the bar is one font high and uncovered")
        self.assertEqual(shot.colour(120, FONT_HEIGHT), LIST_COLOUR, "the list begins below it")
        self.assertIn("Harbour notes", titles(out.lines))
        self.assertEqual(len(titles(out.lines)), (200 - FONT_HEIGHT - MARGIN - 4) // FONT_HEIGHT)

    def test_a_window_without_styles_shows_readable_text_on_the_system_window_colour(self):
        settings = {key: value for key, value in base_settings(width=260, height=200).items()
                    if not key.startswith("style.")}
        settings["reconfigureUpdate"] = True
        self.sandbox.write("Skimlet.rc", settings_text(settings, [harbour()]))
        out = run_host(self.sandbox, [f"wait-text {WAIT_MS} Harbour notes", "wait-still",
                                      f"capture {self.sandbox.win('plain.png')}", "stop"])
        self.assertEqual(out.code, 0, out.describe())
        shot = self.shot("plain.png")
        corner = shot.colour(1, 1)
        self.assertGreater(sum(corner), 3 * 160, "a light window background, not black")
        self.assertEqual(max(set(band(shot, 0)), key=band(shot, 0).count), corner, "the list lies on it")
        geometry = picture.ListGeometry(260, 200, MARGIN, FONT_HEIGHT, FONT_HEIGHT)
        self.assertEqual(picture.text_rows(shot, geometry), list(range(geometry.visible_rows)))
        dark = [c for c in band(shot, 0) if sum(c) < 3 * 100]
        self.assertGreater(len(dark), 20, "the text is dark on it")

    def test_the_packaged_settings_with_one_feed_added_show_its_news_at_once(self):
        # As the user guide's first steps say: the packaged file, one feed added, nothing else.
        with open(os.path.join(config.REPO, "docs", "Skimlet.rc"), encoding="utf-8") as packaged:
            text = packaged.read()
        self.assertIn("Skimlet.feedCount: 0\n", text)
        text = text.replace("Skimlet.feedCount: 0\n", "Skimlet.feedCount: 1\n")
        text += (f"Skimlet.feed[1].enabled: true\nSkimlet.feed[1].caption: Harbour\n"
                 f"Skimlet.feed[1].url: {server.url('widget.xml')}\n")
        self.sandbox.write("Skimlet.rc", text)
        out = run_host(self.sandbox, [f"wait-text {WAIT_MS} Harbour notes", "wait-still", "state", "texts",
                                      f"capture {self.sandbox.win('first.png')}", "stop"])
        self.assertEqual(out.code, 0, out.describe())
        state = state_of(out.lines)
        self.assertGreaterEqual(int(state["width"]), 250)
        self.assertGreaterEqual(int(state["height"]), 250)
        self.assertIn(FERRY_TITLE, titles(out.lines))
        self.assertRegex(text, re.compile(r"^Skimlet\.timerUpdate: true$", re.MULTILINE))
        self.assertGreaterEqual(int(re.search(r"^Skimlet\.timer: (\d+)$", text, re.MULTILINE)[1]), 15,
                                "a polite interval")
        shot = self.shot("first.png")
        self.assertGreater(sum(shot.colour(1, 1)), 3 * 160)


if __name__ == "__main__":
    unittest.main()
