"""The runs the Python tests read: the built programs run once per session
on every bundled example and on the multi-band fixture, each in a folder of
its own. The build folder is SKYRT_BUILD_DIR (default: build/ of the tree)."""
from __future__ import annotations

import os
import shutil
import subprocess
import sys
from pathlib import Path

import pytest

REPO = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(REPO / "python"))

BUILD = Path(os.environ.get("SKYRT_BUILD_DIR", REPO / "build")).resolve()
FIXTURES = Path(__file__).resolve().parent / "fixtures"
EXAMPLES = sorted(p for p in (REPO / "examples").iterdir() if p.is_dir())
# The runs every check of the outputs goes over, by name.
RUNS = {p.name: p for p in EXAMPLES} | {"multiband": FIXTURES / "multiband"}
# Every folder of inputs a run is made from: those, and a bare Lambert ground.
INPUTS = RUNS | {"lambert_sphere": FIXTURES / "lambert_sphere"}


def run_programs(inputs: Path, work: Path) -> Path:
    shutil.copytree(inputs, work)
    for program in ("layerbuild", "skyadd"):
        done = subprocess.run([str(BUILD / program)], cwd=work, stdin=subprocess.DEVNULL, capture_output=True,
                              text=True)
        assert done.returncode == 0, f"{program} on {inputs.name}: {done.stdout}{done.stderr}"
    return work


@pytest.fixture(scope="session")
def runs(tmp_path_factory):
    """Runs on demand, each once: runs(name) is the folder of its outputs."""
    done: dict[str, Path] = {}

    def get(name: str) -> Path:
        if name not in done:
            done[name] = run_programs(INPUTS[name], tmp_path_factory.mktemp(name) / "run")
        return done[name]

    return get


@pytest.fixture(params=sorted(RUNS))
def run_dir(request, runs) -> Path:
    """The folder of every run in turn."""
    return runs(request.param)


@pytest.fixture
def example_dir(runs) -> Path:
    return runs("titan_lambert")


@pytest.fixture
def multiband_dir(runs) -> Path:
    return runs("multiband")
