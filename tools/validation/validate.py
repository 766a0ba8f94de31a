"""The tables of docs/validation.md: the built programs against independent
solutions, in the accurate mode (the default) and the classic mode.

    /usr/bin/python3 tools/validation/validate.py [BUILD_DIR [WORK_DIR]]

BUILD_DIR holds layerbuild and skyadd (default: build/ of the tree); the
runs go into WORK_DIR (default: BUILD_DIR/validation). The tables come out
on standard output in Markdown, in the order of the document. Every figure
is the largest relative difference over the directions named, unless a
table says otherwise.
"""
from __future__ import annotations

import resource
import shutil
import subprocess
import sys
from pathlib import Path

import numpy as np

from references import (HFunction, exact_adding, henyey_greenstein, isotropic, lambert_intensity, product_weights,
                        rayleigh, second_order_reflection, semi_infinite_plane_albedo, semi_infinite_reflection,
                        semi_infinite_spherical_albedo, single_scattering_reflection)
from runs import REPO, Case, henyey_greenstein_table, run

MODES = {"classic": False, "accurate": True}
# The azimuths (degrees) at which the thin layers are compared: the
# forward and backward directions and the range between.
THIN_AZIMUTHS = (0.0, 1.0, 5.0, 10.0, 30.0, 60.0, 90.0, 120.0, 150.0, 170.0, 180.0)


def e(x: float) -> str:
    return f"{x:.1e}"


def signed(x: float) -> str:
    return f"{x:+.1e}"


def table(head: list[str], rows: list[list[str]]) -> str:
    lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
    lines += ["| " + " | ".join(r) + " |" for r in rows]
    return "\n".join(lines) + "\n"


def worst(values, reference) -> float:
    return float(np.max(np.abs(np.asarray(values) / np.asarray(reference) - 1.0)))


class Validation:
    def __init__(self, build: Path, work: Path):
        self.build, self.work = build, work

    def runs(self, name: str, cases: list[Case], **options):
        """The cases run in both modes: {mode: Results}."""
        return {mode: run(self.build, self.work / f"{name}-{mode}", cases, accurate=acc, **options)
                for mode, acc in MODES.items()}

    def lambert(self) -> str:
        r, tau = 0.3, 0.5
        cases = [Case(0.0, ground=r), Case(tau, w=0.0, phase="absorbing", ground=r)]
        rows = []
        for mode, res in self.runs("lambert", cases).items():
            mu = res.mu
            rows.append([mode,
                         e(worst(res.upward_intensity(0), lambert_intensity(r, res.mu0))),
                         e(abs(float(res.ds.band_spherical_albedo[0]) / r - 1.0)),
                         e(abs(float(res.ds.band_geometric_albedo[0]) / (2.0 * r / 3.0) - 1.0)),
                         e(worst(res.upward_intensity(1), lambert_intensity(r, res.mu0, tau=tau, mu=mu)[None, :]))])
        return table(["mode", "ground alone: intensity", "spherical albedo", "geometric albedo",
                      f"through an absorbing layer of tau {tau}: intensity"], rows)

    def thin(self) -> str:
        """Layers of tau 0.001 (and 1e-4) over a black ground against their
        first two orders of scattering. At tau 0.001 the third order, which
        the reference leaves out, is below 5e-5 of the intensity for
        |g| <= 0.75 (1.2e-4 for g = +-0.9), as a fit in w of the programs' own
        results at w = 0.25, 0.5 and 1 shows. The second order needs its 256
        azimuths: 64 leave 7e-3 of it out for g = +-0.9."""
        cases = ([Case(1e-3), Case(1e-3, w=0.5), Case(1e-4), Case(1e-3, phase="rayleigh"),
                  Case(1e-4, phase="rayleigh")] + [Case(1e-3, g=g) for g in (0.5, 0.75, 0.9, -0.5, -0.75, -0.9)])
        results = self.runs("thin", cases)
        any_run = results["classic"]
        mu, phi = any_run.mu, np.array(THIN_AZIMUTHS)
        at = [list(any_run.azimuth).index(p) for p in THIN_AZIMUTHS]
        rows = []
        for k, c in enumerate(cases):
            phase = rayleigh if c.phase == "rayleigh" else henyey_greenstein(c.g) if c.g else isotropic
            first = single_scattering_reflection(phase, c.w, c.tau, mu[None, :], any_run.mu0, phi[:, None])
            second, second_11 = (np.array([[second_order_reflection(phase, c.w, c.tau, m, any_run.mu0, p, n_mu=n,
                                                                    n_phi=256)
                                            for m in mu] for p in phi]) for n in (256, len(mu)))
            name = "Rayleigh" if c.phase == "rayleigh" else f"HG g = {c.g}" if c.g else "isotropic"
            row = [name, f"{c.tau:g}", f"{c.w}", e(np.max(second / first))]
            row += [e(worst(res.upward_intensity(k)[at], first + second)) for res in results.values()]
            multiple = any_run.upward_intensity(k)[at] - first
            rows.append(row + [e(worst(multiple, second)), e(worst(multiple, second_11))])
        return table(["phase function", "tau", "w", "2nd / 1st order", "intensity: classic", "accurate",
                      "multiply scattered part (classic)",
                      "the same against 2nd order on the 11 cosines"], rows)

    def semi_infinite(self) -> tuple[str, str]:
        """Against the H-function on the programs' own 11 cosines, and
        against Chandrasekhar's H-function."""
        layers = [(w, 1000.0) for w in (0.3, 0.6, 0.9, 0.99, 0.999)] + [(w, 100.0) for w in (0.6, 0.9, 0.99)]
        cases = [Case(tau, w=w, ncoefs=1) for w, tau in layers]
        results = self.runs("semi-infinite", cases)
        own, true = [], []
        for k, (w, tau) in enumerate(layers):
            H, H11 = HFunction.continuous(w), HFunction.discrete(w)
            row_own, row_true = [f"{w}", f"{tau:g}"], [f"{w}", f"{tau:g}"]
            for res in results.values():
                mu = res.mu
                s = res.layer(k).S[0]
                s_own = 4.0 * np.outer(mu, mu) * semi_infinite_reflection(H11, mu, mu)
                row_own.append(e(np.max(np.abs(s - s_own)) / np.max(np.abs(s_own))))
            own.append(row_own)
            if tau < 1000.0:  # the same as at tau = 1000 to the digits shown
                continue
            res = results["accurate"]
            plane = float(res.ds.upward_flux.isel(case=k, level=0)) / res.mu0
            intensity = res.upward_intensity(k)[0]
            reference = res.mu0 / np.pi * semi_infinite_reflection(H, res.mu, res.mu0)[:, 0]
            plane_each = np.abs(res.plane_albedos(k) - semi_infinite_plane_albedo(H, res.mu))
            row_true += [e(abs(plane - semi_infinite_plane_albedo(H, res.mu0)[0])),
                         e(np.max(plane_each[1:])), e(plane_each[0]),
                         e(worst(intensity[1:], reference[1:])), e(worst(intensity[:1], reference[:1])),
                         e(abs(float(res.ds.band_spherical_albedo[k]) - semi_infinite_spherical_albedo(H)))]
            true.append(row_true)
        return (table(["w", "tau", "reflection matrix: classic", "accurate"], own),
                table(["w", "tau", "plane albedo, sun at 60 deg", "plane albedo, sun at the other cosines",
                       "sun at the grazing cosine 0.0109", "intensity, mu >= 0.056", "intensity, mu = 0.0109",
                       "spherical albedo"], true))

    def sun_angles(self) -> str:
        w, r = 0.9, 0.3
        cases = [Case(1000.0, w=w, ncoefs=1), Case(0.0, ground=r)]
        H = HFunction.continuous(w)
        rows = []
        for sun in (0.0, 30.0, 45.0, 60.0, 75.0, 85.0, 89.0, 89.2, 89.37):
            res = run(self.build, self.work / f"sun-{sun:g}", cases, sun=sun)
            mu0 = res.mu0
            plane = float(res.ds.upward_flux.isel(case=0, level=0)) / mu0
            reference = mu0 / np.pi * semi_infinite_reflection(H, res.mu, mu0)[:, 0]
            rows.append([f"{sun:g}", e(abs(plane / semi_infinite_plane_albedo(H, mu0)[0] - 1.0)),
                         e(worst(res.upward_intensity(0)[0, 1:], reference[1:])),
                         e(worst(res.upward_intensity(1), lambert_intensity(r, mu0)))])
        return table(["solar zenith angle", f"w = {w}: plane albedo", "intensity, mu >= 0.056",
                      f"Lambert ground {r}: intensity"], rows)

    def energy(self, gs=(0.0, 0.5, 0.75, 0.85), depths=(0.1, 1.0, 8.0, 32.0, 100.0, 1000.0, 1e4, 1e5)
               ) -> tuple[list[list[str]], list[list[str]], list[str]]:
        """Conservative layers over a black ground: the flux out (reflected,
        and transmitted directly and diffusely) against the flux in, at 60
        degrees, and the same for term 1 at every direction of incidence.
        The rows of both tables, and the heads of their columns."""
        cases = [Case(t, g=g, ncoefs=1) for t in depths for g in gs]
        results = self.runs("energy-" + "_".join(f"{g:g}" for g in gs), cases)
        flux, matrix = [], []
        for i, t in enumerate(depths):
            label = f"{t:g}".replace("e+0", "e")  # 1e6, not 1e+06
            row_f, row_m = [label], [label]
            for j in range(len(gs)):
                k = i * len(gs) + j
                for res in results.values():
                    row_f.append(signed(res.energy_error(k)))
                    row_m.append(e(res.matrix_energy_error(k)))
            flux.append(row_f)
            matrix.append(row_m)
        return flux, matrix, [f"g = {g}: {mode}" for g in gs for mode in MODES]

    def truncated_table(self) -> str:
        """A conservative layer of tau 1 with a table of 0.8 HG(0.5): over a
        black ground it reflects and transmits everything, over a white one
        it reflects everything."""
        cases = [Case(1.0, phase="table", ground=0.0), Case(1.0, phase="table", ground=1.0)]
        results = self.runs("table", cases, table=henyey_greenstein_table(0.5, 0.2))
        rows = []
        for mode, res in results.items():
            white = float(res.ds.upward_flux.isel(case=1, level=0)) / res.mu0 - 1.0
            rows.append([mode, f"{res.scatter_fraction(0):.4f}", signed(res.energy_error(0)), signed(white)])
        return table(["mode", "F taken as a forward peak", "black ground: out / in - 1",
                      "white ground: reflected / in - 1"], rows)

    def peaks(self) -> str:
        gs = (0.75, 0.85, 0.9, 0.95, 0.99, 0.995, -0.75, -0.85, -0.9, -0.95, -0.99, -0.995)
        cases = [Case(1.0, g=g) for g in gs]
        results = self.runs("peaks", cases)
        factors = results["classic"].renormalisation()
        rows = []
        for k, g in enumerate(gs):
            row = [f"{g}", f"{results['classic'].scatter_fraction(k):.4f}", factors[k]]
            row += [e(res.matrix_energy_error(k)) for res in results.values()]
            rows.append(row)
        return table(["HG g", "F taken as a forward peak", "renormalisation factors",
                      "energy, term 1: classic", "accurate"], rows)

    def against_exact_adding(self) -> str:
        """Conservative Henyey-Greenstein layers, every Fourier term, against
        exact adding of the phase matrices they were doubled with. Those are
        read from a thin layer of the same phase function (tau = 0.1): from
        the accurate run for the accurate mode and for layers of tau >= 16,
        which both renormalise to 1e-12, from the classic run otherwise
        (renormalised to 1e-6). Compared: each term's reflection and
        transmission, relative to its largest element, and the reflection
        summed over the terms, sum_m S_m cos(m phi), at the azimuths 0 to
        180 degrees in steps of 5, where it exceeds 1 % of its largest value."""
        gs, depths = (0.0, 0.5, 0.75, -0.9), (0.1, 1.0, 8.0, 32.0)
        cases = [Case(t, g=g, ncoefs=1 if g == 0 else 256) for g in gs for t in depths]
        results = self.runs("exact-adding", cases)
        azimuths = np.radians(np.arange(0.0, 181.0, 5.0))
        rows = []
        for k, c in enumerate(cases):
            thin = cases.index(Case(depths[0], g=c.g, ncoefs=c.ncoefs))
            matrices, intensities = [], []
            for mode, res in results.items():
                source = results["accurate" if c.tau >= 16.0 else mode]
                layer, got, want, worst_term = res.layer(k), [], [], 0.0
                for m in range(layer.terms):
                    S, T = exact_adding(*source.phase_matrices(thin, m), c.w, c.tau, res.mu,
                                        product_weights(res.mu, res.weight, m))
                    for mine, exact in ((layer.S[m], S), (layer.T[m], T)):
                        worst_term = max(worst_term, np.max(np.abs(mine - exact)) / np.max(np.abs(exact)))
                    got.append(layer.S[m])
                    want.append(S)
                series = np.cos(np.outer(azimuths, np.arange(layer.terms)))
                got, want = np.tensordot(series, got, axes=1), np.tensordot(series, want, axes=1)
                large = np.abs(want) > 0.01 * np.max(np.abs(want))
                matrices.append(e(worst_term))
                intensities.append(e(worst(got[large], want[large])))
            rows.append([f"{c.g}", f"{c.tau:g}"] + matrices + intensities)
        return table(["HG g", "tau", "every term's matrices: classic", "accurate",
                      "reflection, terms summed: classic", "accurate"], rows)

    def cost(self, repeats: int = 5) -> str:
        """layerbuild's user CPU time on the bundled example, best of `repeats`."""
        folder = self.work / "cost"
        if folder.exists():
            shutil.rmtree(folder)
        shutil.copytree(REPO / "examples" / "titan_lambert", folder)
        seconds = {}
        for mode, accurate in MODES.items():
            best = float("inf")
            for _ in range(repeats):
                before = resource.getrusage(resource.RUSAGE_CHILDREN)
                subprocess.run([str(self.build / "layerbuild")] + ([] if accurate else ["--classic"]),
                               cwd=folder, stdout=subprocess.DEVNULL, check=True)
                after = resource.getrusage(resource.RUSAGE_CHILDREN)
                best = min(best, after.ru_utime - before.ru_utime)
            seconds[mode] = best
        return table(["mode", "layerbuild user CPU time, s", "ratio"],
                     [[m, f"{s:.3f}", f"{s / seconds['classic']:.1f}"] for m, s in seconds.items()])


def main(argv: list[str]) -> None:
    build = Path(argv[1] if len(argv) > 1 else REPO / "build").resolve()
    work = Path(argv[2] if len(argv) > 2 else build / "validation").resolve()
    v = Validation(build, work)
    own, true = v.semi_infinite()
    flux, matrix, head = v.energy()
    _, matrix_thick, head_thick = v.energy(gs=(-0.99, -0.9, 0.6, 0.9, 0.95), depths=(100.0, 998.0, 1000.0, 1e5, 1e6))
    sections = [
        ("Lambert ground", v.lambert()),
        ("Thin layers against first and second order of scattering", v.thin()),
        ("Semi-infinite isotropic layers against the H-function on the 11 cosines", own),
        ("Semi-infinite isotropic layers against Chandrasekhar's H-function (accurate mode)", true),
        ("The sun between the quadrature cosines", v.sun_angles()),
        ("Energy of conservative layers: flux at 60 degrees", table(["tau"] + head, flux)),
        ("Energy of conservative layers: term 1, worst of the 11 directions of incidence", table(["tau"] + head, matrix)),
        ("Energy of deep conservative layers from g = -0.99 to 0.95: term 1, worst direction of incidence",
         table(["tau"] + head_thick, matrix_thick)),
        ("A table with a truncated forward peak", v.truncated_table()),
        ("Sharp peaks", v.peaks()),
        ("Against exact adding of the same phase matrices", v.against_exact_adding()),
        ("Cost of the accurate mode (bundled example)", v.cost()),
    ]
    for title, text in sections:
        print(f"### {title}\n\n{text}")


if __name__ == "__main__":
    main(sys.argv)
