"""What the plugin should show for a sample document, read with Python's own XML parser: the
channel title and its items, with their texts in the ANSI code page
(1252 under the tests' locale) as the plugin stores them."""
import codecs
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass, field

RSS1 = "{http://purl.org/rss/1.0/}"
# Characters that code page 1252 lacks and that Windows' best-fit conversion maps to a near one.
BEST_FIT = {"\u2212": "-"}


def _best_fit(error):
    return "".join(BEST_FIT.get(ch, "?") for ch in error.object[error.start:error.end]), error.end


codecs.register_error("skimlet_best_fit", _best_fit)


def ansi(text):
    """The text as the plugin draws it, decoded back as code page 1252."""
    return text.encode("cp1252", errors="skimlet_best_fit").decode("cp1252")


@dataclass
class Entry:
    title: str
    link: str
    description: str


@dataclass
class Channel:
    title: str
    link: str
    description: str
    entries: list = field(default_factory=list)


def _text(element, name):
    child = element.find(name)
    if child is None or child.text is None:
        return ""
    return " ".join(child.text.split())  # the parser's white-space condensing


def read_channel(path):
    root = ElementTree.parse(path).getroot()
    if root.tag == "rss":
        channel = root.find("channel")
        holder, prefix = channel, ""
    else:
        channel = root.find(RSS1 + "channel")
        holder, prefix = root, RSS1
    result = Channel(ansi(_text(channel, prefix + "title")), _text(channel, prefix + "link"),
                     ansi(_text(channel, prefix + "description")))
    for element in holder.findall(prefix + "item"):
        result.entries.append(Entry(ansi(_text(element, prefix + "title")), _text(element, prefix + "link"),
                                    ansi(_text(element, prefix + "description"))))
    return result
