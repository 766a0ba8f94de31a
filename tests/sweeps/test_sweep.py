"""skyrt-sweep end to end: a run split into its cases, run side by side and
merged, gives the serial run's INTENSI.ALB and INTENSI.OUT byte for byte
(the date line aside) and its INTENSI.nc bit for bit (the title stamps
aside); a failing case is reported and the others kept; a rerun does only
what is not done."""

import shutil
import subprocess
import tempfile
import unittest
from pathlib import Path

from sweep_support import (BIN, FIXTURES, TOOL, assert_merged_equals_serial, copy_run, serial_of, serial_run,
                           status, sweep)


class Scratch(unittest.TestCase):
    def setUp(self):
        self._tmp = tempfile.TemporaryDirectory(prefix="skyrt-sweep-test-")
        self.tmp = Path(self._tmp.name)

    def tearDown(self):
        self._tmp.cleanup()


class MergedEqualsSerial(Scratch):
    backend = []

    def check_every_fixture(self):
        for name in FIXTURES:
            with self.subTest(run=name):
                serial = serial_of(name)
                split = self.tmp / name / "split"
                code, out = sweep("run", str(split), "--from", str(serial), "--jobs", "3", *self.backend)
                self.assertEqual(code, 0, out)
                assert_merged_equals_serial(self, split, serial)
                self.assertTrue((split / "model_done").is_file())
                cases = (split / "cases").read_text().split()
                self.assertEqual(len(cases), (serial / "namlist.int").read_text().upper().count("&PFUNCS"))
                for case in cases:
                    self.assertFalse((split / case / "TAPE10I.DAT").exists(), "the database goes after the case")


class LocalBackend(MergedEqualsSerial):
    def test_merged_run_equals_the_serial_run(self):
        self.check_every_fixture()


@unittest.skipUnless(shutil.which("parallel"), "GNU parallel is not installed (Debian package 'parallel')")
class ParallelBackend(MergedEqualsSerial):
    backend = ["--parallel"]

    def test_merged_run_equals_the_serial_run(self):
        self.check_every_fixture()


class FailingCase(Scratch):
    """The fourth group of the band run asks for no Fourier term (and the
    fifth for 12 again): its case stops, the five others run to their end
    and are kept."""

    def bad_run(self, fourth_group_terms):
        run = copy_run(FIXTURES["bands"], self.tmp / f"run{fourth_group_terms}")
        text = (run / "namlist.int").read_text()
        for marker, terms in (("&PFUNCS WAVL = 0.715,", fourth_group_terms), ("&PFUNCS WAVL = 0.81,", 12)):
            self.assertIn(marker, text)
            text = text.replace(marker, f"{marker} NCOEFS = {terms},")
        (run / "namlist.int").write_text(text)
        return run

    def test_failure_is_reported_and_the_rerun_does_only_that_case(self):
        split = self.tmp / "split"
        code, out = sweep("run", str(split), "--from", str(self.bad_run(0)))
        self.assertEqual(code, 1, out)
        self.assertIn("case 0004 failed", out)
        self.assertIn("NCOEFS = 0", out)
        self.assertFalse((split / "INTENSI.ALB").exists(), "no merged result without every case")

        code, listing = status(split)
        self.assertEqual(code, 1)
        self.assertIn("5 done, 1 failed, 0 pending", listing)
        self.assertIn("done:    0001-0003, 0005-0006", listing)
        self.assertRegex(listing, r"failed:  0004: layerbuild ended with status 1: .*NCOEFS = 0.*Run aborted")

        code, out = sweep("merge", str(split))
        self.assertEqual(code, 1)
        self.assertRegex(out, r"case 0004 failed: .*NCOEFS = 0")
        self.assertFalse((split / "INTENSI.ALB").exists())

        kept = {c: (split / c / "case.part").stat().st_mtime_ns for c in ("0001", "0002", "0003", "0005", "0006")}
        fixed = serial_run(self.bad_run(12))
        code, out = sweep("run", str(split), "--from", str(fixed))
        self.assertEqual(code, 0, out)
        self.assertIn("running 1 of 6 cases", out)
        for case, mtime in kept.items():
            self.assertEqual((split / case / "case.part").stat().st_mtime_ns, mtime, f"case {case} ran again")
        assert_merged_equals_serial(self, split, fixed)


class States(Scratch):
    def test_status_of_a_fresh_split_and_keep(self):
        split = self.tmp / "split"
        subprocess.run([str(BIN / "layerbuild"), "--split", str(split)], cwd=FIXTURES["bands"], check=True,
                       capture_output=True)
        code, listing = status(split)
        self.assertEqual(code, 3)
        self.assertIn("0 done, 0 failed, 6 pending", listing)
        self.assertIn("pending: 0001-0006", listing)

        code, out = sweep("run", str(split), "--keep", "--no-merge")
        self.assertEqual(code, 0, out)
        self.assertEqual(status(split)[0], 0)
        self.assertFalse((split / "INTENSI.ALB").exists(), "--no-merge")
        for case in (split / "cases").read_text().split():
            self.assertTrue((split / case / "TAPE10I.DAT").is_file(), "--keep keeps each case's database")

        code, out = sweep("run", str(split), "--layerbuild-arg=--other")
        self.assertEqual(code, 1)
        self.assertIn("ran with the options", out, "cases run with other options are not merged with these")

    def test_program_options_reach_every_case(self):
        split = self.tmp / "split"
        code, out = sweep("run", str(split), "--from", str(FIXTURES["bands"]), "--layerbuild-arg=--splat")
        self.assertEqual(code, 1)
        code, listing = status(split)
        self.assertIn("0 done, 6 failed", listing)
        self.assertIn("failed:  0006: layerbuild ended with status 2: layerbuild: unknown option '--splat'", listing)

    def test_a_killed_case_is_reported_by_its_signal(self):
        # A layerbuild that prints a progress line and is killed: the
        # message is the signal, not the last line it printed.
        split = self.tmp / "split"
        subprocess.run([str(BIN / "layerbuild"), "--split", str(split)], cwd=FIXTURES["bands"], check=True,
                       capture_output=True)
        bin_dir = self.tmp / "bin"
        bin_dir.mkdir()
        killed = bin_dir / "layerbuild"
        killed.write_text("#!/bin/sh\necho 'GROUND IS A LAMBERT SURFACE OF REFLECTIVITY 0.300'\nkill -KILL $$\n")
        killed.chmod(0o755)
        (bin_dir / "skyadd").symlink_to(BIN / "skyadd")
        proc = subprocess.run([str(TOOL), "run", str(split), "--bin", str(bin_dir)], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True)
        self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)
        code, listing = status(split)
        self.assertEqual(code, 1)
        self.assertIn("0 done, 6 failed", listing)
        self.assertIn("failed:  0001: layerbuild was ended by signal SIGKILL", listing)
        self.assertNotIn("GROUND IS", listing)
        self.assertFalse((split / "model_done").exists())

    def test_a_folder_that_is_no_split_run(self):
        code, out = status(self.tmp)
        self.assertEqual(code, 1)
        self.assertIn("is not a split run", out)


if __name__ == "__main__":
    unittest.main()
