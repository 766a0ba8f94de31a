"""The plots users make of a run, each a function returning a matplotlib
Figure (no pyplot state, so they draw with any backend, Agg included).

Each takes the run's folder (or the opened results) and names its choices
by the numbers of the files: case and level numbers from 1, azimuths in
degrees from the azimuth grid.
"""
from __future__ import annotations

from pathlib import Path

import numpy as np
import xarray as xr
from matplotlib.figure import Figure

from .database import SCATTERING_ANGLE, read_database
from .results import intensity_over_flux, open_results

Source = str | Path | xr.Dataset


def _results(source: Source) -> xr.Dataset:
    if isinstance(source, xr.Dataset):
        return source
    with open_results(source) as ds:
        return ds.load()


def _require_case(ds: xr.Dataset, case: int) -> None:
    if case not in ds.case.values:
        raise ValueError(f"the results hold cases 1 to {ds.sizes['case']}, not {case}")


def plot_albedo_spectrum(source: Source) -> Figure:
    """Spherical and geometric albedo of every band against wavelength
    (micrometres); the horizontal bars span each band."""
    ds = _results(source)
    fig = Figure(figsize=(7, 4.5))
    ax = fig.add_subplot()
    centre = ds.band_wavelength.values
    half = [centre - ds.band_wavelength_min.values, ds.band_wavelength_max.values - centre]
    for name, label, marker in (("band_spherical_albedo", "spherical", "o"), ("band_geometric_albedo", "geometric", "s")):
        ax.errorbar(centre, ds[name].values, xerr=half, marker=marker, linestyle="-", capsize=3, label=label)
    ax.set_xlabel("wavelength (µm)")
    ax.set_ylabel("albedo")
    ax.set_title("Albedo spectrum")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig


def plot_intensity(source: Source, case: int = 1, level: int = 1, azimuths=(0.0, 90.0, 180.0),
                   direction: str = "upward") -> Figure:
    """I/F = pi I / F0 against emission angle (degrees) at one level, one
    curve per azimuth (degrees from the forward direction of the sunlight;
    180 looks back towards the sun)."""
    ds = _results(source)
    _require_case(ds, case)
    if not 1 <= level <= int(ds.level_count.sel(case=case)):
        raise ValueError(f"case {case} has levels 1 to {int(ds.level_count.sel(case=case))}, not {level}")
    grid = ds.azimuth.values
    missing = [a for a in azimuths if a not in grid]
    if missing:
        raise ValueError(f"azimuths {missing} are not in the grid {grid.tolist()}")
    ratio = intensity_over_flux(ds, case, direction).sel(level=level)
    fig = Figure(figsize=(7, 4.5))
    ax = fig.add_subplot()
    for a in azimuths:
        ax.plot(ds.emission_angle.values, ratio.sel(azimuth=a).values, marker="o", label=f"azimuth {a:g}°")
    ax.set_xlabel("emission angle (degrees)")
    ax.set_ylabel("I/F")
    ax.set_title(f"{direction.capitalize()} I/F, case {case}, level {level} "
                 f"(solar zenith angle {float(ds.solar_zenith_angle.sel(case=case, level=level)):g}°)")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig


def plot_flux_profile(source: Source, case: int = 1) -> Figure:
    """Direct, diffuse downward, upward and net fluxes (W m-2) against the
    optical depth from the top, which grows downward."""
    ds = _results(source)
    _require_case(ds, case)
    levels = int(ds.level_count.sel(case=case))
    depth = ds.optical_depth.sel(case=case).values[:levels]
    fig = Figure(figsize=(6, 6))
    ax = fig.add_subplot()
    for name, label in (("direct_flux", "direct"), ("diffuse_downward_flux", "diffuse downward"),
                        ("upward_flux", "upward"), ("net_flux", "net downward")):
        ax.plot(ds[name].sel(case=case).values[:levels], depth, marker="o", label=label)
    ax.invert_yaxis()
    ax.set_xlabel("flux (W m$^{-2}$)")
    ax.set_ylabel("optical depth")
    ax.set_title(f"Fluxes, case {case}")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig


def plot_phase_functions(source: str | Path, case: int = 1) -> Figure:
    """The phase function of every atmospheric layer of a case (mean 1 over
    the sphere) against scattering angle, from the layer database."""
    db = read_database(source)
    if not 1 <= case <= len(db.cases):
        raise ValueError(f"the database holds cases 1 to {len(db.cases)}, not {case}")
    fig = Figure(figsize=(7, 4.5))
    ax = fig.add_subplot()
    for n, block in enumerate(db.cases[case - 1].blocks, start=1):
        if not block.is_ground:
            ax.semilogy(SCATTERING_ANGLE, np.asarray(block.phase), label=f"layer {n} (τ = {block.optical_depth:.3g})")
    ax.set_xlabel("scattering angle (degrees)")
    ax.set_ylabel("phase function")
    ax.set_xlim(0, 180)
    ax.set_title(f"Layer phase functions, case {case}")
    ax.legend(fontsize="small")
    ax.grid(alpha=0.3)
    return fig
