"""The settings file through "settings.write" and "settings.read": every key the plugin writes
comes back as written, and every other byte of the file stays as it was."""
import unittest

import config
from host_run import HostProcess, Sandbox, menu_lines, titles

ADDRESS = config.ADDRESS  # only written and read back, never fetched

ORIGINAL = f"""# Settings of a user who edits by hand: comments, odd spacing, other plugins' keys.
Skimlet.x: 120
Skimlet.y:   90
skimlet.WIDTH: 300
Skimlet.height: 260
Other.plugin.key: keep me
Skimlet.alphaEnabled: false
! an old-style comment
Skimlet.style.window: clock
Skimlet.timerUpdate: false
Skimlet.timer: 5
Skimlet.feedCount: 3
Skimlet.feed[1].enabled: true
Skimlet.feed[1].caption: News
Skimlet.feed[1].url: http://{ADDRESS}/news-rss.xml
Skimlet.feed[1].maxItems: 4
Skimlet.feed[3].enabled: false
Skimlet.feed[3].caption: Science
Skimlet.feed[3].url: http://{ADDRESS}/science-rdf.xml
# the end
"""

# What the commands below leave in the running state, in the order the plugin writes it.
WRITTEN = [
    ("x", "120"), ("y", "90"), ("width", "300"), ("height", "260"),
    ("timerUpdate", "true"),
    ("feed[1].enabled", "true"), ("feed[1].caption", "Evening news"),
    ("feed[1].url", f"http://{ADDRESS}/news-rss.xml"), ("feed[1].maxItems", "2"),
    # Feed 2 has no keys: it exists, switched off, with the default item count.
    ("feed[2].enabled", "false"), ("feed[2].caption", "Probe"),
    ("feed[2].url", f"http://{ADDRESS}/nginx-probe.xml"), ("feed[2].maxItems", "20"),
    ("feed[3].enabled", "true"), ("feed[3].caption", "Science"),
    ("feed[3].url", f"http://{ADDRESS}/science-rdf.xml"), ("feed[3].maxItems", "20"),
]
COMMANDS = [
    "broadcast @Skimlet.feeds.caption 0 Evening news",
    "broadcast @Skimlet.feeds.maxitems 0 2",
    f"broadcast @Skimlet.feeds.url 1 http://{ADDRESS}/nginx-probe.xml",
    "broadcast @Skimlet.feeds.caption 1 Probe",
    "broadcast @Skimlet.feeds.toggle 2",
    "broadcast @Skimlet.timerupdate",
]


def written_file(original, written):
    """The file after the writes: a key's first line (its name compared without case) becomes
    "Skimlet.KEY: VALUE" in place; a key the file lacks is added at its end."""
    lines = original.splitlines(keepends=True)
    for key, value in written:
        new_line = f"Skimlet.{key}: {value}\n"
        for i, line in enumerate(lines):
            name = line.split(":", 1)[0].strip()
            if ":" in line and not line.lstrip().startswith(("#", "!")) and name.lower() == f"skimlet.{key}".lower():
                lines[i] = new_line
                break
        else:
            lines.append(new_line)
    return "".join(lines)


class SettingsFile(unittest.TestCase):
    def test_write_then_read_round_trips_every_written_key_and_keeps_the_rest(self):
        sandbox = Sandbox(self._testMethodName)
        sandbox.write("Skimlet.rc", ORIGINAL)
        out = HostProcess(sandbox, COMMANDS + ["broadcast @Skimlet.settings.write", "stop"]).wait()
        self.assertEqual(out.code, 0, out.describe())
        expected = written_file(ORIGINAL, WRITTEN)
        self.assertEqual(sandbox.read("Skimlet.rc"), expected)

        # A later start reads the written values; commands change them again and a read brings
        # the file's values back; writing those changes no byte.
        out = HostProcess(sandbox, [
            "echo === started", "menu", "texts",
            "broadcast @Skimlet.feeds.caption 0 Scratch", "broadcast @Skimlet.feeds.toggle 0",
            "broadcast @Skimlet.timerupdate", "broadcast @Skimlet.feeds.maxitems 2 9",
            "broadcast @Skimlet.settings.read",
            "echo === read", "menu", "texts",
            "broadcast @Skimlet.settings.write", "stop"]).wait()
        self.assertEqual(out.code, 0, out.describe())
        menu = menu_lines(out.section("started"))
        for line in ['    submenu "Evening news" [Skimlet_IDFeed0]',
                     '      number "max items" = 2 (0..100) -> "@Skimlet.feeds.maxitems 0"',
                     '    submenu "Probe" [Skimlet_IDFeed1]',
                     f'      text "url" = "http://{ADDRESS}/nginx-probe.xml" -> "@Skimlet.feeds.url 1"',
                     '      item [ ] "enabled" -> "@Skimlet.feeds.toggle 1"',
                     '      item [x] "enabled" -> "@Skimlet.feeds.toggle 2"',
                     '      number "max items" = 20 (0..100) -> "@Skimlet.feeds.maxitems 2"',
                     '  item [x] "Timer Update" -> "@Skimlet.timerupdate"']:
            self.assertIn(line, menu)
        never_read = ["Evening news", "(not updated yet)", "Science", "(not updated yet)"]
        self.assertEqual(titles(out.section("started")), never_read)
        self.assertEqual(menu_lines(out.section("read")), menu)
        self.assertEqual(titles(out.section("read")), never_read)
        self.assertEqual(sandbox.read("Skimlet.rc"), expected)


if __name__ == "__main__":
    unittest.main()
