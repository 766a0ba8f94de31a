"""Reading and plotting the results of skyrt, the doubling-and-adding
radiative-transfer toolkit: the netCDF results of skyadd as an xarray
Dataset, the legacy text files as numpy arrays, and the usual plots.

    >>> import skyrt
    >>> ds = skyrt.open_results("build/example-titan_lambert")
    >>> skyrt.plot_albedo_spectrum(ds).savefig("albedo.png")
"""
from .database import SCATTERING_ANGLE, Database, DatabaseCase, LayerBlock, read_database
from .layers import COMPONENTS, LayerTable, read_layers
from .photometry import disk_image, phase_curve, reflectance
from .plots import (plot_albedo_spectrum, plot_disk, plot_flux_profile, plot_intensity, plot_phase_curve,
                    plot_phase_functions)
from .reports import Albedos, BandReport, CaseHeader, Report, read_albedos, read_report
from .results import band_cases, band_sums, intensity_over_flux, open_results

__all__ = [
    "COMPONENTS", "SCATTERING_ANGLE", "Albedos", "BandReport", "CaseHeader", "Database", "DatabaseCase",
    "LayerBlock", "LayerTable", "Report", "band_cases", "band_sums", "disk_image", "intensity_over_flux",
    "open_results", "phase_curve", "reflectance",
    "plot_albedo_spectrum", "plot_disk", "plot_flux_profile", "plot_intensity", "plot_phase_curve",
    "plot_phase_functions", "read_albedos",
    "read_database", "read_layers", "read_report",
]
