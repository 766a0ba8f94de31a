"""The manual's first case (docs/case-file.md, "A first case file") run
exactly as printed: its case file saved as namlist.int, then its shell
commands, from a folder beside the programs' build folder."""
from __future__ import annotations

import re
import subprocess

from conftest import BUILD, REPO

MANUAL = REPO / "docs" / "case-file.md"


def section_blocks(heading: str) -> dict[str, str]:
    text = MANUAL.read_text(encoding="utf-8")
    start = text.index(f"\n## {heading}\n")
    end = text.find("\n## ", start + 1)
    blocks = re.findall(r"```(\w+)\n(.*?)```", text[start:end], re.DOTALL)
    return dict(blocks)


def test_the_manuals_first_case_runs_as_printed(tmp_path):
    blocks = section_blocks("A first case file")
    (tmp_path / "build").symlink_to(BUILD)
    (tmp_path / "first").mkdir()
    (tmp_path / "first" / "namlist.int").write_text(blocks["fortran"])
    done = subprocess.run(["bash", "-e", "-c", blocks["sh"]], cwd=tmp_path, capture_output=True, text=True,
                          stdin=subprocess.DEVNULL)
    assert done.returncode == 0, done.stdout + done.stderr
    bands = [line.split() for line in done.stdout.splitlines() if re.match(r"\s+0\.\d{4}", line)]
    assert [b[2] for b in bands] == ["0.6200", "0.7500"], done.stdout
    assert (tmp_path / "first" / "model_done").exists()
