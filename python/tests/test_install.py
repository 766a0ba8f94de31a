"""The package installed as a user installs it: a fresh virtual environment
that sees Debian's packages, pip with no index and no download, then the
`skyrt` command run from another folder on a run of the bundled example."""
from __future__ import annotations

import re
import shutil
import subprocess
import sys

from conftest import REPO
from skyrt.__main__ import KINDS

PNG = b"\x89PNG\r\n\x1a\n"


def run(args, cwd):
    done = subprocess.run([str(a) for a in args], cwd=cwd, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    assert done.returncode == 0, f"{args}: {done.stdout}{done.stderr}"
    return done.stdout


def test_a_fresh_environment_installs_the_package_and_its_command(example_dir, tmp_path):
    # A copy of the package's folder, so that the build leaves the tree alone.
    source = tmp_path / "source"
    shutil.copytree(REPO / "python", source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info",
                                                                          "__pycache__"))
    env = tmp_path / "env"
    run([sys.executable, "-m", "venv", "--system-site-packages", env], tmp_path)
    run([env / "bin" / "pip", "install", "--no-build-isolation", "--no-index", "--quiet", source], tmp_path)
    elsewhere = tmp_path / "elsewhere"
    elsewhere.mkdir()
    skyrt = env / "bin" / "skyrt"
    for kind in KINDS:
        run([skyrt, "plot", kind, example_dir, "-o", f"{kind}.png", "--dpi", "40", "--npix", "40"], elsewhere)
        assert (elsewhere / f"{kind}.png").read_bytes().startswith(PNG), kind
    info = run([skyrt, "info", example_dir], elsewhere)
    assert "1 cases, 1 bands" in info and "Titan" in info and "warnings: 0" in info, info
    # The installed module, not the tree's.
    where = run([env / "bin" / "python", "-c", "import skyrt; print(skyrt.__file__)"], elsewhere)
    assert str(env) in where


def test_the_package_has_the_programs_version():
    programs = re.search(r'VERSION = "([^"]+)"', (REPO / "base" / "version.hpp").read_text()).group(1)
    package = re.search(r'^version = "([^"]+)"', (REPO / "python" / "pyproject.toml").read_text(), re.M).group(1)
    assert package == programs
