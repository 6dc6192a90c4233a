"""Runs skimlet-host with the real Skimlet.dll from a script, in a directory of the test's own,
and reads what the host printed: drawn texts, states, menus, the notification log."""
import os
import re
import shutil
import subprocess
import threading
import time
from dataclasses import dataclass

import config

STYLE = os.path.join(config.FIXTURES, "style.rc")
# The colours of fixtures/style.rc, and the settings that give each element its part.
WINDOW_COLOUR = (0x10, 0x18, 0x20)
LIST_COLOUR = (0x20, 0x30, 0x40)
PEN_COLOUR = (0xF0, 0xF0, 0xF0)
SELECT_COLOUR = (0xE0, 0xA0, 0x00)
FONT_HEIGHT = 14
STYLE_SETTINGS = {
    "style.window": "clock",
    "style.list": "label",
    "style.select": "buttonpressed",
    "style.description": "button",
}
MARGIN = 10  # every margin in the tests' settings

WAIT_MS = 30000  # the scripts' time-outs: generous, a busy machine may be slow
HOST_TIMEOUT = 180

DT_VCENTER = 0x4  # the title bar
DT_SINGLELINE = 0x20
# Where the list draws, in its own picture's coordinates: titles after the row's left edge and
# padding, descriptions 20 pixels further in.
TITLE_LEFT = 6
DESCRIPTION_LEFT = 26


def wine_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def rc_value(value):
    if isinstance(value, bool):
        return "true" if value else "false"
    return str(value)


@dataclass
class FeedEntry:
    caption: str
    url: str
    enabled: bool = True
    max_items: int = None  # None: no key, the plugin's default


def settings_text(values, feeds=()):
    """A settings file: the given keys, then feedCount and every feed's keys."""
    lines = [f"Skimlet.{key}: {rc_value(value)}" for key, value in values.items()]
    lines.append(f"Skimlet.feedCount: {len(feeds)}")
    for n, feed in enumerate(feeds, 1):
        lines.append(f"Skimlet.feed[{n}].enabled: {rc_value(feed.enabled)}")
        lines.append(f"Skimlet.feed[{n}].caption: {feed.caption}")
        lines.append(f"Skimlet.feed[{n}].url: {feed.url}")
        if feed.max_items is not None:
            lines.append(f"Skimlet.feed[{n}].maxItems: {feed.max_items}")
    return "\n".join(lines) + "\n"


def base_settings(**values):
    """Geometry, margins and the test style, overridden by values (dotted keys: **{"margin.top": 3})."""
    settings = {"x": 40, "y": 40, "width": 420, "height": 400, "margin.left": MARGIN, "margin.top": MARGIN,
                "margin.right": MARGIN, "margin.bottom": MARGIN}
    settings.update(STYLE_SETTINGS)
    settings.update(values)
    return settings


class Sandbox:
    """A fresh directory with a copy of the plugin; its settings file is Skimlet.rc beside it."""

    def __init__(self, name):
        self.dir = os.path.join(config.WORK, name)
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(self.dir)
        shutil.copy(config.PLUGIN, self.path("Skimlet.dll"))

    def path(self, name):
        return os.path.join(self.dir, name)

    def win(self, name):
        return wine_path(self.path(name))

    def write(self, name, text):
        with open(self.path(name), "w", encoding="cp1252", newline="\n") as file:
            file.write(text)

    def read(self, name):
        with open(self.path(name), encoding="cp1252", newline="") as file:
            return file.read()

    def lines_of(self, name):
        if not os.path.exists(self.path(name)):
            return []
        return self.read(name).splitlines()


@dataclass
class Drawn:
    format: int
    left: int
    top: int
    text: str  # as handed to DrawTextA
    shown: str  # what of it appears


TEXT_LINE = re.compile(r'^text format=0x([0-9a-f]+) left=(-?\d+) top=(-?\d+) "(.*)" shown "(.*)"$')
POPUP_LINE = re.compile(r'^popup class="(.*)" visible=(\d) x=(-?\d+) y=(-?\d+) width=(\d+) height=(\d+) text="(.*)"$')


class HostOutput:
    def __init__(self, code, lines, times, err):
        self.code = code
        self.lines = lines
        self.times = times  # when each line arrived (time.monotonic)
        self.err = err

    def section(self, name):
        """The lines after "echo === NAME" up to the next such marker."""
        marker = f"=== {name}"
        if marker not in self.lines:
            raise AssertionError(f"no section {name!r} in the host's output:\n" + "\n".join(self.lines))
        start = self.lines.index(marker) + 1
        end = start
        while end < len(self.lines) and not self.lines[end].startswith("=== "):
            end += 1
        return self.lines[start:end]

    def time_of(self, line):
        return self.times[self.lines.index(line)]

    def describe(self):
        return f"exit code {self.code}\n--- output:\n" + "\n".join(self.lines) + "\n--- errors:\n" + self.err


def texts(lines):
    found = []
    for line in lines:
        match = TEXT_LINE.match(line)
        if match:
            found.append(Drawn(int(match[1], 16), int(match[2]), int(match[3]), match[4], match[5]))
    return found


def title_texts(lines):
    """The title of every drawn display line, top to bottom (the title bar is drawn apart)."""
    return [drawn for drawn in texts(lines)
            if drawn.format & DT_SINGLELINE and not drawn.format & DT_VCENTER and drawn.left == TITLE_LEFT]


def titles(lines):
    return [drawn.text for drawn in title_texts(lines)]


def description_rows(lines):
    """Every drawn row of description text, top to bottom."""
    return [drawn for drawn in texts(lines) if drawn.left == DESCRIPTION_LEFT]


def descriptions(lines):
    """The first row of each description that has text, as handed over."""
    rows = description_rows(lines)
    return [row.text for n, row in enumerate(rows) if n == 0 or rows[n - 1].top != row.top - FONT_HEIGHT]


def popups(lines):
    """The plugin's other windows from the last "popups" step: (class, visible, text) with the
    text's line breaks restored."""
    found = []
    for line in lines:
        match = POPUP_LINE.match(line)
        if match:
            text = re.sub(r"\\(.)", lambda escape: {"n": "\n", "r": "\r", "t": "\t"}.get(escape[1], escape[1]),
                          match[7])
            found.append((match[1], match[2] == "1", text))
    return found


def state_of(lines):
    """The fields of the last "state" line as a dict of texts."""
    states = [line for line in lines if line.startswith("state ")]
    if not states:
        raise AssertionError("no state line in:\n" + "\n".join(lines))
    return dict(field.split("=", 1) for field in states[-1].split()[1:])


def window_handle(lines):
    for line in lines:
        if line.startswith("window "):
            return int(line.split()[1])
    raise AssertionError("no window line in:\n" + "\n".join(lines))


def menu_lines(lines):
    """The indented tree of the last menu printed."""
    starts = [i for i, line in enumerate(lines) if line.startswith('menu "')]
    if not starts:
        raise AssertionError("no menu in:\n" + "\n".join(lines))
    tree = [lines[starts[-1]]]
    for line in lines[starts[-1] + 1:]:
        if not line.startswith("  "):
            break
        tree.append(line)
    return tree


class HostProcess:
    """skimlet-host in the background, its output read line by line as it comes."""

    def __init__(self, sandbox, script, mode=None, editor=None):
        sandbox.write("script.txt", "\n".join(script) + "\n")
        command = [config.EMULATOR, config.HOST, "--style", wine_path(STYLE),
                   "--log", sandbox.win("notifications.log"), "--script", sandbox.win("script.txt")]
        if mode:
            command += ["--mode", mode]
        if editor:
            command += ["--editor", editor]
        command.append(sandbox.win("Skimlet.dll"))
        # The URL handler and the editor stand-in record into the sandbox: they inherit this.
        environment = dict(os.environ, SKIMLET_E2E_RECORD=sandbox.win("opened.txt"))
        self.process = subprocess.Popen(command, cwd=sandbox.dir, env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines, self.times, self.errors = [], [], []
        self.readers = [threading.Thread(target=self._read, args=(self.process.stdout, True), daemon=True),
                        threading.Thread(target=self._read, args=(self.process.stderr, False), daemon=True)]
        for reader in self.readers:
            reader.start()

    def _read(self, stream, is_output):
        for raw in stream:
            line = raw.decode("cp1252", errors="replace").rstrip("\r\n")
            if is_output:
                self.times.append(time.monotonic())
                self.lines.append(line)
            else:
                self.errors.append(line)

    def wait_for_file(self, path, timeout=HOST_TIMEOUT):
        deadline = time.monotonic() + timeout
        while not os.path.exists(path):
            if self.process.poll() is not None:
                self.wait()
                raise AssertionError(f"the host ended before {path} appeared:\n" + self.describe())
            if time.monotonic() > deadline:
                raise AssertionError(f"no {path} after {timeout} s:\n" + self.describe())
            time.sleep(0.05)

    def describe(self):
        return "--- output:\n" + "\n".join(self.lines) + "\n--- errors:\n" + "\n".join(self.errors)

    def wait(self, timeout=HOST_TIMEOUT):
        try:
            code = self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        for reader in self.readers:
            reader.join()
        self.process.stdout.close()
        self.process.stderr.close()
        return HostOutput(code, list(self.lines), list(self.times), "\n".join(self.errors))


def run_host(sandbox, script, mode=None, editor=None):
    return HostProcess(sandbox, script, mode, editor).wait()
