"""Every broadcast command of the core and feed tables changes what it should, and choosing the
same command in the plugin's menu by its path changes exactly the same: one host run sends the
commands as broadcasts, another chooses them in the menu, and both print what each one did."""
import os
import subprocess
import time
import unittest

import config
from expected_feeds import read_channel
from host_run import (HOST_TIMEOUT, WAIT_MS, FeedEntry, HostProcess, Sandbox, base_settings, menu_lines,
                      settings_text, state_of, titles, wine_path)
from web_server import WebServer, served_directory

server = None
NEWS = read_channel(os.path.join(config.SAMPLES, "news-rss.xml"))
SCIENCE = read_channel(os.path.join(config.SAMPLES, "science-rdf.xml"))
PROBE = read_channel(os.path.join(config.SAMPLES, "nginx-probe.xml"))
PROBE = read_channel(os.path.join(config.SAMPLES, "nginx-probe.xml"))
ABOUT_LINES = [f"{config.IDENTITY['SKIMLET_NAME']} {config.IDENTITY['SKIMLET_VERSION']}\t",
               config.IDENTITY["SKIMLET_RELEASE_DATE"], "(core version: 1)", "", f"created by {config.IDENTITY['SKIMLET_AUTHOR']}"]


def setUpModule():
    global server
    served = served_directory(config.WORK, "served", {
        name: os.path.join(config.SAMPLES, name) for name in ("news-rss.xml", "science-rdf.xml", "nginx-probe.xml")})
    server = WebServer(os.path.join(config.WORK, "nginx"))
    server.start(served)


def tearDownModule():
    server.stop()


def cases():
    """(name, broadcast steps, menu steps or None when the menu has no such entry, what to print)."""
    probe_url = server.url("nginx-probe.xml")
    shown = ["texts", "menu"]
    both_read = [f"wait-text {WAIT_MS} {PROBE.title}", f"wait-text {WAIT_MS} {SCIENCE.title}"]
    return [
        ("caption", ["broadcast @Skimlet.feeds.caption 1 Morning news"],
         ["menu", "choose Feeds > Science > caption = Morning news"], shown),
        ("url", [f"broadcast @Skimlet.feeds.url 0 {probe_url}"], ["menu", f"choose Feeds > News > url = {probe_url}"],
         shown),
        # Both feeds download at once and either may be read first: the texts wait for both.
        ("update", ["broadcast @Skimlet.update", *both_read],
         ["menu", "choose Force Update!", *both_read], ["texts"]),
        ("maxitems", ["broadcast @Skimlet.feeds.maxitems 1 1"], ["menu", "choose Feeds > Morning news > max items = 1"],
         shown),
        ("toggle off", ["broadcast @Skimlet.feeds.toggle 0"], ["menu", "choose Feeds > News > enabled"], shown),
        ("toggle on", ["broadcast @Skimlet.feeds.toggle 0"], ["menu", "choose Feeds > News > enabled"], shown),
        ("timer on", ["broadcast @Skimlet.timerupdate"], ["menu", "choose Timer Update"], ["menu"]),
        ("timer off", ["broadcast @Skimlet.timerupdate"], ["menu", "choose Timer Update"], ["menu"]),
        ("hide", ["broadcast @Skimlet.hide"], None, ["state"]),
        ("show", ["broadcast @Skimlet.show"], None, ["state"]),
        ("toggle window", ["broadcast @Skimlet.toggle"], None, ["state"]),
        ("toggle window back", ["broadcast @Skimlet.toggle"], None, ["state"]),
        ("host hides, not obeyed", ["hide-plugins"], None, ["state"]),
        ("edit", ["broadcast @Skimlet.settings.edit"], ["menu", "choose Settings > edit settings"], ["state"]),
        ("about", ["broadcast @Skimlet.about"], ["menu", "choose About"], ["state"]),
        ("write", ["broadcast @Skimlet.settings.write"], ["menu", "choose Settings > write settings"], ["texts"]),
        ("caption after write", ["broadcast @Skimlet.feeds.caption 0 Scratch"],
         ["menu", "choose Feeds > News > caption = Scratch"], shown),
        ("read", ["broadcast @Skimlet.settings.read"], ["menu", "choose Settings > read settings"], shown),
    ]


def script(channel):
    steps = []
    for name, by_broadcast, by_menu, observe in cases():
        action = by_menu if channel == "menu" and by_menu is not None else by_broadcast
        steps += [f"echo === {name}/acting", *action, f"echo === {name}", *observe]
    return steps + ["echo === end", "stop"]


class Commands(unittest.TestCase):
    runs = {}

    @classmethod
    def setUpClass(cls):
        for channel in ("broadcast", "menu"):
            sandbox = Sandbox(channel)
            sandbox.write("Skimlet.rc", settings_text(base_settings(), [
                FeedEntry("News", server.url("news-rss.xml"), max_items=3),
                FeedEntry("Science", server.url("science-rdf.xml"), max_items=2),
            ]))
            closer = subprocess.Popen([config.EMULATOR, config.CLOSER, "About", str(HOST_TIMEOUT * 1000)],
                                      stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
            out = HostProcess(sandbox, script(channel), editor=wine_path(config.RECORDER)).wait()
            # The script went past the About step only once the box was closed: a closer still
            # waiting when the host has ended never saw one.
            try:
                about, _ = closer.communicate(timeout=30)
            except subprocess.TimeoutExpired:
                closer.kill()
                about, _ = closer.communicate()
            cls.runs[channel] = (sandbox, out, closer.returncode, about.decode("cp1252").replace("\r\n", "\n"))

    def each_channel(self):
        for channel, (sandbox, out, closer_code, about) in self.runs.items():
            with self.subTest(channel=channel):
                self.assertEqual(out.code, 0, out.describe())
                yield sandbox, out, closer_code, about

    def test_the_menu_changes_what_the_broadcast_changes(self):
        by_broadcast, by_menu = self.runs["broadcast"][1], self.runs["menu"][1]
        for name, _, menu_steps, _ in cases():
            if menu_steps is not None:
                with self.subTest(command=name):
                    self.assertEqual(by_menu.section(name), by_broadcast.section(name))

    def test_feed_commands(self):
        probe_url = server.url("nginx-probe.xml")
        for _, out, _, _ in self.each_channel():
            def menu(name):
                return menu_lines(out.section(name))

            never_read = ["News", "(not updated yet)", "Morning news", "(not updated yet)"]
            self.assertEqual(titles(out.section("caption")), never_read)
            self.assertIn('    submenu "Morning news" [Skimlet_IDFeed1]', menu("caption"))
            self.assertIn(f'      text "url" = "{probe_url}" -> "@Skimlet.feeds.url 0"', menu("url"))
            self.assertEqual(titles(out.section("url")), never_read, "a new address is not fetched")
            probe_lines = [PROBE.title] + [e.title for e in PROBE.entries]
            self.assertEqual(titles(out.section("update")),
                             probe_lines + [SCIENCE.title] + [e.title for e in SCIENCE.entries[:2]])
            self.assertEqual(titles(out.section("maxitems")), probe_lines + [SCIENCE.title, SCIENCE.entries[0].title])
            self.assertIn('      number "max items" = 1 (0..100) -> "@Skimlet.feeds.maxitems 1"', menu("maxitems"))
            self.assertEqual(titles(out.section("toggle off")), [SCIENCE.title, SCIENCE.entries[0].title])
            self.assertIn('      item [ ] "enabled" -> "@Skimlet.feeds.toggle 0"', menu("toggle off"))
            self.assertEqual(titles(out.section("toggle on")), titles(out.section("maxitems")),
                             "a feed switched on again shows the items it kept")
            self.assertIn('      item [x] "enabled" -> "@Skimlet.feeds.toggle 0"', menu("toggle on"))
            self.assertIn('  item [x] "Timer Update" -> "@Skimlet.timerupdate"', menu("timer on"))
            self.assertIn('  item [ ] "Timer Update" -> "@Skimlet.timerupdate"', menu("timer off"))

    def test_window_commands(self):
        for _, out, _, _ in self.each_channel():
            visible = {name: state_of(out.section(name))["visible"] for name in
                       ("hide", "show", "toggle window", "toggle window back", "host hides, not obeyed")}
            self.assertEqual(visible, {"hide": "0", "show": "1", "toggle window": "0", "toggle window back": "1",
                                       "host hides, not obeyed": "1"})

    def test_settings_commands_and_about(self):
        for sandbox, out, closer_code, about in self.each_channel():
            # The editor stand-in was started on the settings file, given as one argument.
            self.assertEqual(self.wait_for_lines(sandbox, "opened.txt", 1), ["1\t" + sandbox.win("Skimlet.rc")])
            self.assertEqual(closer_code, 0, "no About box came")
            self.assertEqual(about.split("\n")[:5], ABOUT_LINES)
            self.assertTrue(about.split("\n")[5].startswith("http://"), about)
            # The write stored the commands' changes; the caption changed after it was not stored.
            stored = dict(line.split(": ", 1) for line in sandbox.read("Skimlet.rc").splitlines())
            self.assertEqual((stored["Skimlet.feed[1].caption"], stored["Skimlet.feed[1].url"],
                              stored["Skimlet.feed[2].caption"], stored["Skimlet.feed[2].maxItems"]),
                             ("News", server.url("nginx-probe.xml"), "Morning news", "1"))
            # Reading brings the file's values back and drops what was downloaded.
            self.assertIn('    submenu "Scratch" [Skimlet_IDFeed0]', menu_lines(out.section("caption after write")))
            self.assertEqual(titles(out.section("read")), ["News", "(not updated yet)", "Morning news", "(not updated yet)"])
            self.assertIn('    submenu "News" [Skimlet_IDFeed0]', menu_lines(out.section("read")))

    def wait_for_lines(self, sandbox, name, count):
        """The recorder runs apart from the host: give it time to write."""
        deadline = time.monotonic() + HOST_TIMEOUT
        while len(sandbox.lines_of(name)) < count and time.monotonic() < deadline:
            time.sleep(0.1)
        return sandbox.lines_of(name)


class HostShowAndHide(unittest.TestCase):
    def test_the_hosts_show_and_hide_broadcasts_are_obeyed_with_plugin_toggle(self):
        sandbox = Sandbox(self._testMethodName)
        sandbox.write("Skimlet.rc", settings_text(base_settings(pluginToggle=True)))
        out = HostProcess(sandbox, ["hide-plugins", "echo === hidden", "state", "show-plugins", "echo === shown",
                                    "state", "stop"]).wait()
        self.assertEqual(out.code, 0, out.describe())
        self.assertEqual(state_of(out.section("hidden"))["visible"], "0")
        self.assertEqual(state_of(out.section("shown"))["visible"], "1")


if __name__ == "__main__":
    unittest.main()
