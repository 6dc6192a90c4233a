"""Pictures the host captured, decoded with zlib, and the features of the feed list that do not
depend on font rendering: where separator lines run, which rows carry text pixels, which row is
filled with the selection colour, the background and the transparency."""
import struct
import zlib
from dataclasses import dataclass

# The list view's fixed inner padding: left, top, right, bottom.
PAD_LEFT, PAD_TOP, PAD_RIGHT, PAD_BOTTOM = 5, 2, 5, 2


class Picture:
    def __init__(self, width, height, rgba):
        self.width, self.height, self.rgba = width, height, rgba

    def pixel(self, x, y):
        at = (y * self.width + x) * 4
        return tuple(self.rgba[at:at + 4])

    def colour(self, x, y):
        return self.pixel(x, y)[:3]

    def alphas(self):
        return set(self.rgba[3::4])


def read_png(path):
    """8-bit RGBA or RGB PNG files, any filter, as the host writes them."""
    with open(path, "rb") as file:
        data = file.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError(f"{path} is no PNG file")
    at, chunks, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            chunks += body
        at += 12 + length
    width, height, depth, colour_type = header[:4]
    if depth != 8 or colour_type not in (2, 6):
        raise ValueError(f"{path}: unsupported PNG depth {depth} colour type {colour_type}")
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(chunks)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, row = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = row[i - channels] if i >= channels else 0
            up = previous[i]
            corner = previous[i - channels] if i >= channels else 0
            if kind == 1:
                row[i] = (row[i] + left) & 0xFF
            elif kind == 2:
                row[i] = (row[i] + up) & 0xFF
            elif kind == 3:
                row[i] = (row[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                guess = left + up - corner
                best = min((abs(guess - left), 0, left), (abs(guess - up), 1, up), (abs(guess - corner), 2, corner))
                row[i] = (row[i] + best[2]) & 0xFF
        rows.append(row)
        previous = row
    rgba = bytearray()
    for row in rows:
        if channels == 4:
            rgba += row
        else:
            for i in range(0, stride, 3):
                rgba += row[i:i + 3] + b"\xff"
    return Picture(width, height, bytes(rgba))


@dataclass
class ListGeometry:
    """Where the list view puts its rows in a window of the given size (window coordinates)."""
    width: int
    height: int
    margin: int
    line_height: int
    font_height: int

    @property
    def list_width(self):
        return self.width - 2 * self.margin

    @property
    def text_width(self):
        return self.list_width - PAD_LEFT - PAD_RIGHT

    @property
    def text_height(self):
        return self.height - 2 * self.margin - PAD_TOP - PAD_BOTTOM

    @property
    def visible_rows(self):
        """Rows drawn whole in the text area (one, cut, when it is lower than a line)."""
        return max(1, self.text_height // self.line_height)

    def row_top(self, row):
        return self.margin + PAD_TOP + row * self.line_height

    def row_centre(self, row):
        """A point on the row's title, as a click would hit it."""
        return self.margin + self.list_width // 2, self.row_top(row) + self.line_height // 2


def separator_rows(picture, geometry, pen):
    """The rows under which a separator runs: pixel rows of the list area that hold the pen's
    colour across the text area's width (glyphs never fill a row), mapped to the row above."""
    left = geometry.margin + PAD_LEFT
    rows = []
    for y in range(geometry.margin, geometry.height - geometry.margin):
        span = [picture.colour(x, y) for x in range(left, left + geometry.text_width)]
        if sum(1 for c in span if c == pen) >= 0.9 * len(span):
            offset = y - geometry.row_top(0)
            if offset % geometry.line_height != 0:
                raise AssertionError(f"a separator at y={y} lies on no row's bottom edge")
            rows.append(offset // geometry.line_height - 1)
    return rows


def _band(picture, geometry, row):
    """The pixels where a row's title is drawn: its first font height inside the padding, less
    its top pixel row, where the separator of the line above runs."""
    top = geometry.row_top(row)
    bottom = min(top + geometry.font_height, geometry.height - geometry.margin)
    left = geometry.margin + PAD_LEFT + 1
    return [picture.colour(x, y) for y in range(top + 1, bottom) for x in range(left, left + geometry.text_width - 1)]


def text_rows(picture, geometry, minimum=12):
    """The rows whose title band holds pixels unlike the band's own background."""
    rows = []
    for row in range(geometry.visible_rows):
        band = _band(picture, geometry, row)
        background = max(set(band), key=band.count)
        if sum(1 for c in band if c != background) >= minimum:
            rows.append(row)
    return rows


def selected_rows(picture, geometry, colour):
    """The rows whose title band is mostly the selection colour."""
    rows = []
    for row in range(geometry.visible_rows):
        band = _band(picture, geometry, row)
        if sum(1 for c in band if c == colour) >= 0.5 * len(band):
            rows.append(row)
    return rows
