"""Reader of the layer database TAPE10I.DAT, memory-mapped.

The database is a file of fixed records of 15552 bytes, numbered from 1
(little-endian 8-byte reals and 4-byte integers). Each case is a title
record, a Hapke record, an interval record and then, block by block from
the top of the atmosphere down to the ground, a phase-function record
followed by one record per azimuthal Fourier term; an end record follows
the last case. The matrices of a term record are 11 x 11 over the
Gauss-Legendre cosines, stored column by column, and hold 4 mu_i mu_j times
the reflection or diffuse transmission function (row i the exit
direction, column j the direction of incidence).

The layout is defined once, in database/layer_database.hpp of the C++
sources; the constants below are its values (a test of the package compares
them with that file). Columns 109 to 126 of a title hold the date and time
of the layerbuild run.
"""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

import numpy as np

from .fields import in_folder

RECORD_BYTES = 15552
NMU = 11
NANG = 271
MAX_BLOCKS = 31
_TITLE_LENGTH = 132
_MATRIX_OFFSETS = {"S": 16, "T": 984, "SS": 1952, "TS": 2920}
# After the phase function of a block whose forward peak was cut off: the
# tag and the fraction, albedo and depth of the untruncated layer.
_PEAK_TAG, _PEAK_AT = b"PEAK CUT", 8 * NANG

# Scattering angles of every phase function, degrees: 0 to 10 in steps of
# 0.1, then 11 to 180 in steps of 1.
SCATTERING_ANGLE = np.concatenate([np.arange(101) * 0.1, np.arange(11.0, 181.0)])


@dataclass
class LayerBlock:
    """One layer block: its phase function on :data:`SCATTERING_ANGLE`
    (mean 1 over the sphere), its single-scattering albedo and optical
    depth (0 for a ground), and the reflection and transmission matrices of
    every Fourier term and their single-scattering parts, each shaped
    (term, 11, 11) with ``S[m - 1, i - 1, j - 1]`` the element (i, j) of
    term m. The arrays are views into the memory-mapped file.

    A block whose forward peak layerbuild cut off for the doubling has
    ``peak_cut`` = (F, W, TAU): the fraction cut off and the albedo and
    depth of the untruncated layer, to which ``phase`` belongs; ``albedo``,
    ``optical_depth`` and the matrices are those of the truncated layer."""

    phase_record: int
    phase: np.ndarray
    albedo: float
    optical_depth: float
    S: np.ndarray
    T: np.ndarray
    SS: np.ndarray
    TS: np.ndarray
    peak_cut: tuple[float, float, float] | None = None

    @property
    def untruncated_optical_depth(self) -> float:
        return self.peak_cut[2] if self.peak_cut else self.optical_depth

    @property
    def is_ground(self) -> bool:
        return self.optical_depth == 0.0

    @property
    def terms(self) -> int:
        return self.S.shape[0]


@dataclass
class DatabaseCase:
    """One case: its title, the Hapke parameters (B0, B, C, H), its interval
    record (wavelengths in micrometres, ground reflectivity, solar flux F0
    in W m-2, the largest term count and each block's term count) and its
    layer blocks."""

    title_record: int
    title: str
    hapke: tuple[float, float, float, float]
    wavelength_min: float
    wavelength_max: float
    ground_reflectivity: float
    solar_flux: float
    mmax: int
    maxco: np.ndarray
    blocks: list[LayerBlock]


@dataclass
class Database:
    """The cases of a layer database; ``ended`` tells whether an end record
    closes it (a database cut short ends after its last complete case)."""

    path: Path
    data: np.memmap
    cases: list[DatabaseCase]
    ended: bool


def read_database(path: str | Path) -> Database:
    """Maps TAPE10I.DAT (a file, or the folder holding it) and walks its
    cases by record arithmetic, as skyadd does."""
    name = in_folder(path, "TAPE10I.DAT")
    data = np.memmap(name, dtype=np.uint8, mode="r")
    reader = _Records(data, name)
    cases: list[DatabaseCase] = []
    rec = 1
    while reader.exists(rec, _TITLE_LENGTH):
        title = reader.bytes(rec, _TITLE_LENGTH).decode("latin-1")
        if title.startswith("end of run"):
            return Database(name, data, cases, True)
        case, rec = reader.case(rec, title.rstrip(" \0"))
        cases.append(case)
    return Database(name, data, cases, False)


class _Records:
    def __init__(self, data: np.memmap, name: Path):
        self.data = data
        self.name = name

    def exists(self, rec: int, nbytes: int) -> bool:
        return (rec - 1) * RECORD_BYTES + nbytes <= len(self.data)

    def offset(self, rec: int, nbytes: int) -> int:
        if not self.exists(rec, nbytes):
            raise ValueError(f"{self.name}: record {rec} lies beyond the end of the file")
        return (rec - 1) * RECORD_BYTES

    def bytes(self, rec: int, nbytes: int) -> bytes:
        start = self.offset(rec, nbytes)
        return self.data[start : start + nbytes].tobytes()

    def values(self, rec: int, dtype: str, count: int, at: int = 0) -> np.ndarray:
        start = self.offset(rec, at + count * np.dtype(dtype).itemsize) + at
        return np.ndarray((count,), dtype=dtype, buffer=self.data, offset=start)

    def matrices(self, first: int, terms: int, at: int) -> np.ndarray:
        """The matrix at byte `at` of the records first .. first + terms - 1."""
        self.offset(first + terms - 1, at + 8 * NMU * NMU)
        return np.ndarray(
            (terms, NMU, NMU), dtype="<f8", buffer=self.data, offset=(first - 1) * RECORD_BYTES + at,
            strides=(RECORD_BYTES, 8, 8 * NMU),
        )

    def case(self, rec: int, title: str) -> tuple[DatabaseCase, int]:
        hapke = tuple(float(v) for v in self.values(rec + 1, "<f8", 4))
        wmin, wmax, gr, f0 = (float(v) for v in self.values(rec + 2, "<f8", 4))
        nlay, mmax = (int(v) for v in self.values(rec + 2, "<i4", 2, at=32))
        if not 1 <= nlay <= MAX_BLOCKS:
            raise ValueError(f"{self.name}: interval record {rec + 2} gives {nlay} layer blocks; 1 to {MAX_BLOCKS} are allowed")
        maxco = np.array(self.values(rec + 2, "<i4", nlay, at=40))
        if (maxco < 1).any():
            raise ValueError(f"{self.name}: interval record {rec + 2} gives a block without Fourier terms")
        blocks = []
        phase_record = rec + 3
        for terms in maxco:
            terms = int(terms)
            w, tau = self.values(phase_record + 1, "<f8", 2)
            cut = None
            if self.bytes(phase_record, _PEAK_AT + 32)[_PEAK_AT:_PEAK_AT + 8] == _PEAK_TAG:
                cut = tuple(float(v) for v in self.values(phase_record, "<f8", 3, at=_PEAK_AT + 8))
            blocks.append(
                LayerBlock(
                    phase_record,
                    self.values(phase_record, "<f8", NANG),
                    float(w),
                    float(tau),
                    **{m: self.matrices(phase_record + 1, terms, at) for m, at in _MATRIX_OFFSETS.items()},
                    peak_cut=cut,
                )
            )
            phase_record += terms + 1
        return DatabaseCase(rec, title, hapke, wmin, wmax, gr, f0, mmax, maxco, blocks), phase_record
