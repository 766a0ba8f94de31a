"""The built programs against independent solutions (tools/validation), in
both modes: the accuracy docs/validation.md reports, with a margin.

Each mode runs once: a Lambert ground, alone and under an absorbing layer;
thin isotropic and Rayleigh layers; semi-infinite isotropic layers;
conservative layers whose energy must balance, back-peaked and thick ones
among them; and a layer against exact adding of its own phase matrices.
Only the azimuth mean is built where nothing else is measured, which keeps
the runs short.
"""
from __future__ import annotations

import sys

import numpy as np
import pytest
from conftest import BUILD, REPO

sys.path.insert(0, str(REPO / "tools" / "validation"))
from references import (HFunction, exact_adding, h_integral_form, isotropic, lambert_intensity,  # noqa: E402
                        product_weights, rayleigh, second_order_reflection, semi_infinite_plane_albedo,
                        semi_infinite_reflection, semi_infinite_spherical_albedo, single_scattering_reflection)
from runs import Case, run  # noqa: E402

GROUND, ABSORBER = Case(0.0, ground=0.3), Case(0.5, w=0.0, phase="absorbing", ground=0.3)
THIN = {"isotropic": Case(1e-3, ncoefs=1), "Rayleigh": Case(1e-3, phase="rayleigh")}
DEEP = Case(1000.0, w=0.9, ncoefs=1)  # semi-infinite
DEEP_100 = Case(100.0, w=0.99, ncoefs=1)  # semi-infinite too, doubled from the default start
# Conservative layers (only term 1 counts) and the largest energy error
# allowed per mode, flux at the sun's angle and worst direction of incidence.
# Measured (worst direction): 2.8e-4 and 1.1e-7 at tau = 1; 5.8e-3 and 6e-9
# at tau = 100 (the accurate mode lost 6e-6 with its phase matrices
# renormalised to 1e-6 only); 8e-11 at tau = 1000 and 6e-9 for g = 0.6 at
# tau = 1e5 in both modes (5.5e-7 and 7.3e-3 with the loose renormalisation);
# HG g = -0.99, 6.2e-3 and 7e-9 (4.9e-2 and 4e-6 while its grid error was
# delta-scaled away as a forward peak).
CONSERVATIVE = {
    Case(1.0, g=0.75, ncoefs=1): {"classic": 1e-3, "accurate": 5e-7},
    Case(100.0, g=0.5, ncoefs=1): {"classic": 1.5e-2, "accurate": 1e-7},
    Case(1000.0, ncoefs=1): {"classic": 1e-8, "accurate": 1e-8},
    Case(1e5, g=0.6, ncoefs=1): {"classic": 5e-8, "accurate": 5e-8},
    Case(1.0, g=-0.99, ncoefs=1): {"classic": 1.5e-2, "accurate": 1e-7},
}
BACK_PEAKED = Case(1.0, g=-0.99, ncoefs=1)
# A layer of several Fourier terms and the thin layer of the same phase
# function whose single-scattering records give its phase matrices (both
# renormalised alike: the layer is thinner than tau' = 16).
ADDED, ADDED_THIN = Case(8.0, g=0.5, ncoefs=16), Case(0.1, g=0.5, ncoefs=16)
CASES = [GROUND, ABSORBER, *THIN.values(), DEEP, DEEP_100, *CONSERVATIVE, ADDED, ADDED_THIN]
MODES = ("classic", "accurate")


@pytest.fixture(scope="module", params=MODES)
def results(request, tmp_path_factory):
    folder = tmp_path_factory.mktemp("validation") / request.param
    return request.param, run(BUILD, folder, CASES, accurate=request.param == "accurate")


def worst(values, reference) -> float:
    return float(np.max(np.abs(np.asarray(values) / np.asarray(reference) - 1.0)))


def test_the_references_agree_with_independent_forms_of_themselves():
    # The iterated H-function against its closed integral form, and its
    # zeroth moment 2 (1 - sqrt(1 - w)) / w.
    for w in (0.3, 0.9, 0.999):
        H = HFunction.continuous(w)
        for mu in (0.01, 0.5, 1.0):
            assert H(mu)[0] == pytest.approx(h_integral_form(w, mu), rel=1e-12)
        assert H.moment(0) == pytest.approx(2.0 * (1.0 - np.sqrt(1.0 - w)) / w, rel=1e-13)
    # Twice-scattered light of a deep conservative isotropic layer against
    # the w^2 term of (w/4) H(mu) H(mu0) / (mu + mu0), H = 1 + (w/2) mu ln(1 + 1/mu) + ...
    mu0 = 0.5
    for mu in (0.0109, 0.3, 0.98):
        w2_term = mu0 / np.pi * (mu * np.log1p(1 / mu) + mu0 * np.log1p(1 / mu0)) / (8.0 * (mu + mu0))
        assert second_order_reflection(isotropic, 1.0, 200.0, mu, mu0, 0.0, n_phi=1) == pytest.approx(w2_term, rel=1e-10)


def test_a_lambert_ground_reflects_r_mu0_f0_over_pi_everywhere(results):
    _, res = results
    k, r = CASES.index(GROUND), GROUND.ground
    assert worst(res.upward_intensity(k), lambert_intensity(r, res.mu0)) < 1e-12
    assert float(res.ds.band_spherical_albedo[k]) == pytest.approx(r, rel=1e-12)
    assert float(res.ds.band_geometric_albedo[k]) == pytest.approx(2.0 * r / 3.0, rel=1e-12)
    # Seen through a layer that only absorbs: attenuated on the way down and up.
    k = CASES.index(ABSORBER)
    expected = lambert_intensity(r, res.mu0, tau=ABSORBER.tau, mu=res.mu)
    assert worst(res.upward_intensity(k), expected[None, :]) < 1e-12


@pytest.mark.parametrize("name", THIN)
def test_a_thin_layer_reflects_its_first_two_orders_of_scattering(results, name):
    _, res = results
    case, phase = THIN[name], {"isotropic": isotropic, "Rayleigh": rayleigh}[name]
    k, mu = CASES.index(case), res.mu
    azimuths = [0, 90, 180] if name == "Rayleigh" else [0]
    at = [list(res.azimuth).index(p) for p in azimuths]
    first = single_scattering_reflection(phase, case.w, case.tau, mu[None, :], res.mu0, np.array(azimuths)[:, None])
    second, second_11 = (np.array([[second_order_reflection(phase, case.w, case.tau, m, res.mu0, p, n_mu=n, n_phi=16)
                                    for m in mu] for p in azimuths]) for n in (256, len(mu)))
    intensity = res.upward_intensity(k)[at]
    # Measured 1.4e-3 at most: the grazing light between the two scatterings,
    # which the 11 cosines do not resolve, is a quarter of the second order.
    assert worst(intensity, first + second) < 2.5e-3
    # The second order on the 11 cosines is what the doubling holds: measured
    # 2.5e-3, the third order.
    assert worst(intensity - first, second_11) < 5e-3


def test_a_semi_infinite_isotropic_layer_follows_the_h_function(results):
    mode, res = results
    mu, mu0 = res.mu, res.mu0
    H, H11 = HFunction.continuous(DEEP.w), HFunction.discrete(DEEP.w)
    k = CASES.index(DEEP)
    s_11 = 4.0 * np.outer(mu, mu) * semi_infinite_reflection(H11, mu, mu)
    # The problem on the 11 cosines is solved to 1e-10 (measured)...
    assert np.max(np.abs(res.layer(k).S[0] - s_11)) < 1e-8 * np.max(s_11)
    # ... and differs from the continuous one mainly at the grazing cosine.
    plane = float(res.ds.upward_flux.isel(case=k, level=0)) / mu0
    assert plane == pytest.approx(semi_infinite_plane_albedo(H, mu0)[0], abs=1e-6)
    reference = mu0 / np.pi * semi_infinite_reflection(H, mu, mu0)[:, 0]
    assert worst(res.upward_intensity(k)[:, 1:], reference[None, 1:]) < 1e-5
    assert worst(res.upward_intensity(k)[:, :1], reference[None, :1]) < 5e-4
    assert float(res.ds.band_spherical_albedo[k]) == pytest.approx(semi_infinite_spherical_albedo(H), abs=1e-6)
    # tau = 100 is doubled from the default start: measured 3.1e-4 from the
    # 11-cosine solution, 2.8e-10 in the accurate mode.
    k = CASES.index(DEEP_100)
    s_11 = 4.0 * np.outer(mu, mu) * semi_infinite_reflection(HFunction.discrete(DEEP_100.w), mu, mu)
    allowed = {"classic": 1e-3, "accurate": 5e-9}[mode]
    assert np.max(np.abs(res.layer(k).S[0] - s_11)) < allowed * np.max(s_11)


def test_a_conservative_layer_keeps_its_energy(results):
    mode, res = results
    for case, allowed in CONSERVATIVE.items():
        k = CASES.index(case)
        assert abs(res.energy_error(k)) < allowed[mode], f"{case} in the {mode} mode"
        assert res.matrix_energy_error(k) < allowed[mode], f"{case} in the {mode} mode"


def test_a_back_peaked_layer_is_not_delta_scaled(results):
    # The 18 % of HG g = -0.99 that the 1-degree steps near 180 degrees miss
    # is the grid's error, not a forward peak: the layer keeps its depth.
    _, res = results
    assert res.scatter_fraction(CASES.index(BACK_PEAKED)) == 0.0


def test_every_term_matches_exact_adding_of_its_phase_matrices(results):
    # Measured: 1.9e-3 in the default mode (its starts), 2.6e-7 in the
    # accurate mode, whose matrices the reference doubles conserving energy
    # to 1e-12.
    mode, res = results
    k, thin = CASES.index(ADDED), CASES.index(ADDED_THIN)
    layer = res.layer(k)
    assert layer.terms == ADDED.ncoefs
    allowed = {"classic": 5e-3, "accurate": 1e-6}[mode]
    for m in range(layer.terms):
        S, T = exact_adding(*res.phase_matrices(thin, m), ADDED.w, ADDED.tau, res.mu,
                            product_weights(res.mu, res.weight, m))
        for mine, exact in ((layer.S[m], S), (layer.T[m], T)):
            assert np.max(np.abs(mine - exact)) < allowed * np.max(np.abs(exact)), f"term {m} in the {mode} mode"
