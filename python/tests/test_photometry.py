"""The planet seen from afar, against what must hold whatever the
atmosphere: a bare Lambert ground is a Lambert sphere, the phase curve at
opposition is the geometric albedo skyadd reports and its phase integral
gives the spherical albedo, and the reflectance at the run's own geometry
is the I/F of INTENSI.nc."""
from __future__ import annotations

import numpy as np
import pytest
import skyrt

ALBEDO = 0.3  # the ground of the lambert_sphere fixture


@pytest.fixture
def lambert(runs):
    return skyrt.open_results(runs("lambert_sphere")).load()


def cases(ds):
    return [int(c) for c in ds.case.values]


def test_a_bare_lambert_ground_is_a_lambert_sphere(lambert):
    alpha = np.array([0.0, 20.0, 45.0, 90.0, 120.0, 150.0, 175.0, 180.0])
    a = np.radians(alpha)
    expected = 2.0 / 3.0 * ALBEDO * (np.sin(a) + (np.pi - a) * np.cos(a)) / np.pi
    assert skyrt.phase_curve(lambert, 1, alpha) == pytest.approx(expected, abs=1e-4)
    # Each point of the disk: I/F = A mu0.
    image = skyrt.disk_image(lambert, 1, 60.0, 64)
    X, Y = np.meshgrid(image.x, image.y)
    sun = np.radians(60.0)
    mu0 = X * np.sin(sun) + np.sqrt(np.clip(1 - X * X - Y * Y, 0, None)) * np.cos(sun)
    lit = ~np.isnan(image.values)
    assert np.array_equal(lit, (X * X + Y * Y < 1) & (mu0 > 0)), "NaN exactly off the lit disk"
    assert image.values[lit] == pytest.approx(ALBEDO * mu0[lit], abs=1e-12)


def phase_integral(ds, case):
    """2 * integral of p(alpha) sin(alpha) over 0 to pi: the spherical albedo."""
    x, w = np.polynomial.legendre.leggauss(40)
    alpha = (x + 1.0) * 90.0
    return np.pi * np.sum(skyrt.phase_curve(ds, case, alpha) * np.sin(np.radians(alpha)) * w)


def field_spherical_albedo(ds, case):
    """The spherical albedo of the reflected field itself, integrated over
    the hemispheres of incidence and emergence and the azimuth:
    (4 / pi) * integral of I/F mu over mu, mu0 (0 to 1) and phi (0 to pi)."""
    x, w = np.polynomial.legendre.leggauss(32)
    mu, w_mu = (x + 1.0) / 2.0, w / 2.0
    xp, wp = np.polynomial.legendre.leggauss(64)
    phi, w_phi = (xp + 1.0) * 90.0, wp * np.pi / 2.0
    M, M0, P = np.meshgrid(mu, mu, phi, indexing="ij")
    weight = w_mu[:, None, None] * w_mu[None, :, None] * w_phi[None, None, :]
    return 4.0 / np.pi * np.sum(skyrt.reflectance(ds, case, M, M0, P) * M * weight)


def test_the_phase_curve_gives_both_albedos_of_every_case(run_dir):
    ds = skyrt.open_results(run_dir).load()
    for c in cases(ds):
        case = ds.sel(case=c)
        assert skyrt.phase_curve(ds, c, 0.0)[0] == pytest.approx(float(case.geometric_albedo), abs=1e-3), c
        integral = phase_integral(ds, c)
        assert integral == pytest.approx(field_spherical_albedo(ds, c), abs=1e-3), c
        assert integral == pytest.approx(float(case.spherical_albedo), abs=1e-3), c


def test_reflectance_at_the_runs_geometry_is_the_i_over_f_of_the_file(run_dir):
    ds = skyrt.open_results(run_dir).load()
    for c in cases(ds):
        mu0 = np.cos(np.radians(float(ds.solar_zenith_angle.sel(case=c, level=1))))
        iof = skyrt.reflectance(ds, c, ds.mu.values[None, :], mu0, ds.azimuth.values[:, None])
        np.testing.assert_allclose(iof, ds.upward_i_over_f.sel(case=c, level=1).values, rtol=1e-12, atol=0,
                                   err_msg=f"case {c}")


def test_the_disk_image_averages_to_the_phase_curve(run_dir):
    """Two integrations of the same reflection: pixels, and rings of equal
    emission cosine."""
    ds = skyrt.open_results(run_dir).load()
    for alpha in (0.0, 70.0):
        image = skyrt.disk_image(ds, 1, alpha, 160)
        mean = np.nansum(image.values) * (2.0 / 160) ** 2 / np.pi
        assert mean == pytest.approx(skyrt.phase_curve(ds, 1, alpha)[0], rel=2e-2), alpha


def test_geometry_outside_the_sphere_is_refused(lambert):
    with pytest.raises(ValueError):
        skyrt.reflectance(lambert, 1, 0.0, 0.5, 0.0)
    with pytest.raises(ValueError):
        skyrt.phase_curve(lambert, 1, [190.0])
