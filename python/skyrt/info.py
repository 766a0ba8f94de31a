"""What a run folder holds, in a few lines of text: its files, cases,
bands, albedos and the warnings of its reports (``skyrt info DIR``)."""
from __future__ import annotations

from pathlib import Path

from .results import case_planets, open_results

# The files of a run, in the order a run makes them.
RUN_FILES = ("namlist.int", "TAPE10I.DAT", "SINGLE.OUT", "THETAS_LAYER.DAT", "INTENSI.OUT", "INTENSI.ALB",
             "INTENSI.nc", "model_done")
# Words that mark a message of the programs in their reports.
ALERTS = ("PROBLEM", "WARNING", "ERROR")


def _warnings(folder: Path) -> list[str]:
    found = []
    for name in ("INTENSI.OUT", "SINGLE.OUT"):
        path = folder / name
        if path.is_file():
            with path.open(encoding="latin-1") as f:
                found += [f"{name}: {line.strip()}" for line in f if any(w in line.upper() for w in ALERTS)]
    return found


def describe(folder: str | Path) -> str:
    folder = Path(folder)
    if not (folder / "INTENSI.nc").is_file():
        raise ValueError(f"{folder} holds no INTENSI.nc: skyadd has not ended normally there")
    lines = [f"run folder {folder}",
             "files: " + ", ".join(n for n in RUN_FILES if (folder / n).exists())]
    if not (folder / "model_done").exists():
        lines.append("no model_done: the last skyadd here did not end normally")
    with open_results(folder) as ds:
        planets = case_planets(ds)
        lines.append(f"{ds.sizes['case']} cases, {ds.sizes['band']} bands (skyrt {ds.attrs.get('skyrt_version', '?')})")
        lines.append(" case  planet   wavelength (µm)  levels  terms  spherical  geometric  title")
        for c in ds.case.values:
            x = ds.sel(case=c)
            planet = planets[int(c) - 1] if int(c) <= len(planets) else "?"
            lines.append(f"{int(c):5d}  {planet:<8} {float(x.wavelength_min):7.4f}-{float(x.wavelength_max):<7.4f}  "
                         f"{int(x.level_count):6d} {int(x.fourier_terms):6d}  {float(x.spherical_albedo):9.4f}  "
                         f"{float(x.geometric_albedo):9.4f}  {str(x.title.values)[:60]}")
        lines.append(" band  wavelength (µm)   cases  spherical  geometric  phase integral")
        for b in ds.band.values:
            x = ds.sel(band=b)
            first = int(x.band_first_case)
            last = first + int(x.band_case_count) - 1
            lines.append(f"{int(b):5d}  {float(x.band_wavelength_min):7.4f}-{float(x.band_wavelength_max):<7.4f}  "
                         f"{first:3d}-{last:<3d} {float(x.band_spherical_albedo):9.4f}  "
                         f"{float(x.band_geometric_albedo):9.4f}  {float(x.band_phase_integral):9.4f}")
    warnings = _warnings(folder)
    lines.append(f"warnings: {len(warnings)}" + ("" if warnings else " (none in INTENSI.OUT and SINGLE.OUT)"))
    lines += ["  " + w for w in warnings[:20]]
    if len(warnings) > 20:
        lines.append(f"  … and {len(warnings) - 20} more")
    return "\n".join(lines)
