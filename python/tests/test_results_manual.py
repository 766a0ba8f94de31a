"""The description of INTENSI.nc in docs/files.md against the file of the
bundled example. In the section "### INTENSI.nc", every table headed
| Variable | Dimensions | Units | ... has one row per variable, its cells in
code spans: the name, the dimensions as the file orders them (`case, level`)
and the units attribute exactly as the file has it (an empty cell for a
string, which has none). Every variable of the
file has its row and no row names a variable the file lacks; the tables
headed Dimension and Attribute name exactly the file's dimensions and global
attributes."""
from __future__ import annotations

from collections import Counter

import netCDF4
import pytest
from conftest import REPO

MANUAL = REPO / "docs" / "files.md"
SECTION = "### INTENSI.nc"


def section_lines() -> list[str]:
    lines = MANUAL.read_text(encoding="utf-8").splitlines()
    assert SECTION in lines, f"{MANUAL} has no section {SECTION!r}"
    start = lines.index(SECTION) + 1
    end = next((n for n in range(start, len(lines)) if lines[n].startswith("### ")), len(lines))
    return lines[start:end]


def cells(line: str) -> list[str]:
    """| `a` | b | -> ["a", "b"]: trimmed, without the code span around a cell."""
    out = []
    for cell in line.strip().strip("|").split("|"):
        cell = cell.strip()
        if len(cell) >= 2 and cell[0] == cell[-1] == "`":
            cell = cell[1:-1]
        out.append(cell)
    return out


def table_rows(first_heading: str) -> list[list[str]]:
    """The rows of every table of the section whose first heading is
    `first_heading`, outside code blocks; each row as long as its heading."""
    rows, heading, in_code = [], None, False
    for line in section_lines():
        if line.lstrip().startswith("```"):
            in_code = not in_code
        if in_code or not line.startswith("|"):
            heading = None
        elif heading is None:
            heading = cells(line)
        elif set(line) <= set("|-: "):
            continue
        elif heading[0] == first_heading:
            row = cells(line)
            assert len(row) == len(heading), f"{line!r}: {len(row)} cells under {heading}"
            rows.append(row)
    return rows


def documented(first_heading: str) -> dict[str, list[str]]:
    rows = table_rows(first_heading)
    twice = [name for name, n in Counter(r[0] for r in rows).items() if n > 1]
    assert not twice, f"documented twice in {SECTION}: {twice}"
    return {r[0]: r for r in rows}


@pytest.fixture
def results(example_dir):
    with netCDF4.Dataset(example_dir / "INTENSI.nc") as nc:
        yield nc


def test_every_variable_has_its_row_with_the_files_dimensions_and_units(results):
    rows = documented("Variable")
    for name, var in results.variables.items():
        assert name in rows, f"variable {name} of INTENSI.nc has no row in {MANUAL.name}"
        _, dimensions, units, meaning = rows[name]
        assert dimensions == ", ".join(var.dimensions), name
        assert units == var.__dict__.get("units", ""), name
        assert meaning, name
    stale = sorted(set(rows) - set(results.variables))
    assert not stale, f"rows of variables that INTENSI.nc does not have: {stale}"


def test_the_dimensions_and_global_attributes_are_those_of_the_file(results):
    dimensions = documented("Dimension")
    assert set(dimensions) == set(results.dimensions)
    for name, (_, length, _) in dimensions.items():
        if length.isdigit():  # the fixed lengths; the others depend on the run
            assert int(length) == len(results.dimensions[name]), name
    assert set(documented("Attribute")) == set(results.ncattrs())
