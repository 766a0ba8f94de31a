"""Every plot drawn to an image file, through its function and through the
command line, from INTENSI.nc alone, and the choices a plot refuses."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys

import matplotlib
import pytest
from conftest import REPO

import skyrt
from skyrt.__main__ import main

matplotlib.use("Agg")

PNG = b"\x89PNG\r\n\x1a\n"
PLOTS = {
    "albedo": lambda d: skyrt.plot_albedo_spectrum(d),
    "intensity": lambda d: skyrt.plot_intensity(d, case=1, level=2, azimuths=(0, 45 + 5, 180)),
    "flux": lambda d: skyrt.plot_flux_profile(d, case=1),
    "phase": lambda d: skyrt.plot_phase_functions(d, case=1),
    "phase-curve": lambda d: skyrt.plot_phase_curve(d, case=1),
    "disk": lambda d: skyrt.plot_disk(d, case=1, alpha=30.0, npix=40),
}


@pytest.mark.parametrize("kind", sorted(PLOTS))
def test_each_plot_is_drawn_from_the_results_file_alone(kind, example_dir, tmp_path):
    """As after a sweep: no database, no reports."""
    alone = tmp_path / "alone"
    alone.mkdir()
    shutil.copy(example_dir / "INTENSI.nc", alone)
    figure = PLOTS[kind](alone)
    assert figure.axes[0].has_data()
    title = figure.axes[0].get_title()
    if kind == "albedo":
        assert "Titan" in title and "µm" in title, title
    else:
        assert "Titan, case 1, 0.62 µm" in title, title
    out = tmp_path / f"{kind}.png"
    figure.savefig(out)
    assert out.read_bytes().startswith(PNG)


def test_curves_of_one_plot_are_told_apart_by_their_style(example_dir):
    for figure in (skyrt.plot_flux_profile(example_dir), skyrt.plot_intensity(example_dir)):
        lines = figure.axes[0].get_lines()
        styles = {(line.get_linestyle(), line.get_marker()) for line in lines}
        assert len(styles) == len(lines) > 1


def test_the_intensity_plot_shows_i_over_f(example_dir):
    ds = skyrt.open_results(example_dir)
    (line,) = skyrt.plot_intensity(ds, level=1, azimuths=(180,)).axes[0].get_lines()
    expected = 3.14159265358979 * ds.upward_intensity.sel(case=1, level=1, azimuth=180) / ds.solar_flux.sel(case=1)
    assert line.get_xdata().tolist() == ds.emission_angle.values.tolist()
    assert line.get_ydata() == pytest.approx(expected.values, rel=1e-12)


@pytest.mark.parametrize("kind", sorted(PLOTS))
def test_each_plot_is_drawn_by_the_command(kind, example_dir, tmp_path, capsys):
    out = tmp_path / f"{kind}.png"
    assert main(["plot", kind, str(example_dir), "-o", str(out)]) == 0, capsys.readouterr().err
    assert out.read_bytes().startswith(PNG)


def test_the_command_runs_as_a_module(example_dir, tmp_path):
    env = dict(os.environ, PYTHONPATH=str(REPO / "python"), PYTHONDONTWRITEBYTECODE="1")
    out = tmp_path / "flux.png"
    done = subprocess.run([sys.executable, "-m", "skyrt", "plot", "flux", str(example_dir), "-o", str(out)],
                          capture_output=True, text=True, env=env)
    assert done.returncode == 0, done.stderr
    assert out.read_bytes().startswith(PNG)


@pytest.mark.parametrize(
    "args, message",
    [
        (["--azimuth", "7"], "not in the grid"),
        (["--level", "12"], "levels 1 to 11"),
        (["--case", "2"], "cases 1 to 1"),
    ],
)
def test_the_command_refuses_choices_outside_the_run(args, message, example_dir, tmp_path, capsys):
    out = tmp_path / "x.png"
    assert main(["plot", "intensity", str(example_dir), "-o", str(out), *args]) == 1
    assert message in capsys.readouterr().err
    assert not out.exists()
