"""Readers of skyadd's text reports: the albedo table INTENSI.ALB and the
main report INTENSI.OUT, into numpy arrays.

Fields are read by their columns (see :mod:`skyrt.fields`), so touching
numbers, exponents without their letter, asterisks (NaN) and CR LF line
ends all read correctly.
"""
from __future__ import annotations

import re
from dataclasses import dataclass, field
from pathlib import Path

import numpy as np

from .fields import fields, in_folder, read_lines

ALBEDO_ROW = "(5(2X, F6.4))"
GAUSS_HEAD = "(10X, I2, ' GAUSSIAN POINTS AND WEIGHTS')"
GAUSS_ROW = "(10X, I3, 2(5X, 0P, E20.13), 10X, F8.4, 2(5X, E20.13))"
INTERVAL = "(' BEGINNING WAVELENGTH INTERVAL ', F10.7, ' TO ', F10.7)"
CASE_WAVELENGTH = "(' WAVELENGTH = ', F11.7, ' MICRONS', ' GROUND REFLECTIVITY = ', F9.6)"
CASE_LAYERS = "(' NUMBER OF LAYERS = ', I5)"
CASE_SUN = "(' SOLAR ZENITH ANGLE = ', F8.4)"
CASE_FLUX = "(' EARTH SOLAR FLUX = ', F11.5)"
BLOCK_ROW = "(1X, I5, F15.6, F15.4)"
PHASE_INTEGRAL = "(' PHASE INTEGRAL = ', F8.5)"
FLUX_ROW = "(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)"
TABLE_HEAD = "(9X, 'INTENSITIES (WATTS/SQ.M./STERADIAN) USING', I3, ' FOURIER TERMS AT LEVEL ', I2)"
TABLE_DEPTH = "(10X, 'OPTICAL DEPTH = ', F10.4, 5X, 'SOLAR ZENITH ANGLE =', F8.4)"
ANGLE_ROW = "(11X, 51F11.4)"
AZIMUTH_ROW = "(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)"

# Rows of the tables, told apart from headings and from each other.
_NUMBERED_ROW = re.compile(r" [ \d]{4}\d(?:\s|$)")  # (1X, I5, ...)
_GAUSS_ROW = re.compile(r" {10}[ \d]{2}\d ")  # (10X, I3, ...)
_AZIMUTH_ROW = re.compile(r"  [ \d]\d [ \d]{2}\d\.\d")  # (2X, I2, 1X, F5.1, ...)


@dataclass
class Albedos:
    """The albedo table, one entry per wavelength band (wavelengths in
    micrometres; albedos as printed, to four decimals)."""

    wavelength_min: np.ndarray
    wavelength_max: np.ndarray
    wavelength: np.ndarray  # band centre
    spherical: np.ndarray
    geometric: np.ndarray


@dataclass
class CaseHeader:
    """The head of one case in INTENSI.OUT: its interval (micrometres), ground
    reflectivity, number of layer blocks, solar zenith angle at the top
    (degrees), solar flux F0 (W m-2) and each block's single-scattering
    albedo and optical depth."""

    wavelength_min: float
    wavelength_max: float
    wavelength: float
    ground_reflectivity: float
    layer_count: int
    solar_zenith_angle: float
    solar_flux: float
    layer_albedo: np.ndarray
    layer_optical_depth: np.ndarray


@dataclass
class BandReport:
    """One band report: the phase integral, the flux table and the intensity
    tables of every level, summed over the band's cases.

    Per level: ``altitude``, the report's second column: the pressure
    (hPa) where the band's last case gives the pressure of every layer (a
    ``PRES`` heading), else the fixed altitude labels in km (``ALT``);
    ``slant_optical_depth`` (the TAUA column), the direct,
    diffuse downward, upward and net fluxes (W m-2) and the sums over the
    cases of the albedo and optical depth of the block below the level (NaN
    on the last level, which prints none). ``upward`` and ``downward`` are
    intensities in W m-2 sr-1, shaped (level, azimuth, mu), at the azimuths
    ``azimuth`` and emission angles ``emission_angle`` (degrees).
    """

    cases: list[int]  # case numbers, from 1, as the netCDF `case` coordinate
    phase_integral: float
    level: np.ndarray
    altitude: np.ndarray
    slant_optical_depth: np.ndarray
    direct_flux: np.ndarray
    diffuse_downward_flux: np.ndarray
    upward_flux: np.ndarray
    net_flux: np.ndarray
    albedo_sum: np.ndarray
    optical_depth_sum: np.ndarray
    fourier_terms: int
    optical_depth: np.ndarray
    solar_zenith_angle: np.ndarray
    emission_angle: np.ndarray
    azimuth: np.ndarray
    upward: np.ndarray
    downward: np.ndarray


@dataclass
class Report:
    """INTENSI.OUT: the quadrature (cosines ``mu``, weights, emission angles
    in degrees, and the product weights WT/(2 mu) and WT/(4 mu)), every
    case head and every band report; ``messages`` keeps the lines that are
    neither (the convergence reports of the adding series)."""

    mu: np.ndarray
    weight: np.ndarray
    emission_angle: np.ndarray
    half_weight_over_mu: np.ndarray
    quarter_weight_over_mu: np.ndarray
    cases: list[CaseHeader] = field(default_factory=list)
    bands: list[BandReport] = field(default_factory=list)
    messages: list[str] = field(default_factory=list)


def read_albedos(path: str | Path) -> Albedos:
    """Reads INTENSI.ALB (a file, or the folder holding it)."""
    lines = read_lines(in_folder(path, "INTENSI.ALB"))
    rows = np.array([fields(line, ALBEDO_ROW) for line in lines[1:] if line.strip()], dtype=float).reshape(-1, 5)
    return Albedos(*rows.T)


def read_report(path: str | Path) -> Report:
    """Reads INTENSI.OUT (a file, or the folder holding it)."""
    name = in_folder(path, "INTENSI.OUT")
    parser = _ReportParser(read_lines(name), str(name))
    return parser.report()


class _ReportParser:
    def __init__(self, lines: list[str], name: str):
        self.lines = lines
        self.name = name
        self.i = 0

    def fail(self, what: str) -> ValueError:
        return ValueError(f"{self.name}, line {self.i + 1}: {what}")

    def line(self) -> str:
        if self.i >= len(self.lines):
            raise self.fail("the report ends early")
        return self.lines[self.i]

    def integer(self, value: float) -> int:
        if not np.isfinite(value):
            raise self.fail("a count or number without a value")
        return int(value)

    def seek(self, text: str = "") -> str:
        """Moves to the next line holding `text` (any text when it is empty),
        past blank lines only."""
        while not self.line().strip():
            self.i += 1
        if text not in self.line():
            raise self.fail(f"expected {text.strip()!r}, found {self.line().strip()!r}")
        return self.line()

    def rows(self, pattern: re.Pattern, layout: str) -> list[list[float]]:
        """The rows of a table: after blank lines, every line of its shape."""
        while self.i < len(self.lines) and not self.lines[self.i].strip():
            self.i += 1
        rows = []
        while self.i < len(self.lines) and pattern.match(self.lines[self.i]):
            rows.append(fields(self.lines[self.i], layout))
            self.i += 1
        return rows

    def report(self) -> Report:
        while self.i < len(self.lines) and "GAUSSIAN POINTS AND WEIGHTS" not in self.lines[self.i]:
            self.i += 1
        n = self.integer(fields(self.line(), GAUSS_HEAD)[0])
        self.i += 1
        self.seek("QWTOMU")
        self.i += 1
        gauss = np.array(self.rows(_GAUSS_ROW, GAUSS_ROW), dtype=float)
        if len(gauss) != n:
            raise self.fail(f"{n} Gauss points announced, {len(gauss)} found")
        report = Report(*gauss[:, 1:].T)
        band_start = 1
        while self.i < len(self.lines):
            line = self.lines[self.i]
            if line.startswith(" BEGINNING WAVELENGTH INTERVAL"):
                report.cases.append(self.case_header())
            elif line.startswith(" PHASE INTEGRAL ="):
                report.bands.append(self.band(list(range(band_start, len(report.cases) + 1))))
                band_start = len(report.cases) + 1
            else:
                if line.strip():
                    report.messages.append(line)
                self.i += 1
        return report

    def case_header(self) -> CaseHeader:
        wmin, wmax = fields(self.line(), INTERVAL)
        self.i += 1
        centre, gr = fields(self.seek(" WAVELENGTH ="), CASE_WAVELENGTH)
        self.i += 1
        nlay = self.integer(fields(self.seek(" NUMBER OF LAYERS ="), CASE_LAYERS)[0])
        self.i += 1
        sza = fields(self.seek(" SOLAR ZENITH ANGLE ="), CASE_SUN)[0]
        self.i += 1
        f0 = fields(self.seek(" EARTH SOLAR FLUX ="), CASE_FLUX)[0]
        self.i += 1
        blocks = np.array(self.rows(_NUMBERED_ROW, BLOCK_ROW), dtype=float).reshape(-1, 3)
        if len(blocks) != nlay:
            raise self.fail(f"{nlay} layer blocks announced, {len(blocks)} listed")
        return CaseHeader(wmin, wmax, centre, gr, nlay, sza, f0, blocks[:, 1], blocks[:, 2])

    def band(self, cases: list[int]) -> BandReport:
        phase_integral = fields(self.line(), PHASE_INTEGRAL)[0]
        self.i += 1
        self.seek(" LEVEL ")
        self.i += 1
        flux = np.array(self.rows(_NUMBERED_ROW, FLUX_ROW), dtype=float).reshape(-1, 9)
        tables = [self.intensity_table() for _ in range(len(flux))]
        terms = {t[0] for t in tables}
        if len(terms) != 1:
            raise self.fail("the levels of one band name different numbers of Fourier terms")
        return BandReport(
            cases=cases,
            phase_integral=phase_integral,
            level=flux[:, 0].astype(int),
            altitude=flux[:, 1],
            slant_optical_depth=flux[:, 2],
            direct_flux=flux[:, 3],
            diffuse_downward_flux=flux[:, 4],
            upward_flux=flux[:, 5],
            net_flux=flux[:, 6],
            albedo_sum=flux[:, 7],
            optical_depth_sum=flux[:, 8],
            fourier_terms=terms.pop(),
            optical_depth=np.array([t[1] for t in tables]),
            solar_zenith_angle=np.array([t[2] for t in tables]),
            emission_angle=tables[0][3],
            azimuth=tables[0][4],
            upward=np.array([t[5] for t in tables]),
            downward=np.array([t[6] for t in tables]),
        )

    def intensity_table(self):
        terms = self.integer(fields(self.seek("INTENSITIES (WATTS/SQ.M./STERADIAN)"), TABLE_HEAD)[0])
        self.i += 1
        depth, sza = fields(self.seek("OPTICAL DEPTH ="), TABLE_DEPTH)
        self.i += 1
        self.seek("UPWARD INTENSITIES")
        self.i += 1
        angle_line = self.seek()
        count = (len(angle_line.rstrip()) - 11) // 11
        angles = np.array(fields(angle_line, ANGLE_ROW)[:count])
        self.i += 1
        up = np.array(self.rows(_AZIMUTH_ROW, AZIMUTH_ROW), dtype=float)
        self.seek("DOWNWARD INTENSITIES")
        self.i += 1
        down = np.array(self.rows(_AZIMUTH_ROW, AZIMUTH_ROW), dtype=float)
        if up.shape != down.shape or up.shape[0] == 0:
            raise self.fail("the upward and downward tables of a level differ in shape")
        return terms, depth, sza, angles, up[:, 1], up[:, 2 : 2 + count], down[:, 2 : 2 + count]

