"""Reader of layerbuild's layer table TAU&W.wpd: per case, the optical
depth and single-scattering albedo of every layer, component by component."""
from __future__ import annotations

from dataclasses import dataclass
from pathlib import Path

import numpy as np

from .fields import fields, in_folder, read_lines

# The scattering components of a layer, in the order of the table's columns.
COMPONENTS = ("rayleigh", "mie", "aggregate", "henyey_greenstein", "tabular", "absorption")

INTERVAL = "(' BEGINNING WAVELENGTH INTERVAL ', F6.3, ' TO ', F6.3)"
TAU_ROW = "(I3, 2X, 'TAU: ', 1P, 6G11.3, 4X, 1P, G11.3)"
ALBEDO_ROW = "(I3, 2X, 'W  : ', 1P, 6G11.3, 4X, 1P, G11.3)"


@dataclass
class LayerTable:
    """The layers of one case (wavelengths in micrometres). ``tau`` and
    ``albedo`` are shaped (layer, component) in the order of
    :data:`COMPONENTS` (the albedo of Rayleigh scattering is 1, that of
    absorption 0); ``tau_total`` and ``albedo_total`` are the layer's. The
    ``ground`` line describes the ground, empty for a case without one."""

    wavelength_min: float
    wavelength_max: float
    layer: np.ndarray
    tau: np.ndarray
    tau_total: np.ndarray
    albedo: np.ndarray
    albedo_total: np.ndarray
    ground: str


def read_layers(path: str | Path) -> list[LayerTable]:
    """Reads TAU&W.wpd (a file, or the folder holding it), one table per case."""
    tables: list[LayerTable] = []
    rows: dict[str, list[list[float]]] = {}
    interval = (np.nan, np.nan)
    ground = ""

    def close_case():
        if rows:
            tau = np.array(rows["TAU"], dtype=float).reshape(-1, 8)
            albedo = np.array(rows["W"], dtype=float).reshape(-1, 8)
            tables.append(
                LayerTable(*interval, tau[:, 0].astype(int), tau[:, 1:7], tau[:, 7], albedo[:, 1:7], albedo[:, 7], ground)
            )

    for line in read_lines(in_folder(path, "TAU&W.wpd")):
        if line.startswith(" BEGINNING WAVELENGTH INTERVAL"):
            close_case()
            rows, interval, ground = {"TAU": [], "W": []}, tuple(fields(line, INTERVAL)), ""
        elif line[5:10] == "TAU: ":
            rows["TAU"].append(fields(line, TAU_ROW))
        elif line[5:10] == "W  : ":
            rows["W"].append(fields(line, ALBEDO_ROW))
        elif "GROUND IS A" in line:
            ground = line.strip()
    close_case()
    return tables
