"""Shared pieces of the sweep tests: the serial run of a folder, the sweep
tool run against the built programs (SKYRT_BUILD_DIR, default build/ of the
tree), and the comparison of their reports and results files."""

import atexit
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

import netCDF4
import numpy as np

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
TOOL = ROOT / "tools" / "skyrt-sweep"
BIN = Path(os.environ.get("SKYRT_BUILD_DIR", ROOT / "build")).resolve()
# Columns 109 to 126 of a title record hold the date and time of the
# layerbuild run that wrote it (where, from the database's layout).
sys.path.insert(0, str(ROOT / "tests" / "support"))
from database_layout import constant  # noqa: E402

TITLE_STAMP = slice(constant("TITLE_STAMP_AT"), constant("TITLE_STAMP_AT") + constant("TITLE_STAMP_LENGTH"))

# Every bundled example, and runs with several bands, carry-over between
# groups, Lambert and Hapke grounds, a tabulated phase function, a
# size-distribution file and aggregates.
FIXTURES = {
    **{d.name: d for d in sorted((ROOT / "examples").iterdir()) if (d / "namlist.int").is_file()},
    "bands": ROOT / "tests" / "fixtures" / "sweeps" / "bands",
    "particles": ROOT / "tests" / "fixtures" / "sweeps" / "particles",
}


def copy_run(source, target):
    shutil.copytree(source, target)
    return Path(target)


def serial_run(folder):
    """layerbuild, then skyadd, in the folder, as a user runs them."""
    for program in ("layerbuild", "skyadd"):
        proc = subprocess.run([str(BIN / program)], cwd=folder, stdin=subprocess.DEVNULL, capture_output=True)
        if proc.returncode != 0:
            raise AssertionError(f"serial {program} in {folder} ended with {proc.returncode}: "
                                 f"{proc.stdout.decode()[-500:]}{proc.stderr.decode()}")
    return Path(folder)


_serial_runs = {}


def serial_of(name):
    """The serial run of fixture `name`, made once for all the tests."""
    if name not in _serial_runs:
        if not _serial_runs:
            scratch = tempfile.mkdtemp(prefix="skyrt-sweep-serial-")
            atexit.register(shutil.rmtree, scratch, ignore_errors=True)
            _serial_runs[None] = Path(scratch)
        _serial_runs[name] = serial_run(copy_run(FIXTURES[name], _serial_runs[None] / name))
    return _serial_runs[name]


def sweep(*args, env=None):
    """The sweep tool against the built programs; stdout and stderr together."""
    proc = subprocess.run([str(TOOL), *args, "--bin", str(BIN)], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, env=env)
    return proc.returncode, proc.stdout + proc.stderr


def status(folder):
    proc = subprocess.run([str(TOOL), "status", str(folder)], capture_output=True, text=True)
    return proc.returncode, proc.stdout + proc.stderr


def after_date_line(path):
    """A report without its first line, the date and time of the run."""
    data = Path(path).read_bytes()
    return data[data.index(b"\n") + 1:]


def unstamped(title):
    return title[:TITLE_STAMP.start] + title[TITLE_STAMP.stop:]


def exactly(values):
    """An attribute's or variable's values as bytes: NaN equals NaN, -0 is not 0."""
    return np.asarray(values).tobytes()


def assert_same_results_file(test, merged, serial):
    """Every dimension, attribute and variable of the two INTENSI.nc, bit for
    bit, the date stamps in the case titles aside."""
    with netCDF4.Dataset(merged) as a, netCDF4.Dataset(serial) as b:
        a.set_auto_mask(False)
        b.set_auto_mask(False)
        test.assertEqual({n: len(d) for n, d in a.dimensions.items()}, {n: len(d) for n, d in b.dimensions.items()})
        test.assertEqual({n: a.getncattr(n) for n in a.ncattrs()}, {n: b.getncattr(n) for n in b.ncattrs()})
        test.assertEqual(list(a.variables), list(b.variables))
        for name, va in a.variables.items():
            vb = b[name]
            test.assertEqual((va.dimensions, va.dtype), (vb.dimensions, vb.dtype), name)
            test.assertEqual({n: exactly(va.getncattr(n)) for n in va.ncattrs()},
                             {n: exactly(vb.getncattr(n)) for n in vb.ncattrs()}, name)
            if name == "title":
                test.assertEqual([unstamped(t) for t in va[:]], [unstamped(t) for t in vb[:]])
            else:
                test.assertTrue(exactly(va[:]) == exactly(vb[:]), f"the values of {name} differ")


def assert_merged_equals_serial(test, merged, serial):
    assert_same_results_file(test, Path(merged) / "INTENSI.nc", Path(serial) / "INTENSI.nc")
    test.assertEqual((Path(merged) / "INTENSI.ALB").read_bytes(), (Path(serial) / "INTENSI.ALB").read_bytes())
    expected = after_date_line(Path(serial) / "INTENSI.OUT")
    test.assertGreater(len(expected), 10000)
    if after_date_line(Path(merged) / "INTENSI.OUT") != expected:
        got = after_date_line(Path(merged) / "INTENSI.OUT").split(b"\r\n")
        want = expected.split(b"\r\n")
        first = next((k for k, (a, b) in enumerate(zip(got, want)) if a != b), min(len(got), len(want)))
        test.fail(f"merged INTENSI.OUT differs from the serial one at line {first + 2}")
