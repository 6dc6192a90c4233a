"""The loopback addresses of the tests' own servers, for the Python tests: read from the one
list in test_addresses.h, checked like it for overlaps."""
import os
import re

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "test_addresses.h")


def _read_ranges():
    with open(_HEADER, encoding="utf-8") as header:
        text = header.read()
    ranges = {name: (int(first), int(last))
              for name, first, last in re.findall(r"^\s*X\((\w+), (\d+), (\d+)\)", text, re.MULTILINE)}
    spans = sorted(ranges.values())
    for (_, last), (first, _) in zip(spans, spans[1:]):
        if first <= last:
            raise ValueError("two test programs share a loopback address")
    return ranges


RANGES = _read_ranges()


def address(program, n):
    """The program's n-th address, counted from 0."""
    first, last = RANGES[program]
    if not 0 <= n <= last - first:
        raise IndexError(f"{program} has no address {n}")
    number = first + n
    return f"127.0.{number // 256}.{number % 256}"
