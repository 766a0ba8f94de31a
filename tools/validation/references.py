"""Independent solutions of plane-parallel scattering problems, from the
physics alone: Chandrasekhar's H-function of isotropic scattering, the
single- and second-order scattering of a thin layer, the Lambert ground.

Conventions are those of the programs: the sunlight falls at the cosine mu0
with the flux F0 per unit area normal to its rays (mu0 F0 on a horizontal
surface); intensities are per steradian; a phase function has mean 1 over
the sphere; the azimuth phi of upward light is 0 for light going on away
from the sun, so the scattering angle of reflected light has
cos(Theta) = -mu mu0 + sqrt(1 - mu^2) sqrt(1 - mu0^2) cos(phi).
The reflection function R(mu, mu0) gives I = mu0 F0 R / pi, and is 1 for a
white Lambert surface.
"""
from __future__ import annotations

import numpy as np


def gauss_01(n: int) -> tuple[np.ndarray, np.ndarray]:
    """Gauss-Legendre cosines and weights on 0 .. 1, ascending."""
    x, w = np.polynomial.legendre.leggauss(n)
    return 0.5 * (x + 1.0), 0.5 * w


# --- phase functions, mean 1 over the sphere ------------------------------

def isotropic(cos_theta):
    return np.ones_like(np.asarray(cos_theta, dtype=float))


def rayleigh(cos_theta):
    c = np.asarray(cos_theta, dtype=float)
    return 0.75 * (1.0 + c * c)


def henyey_greenstein(g: float):
    def p(cos_theta):
        c = np.asarray(cos_theta, dtype=float)
        return (1.0 - g * g) / (1.0 + g * g - 2.0 * g * c) ** 1.5

    return p


def reflected_cos_theta(mu, mu0, phi_deg):
    """Cosine of the single-scattering angle of light reflected into (mu,
    phi) from the sun at mu0."""
    phi = np.radians(phi_deg)
    return -mu * mu0 + np.sqrt(1.0 - mu * mu) * np.sqrt(1.0 - mu0 * mu0) * np.cos(phi)


# --- the Lambert ground ----------------------------------------------------

def lambert_intensity(r: float, mu0: float, f0: float = 1.0, tau: float = 0.0, mu=None):
    """Intensity reflected by a Lambert ground of albedo r, seen through a
    purely absorbing layer of optical depth tau above it (none: tau = 0)."""
    mu = np.asarray(1.0 if mu is None else mu, dtype=float)
    return r * mu0 * f0 / np.pi * np.exp(-tau / mu0 - tau / mu)


# --- Chandrasekhar's H-function of isotropic scattering -------------------

class HFunction:
    """H(mu) of isotropic scattering of albedo w < 1, from the H-equation in
    the form 1/H(mu) = sqrt(1 - w) + (w/2) int_0^1 mu' H(mu') / (mu + mu') dmu',
    iterated to convergence on a quadrature (nodes `mu`, weights `weight`)
    and carried to any cosine by the equation itself."""

    def __init__(self, w: float, mu: np.ndarray, weight: np.ndarray, tol: float = 1e-14):
        if not 0.0 <= w < 1.0:
            raise ValueError(f"the H-function is solved here for 0 <= w < 1, not {w}")
        self.w, self.mu, self.weight = w, mu, weight
        kernel = self._kernel(mu)
        h = np.ones(len(mu))
        for _ in range(100000):
            new = 1.0 / (np.sqrt(1.0 - w) + 0.5 * w * kernel @ h)
            converged = np.max(np.abs(new / h - 1.0)) < tol  # a few rounding steps
            h = new
            if converged:
                break
        else:
            raise RuntimeError(f"the H-equation of w = {w} did not converge")
        self.h = h

    @classmethod
    def continuous(cls, w: float, n: int = 400) -> "HFunction":
        """Chandrasekhar's H: Gauss in t = sqrt(mu), since H rises like
        mu log mu from H(0) = 1, which a plain Gauss rule in mu resolves
        poorly near 0."""
        t, wt = gauss_01(n)
        return cls(w, t * t, 2.0 * t * wt)

    @classmethod
    def discrete(cls, w: float, n: int = 11) -> "HFunction":
        """The H-function of the same equation on the n Gauss cosines of the
        programs: that of a semi-infinite layer solved on those cosines."""
        return cls(w, *gauss_01(n))

    def _kernel(self, mu: np.ndarray) -> np.ndarray:
        """The quadrature of int_0^1 mu' H(mu') / (mu + mu') dmu' as a matrix on H."""
        return self.weight * self.mu / (mu[:, None] + self.mu[None, :])

    def __call__(self, mu):
        mu = np.atleast_1d(np.asarray(mu, dtype=float))
        return 1.0 / (np.sqrt(1.0 - self.w) + 0.5 * self.w * self._kernel(mu) @ self.h)

    def moment(self, k: int) -> float:
        """alpha_k = int_0^1 mu^k H(mu) dmu."""
        return float(np.sum(self.weight * self.mu**k * self.h))


def h_integral_form(w: float, mu: float, n: int = 400) -> float:
    """H(mu) from its closed integral form,
    ln H(mu) = -(mu/pi) int_0^(pi/2) ln(1 - w theta cot theta) / (cos^2 theta + mu^2 sin^2 theta) dtheta,
    a check on the iteration that shares nothing with it."""
    x, wt = np.polynomial.legendre.leggauss(n)
    theta, wt = (x + 1.0) * np.pi / 4.0, wt * np.pi / 4.0
    f = np.log(1.0 - w * theta / np.tan(theta)) / (np.cos(theta) ** 2 + mu * mu * np.sin(theta) ** 2)
    return float(np.exp(-mu / np.pi * np.sum(wt * f)))


def semi_infinite_plane_albedo(H: HFunction, mu0):
    """Flux reflected over the flux falling in, for the sun at mu0."""
    return 1.0 - H(mu0) * np.sqrt(1.0 - H.w)


def semi_infinite_spherical_albedo(H: HFunction) -> float:
    """2 int_0^1 r(mu0) mu0 dmu0 = 1 - 2 sqrt(1 - w) alpha_1."""
    return 1.0 - 2.0 * np.sqrt(1.0 - H.w) * H.moment(1)


def semi_infinite_reflection(H: HFunction, mu, mu0):
    """R(mu, mu0) = (w/4) H(mu) H(mu0) / (mu + mu0); I = mu0 F0 R / pi."""
    mu = np.atleast_1d(np.asarray(mu, dtype=float))
    mu0 = np.atleast_1d(np.asarray(mu0, dtype=float))
    return 0.25 * H.w * np.outer(H(mu), H(mu0)) / (mu[:, None] + mu0[None, :])


# --- a thin layer: first and second order of scattering -------------------

def _slab(p, tau: float):
    """int_0^tau exp(-p t) dt for p > 0."""
    return -np.expm1(-p * tau) / p


def _slab_slope(p, q, tau: float):
    """(_slab(p) - _slab(q)) / (p - q), by its derivative where p and q are
    too close for the difference."""
    near = np.abs(p - q) < 1e-7 * np.abs(q)
    d = np.where(near, 1.0, p - q)
    slope = (tau * np.exp(-tau * q) - _slab(q, tau)) / q
    return np.where(near, slope, (_slab(p, tau) - _slab(q, tau)) / d)


def _exp_difference(x, y, tau: float):
    """(exp(-tau x) - exp(-tau y)) / (y - x), without overflow or loss of
    digits when x and y are close (tau exp(-tau x) at x = y)."""
    low, gap = np.minimum(x, y), np.abs(y - x)
    near = gap * tau < 1e-12
    safe = np.where(near, 1.0, gap)
    return np.exp(-tau * low) * np.where(near, tau, -np.expm1(-safe * tau) / safe)


def single_scattering_reflection(phase, w: float, tau: float, mu, mu0: float, phi_deg, f0: float = 1.0):
    """Intensity singly scattered out of the top of a layer over a black
    ground: (w F0 / 4 pi) P(Theta) mu0 / (mu + mu0) (1 - exp(-tau (1/mu + 1/mu0)))."""
    mu = np.asarray(mu, dtype=float)
    p = phase(reflected_cos_theta(mu, mu0, phi_deg))
    return w * f0 / (4.0 * np.pi) * p * mu0 / (mu + mu0) * -np.expm1(-tau * (1.0 / mu + 1.0 / mu0))


def second_order_reflection(phase, w: float, tau: float, mu: float, mu0: float, phi_deg: float,
                            f0: float = 1.0, n_mu: int = 256, n_phi: int = 64) -> float:
    """Intensity scattered twice before it leaves the top of a layer over a
    black ground, into (mu, phi), integrated over the direction of the light
    between the two scatterings (Gauss in its cosine, per hemisphere, the
    trapezoidal rule in its azimuth) and in closed form over the depths.

    Depth z grows downward; the sun travels along (sin0, 0, mu0), the light
    leaves along (sin cos phi, sin sin phi, -mu). Light first scattered at
    depth t' into the cosine m (down) or -m (up) arrives at depth t with the
    depth factor h(t, m); the second scattering at t sends it out of the top
    with exp(-t/mu) dt/mu. The integral of h exp(-t/mu) dt/mu over t is K."""
    m, wm = gauss_01(n_mu)
    az = 2.0 * np.pi * np.arange(n_phi) / n_phi
    s0, s = np.sqrt(1.0 - mu0 * mu0), np.sqrt(1.0 - mu * mu)
    phi = np.radians(phi_deg)
    sun = np.array([s0, 0.0, mu0])
    out = np.array([s * np.cos(phi), s * np.sin(phi), -mu])
    a0, a = 1.0 / mu0, 1.0 / mu
    mid_s = np.sqrt(1.0 - m * m)[:, None]
    total = 0.0
    for sign in (+1.0, -1.0):  # +1: the light goes down between the scatterings
        mid = np.stack([mid_s * np.cos(az), mid_s * np.sin(az), sign * np.repeat(m[:, None], n_phi, axis=1)])
        angular = phase(np.tensordot(sun, mid, axes=1)) * phase(np.tensordot(out, mid, axes=1))
        if sign > 0:
            # h = mu0 / (m - mu0) (exp(-t/m) - exp(-t/mu0)); 1/m - 1/mu0 = (mu0 - m) / (m mu0)
            k = -_slab_slope(1.0 / m + a, a0 + a, tau) / (m * mu) 
        else:
            # h = mu0 / (m + mu0) (exp(-t/mu0) - exp(-tau (1/mu0 + 1/m)) exp(t/m))
            k = (_slab(a0 + a, tau) - _exp_difference(a0 + 1.0 / m, a0 + a, tau)) * mu0 / (m + mu0) / mu
        total += np.sum(wm * k * angular.mean(axis=1)) * 2.0 * np.pi
    return (w / (4.0 * np.pi)) ** 2 * f0 * total


# --- exact adding of given phase matrices on the quadrature cosines -------
# Matrices hold 4 mu_i mu_j times the reflection or diffuse transmission
# function of one Fourier term (row i the exit cosine, column j the incident
# one); two of them compose as A diag(q) B with the product weights q.

def product_weights(mu: np.ndarray, weight: np.ndarray, term: int) -> np.ndarray:
    """WT / (2 mu) for the azimuth mean (term 0); half that for the terms
    after it, which carry the factor 2 of the cosine series."""
    return weight / (2.0 * mu) * (1.0 if term == 0 else 0.5)


def single_scattering_matrices(p_reflection, p_transmission, w: float, tau: float, mu: np.ndarray):
    """Singly scattered reflection and diffuse transmission of a layer of
    depth tau whose phase matrices (of one term) are given in the two
    geometries: w P mu_i mu_j / (mu_i + mu_j) (1 - exp(-tau (1/mu_i + 1/mu_j)))
    and w P mu_i mu_j / (mu_i - mu_j) (exp(-tau/mu_i) - exp(-tau/mu_j)),
    w P tau exp(-tau/mu_i) on the diagonal."""
    mi, mj = mu[:, None], mu[None, :]
    reflection = w * p_reflection * mi * mj / (mi + mj) * -np.expm1(-tau * (1.0 / mi + 1.0 / mj))
    diagonal = mi == mj
    gap = np.where(diagonal, 1.0, mi - mj)
    # exp(-tau/mu_i) - exp(-tau/mu_j), free of cancellation when the two are
    # close and of overflow when they are far apart.
    a = tau / mj - tau / mi
    difference = np.where(a > 700.0, np.exp(-tau / mi) - np.exp(-tau / mj),
                          np.exp(-tau / mj) * np.expm1(np.minimum(a, 700.0)))
    transmission = np.where(diagonal, w * p_transmission * tau * np.exp(-tau / mi),
                            w * p_transmission * mi * mj / gap * difference)
    return reflection, transmission


def _doubled(s, t, tau: float, mu, q):
    """A homogeneous layer of depth tau (reflection s, diffuse transmission t,
    the same from either side) on top of itself, its multiple reflections
    summed by solving for the diffuse field between the two halves."""
    e = np.exp(-tau / mu)  # direct transmission of one half
    wq = np.diag(q)
    k = s @ wq @ s
    down = np.linalg.solve(np.eye(len(mu)) - k @ wq, t + k * e[None, :])
    up = s @ wq @ down + s * e[None, :]
    return s + t @ wq @ up + e[:, None] * up, t @ wq @ down + t * e[None, :] + e[:, None] * down


def exact_adding(p_reflection, p_transmission, w: float, tau: float, mu, q, doublings: int = 50):
    """Reflection and diffuse transmission of one term of a homogeneous layer
    of depth tau: single scattering at tau 2^-doublings, doubled with the
    multiple reflections solved for exactly. The start leaves out the second
    order, so a conservative layer loses about tau 2^-doublings of its energy
    (7e-12 at tau = 32); the direct transmission of each step is evaluated
    afresh, since squaring it would double its rounding error each time."""
    thin = np.ldexp(tau, -doublings)
    s, t = single_scattering_matrices(p_reflection, p_transmission, w, thin, mu)
    for n in range(doublings):
        s, t = _doubled(s, t, np.ldexp(thin, n), mu, q)
    return s, t
