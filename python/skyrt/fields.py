"""Fixed-column fields of the text reports, read through their layouts.

The reports are written through Fortran edit descriptors, so a field is
known by its columns and not by the blanks around it: a negative number
touches its neighbour (``9.73228E-05-9.73228E-05`` is two fields), an
exponent of three digits loses its letter (``2.24850-100`` is 2.2485e-100)
and a value too wide for its field is a row of asterisks (read as NaN).
The layouts are written here exactly as the programs write them, e.g.
``"(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)"``.
"""
from __future__ import annotations

import functools
import math
import re
from pathlib import Path

_DATA = re.compile(r"(\d*)([IFEGA])(\d+)(?:\.(\d+))?", re.IGNORECASE)
_SKIP = re.compile(r"(\d+)X", re.IGNORECASE)
_TAB = re.compile(r"T(\d+)", re.IGNORECASE)
_SCALE = re.compile(r"-?\d+P", re.IGNORECASE)
_GROUP = re.compile(r"(\d*)\((.*)\)", re.DOTALL)
# A mantissa followed directly by a signed exponent: 2.24850-100.
_ELESS = re.compile(r"([+-]?(?:\d+\.?\d*|\.\d+))([+-]\d+)")


def number(text: str) -> float:
    """The value of one numeric field; NaN for asterisks or a blank field.

    >>> number(" 2.24850-100"), number("-9.73228E-05"), number("*****")
    (2.2485e-100, -9.73228e-05, nan)
    """
    s = text.strip()
    if not s or set(s) == {"*"}:
        return math.nan
    e_less = _ELESS.fullmatch(s)
    if e_less:
        s = e_less.group(1) + "E" + e_less.group(2)
    return float(s.replace("D", "E").replace("d", "e"))


def _items(layout: str) -> list[str]:
    """The items of a layout at its outer level, split at the commas that
    stand outside apostrophes and parentheses."""
    body = layout.strip()
    if not (body.startswith("(") and body.endswith(")")):
        raise ValueError(f"a layout is written in parentheses: {layout!r}")
    body = body[1:-1]
    items, depth, quoted, start = [], 0, False, 0
    for i, ch in enumerate(body):
        if ch == "'":
            quoted = not quoted
        elif not quoted and ch == "(":
            depth += 1
        elif not quoted and ch == ")":
            depth -= 1
        elif not quoted and depth == 0 and ch == ",":
            items.append(body[start:i].strip())
            start = i + 1
    items.append(body[start:].strip())
    return [item for item in items if item]


@functools.lru_cache(maxsize=None)
def columns(layout: str) -> tuple[tuple[int, int], ...]:
    """The columns (start, end), 0-based and end-exclusive, of the data
    fields of a one-line layout, in order.

    >>> columns("(2X, I2, 1X, 0P, F5.1)")
    ((2, 4), (5, 10))
    """
    spans: list[tuple[int, int]] = []

    def walk(items: list[str], pos: int) -> int:
        for item in items:
            group = _GROUP.fullmatch(item)
            data = _DATA.fullmatch(item)
            if item.startswith("'"):
                pos += len(item[1:-1].replace("''", "'"))
            elif group:
                for _ in range(int(group.group(1) or 1)):
                    pos = walk(_items("(" + group.group(2) + ")"), pos)
            elif data:
                width = int(data.group(3))
                for _ in range(int(data.group(1) or 1)):
                    spans.append((pos, pos + width))
                    pos += width
            elif _SKIP.fullmatch(item):
                pos += int(_SKIP.fullmatch(item).group(1))
            elif _TAB.fullmatch(item):
                pos = int(_TAB.fullmatch(item).group(1)) - 1
            elif not _SCALE.fullmatch(item):
                raise ValueError(f"{item!r} in {layout!r} is not a descriptor of a one-line layout")
        return pos

    walk(_items(layout), 0)
    return tuple(spans)


def fields(line: str, layout: str) -> list[float]:
    """The numbers of the data fields of `layout` in `line` (NaN for a
    field of asterisks or a field beyond the end of the line)."""
    return [number(line[a:b]) for a, b in columns(layout)]


def read_lines(path: str | Path) -> list[str]:
    """The lines of a text file, with LF or CR LF line ends removed."""
    text = Path(path).read_bytes().decode("latin-1")
    lines = text.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    return [line[:-1] if line.endswith("\r") else line for line in lines]


def in_folder(path: str | Path, name: str) -> Path:
    """`path` itself, or the file `name` in it when it is a folder."""
    p = Path(path)
    return p / name if p.is_dir() else p
