"""The window docked in the slit and free-standing, opaque, with alpha and with a colour key:
the extended style and docking the host reports, the transparency handed to
UpdateLayeredWindow and the picture that results."""
import unittest

import config
import picture
from host_run import (FONT_HEIGHT, LIST_COLOUR, MARGIN, PEN_COLOUR, WINDOW_COLOUR, FeedEntry, HostProcess, Sandbox,
                      base_settings, settings_text, state_of)

OPAQUE = "0x00000080"  # WS_EX_TOOLWINDOW
LAYERED = "0x00080080"  # WS_EX_TOOLWINDOW | WS_EX_LAYERED
# (name, start mode, settings, extended style, docked, the layered update or None, alphas in the picture)
CASES = [
    ("free-standing", "ex", {}, OPAQUE, "0", None, {255}),
    ("docked by beginSlitPlugin, transparency off", "slit", {"alphaEnabled": True, "sctEnabled": True}, OPAQUE, "1",
     None, {255}),
    ("docked by inSlit", "ex", {"inSlit": True, "alphaEnabled": True}, OPAQUE, "1", None, {255}),
    ("alpha, low 8 bits of the value", "ex", {"alphaEnabled": True, "alphaValue": 300}, LAYERED, "0",
     {"flags": "0x2", "key": "#000000", "alpha": "44"}, {44}),
    ("colour key, magenta by default", "ex", {"sctEnabled": True}, LAYERED, "0",
     {"flags": "0x1", "key": "#ff00ff", "alpha": "-1"}, {0, 255}),
    ("colour key wins over alpha", "ex", {"sctEnabled": True, "sctColor": "#00FF00", "alphaEnabled": True},
     LAYERED, "0", {"flags": "0x1", "key": "#00ff00", "alpha": "-1"}, {0, 255}),
]


def layered_update(lines):
    found = [line for line in lines if line.startswith("layered ")]
    return dict(field.split("=", 1) for field in found[-1].split()[1:]) if found else None


class WindowModes(unittest.TestCase):
    def test_docking_and_transparency(self):
        for name, mode, values, exstyle, docked, layered, alphas in CASES:
            with self.subTest(case=name):
                sandbox = Sandbox("".join(c if c.isalnum() else "-" for c in name))
                settings = base_settings(**values)
                # Never fetched: the two headers alone are drawn.
                sandbox.write("Skimlet.rc", settings_text(settings, [
                    FeedEntry("News", f"http://{config.DEAD_ADDRESS}/news.xml"),
                    FeedEntry("Science", f"http://{config.DEAD_ADDRESS}/science.xml")]))
                out = HostProcess(sandbox, ["echo === running", "state", "slit", "texts",
                                            f"capture {sandbox.win('window.png')}", "stop",
                                            "echo === stopped", "slit"], mode=mode).wait()
                self.assertEqual(out.code, 0, out.describe())
                running = out.section("running")
                state = state_of(running)
                self.assertEqual((state["exstyle"], state["docked"]), (exstyle, docked))
                update = layered_update(running)
                if layered is None:
                    self.assertIsNone(update)
                else:
                    self.assertEqual({key: update[key] for key in layered}, layered)
                if docked == "1":
                    self.assertIn("slit add window 1 (plugin window)", running)
                    self.assertIn("slit remove window 1", out.section("stopped"))
                else:
                    self.assertNotIn("slit add window 1 (plugin window)", running)

                shot = picture.read_png(sandbox.path("window.png"))
                self.assertEqual(shot.alphas(), alphas)
                geometry = picture.ListGeometry(settings["width"], settings["height"], MARGIN, FONT_HEIGHT,
                                                FONT_HEIGHT)
                # The window's margin and the list's background below its lines.
                corner = shot.pixel(2, 2)
                below_lines = shot.pixel(MARGIN + 3, settings["height"] - MARGIN - 3)
                if layered and layered["flags"] == "0x1":
                    key = tuple(int(layered["key"][i:i + 2], 16) for i in (1, 3, 5))
                    self.assertEqual((corner, below_lines), (key + (0,), key + (0,)), "the key colour is see-through")
                else:
                    self.assertEqual((corner[:3], below_lines[:3]), (WINDOW_COLOUR, LIST_COLOUR))
                # The list is drawn in every mode: a separator under each of the two headers (each
                # above the hint of a feed never read), opaque even where the background is keyed out.
                self.assertEqual(picture.separator_rows(shot, geometry, PEN_COLOUR), [0, 2])
                line_y = geometry.row_top(1)
                self.assertEqual(shot.pixel(geometry.margin + 20, line_y), PEN_COLOUR + (max(alphas),))


if __name__ == "__main__":
    unittest.main()
