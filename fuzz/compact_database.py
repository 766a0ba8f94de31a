#!/usr/bin/env python3
"""Writes a layer database (TAPE10I.DAT) in the compact form that the
database harness takes as input: the first 3900 bytes of every record (all
that the reader takes from a record), without the padding to 15552 bytes.

    compact_database.py TAPE10I.DAT corpus/layer_database/name
"""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "support"))
from database_layout import constant  # noqa: E402

RECORD_BYTES = constant("RECORD_BYTES")
RECORD_CONTENT = constant("NUMBERED_TERM_BYTES")  # a term record: W, TAU, four 11 x 11 matrices, its number

def main(source, target):
    with open(source, "rb") as f:
        data = f.read()
    with open(target, "wb") as out:
        for at in range(0, len(data), RECORD_BYTES):
            out.write(data[at:at + RECORD_CONTENT])

if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
