"""The planet seen from afar: I/F at any geometry, the disk-integrated phase
curve and the image of the disk, from what INTENSI.nc keeps of each case at
the top of the atmosphere.

The multiple scattering comes from the Fourier terms of the atmosphere's
reflection matrix less its single scattering
(``toa_multiple_scattering_reflection``), interpolated with four points of
Lagrange in the cosine of incidence and, off the 11 cosines, in the cosine
of emergence; at the run's own sun of level 1 the file holds the terms
computed for that incidence (``toa_multiple_scattering_reflection_sun``),
which are used instead. The single scattering is exact, from the
untruncated phase function of every block and the ground; where a forward
peak was cut off for the doubling it goes, as in skyadd, through the
truncated layers, each unit of their depth scattering w / (1 - f w) of the
light with the untruncated phase function (the light scattered into the
peak travels on along the sun).
Every point of the disk is a plane-parallel atmosphere (no limb curvature).

Angles: ``mu`` the cosine of the emission angle, ``mu0`` that of the solar
zenith angle, ``phi`` the azimuth in degrees of the reflected light's
direction of travel relative to the sunlight's (180 looks back towards the
sun), ``alpha`` the phase angle in degrees (0 at opposition).

    >>> ds = skyrt.open_results("build/example-titan_lambert")
    >>> skyrt.phase_curve(ds, case=1, alpha=[0, 30, 90])   # p(0) = geometric albedo
"""
from __future__ import annotations

from dataclasses import dataclass

import numpy as np
import xarray as xr

PI = 3.14159265358979
DEG = 57.29577951  # degrees per radian of the single-scattering sums
RAD = 0.017453292519943278  # radians per degree
# Points of the disk integral along each ring of equal emission cosine.
RING_POINTS = 64
# Points evaluated at once, which bounds the memory of the Fourier sums.
BLOCK = 4096


def lagrange_weights(x: np.ndarray, xp: np.ndarray) -> np.ndarray:
    """Weights (len(xp), len(x)) of four-point Lagrange interpolation in the
    ascending table x, with skyadd's choice of the four points: the first
    index I = 3 .. N-2 (from 1) with xp < x(I), else N-1, and the points
    I-2 .. I+1; a value on a table point takes that point's value alone."""
    x = np.asarray(x, dtype=float)
    xp = np.atleast_1d(np.asarray(xp, dtype=float))
    n = len(x)
    above = np.searchsorted(x, xp, side="right")  # first 0-based index with x > xp
    first = np.where(above <= n - 3, np.maximum(above, 2) - 2, n - 4)
    nodes = x[first[:, None] + np.arange(4)]
    d = xp[:, None] - nodes
    w = np.empty_like(d)
    for j in range(4):
        others = [k for k in range(4) if k != j]
        w[:, j] = np.prod(d[:, others], axis=1) / np.prod(nodes[:, [j]] - nodes[:, others], axis=1)
    exact = d == 0.0
    hit = exact.any(axis=1)
    w[hit] = exact[hit].astype(float)
    out = np.zeros((len(xp), n))
    np.put_along_axis(out, first[:, None] + np.arange(4), w, axis=1)
    return out


def _scattering_share(c: xr.Dataset, levels: int) -> np.ndarray:
    """The albedo of every block, and for a block whose forward peak was cut
    off w tau / tau' = w / (1 - f w) of the untruncated one."""
    w = c.layer_single_scattering_albedo.values[:levels]
    tau = c.layer_optical_depth.values[:levels]
    w_full = c.layer_untruncated_single_scattering_albedo.values[:levels]
    tau_full = c.layer_untruncated_optical_depth.values[:levels]
    cut = (tau > 0.0) & (tau_full != tau)
    return np.where(cut, w_full * tau_full / np.where(cut, tau, 1.0), w)


@dataclass
class TopOfAtmosphere:
    """One case of INTENSI.nc as its reflection at the top needs it."""

    mu: np.ndarray  # the 11 cosines
    terms: np.ndarray  # (M, 11, 11): 4 mu mu0 R less single scattering, per Fourier term
    sun_terms: np.ndarray | None  # (M, 11): the same for the run's sun of level 1, if the file has it
    sun_mu0: float  # that sun's cosine
    phase: np.ndarray  # (levels, 271) untruncated phase function of every block
    angles: np.ndarray  # the 271 scattering angles, radians
    # What the single scattering takes: the depth of every block (0 for the
    # ground), the share of it that scatters with the untruncated phase
    # function, and the depth from the top to it.
    depth: np.ndarray
    albedo: np.ndarray
    top: np.ndarray
    ground_reflectivity: float
    lambert: bool

    @classmethod
    def of(cls, ds: xr.Dataset, case: int) -> "TopOfAtmosphere":
        c = ds.sel(case=case)
        levels = int(c.level_count)
        return cls(
            mu=ds.mu.values,
            terms=c.toa_multiple_scattering_reflection.values[: int(c.fourier_terms)],
            sun_terms=(c.toa_multiple_scattering_reflection_sun.values[: int(c.fourier_terms)]
                       if "toa_multiple_scattering_reflection_sun" in c else None),
            sun_mu0=float(np.cos(float(c.solar_zenith_angle.isel(level=0)) * RAD)),
            phase=c.layer_phase_function.values[:levels],
            angles=ds.scattering_angle.values * RAD,
            depth=c.layer_optical_depth.values[:levels],
            albedo=_scattering_share(c, levels),
            top=c.optical_depth.values[:levels],
            ground_reflectivity=float(c.ground_reflectivity),
            lambert=bool(c.lambert_ground),
        )

    def single_scattering(self, mu, mu0, phi) -> np.ndarray:
        """skyadd's sum S of the singly scattered sunlight leaving the top,
        in the matrix convention (4 mu mu0 times the reflection function)."""
        cos_theta = np.cos(phi / DEG) * np.sqrt(1.0 - mu0 * mu0) * np.sqrt(1.0 - mu * mu) - mu * mu0
        weights = lagrange_weights(self.angles, np.arccos(np.clip(cos_theta, -1.0, 1.0)))
        at_angle = weights @ self.phase.T  # (points, blocks)
        a = 1.0 / mu0 + 1.0 / mu
        s = np.zeros_like(mu)
        for L, (tau, w, t) in enumerate(zip(self.depth, self.albedo, self.top)):
            E = np.exp(-(t / mu0 + t / mu))
            if tau > 0.0:
                s = s + at_angle[:, L] * (1.0 - np.exp(-tau * a)) * w / a * E
            elif self.lambert:
                s = s + 4.0 * self.ground_reflectivity * mu * mu0 * E
            else:  # Hapke, with the ground's phase function in the last block
                H = self._hapke_h
                s = s + (self.ground_reflectivity * mu0 * mu / (mu0 + mu)
                         * (H(mu) * H(mu0) + at_angle[:, -1] - 1.0) * E)
        return s

    def _hapke_h(self, x):
        """Hapke's approximate H function, the ground reflectivity taken as
        the grains' single-scattering albedo."""
        gamma = 2.0 * np.sqrt(1.0 - self.ground_reflectivity)
        return (1.0 + 2.0 * x) / (1.0 + gamma * x)

    def multiple_scattering(self, mu, mu0, phi) -> np.ndarray:
        """The radiance per unit solar flux of the Fourier terms, summed over
        the azimuth."""
        out = np.empty_like(mu)
        per_mu = self.terms / (self.mu[None, :, None] * 4.0 * PI)
        m = np.arange(len(self.terms))
        for start in range(0, len(mu), BLOCK):
            part = slice(start, start + BLOCK)
            series = np.cos(np.outer(phi[part] * RAD, m)) @ per_mu.reshape(len(m), -1)
            series = series.reshape(-1, len(self.mu), len(self.mu))
            emergent = lagrange_weights(self.mu, mu[part])
            incident = lagrange_weights(self.mu, mu0[part])
            out[part] = np.einsum("nk,nkj,nj->n", emergent, series, incident)
            if self.sun_terms is not None:
                # The run's own sun: the terms computed for it.
                own = np.abs(mu0[part] - self.sun_mu0) <= 1e-12
                if own.any():
                    per_sun = self.sun_terms / (self.mu[None, :] * 4.0 * PI)
                    sun_series = np.cos(np.outer(phi[part][own] * RAD, m)) @ per_sun
                    out[part][own] = np.einsum("nk,nk->n", emergent[own], sun_series)
        return out

    def i_over_f(self, mu, mu0, phi) -> np.ndarray:
        return PI * self.multiple_scattering(mu, mu0, phi) + self.single_scattering(mu, mu0, phi) / (mu * 4.0)


def reflectance(ds: xr.Dataset, case: int, mu, mu0, phi) -> np.ndarray:
    """I/F = pi I / F0 at the top of the atmosphere of case `case` for any
    emission cosine mu, solar cosine mu0 (both in (0, 1]) and azimuth phi
    (degrees); the arguments broadcast against each other."""
    mu, mu0, phi = (np.asarray(v, dtype=float) for v in np.broadcast_arrays(mu, mu0, phi))
    if np.any((mu <= 0) | (mu > 1) | (mu0 <= 0) | (mu0 > 1)):
        raise ValueError("mu and mu0 are cosines of directions above the horizon: 0 < mu, mu0 <= 1")
    toa = TopOfAtmosphere.of(ds, case)
    return toa.i_over_f(mu.ravel(), mu0.ravel(), phi.ravel()).reshape(mu.shape)


def _azimuth(mu, mu0, cos_alpha):
    """The azimuth phi (degrees) of the light reflected towards the observer
    at a point of the disk, from the cosines of emergence and incidence and
    of the phase angle."""
    sines = np.sqrt(np.clip(1.0 - mu * mu, 0.0, None) * np.clip(1.0 - mu0 * mu0, 0.0, None))
    with np.errstate(invalid="ignore", divide="ignore"):
        cos_psi = np.where(sines > 0.0, (cos_alpha - mu * mu0) / sines, 1.0)
    # psi is the angle between the directions to the sun and to the observer
    # seen from the point; the light travels away from the sun, so phi = 180 - psi.
    return 180.0 - np.degrees(np.arccos(np.clip(cos_psi, -1.0, 1.0)))


def _alphas(alpha) -> np.ndarray:
    a = np.atleast_1d(np.asarray(alpha, dtype=float))
    if np.any((a < 0) | (a > 180)):
        raise ValueError("phase angles run from 0 to 180 degrees")
    return a


def phase_curve(ds: xr.Dataset, case: int, alpha) -> np.ndarray:
    """The disk-integrated reflectivity p(alpha) of a planet covered by the
    case's atmosphere at phase angles alpha (degrees, 0 to 180): the mean
    I/F over the disk, so that p(0) is the geometric albedo, and
    2 * integral of p(alpha) sin(alpha) over 0 to pi is the spherical albedo.

    The disk is integrated in rings of equal emission cosine, one at each of
    the 11 cosines with its Gauss weight (the projected area of the disk is
    mu dmu dchi), and along each ring over its lit arc: the emergent
    direction is then always one of the 11, and at alpha = 0 the sum is
    skyadd's geometric albedo term by term."""
    toa = TopOfAtmosphere.of(ds, case)
    x, w = np.polynomial.legendre.leggauss(RING_POINTS)
    mu = toa.mu
    weight = ds.mu_weight.values
    sin_theta = np.sqrt(1.0 - mu * mu)
    out = []
    for a in _alphas(alpha) * RAD:
        # A point of the ring at angle chi from the sun's side of the disk
        # has mu0 = sin(theta) cos(chi) sin(alpha) + mu cos(alpha); it is lit
        # for chi below chi_max, and the arcs on either side mirror each other.
        with np.errstate(divide="ignore", invalid="ignore"):
            edge = np.where(np.sin(a) > 0, -mu * np.cos(a) / (sin_theta * np.sin(a)), -np.inf)
        chi_max = np.arccos(np.clip(edge, -1.0, 1.0))
        chi = (x[None, :] + 1.0) * chi_max[:, None] / 2.0
        mu0 = sin_theta[:, None] * np.cos(chi) * np.sin(a) + mu[:, None] * np.cos(a)
        ring = np.broadcast_to(mu[:, None], chi.shape)
        lit = mu0 > 0.0
        iof = np.zeros(chi.shape)
        iof[lit] = toa.i_over_f(ring[lit], mu0[lit], _azimuth(ring[lit], mu0[lit], np.cos(a)))
        arc = 2.0 * np.sum(iof * w[None, :], axis=1) * chi_max / 2.0
        out.append(float(np.sum(weight * mu * arc) / np.pi))
    return np.array(out)


def disk_image(ds: xr.Dataset, case: int, alpha: float, npix: int) -> xr.DataArray:
    """I/F over the disk of the planet at phase angle alpha (degrees) on
    npix x npix pixels, the sun towards +x; NaN off the lit disk."""
    a = float(_alphas(alpha)[0]) * RAD
    centres = (np.arange(npix) + 0.5) / npix * 2.0 - 1.0
    X, Y = np.meshgrid(centres, centres, indexing="xy")
    rho2 = X * X + Y * Y
    mu = np.sqrt(np.clip(1.0 - rho2, 0.0, None))
    mu0 = X * np.sin(a) + mu * np.cos(a)
    lit = (rho2 < 1.0) & (mu > 0) & (mu0 > 0)
    image = np.full(X.shape, np.nan)
    toa = TopOfAtmosphere.of(ds, case)
    image[lit] = toa.i_over_f(mu[lit], mu0[lit], _azimuth(mu[lit], mu0[lit], np.cos(a)))
    return xr.DataArray(image, coords={"y": centres, "x": centres}, dims=("y", "x"), name="i_over_f",
                        attrs={"long_name": f"I/F at phase angle {alpha:g} degrees", "units": "1"})
