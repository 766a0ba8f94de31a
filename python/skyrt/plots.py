"""The plots users make of a run, each a function returning a matplotlib
Figure (no pyplot state, so they draw with any backend, Agg included).

Each takes the run's folder (or the opened results) and names its choices
by the numbers of the files: case and level numbers from 1, azimuths in
degrees from the azimuth grid. Every plot reads INTENSI.nc alone, so it
works after a sweep too, and names planet, case and wavelength in its title.
"""
from __future__ import annotations

from itertools import cycle
from pathlib import Path

import numpy as np
import xarray as xr
from matplotlib.figure import Figure

from .photometry import disk_image, phase_curve
from .results import case_label, case_planets, intensity_over_flux, open_results

Source = str | Path | xr.Dataset
# Curves that stay apart in grey print and for colour-blind readers.
STYLES = ("-", "--", "-.", ":")
MARKERS = ("o", "s", "^", "v", "D", "x", "+", "*")


def _styles():
    return cycle(zip(cycle(STYLES), cycle(MARKERS)))


def _results(source: Source) -> xr.Dataset:
    if isinstance(source, xr.Dataset):
        return source
    with open_results(source) as ds:
        return ds.load()


def _require_case(ds: xr.Dataset, case: int) -> None:
    if case not in ds.case.values:
        raise ValueError(f"the results hold cases 1 to {ds.sizes['case']}, not {case}")


def _figure(size=(7, 4.5)):
    fig = Figure(figsize=size)
    return fig, fig.add_subplot()


def plot_albedo_spectrum(source: Source) -> Figure:
    """Spherical and geometric albedo of every band against wavelength
    (micrometres); the horizontal bars span each band."""
    ds = _results(source)
    fig, ax = _figure()
    centre = ds.band_wavelength.values
    half = [centre - ds.band_wavelength_min.values, ds.band_wavelength_max.values - centre]
    styles = _styles()
    for name, label in (("band_spherical_albedo", "spherical"), ("band_geometric_albedo", "geometric")):
        line, marker = next(styles)
        ax.errorbar(centre, ds[name].values, xerr=half, marker=marker, linestyle=line, capsize=3, label=label)
    ax.set_xlabel("wavelength (µm)")
    ax.set_ylabel("albedo")
    planets = ", ".join(dict.fromkeys(case_planets(ds))) or "no case"
    ax.set_title(f"Albedo spectrum, {planets}: {ds.sizes['band']} bands, "
                 f"{float(ds.band_wavelength_min.min()):.4g} to {float(ds.band_wavelength_max.max()):.4g} µm")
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
    fig, ax = _figure()
    for a, (line, marker) in zip(azimuths, _styles()):
        ax.plot(ds.emission_angle.values, ratio.sel(azimuth=a).values, linestyle=line, marker=marker,
                label=f"azimuth {a:g}°")
    ax.set_xlabel("emission angle (degrees)" if direction == "upward" else "nadir angle (degrees)")
    ax.set_ylabel("I/F")
    theta0 = float(ds.solar_zenith_angle.sel(case=case, level=level))
    ax.set_title(f"{direction.capitalize()} I/F at level {level}, {case_label(ds, case)}\n"
                 f"solar zenith angle {theta0:g}°")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig


def _vertical(ds: xr.Dataset, case: int, levels: int):
    """Pressure where the case gives it, else optical depth; both grow downward."""
    pressure = ds.pressure.sel(case=case).values[:levels] if "pressure" in ds else np.full(levels, np.nan)
    if np.all(np.isfinite(pressure)):
        return pressure, "pressure (hPa)"
    return ds.optical_depth.sel(case=case).values[:levels], "optical depth from the top"


def plot_flux_profile(source: Source, case: int = 1) -> Figure:
    """Direct, diffuse downward, upward and net fluxes (W m-2) against
    pressure, or optical depth, on a logarithmic axis growing downward (the
    top level, at 0, on the linear stretch near the axis's origin)."""
    ds = _results(source)
    _require_case(ds, case)
    levels = int(ds.level_count.sel(case=case))
    depth, label = _vertical(ds, case, levels)
    fig, ax = _figure((6, 6))
    for (name, what), (line, marker) in zip(
            (("direct_flux", "direct"), ("diffuse_downward_flux", "diffuse downward"),
             ("upward_flux", "upward"), ("net_flux", "net downward")), _styles()):
        ax.plot(ds[name].sel(case=case).values[:levels], depth, linestyle=line, marker=marker, label=what)
    positive = depth[depth > 0]
    ax.set_yscale("symlog", linthresh=float(positive.min()) if positive.size else 1.0)
    ax.invert_yaxis()
    ax.set_xlabel("flux (W m$^{-2}$)")
    ax.set_ylabel(label)
    ax.set_title(f"Fluxes, {case_label(ds, case)}")
    ax.legend()
    ax.grid(alpha=0.3, which="both")
    return fig


def plot_phase_functions(source: Source, case: int = 1) -> Figure:
    """The untruncated phase function of every atmospheric layer of a case
    (mean 1 over the sphere) against scattering angle."""
    ds = _results(source)
    _require_case(ds, case)
    c = ds.sel(case=case)
    fig, ax = _figure()
    for n, (line, _) in zip(range(1, int(c.level_count) + 1), _styles()):
        tau = float(c.layer_optical_depth.sel(level=n))
        if tau > 0:
            ax.semilogy(ds.scattering_angle, c.layer_phase_function.sel(level=n), linestyle=line,
                        label=f"layer {n}: τ = {tau:.3g}, ϖ = {float(c.layer_single_scattering_albedo.sel(level=n)):.3g}")
    ax.set_xlabel("scattering angle (degrees)")
    ax.set_ylabel("phase function")
    ax.set_xlim(0, 180)
    ax.set_title(f"Layer phase functions, {case_label(ds, case)}")
    ax.legend(fontsize="x-small", ncol=2)
    ax.grid(alpha=0.3)
    return fig


def plot_phase_curve(source: Source, case: int = 1) -> Figure:
    """The disk-integrated reflectivity p(alpha) against phase angle, with
    the Lambert sphere of the same geometric albedo for comparison."""
    ds = _results(source)
    _require_case(ds, case)
    alpha = np.linspace(0.0, 180.0, 91)
    p = phase_curve(ds, case, alpha)
    a = np.radians(alpha)
    fig, ax = _figure()
    ax.plot(alpha, p, "-", label="the atmosphere")
    ax.plot(alpha, p[0] * (np.sin(a) + (np.pi - a) * np.cos(a)) / np.pi, "--",
            label="Lambert sphere of the same geometric albedo")
    c = ds.sel(case=case)
    ax.set_xlabel("phase angle (degrees)")
    ax.set_ylabel("reflectivity p(α)")
    ax.set_xlim(0, 180)
    ax.set_title(f"Phase curve, {case_label(ds, case)}\ngeometric albedo {float(c.geometric_albedo):.4f}, "
                 f"spherical albedo {float(c.spherical_albedo):.4f}")
    ax.legend()
    ax.grid(alpha=0.3)
    return fig


def plot_disk(source: Source, case: int = 1, alpha: float = 60.0, npix: int = 200) -> Figure:
    """I/F over the disk of the planet at phase angle alpha, the sun to the
    right."""
    ds = _results(source)
    _require_case(ds, case)
    image = disk_image(ds, case, alpha, npix)
    fig, ax = _figure((6, 5))
    shown = ax.imshow(image.values, origin="lower", extent=(-1, 1, -1, 1), cmap="inferno")
    fig.colorbar(shown, ax=ax, label="I/F")
    ax.set_xlabel("x (planet radii, sun to the right)")
    ax.set_ylabel("y (planet radii)")
    ax.set_title(f"Disk at phase angle {alpha:g}°, {case_label(ds, case)}")
    return fig
