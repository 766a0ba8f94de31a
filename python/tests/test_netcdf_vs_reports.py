"""INTENSI.nc against the text reports of the same run: every intensity,
flux, albedo, optical depth and angle in the netCDF file rounds to the
field that INTENSI.OUT or INTENSI.ALB prints for it; the file's dimensions,
attributes and band entries."""
from __future__ import annotations

import re
import shutil
import subprocess

import netCDF4
import numpy as np
import pytest
from conftest import REPO
from printed import rounds_to_decimals, rounds_to_significant

import skyrt

RAD = 0.017453292519943278


def test_every_band_value_rounds_to_its_printed_field(run_dir):
    ds = skyrt.open_results(run_dir)
    report = skyrt.read_report(run_dir)
    albedos = skyrt.read_albedos(run_dir)
    assert ds.sizes["band"] == len(report.bands) == len(albedos.spherical) >= 1
    for b, band in enumerate(report.bands, start=1):
        what = f"band {b}"
        assert band.cases == skyrt.band_cases(ds, b), what
        sums = skyrt.band_sums(ds, b)
        last = ds.sel(case=band.cases[-1])
        n = len(band.level)
        assert n == int(last.level_count), what

        for name in ("direct_flux", "diffuse_downward_flux", "upward_flux", "net_flux"):
            rounds_to_significant(sums[name], getattr(band, name), 6, f"{what} {name}")
        rounds_to_decimals(sums.layer_single_scattering_albedo[: n - 1], band.albedo_sum[: n - 1], 6, f"{what} W")
        rounds_to_decimals(sums.layer_optical_depth[: n - 1], band.optical_depth_sum[: n - 1], 3, f"{what} TAU")
        mu0 = np.cos(last.solar_zenith_angle.values[:n] * RAD)
        with np.errstate(divide="ignore"):
            slant = mu0 * np.log(sums.direct_flux.values[0] / sums.direct_flux.values)
        rounds_to_decimals(slant, band.slant_optical_depth, 4, f"{what} TAUA", width=11)

        assert band.fourier_terms == int(last.fourier_terms), what
        rounds_to_decimals(last.optical_depth[:n], band.optical_depth, 4, f"{what} optical depth", width=10)
        rounds_to_decimals(last.solar_zenith_angle[:n], band.solar_zenith_angle, 4, f"{what} solar zenith angle")
        rounds_to_decimals(ds.emission_angle, band.emission_angle, 4, f"{what} emission angles")
        rounds_to_decimals(ds.azimuth, band.azimuth, 1, f"{what} azimuths")
        rounds_to_significant(sums.upward_intensity, band.upward, 4, f"{what} upward intensities")
        rounds_to_significant(sums.downward_intensity, band.downward, 4, f"{what} downward intensities")

        i = b - 1
        for name, printed in (("band_wavelength_min", albedos.wavelength_min), ("band_wavelength_max", albedos.wavelength_max),
                              ("band_wavelength", albedos.wavelength), ("band_spherical_albedo", albedos.spherical),
                              ("band_geometric_albedo", albedos.geometric)):
            rounds_to_decimals(ds[name][i], printed[i], 4, f"{what} {name}", width=6)
        rounds_to_decimals(ds.band_phase_integral[i], band.phase_integral, 5, f"{what} phase integral", width=8)


def test_every_case_head_and_the_quadrature_round_to_their_printed_fields(run_dir):
    ds = skyrt.open_results(run_dir)
    report = skyrt.read_report(run_dir)
    assert ds.sizes["case"] == len(report.cases)
    for c, head in enumerate(report.cases, start=1):
        case = ds.sel(case=c)
        n = int(case.level_count)
        what = f"case {c}"
        assert head.layer_count == n, what
        rounds_to_decimals(case.wavelength_min, head.wavelength_min, 7, what)
        rounds_to_decimals(case.wavelength_max, head.wavelength_max, 7, what)
        rounds_to_decimals(case.wavelength, head.wavelength, 7, what)
        rounds_to_decimals(case.ground_reflectivity, head.ground_reflectivity, 6, what)
        rounds_to_decimals(case.solar_zenith_angle[0], head.solar_zenith_angle, 4, what)
        rounds_to_decimals(case.solar_flux, head.solar_flux, 5, what)
        rounds_to_decimals(case.layer_single_scattering_albedo[:n], head.layer_albedo, 6, what)
        rounds_to_decimals(case.layer_optical_depth[:n], head.layer_optical_depth, 4, what)
    rounds_to_significant(ds.mu, report.mu, 13, "cosines")
    rounds_to_significant(ds.mu_weight, report.weight, 13, "weights")
    rounds_to_decimals(ds.emission_angle, report.emission_angle, 4, "emission angles")


def test_the_file_names_its_dimensions_units_and_origin(run_dir):
    with netCDF4.Dataset(run_dir / "INTENSI.nc") as nc:
        assert nc.data_model == "NETCDF4"
        assert set(nc.dimensions) == {"case", "band", "level", "azimuth", "mu", "fourier_term", "mu_incident",
                                      "scattering_angle"}
        assert (len(nc.dimensions["azimuth"]), len(nc.dimensions["mu"])) == (38, 11)
        for name, var in nc.variables.items():
            assert var.getncattr("long_name"), name
            # Every number has its units; a string has none.
            assert ("units" in var.ncattrs()) == (var.dtype is not str), name
        assert nc.variables["upward_intensity"].dimensions == ("case", "level", "azimuth", "mu")
        assert nc.variables["upward_intensity"].units == "W m-2 sr-1"
        assert nc.Conventions.startswith("CF-")
        version = re.search(r'VERSION = "([^"]+)"', (REPO / "base" / "version.hpp").read_text()).group(1)
        assert nc.skyrt_version == version
        assert version in nc.source
        assert nc.case_file == (run_dir / "namlist.int").read_text()
    ds = skyrt.open_results(run_dir)
    assert {"emission_angle", "mu_weight"} <= set(ds.coords), "auxiliary coordinates of mu"
    assert float(ds.mu_weight.sum()) == pytest.approx(1.0, abs=1e-12)
    assert np.all(np.diff(ds.mu) > 0) and 0 < ds.mu.min() and ds.mu.max() < 1
    assert float(ds.azimuth[0]) == 0.0 and float(ds.azimuth[-1]) == 180.0


def test_ncdump_reads_every_variable_the_library_wrote(run_dir):
    """The file is for every netCDF tool, not only Python: ncdump prints its
    header and its data without an error."""
    ncdump = shutil.which("ncdump")
    assert ncdump, "ncdump is missing: make installs netcdf-bin with the tests"
    header = subprocess.run([ncdump, "-h", str(run_dir / "INTENSI.nc")], capture_output=True, text=True)
    assert header.returncode == 0, header.stderr
    with netCDF4.Dataset(run_dir / "INTENSI.nc") as nc:
        for name in nc.variables:
            assert re.search(rf"\b{re.escape(name)}\(", header.stdout), name
    data = subprocess.run([ncdump, "-v", "spherical_albedo", str(run_dir / "INTENSI.nc")],
                          capture_output=True, text=True)
    assert data.returncode == 0 and "spherical_albedo =" in data.stdout, data.stderr


def test_several_bands_give_one_band_entry_each_with_its_cases(multiband_dir):
    ds = skyrt.open_results(multiband_dir)
    assert ds.sizes["band"] == 2 and ds.sizes["case"] == 3
    assert ds.band_first_case.values.tolist() == [1, 3]
    assert ds.band_case_count.values.tolist() == [2, 1]
    assert ds.case_band.values.tolist() == [1, 1, 2]
    assert [b.cases for b in skyrt.read_report(multiband_dir).bands] == [[1, 2], [3]]
    # A band's albedos are its cases' albedos weighted by their solar flux.
    f0 = ds.solar_flux.values[:2]
    for name in ("spherical_albedo", "geometric_albedo"):
        mean = np.sum(f0 * ds[name].values[:2]) / np.sum(f0)
        assert float(ds[f"band_{name}"][0]) == pytest.approx(mean, rel=1e-14)
        assert float(ds[f"band_{name}"][1]) == pytest.approx(float(ds[name][2]), rel=1e-14)
    # The one-layer case has a single level; the deeper levels are NaN.
    assert ds.level_count.values.tolist() == [3, 3, 1]
    assert np.isnan(ds.upward_intensity.sel(case=3, level=[2, 3])).all()
    assert np.isfinite(ds.upward_intensity.sel(case=3, level=1)).all()


def test_levels_carry_the_pressure_summed_from_the_case_file(example_dir):
    """titan_lambert gives DELTAP for every layer: level I sits below the
    layers above it."""
    text = (example_dir / "namlist.int").read_text()
    deltap = [float(v) for v in re.search(r"DELTAP\s*=\s*([\d.,\s]+)", text).group(1).replace(",", " ").split()]
    expected = np.concatenate([[0.0], np.cumsum(deltap)])
    ds = skyrt.open_results(example_dir)
    assert ds.pressure.sel(case=1).values == pytest.approx(expected, rel=1e-12)
    assert ds.pressure.attrs["standard_name"] == "air_pressure" and ds.pressure.attrs["positive"] == "down"
    report = skyrt.read_report(example_dir)
    assert report.bands[0].altitude == pytest.approx(expected, abs=5e-4), "the flux table prints them too"


def test_the_helpers_keep_the_units(multiband_dir):
    ds = skyrt.open_results(multiband_dir)
    sums = skyrt.band_sums(ds, 1)
    for name in sums.data_vars:
        assert sums[name].attrs["units"] == ds[name].attrs["units"], name
    assert skyrt.intensity_over_flux(ds, 1).attrs["units"] == "1"
