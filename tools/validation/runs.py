"""Cases of one layer over a Lambert ground, run through the built
programs, and what their results are measured by: energy, intensities and
albedos read from INTENSI.nc and the layer database TAPE10I.DAT.

Every case has its own band and F0 = 1; the sun is at 60 degrees unless a
run says otherwise (mu0 = 0.5, itself one of the 11 quadrature cosines, so
that no interpolation to the sun enters). A group of the case file sets
every variable a case uses, so that nothing carries over from the case
before.
"""
from __future__ import annotations

import math
import re
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path

import numpy as np

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "python"))
import skyrt  # noqa: E402

from references import henyey_greenstein, single_scattering_matrices  # noqa: E402

SUN_ZENITH_ANGLE = 60.0
TABLE_FILE = "truncated.tab"


@dataclass(frozen=True)
class Case:
    """One layer of optical depth `tau` and albedo `w` over a Lambert ground
    of albedo `ground` (tau = 0: the ground alone). `phase` is "hg"
    (Henyey-Greenstein of asymmetry g; g = 0 is isotropic), "rayleigh",
    "absorbing" (w = 0) or "table" (the table file of the run)."""

    tau: float
    w: float = 1.0
    phase: str = "hg"
    g: float = 0.0
    ground: float = 0.0
    ncoefs: int = 256


def group(case: Case, number: int, table: bool = False) -> str:
    """The case file group of a case, its band numbered `number`; `table`:
    slot 1 names the run's table file."""
    t = case.tau
    layer = {
        "TAURAY(1)": t if case.phase == "rayleigh" else 0.0,
        "TAUHG(1)": t if case.phase == "hg" else 0.0,
        "WP(1)": case.w if case.phase == "hg" else 0.0,
        "F1(1)": 1.0,
        "G1(1)": case.g,
        "TAUABS(1,1)": t if case.phase == "absorbing" else 0.0,
        "TAUTAB(1)": t if case.phase == "table" else 0.0,
        "WTAB(1)": case.w if case.phase == "table" else 0.0,
        # The ground takes slot 2 below a layer, slot 1 without one.
        "SPABND(1)": -1.0 if t == 0 else 0.0,
        "SPABND(2)": -1.0,
        "GR": case.ground,
    }
    values = ", ".join(f"{k} = {v!r}" for k, v in layer.items())
    if table:
        values += f", PHASETAB(1) = '{TABLE_FILE}'"
    return (f"&PFUNCS TITLE = 'validation case {number}', PLANET = 'none', NCOEFS = {case.ncoefs},\n"
            f" WAVL = {0.01 * number + 0.0025:.4f}, WAVLMIN = {0.01 * number:.2f}, WAVLMAX = {0.01 * number + 0.005:.3f},"
            f" F0 = 1.0,\n"
            f" {values} /\n")


def henyey_greenstein_table(g: float, peak_share: float) -> str:
    """A table of (1 - F) HG(g) on the programs' 271 angles: a phase function
    whose forward peak F = `peak_share` was cut off."""
    p = henyey_greenstein(g)(np.cos(np.radians(skyrt.SCATTERING_ANGLE)))
    return "".join(f"{a:6.1f} {(1.0 - peak_share) * v:.15e}\n" for a, v in zip(skyrt.SCATTERING_ANGLE, p))


@dataclass
class Results:
    """The outputs of one run: INTENSI.nc, the layer database and the
    renormalisation lines of SINGLE.OUT."""

    folder: Path
    cases: list[Case]

    def __post_init__(self):
        self.ds = skyrt.open_results(self.folder)
        self.database = skyrt.read_database(self.folder)
        self.mu = self.ds.mu.values
        self.weight = self.ds.mu_weight.values
        self.azimuth = self.ds.azimuth.values
        self.mu0 = math.cos(math.radians(float(self.ds.solar_zenith_angle.isel(case=0, level=0))))

    def renormalisation(self) -> list[str]:
        """Per doubled layer, the range of the factors that made its phase
        matrices conserve energy, as SINGLE.OUT prints it ("low to high")."""
        text = (self.folder / "SINGLE.OUT").read_bytes().decode("latin-1")
        found = re.findall(r"FACTORS LIE BETWEEN (.{9}) AND (.{9})\.", text)
        return [f"{low.strip()} to {high.strip()}" for low, high in found]

    def scatter_fraction(self, k: int) -> float:
        """The share F of a conservative layer's scattering that was taken as
        an unresolved forward peak: its doubled depth is (1 - F) tau."""
        return 1.0 - self.layer(k).optical_depth / self.cases[k].tau

    def upward_intensity(self, k: int) -> np.ndarray:
        """Upward intensity at the top of case k (from 0), (azimuth, mu)."""
        return self.ds.upward_intensity.isel(case=k, level=0).values

    def layer(self, k: int):
        """The first block of case k: its layer, or the ground alone."""
        return self.database.cases[k].blocks[0]

    def energy_error(self, k: int) -> float:
        """Reflected plus transmitted flux (direct and diffuse, at the
        ground) less the incident mu0 F0, relative to mu0 F0."""
        ds = self.ds.isel(case=k)
        top, bottom = 0, int(ds.level_count) - 1
        out = ds.upward_flux[top] + ds.direct_flux[bottom] + ds.diffuse_downward_flux[bottom]
        return float(out) / self.mu0 - 1.0

    def matrix_energy_error(self, k: int) -> float:
        """The largest departure from 1 over the 11 directions of incidence
        of the layer's term-1 reflection plus diffuse and direct
        transmission: sum_i WT_i (S + T)_ij / (2 mu_j) + exp(-tau/mu_j)."""
        block = self.layer(k)
        flux = (self.weight[:, None] * (block.S[0] + block.T[0])).sum(axis=0) / (2.0 * self.mu)
        flux += np.exp(-block.optical_depth / self.mu)
        return float(np.max(np.abs(flux - 1.0)))

    def phase_matrices(self, k: int, term: int) -> tuple[np.ndarray, np.ndarray]:
        """The phase matrices of term `term` (from 0) that case k's layer was
        doubled with, renormalisation included, in the reflection and the
        transmission geometry: its single-scattering records divided by
        those of a phase function of 1. The layer must be thin enough for its
        transmission along the grazing cosine to stay a normal number."""
        block = self.layer(k)
        ones = np.ones((len(self.mu), len(self.mu)))
        unit_reflection, unit_transmission = single_scattering_matrices(
            ones, ones, block.albedo, block.optical_depth, self.mu)
        return block.SS[term] / unit_reflection, block.TS[term] / unit_transmission

    def plane_albedos(self, k: int) -> np.ndarray:
        """Reflected flux over incident flux of the layer for the sun at each
        quadrature cosine, from its term-1 reflection matrix."""
        return (self.weight[:, None] * self.layer(k).S[0]).sum(axis=0) / (2.0 * self.mu)


def run(build: Path, folder: Path, cases: list[Case], accurate: bool = True, table: str | None = None,
        sun: float = SUN_ZENITH_ANGLE) -> Results:
    """Writes the cases into `folder` (replaced), with the table file when
    given and the sun at `sun` degrees from the zenith, runs layerbuild (in its
    default, accurate mode, or with --classic) and skyadd there and returns their results."""
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    (folder / "namlist.int").write_text("".join(group(c, n, bool(table)) for n, c in enumerate(cases, start=1)))
    if table:
        (folder / TABLE_FILE).write_text(table)
    (folder / "THETAS_LAYER.DAT").write_text(f"{sun}\n" * 2)
    (folder / "atmos.new").write_text("validation cases: one layer over a Lambert ground\n")
    for command in ([build / "layerbuild"] + ([] if accurate else ["--classic"]), [build / "skyadd"]):
        done = subprocess.run([str(c) for c in command], cwd=folder, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
        if done.returncode != 0:
            raise RuntimeError(f"{' '.join(map(str, command))} in {folder}: status {done.returncode}\n"
                               f"{done.stdout[-2000:]}{done.stderr}")
    return Results(folder, cases)
