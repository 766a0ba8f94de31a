"""Command line: ``python3 -m skyrt plot KIND DIR -o FILE.png``.

KIND is one of ``albedo`` (albedo spectrum over the bands), ``intensity``
(I/F against emission angle), ``flux`` (flux profile against optical
depth) and ``phase`` (layer phase functions); DIR is the folder of a run.
"""
from __future__ import annotations

import argparse
import sys

import matplotlib

matplotlib.use("Agg")

from . import plots  # noqa: E402  (after the backend is chosen)

KINDS = {
    "albedo": lambda a: plots.plot_albedo_spectrum(a.dir),
    "intensity": lambda a: plots.plot_intensity(a.dir, case=a.case, level=a.level, azimuths=a.azimuth,
                                                direction=a.direction),
    "flux": lambda a: plots.plot_flux_profile(a.dir, case=a.case),
    "phase": lambda a: plots.plot_phase_functions(a.dir, case=a.case),
}


def main(argv: list[str] | None = None) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m skyrt", description="Plots of a skyrt run.")
    sub = parser.add_subparsers(dest="command", required=True)
    plot = sub.add_parser("plot", help="draw one plot of a run into an image file")
    plot.add_argument("kind", choices=sorted(KINDS))
    plot.add_argument("dir", help="folder of the run (INTENSI.nc, TAPE10I.DAT)")
    plot.add_argument("-o", "--output", required=True, help="image file to write, e.g. plot.png")
    plot.add_argument("--case", type=int, default=1, help="case number, from 1 (intensity, flux, phase)")
    plot.add_argument("--level", type=int, default=1, help="level number, from 1 at the top (intensity)")
    plot.add_argument("--azimuth", type=float, nargs="+", default=[0.0, 90.0, 180.0],
                      help="azimuths in degrees from the grid (intensity)")
    plot.add_argument("--direction", choices=("upward", "downward"), default="upward", help="(intensity)")
    args = parser.parse_args(argv)
    try:
        figure = KINDS[args.kind](args)
        figure.savefig(args.output, dpi=120, bbox_inches="tight")
    except (OSError, ValueError) as e:
        print(f"skyrt: {e}", file=sys.stderr)
        return 1
    print(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
