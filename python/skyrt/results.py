"""The netCDF results file INTENSI.nc as an xarray Dataset.

Dimensions ``case``, ``band``, ``level``, ``azimuth`` and ``mu``; every
variable carries ``units`` and ``long_name``. Per case: the intensities
``upward_intensity`` and ``downward_intensity`` (W m-2 sr-1; case, level,
azimuth, mu), the fluxes ``direct_flux``, ``diffuse_downward_flux``,
``upward_flux``, ``net_flux`` (W m-2) and ``optical_depth`` and
``solar_zenith_angle`` (degrees) per level, ``wavelength`` (um),
``solar_flux`` (W m-2), ``title`` and the case's albedos. Per band: its
limits, ``band_spherical_albedo``, ``band_geometric_albedo``,
``band_phase_integral`` and its cases ``band_first_case`` and
``band_case_count``. Levels a case does not have are NaN.
"""
from __future__ import annotations

import re
from pathlib import Path

import numpy as np
import xarray as xr

from .fields import in_folder

# The per-level quantities that a band report sums over its cases.
BAND_SUMS = (
    "direct_flux",
    "diffuse_downward_flux",
    "upward_flux",
    "net_flux",
    "layer_single_scattering_albedo",
    "layer_optical_depth",
    "upward_intensity",
    "downward_intensity",
)


def open_results(path: str | Path) -> xr.Dataset:
    """Opens INTENSI.nc (a file, or the folder holding it)."""
    return xr.open_dataset(in_folder(path, "INTENSI.nc"), engine="netcdf4")


def band_cases(ds: xr.Dataset, band: int) -> list[int]:
    """The case numbers (from 1) that band number `band` (from 1) holds."""
    first = int(ds.band_first_case.sel(band=band))
    return list(range(first, first + int(ds.band_case_count.sel(band=band))))


def band_sums(ds: xr.Dataset, band: int) -> xr.Dataset:
    """The fluxes, intensities and layer sums of a band as INTENSI.OUT
    prints them: summed over the band's cases in case order, on the levels
    of its last case."""
    cases = band_cases(ds, band)
    levels = int(ds.level_count.sel(case=cases[-1]))
    sums = {}
    for name in BAND_SUMS:
        total = 0.0
        for c in cases:
            # A case with fewer levels adds nothing to the deeper ones.
            total = total + ds[name].sel(case=c).fillna(0.0)
        sums[name] = total.isel(level=slice(0, levels)).assign_attrs(ds[name].attrs)
    return xr.Dataset(sums)


def intensity_over_flux(ds: xr.Dataset, case: int, direction: str = "upward") -> xr.DataArray:
    """I/F = pi I / F0 of a case, the reflectance of planetary photometry
    (equal to r mu0 over a Lambert ground of reflectivity r)."""
    intensity = ds[f"{direction}_intensity"].sel(case=case)
    ratio = np.pi * intensity / ds.solar_flux.sel(case=case)
    return ratio.assign_attrs(units="1", long_name=f"I/F of the {direction} intensity: pi I / solar_flux")


_GROUP = re.compile(r"&PFUNCS(.*?)^\s*/", re.DOTALL | re.MULTILINE | re.IGNORECASE)
_PLANET = re.compile(r"\bPLANET\s*=\s*'([^']*)'", re.IGNORECASE)


def case_planets(ds: xr.Dataset) -> list[str]:
    """The molecular model of every case from the case file the run kept,
    with the case file's carry-over from group to group and its default
    Titan; PLANET 'none' (or any other value) as written."""
    planet, out = "titan", []
    for group in _GROUP.findall(ds.attrs.get("case_file", "")):
        found = _PLANET.findall("\n".join(line.split("!")[0] for line in group.splitlines()))
        if found:
            planet = found[-1].strip()
        out.append(planet)
    names = {"titan": "Titan", "saturn": "Saturn", "jupiter": "Jupiter"}
    return [names.get(p.lower(), f"PLANET '{p}'") for p in out]


def case_label(ds: xr.Dataset, case: int) -> str:
    """Planet, case and wavelength, for titles: "Titan, case 1, 0.62 µm"."""
    planets = case_planets(ds)
    planet = planets[case - 1] if case <= len(planets) else "planet"
    return f"{planet}, case {case}, {float(ds.wavelength.sel(case=case)):.4g} µm"
