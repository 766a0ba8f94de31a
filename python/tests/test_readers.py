"""The readers of the legacy files: fixed-column numbers as the layouts
write them, a report with every awkward field, and the bundled example's
files checked against each other and against independent evaluations."""
from __future__ import annotations

import math
import shutil
import sys

import numpy as np
import pytest
from conftest import FIXTURES, REPO

import skyrt
from skyrt.fields import columns, fields, number


@pytest.mark.parametrize(
    "text, value",
    [
        ("  9.549E-02", 9.549e-02),
        (" 2.24850-100", 2.2485e-100),  # a three-digit exponent without its letter
        ("-1.234+105", -1.234e105),
        ("  0.1088567092697E-01", 0.01088567092697),
        ("   1.5D+03", 1500.0),
        ("    0.100    ", 0.1),  # G in fixed form, with its four trailing blanks
        ("    12", 12.0),
    ],
)
def test_a_field_reads_as_its_number(text, value):
    assert number(text) == value


@pytest.mark.parametrize("text", ["***********", "*", "      "])
def test_asterisks_and_blank_fields_have_no_value(text):
    assert math.isnan(number(text))


def test_touching_fields_are_told_apart_by_their_columns():
    line = "     1   404.000     0.0000 1.00000E-04 0.00000E+00 1.97323E-04-9.73228E-05"
    layout = "(1X, I5, F10.3, F11.4, 1P, 4E12.5, 24X, 0P, F9.6, F10.3)"
    values = fields(line, layout)
    assert values[:7] == [1, 404.0, 0.0, 1e-4, 0.0, 1.97323e-4, -9.73228e-5]
    assert all(math.isnan(v) for v in values[7:]), "fields beyond the end of the line"
    assert columns("(10X, I3, 2(5X, 0P, E20.13), 10X, F8.4)") == ((10, 13), (18, 38), (43, 63), (73, 81))
    assert columns("(' TEXT ''Q''', T20, I2)") == ((19, 21),)


def test_a_report_with_touching_numbers_eless_exponents_asterisks_and_cr_lf():
    path = FIXTURES / "awkward_INTENSI.OUT"
    assert b"\r\n" in path.read_bytes()
    report = skyrt.read_report(path)
    assert len(report.mu) == 11 and report.mu[5] == 0.5
    (case,) = report.cases
    assert case.layer_count == 2
    assert case.layer_optical_depth.tolist() == [0.1003, 2000.0]
    (band,) = report.bands
    assert band.cases == [1]
    assert math.isnan(band.phase_integral), "asterisks"
    assert band.upward_flux.tolist() == [1.97323e-4, 1e-3]
    assert band.net_flux.tolist() == [-9.73228e-5, -1e-3], "negative numbers touching their neighbour"
    assert band.diffuse_downward_flux.tolist() == [0.0, 2.2485e-100]
    assert band.slant_optical_depth[0] == 0.0 and math.isnan(band.slant_optical_depth[1])
    assert band.albedo_sum[0] == 0.950045 and math.isnan(band.albedo_sum[1]), "the last level prints no W"
    assert band.upward.shape == band.downward.shape == (2, 3, 11)
    assert band.upward[0, 0, 0] == 1.234e-100
    assert band.upward[0, 1, 0] == -1e-5 and math.isnan(band.upward[0, 1, 1])
    assert band.downward[1, 0, 0] == 3e-105 and band.downward[1, 1, 5] == -3e-3
    assert band.optical_depth.tolist() == [0.0, 2000.1003]
    assert band.azimuth.tolist() == [0.0, 1.0, 2.0]
    assert band.fourier_terms == 3
    assert report.messages[0] == " CONVERGENCE PROBLEM IN ADDUP!"
    assert len(report.messages) == 2


def test_albedo_table_reads_with_either_line_end(tmp_path, example_dir):
    lf = (example_dir / "INTENSI.ALB").read_bytes().replace(b"\r\n", b"\n")
    (tmp_path / "INTENSI.ALB").write_bytes(lf)
    albedos = skyrt.read_albedos(example_dir)
    for name, values in vars(skyrt.read_albedos(tmp_path)).items():
        assert np.array_equal(values, getattr(albedos, name)), name
    assert albedos.wavelength.tolist() == [0.62]
    assert 0 < albedos.geometric[0] < albedos.spherical[0] < 1


def test_the_reported_quadrature_is_gauss_legendre_on_zero_to_one(example_dir):
    report = skyrt.read_report(example_dir)
    x, w = np.polynomial.legendre.leggauss(11)
    assert report.mu == pytest.approx((x + 1) / 2, rel=1e-12)
    assert report.weight == pytest.approx(w / 2, rel=1e-12)
    assert report.emission_angle == pytest.approx(np.degrees(np.arccos((x + 1) / 2)), abs=5e-5)
    assert report.half_weight_over_mu == pytest.approx(w / 4 / ((x + 1) / 2), rel=1e-12)


def test_layer_totals_are_the_sums_of_their_components(run_dir):
    for table in skyrt.read_layers(run_dir):
        # Three significant digits per printed value.
        assert table.tau.sum(axis=1) == pytest.approx(table.tau_total, rel=1e-2)
        scattering = (table.tau * table.albedo).sum(axis=1)
        assert scattering / table.tau_total == pytest.approx(table.albedo_total, rel=2e-2)
        assert (table.albedo[:, 0] == 1).all() and (table.albedo[:, 5] == 0).all()


def test_the_layer_table_matches_the_database_and_the_results(run_dir):
    tables = skyrt.read_layers(run_dir)
    db = skyrt.read_database(run_dir)
    ds = skyrt.open_results(run_dir)
    assert db.ended and len(db.cases) == len(tables) == ds.sizes["case"]
    for c, (case, table) in enumerate(zip(db.cases, tables), start=1):
        layers = [b for b in case.blocks if not b.is_ground]
        assert [b.untruncated_optical_depth for b in layers] == pytest.approx(table.tau_total, rel=5e-3)
        assert bool(table.ground) == case.blocks[-1].is_ground
        # The database and the netCDF hold the same doubles.
        results = ds.sel(case=c)
        n = int(results.level_count)
        assert [b.optical_depth for b in case.blocks] == results.layer_optical_depth.values[:n].tolist()
        assert [b.albedo for b in case.blocks] == results.layer_single_scattering_albedo.values[:n].tolist()
        assert case.mmax == int(results.fourier_terms) == case.maxco.max()
        assert case.title == str(results.title.values)


def test_database_matrices_and_phase_functions(run_dir):
    report = skyrt.read_report(run_dir)
    mu = report.mu
    theta = np.radians(skyrt.SCATTERING_ANGLE)
    for case in skyrt.read_database(run_dir).cases:
        for block in case.blocks:
            for m in (block.S, block.T, block.SS, block.TS):
                assert m.shape == (block.terms, 11, 11)
                assert np.allclose(m, m.transpose(0, 2, 1), rtol=1e-12, atol=1e-15), "symmetric matrices"
            if block.is_ground and block.terms == 1:
                # A Lambert ground: 4 r mu_i mu_j for its reflectivity r.
                lambert = 4 * case.ground_reflectivity * np.outer(mu, mu)
                assert block.S[0] == pytest.approx(lambert, rel=1e-12)
                assert not block.T.any()
            elif block.is_ground:
                # A Hapke ground: no transmission; its phase function carries
                # the opposition surge and so is not normalised.
                assert not block.T.any()
            else:
                # Phase functions of the layers are scaled to a mean of 1 over
                # the sphere.
                mean = 0.5 * np.trapz(block.phase * np.sin(theta), theta)
                assert mean == pytest.approx(1.0, abs=2e-2)


def test_a_database_cut_short_is_read_to_its_last_complete_case(tmp_path, multiband_dir):
    whole = skyrt.read_database(multiband_dir)
    second = whole.cases[1]
    end_of_second = (second.blocks[-1].phase_record + second.blocks[-1].terms) * skyrt.database.RECORD_BYTES
    data = (multiband_dir / "TAPE10I.DAT").read_bytes()
    (tmp_path / "TAPE10I.DAT").write_bytes(data[:end_of_second])
    cut = skyrt.read_database(tmp_path)
    assert not cut.ended
    assert [c.title for c in cut.cases] == [c.title for c in whole.cases[:2]]
    assert np.array_equal(cut.cases[1].blocks[1].S, second.blocks[1].S)
    shutil.copy(multiband_dir / "TAPE10I.DAT", tmp_path / "TAPE10I.DAT")
    with open(tmp_path / "TAPE10I.DAT", "r+b") as f:
        f.truncate(end_of_second + 3 * skyrt.database.RECORD_BYTES)  # title, Hapke, interval of case 3
    with pytest.raises(ValueError, match="beyond the end of the file"):
        skyrt.read_database(tmp_path)


def test_the_database_reader_follows_the_one_definition_of_the_layout():
    sys.path.insert(0, str(REPO / "tests" / "support"))
    from database_layout import constant

    db = skyrt.database
    assert db.RECORD_BYTES == constant("RECORD_BYTES")
    assert db._TITLE_LENGTH == constant("TITLE_LENGTH")
    assert db.MAX_BLOCKS == constant("MAX_BLOCKS")
    assert db._MATRIX_OFFSETS == {name: constant(name) for name in ("S", "T", "SS", "TS")}
