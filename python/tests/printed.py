"""Whether full-precision values round to the digits a report printed."""
from __future__ import annotations

import numpy as np


def _compare(value, printed, half, what: str, room: float) -> None:
    value, printed, half = np.broadcast_arrays(np.asarray(value, float), np.asarray(printed, float), half)
    shown = np.isfinite(printed)
    bad = shown & ~(np.abs(value - printed) <= half * (1 + 1e-9))
    assert not bad.any(), f"{what}: {value[bad][:4]} do not round to the printed {printed[bad][:4]}"
    # A field of asterisks stands for a value that has no room in it.
    hidden = ~shown & np.isfinite(value) & (np.abs(value) < room)
    assert not hidden.any(), f"{what}: {value[hidden][:4]} were printed as asterisks"


def rounds_to_decimals(value, printed, decimals: int, what: str, width: int = 99) -> None:
    """Fixed-point fields (Fw.d): within half a unit of the d-th decimal."""
    _compare(value, printed, 0.5 * 10.0**-decimals, what, room=10.0 ** (width - decimals - 2))


def rounds_to_significant(value, printed, digits: int, what: str) -> None:
    """Exponent fields: within half a unit of the last of `digits`
    significant digits; a printed 0 is an exact 0."""
    p = np.asarray(printed, float)
    magnitude = np.floor(np.log10(np.where((p == 0) | ~np.isfinite(p), 1.0, np.abs(p))) + 1e-9)
    half = np.where(p == 0, 0.0, 0.5 * 10.0 ** (magnitude - (digits - 1)))
    _compare(value, printed, half, what, room=np.inf)
