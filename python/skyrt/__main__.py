"""The command ``skyrt`` (also ``python3 -m skyrt``):

    skyrt plot KIND DIR -o FILE.png   one plot of the run in folder DIR
    skyrt info DIR                    what the run in folder DIR holds

KIND is one of ``albedo`` (albedo spectrum over the bands), ``intensity``
(I/F against emission angle), ``flux`` (flux profile against pressure or
optical depth), ``phase`` (layer phase functions), ``phase-curve`` (the
disk-integrated reflectivity against phase angle) and ``disk`` (I/F over
the disk at a phase angle). Every kind reads INTENSI.nc alone.
"""
from __future__ import annotations

import argparse
import sys

import matplotlib

matplotlib.use("Agg")

from . import plots  # noqa: E402  (after the backend is chosen)
from .info import describe  # noqa: E402

KINDS = {
    "albedo": lambda a: plots.plot_albedo_spectrum(a.dir),
    "intensity": lambda a: plots.plot_intensity(a.dir, case=a.case, level=a.level, azimuths=a.azimuth,
                                                direction=a.direction),
    "flux": lambda a: plots.plot_flux_profile(a.dir, case=a.case),
    "phase": lambda a: plots.plot_phase_functions(a.dir, case=a.case),
    "phase-curve": lambda a: plots.plot_phase_curve(a.dir, case=a.case),
    "disk": lambda a: plots.plot_disk(a.dir, case=a.case, alpha=a.alpha, npix=a.npix),
}


def _parser() -> argparse.ArgumentParser:
    parser = argparse.ArgumentParser(prog="skyrt", description="Plots and summaries of a skyrt run.")
    sub = parser.add_subparsers(dest="command", required=True)
    plot = sub.add_parser("plot", help="draw one plot of a run into an image file")
    plot.add_argument("kind", choices=sorted(KINDS))
    plot.add_argument("dir", help="folder of the run (INTENSI.nc)")
    plot.add_argument("-o", "--output", required=True, help="image file to write, e.g. plot.png")
    plot.add_argument("--case", type=int, default=1, help="case number, from 1 (all kinds but albedo)")
    plot.add_argument("--level", type=int, default=1, help="level number, from 1 at the top (intensity)")
    plot.add_argument("--azimuth", type=float, nargs="+", default=[0.0, 90.0, 180.0],
                      help="azimuths in degrees from the grid (intensity)")
    plot.add_argument("--direction", choices=("upward", "downward"), default="upward", help="(intensity)")
    plot.add_argument("--alpha", type=float, default=60.0, help="phase angle in degrees, 0 to 180 (disk)")
    plot.add_argument("--npix", type=int, default=200, help="pixels across the disk (disk)")
    plot.add_argument("--dpi", type=int, default=120, help="resolution of the image file")
    info = sub.add_parser("info", help="what a run folder holds: cases, bands, albedos, warnings")
    info.add_argument("dir", help="folder of the run")
    return parser


def main(argv: list[str] | None = None) -> int:
    args = _parser().parse_args(argv)
    try:
        if args.command == "info":
            print(describe(args.dir))
            return 0
        figure = KINDS[args.kind](args)
        figure.savefig(args.output, dpi=args.dpi, bbox_inches="tight")
    except (OSError, ValueError, KeyError) as e:
        print(f"skyrt: {e}", file=sys.stderr)
        return 1
    print(args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
