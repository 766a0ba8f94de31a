"""The layout constants of the layer database, read from their one
definition in database/layer_database.hpp, for the scripts and tests
written in Python."""

import re
from pathlib import Path

HEADER = Path(__file__).resolve().parents[2] / "database" / "layer_database.hpp"


def constant(name: str) -> int:
    """The value of `inline constexpr ... NAME = value;` (or of NAME in a
    line of several, such as the byte offsets of a record's fields)."""
    match = re.search(rf"\b{name} = (\d+)[;,]", HEADER.read_text())
    if match is None:
        raise LookupError(f"no constant {name} in {HEADER}")
    return int(match.group(1))
