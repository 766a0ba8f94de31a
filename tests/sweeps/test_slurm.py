"""The sweeps through a real Slurm: a cluster of one node on this machine
(ci/slurm/slurm.conf.in) is started for the test and stopped after it; each
run is split, submitted as an array job with a dependent merge job, waited
for and compared with the serial run.

Needs root, and Debian's slurm-wlm and munge; run by `make test-slurm` (CI),
not by `make test`. A case's skyadd runs on the CPUs of its task."""

import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from pathlib import Path

from sweep_support import FIXTURES, ROOT, assert_merged_equals_serial, copy_run, serial_of, status, sweep

CONFIG = ROOT / "ci" / "slurm" / "slurm.conf.in"
NODE = "skyrt-node"
PARTITION = "skyrt"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Cluster:
    """munged, slurmctld and slurmd, each a child process of the test, with
    every socket, log and state file in one scratch folder."""

    def __init__(self):
        missing = [c for c in ("munged", "slurmctld", "slurmd", "sbatch", "sinfo") if shutil.which(c) is None]
        if missing:
            raise RuntimeError(f"Slurm is not installed (missing {', '.join(missing)}): "
                               "install slurm-wlm and munge, or run make deps as root")
        if os.geteuid() != 0:
            raise RuntimeError("the Slurm test starts the daemons as root")
        self.state = Path(tempfile.mkdtemp(prefix="skyrt-slurm-"))
        self.state.chmod(0o755)  # munged wants its socket's folder open to all
        self.processes = []
        self.env = dict(os.environ, SLURM_CONF=str(self.state / "slurm.conf"))

    def start(self):
        s = self.state
        for sub in ("ctld", "slurmd"):
            (s / sub).mkdir()
        key = s / "munge.key"
        key.write_bytes(os.urandom(1024))
        key.chmod(0o600)
        values = {"HOST": socket.gethostname().split(".")[0], "CTLD_PORT": free_port(),
                  "SLURMD_PORT": free_port(), "STATE": s, "CPUS": os.cpu_count() or 1, "MEM": 1000}
        text = CONFIG.read_text()
        for name, value in values.items():
            text = text.replace(f"@{name}@", str(value))
        (s / "slurm.conf").write_text(text)
        self.spawn("munged", ["munged", "--foreground", f"--socket={s}/munge.socket", f"--key-file={key}",
                              f"--pid-file={s}/munged.pid", f"--log-file={s}/munged.log", f"--seed-file={s}/munge.seed"])
        self.wait_for(lambda: (s / "munge.socket").exists(), "munged's socket")
        self.spawn("slurmctld", ["slurmctld", "-D", "-i", "-f", str(s / "slurm.conf")])
        self.spawn("slurmd", ["slurmd", "-D", "-f", str(s / "slurm.conf"), "-N", NODE])
        self.wait_for(self.node_idle, f"node {NODE} to be idle")

    def spawn(self, name, command):
        with open(self.state / f"{name}.out", "wb") as out:
            self.processes.append(subprocess.Popen(command, stdout=out, stderr=subprocess.STDOUT, env=self.env))

    def node_idle(self):
        proc = subprocess.run(["sinfo", "-h", "-n", NODE, "-o", "%T"], capture_output=True, text=True, env=self.env)
        return proc.stdout.strip() == "idle"

    def wait_for(self, condition, what, seconds=60):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            if condition():
                return
            if any(p.poll() is not None for p in self.processes):
                break
            time.sleep(0.5)
        raise RuntimeError(f"waited in vain for {what}; logs in {self.state}: {self.logs()}")

    def logs(self):
        return "\n".join(f"--- {f.name}\n{f.read_text(errors='replace')[-2000:]}"
                         for f in sorted(self.state.glob("*.out")) + sorted(self.state.glob("*.log")))

    def stop(self):
        # Our own daemons, by their process ids, the last started first.
        for p in reversed(self.processes):
            p.terminate()
            try:
                p.wait(timeout=20)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        shutil.rmtree(self.state, ignore_errors=True)


class SlurmBackend(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.cluster = Cluster()
        try:
            cls.cluster.start()
        except Exception:
            cls.cluster.stop()
            raise
        cls.tmp = Path(tempfile.mkdtemp(prefix="skyrt-slurm-sweep-"))

    @classmethod
    def tearDownClass(cls):
        cls.cluster.stop()
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def submit(self, split, run):
        return sweep("run", str(split), "--from", str(run), "--slurm", "--wait", f"--partition={PARTITION}",
                     "--time=10", "--mem=500", env=self.cluster.env)

    def test_merged_run_equals_the_serial_run(self):
        serial = {name: serial_of(name) for name in FIXTURES}
        # Every run's jobs in the queue at once, as users submit them.
        with ThreadPoolExecutor(max_workers=len(serial)) as pool:
            ended = dict(zip(serial, pool.map(lambda n: self.submit(self.tmp / n / "split", serial[n]), serial)))
        for name, (code, out) in ended.items():
            with self.subTest(run=name):
                split = self.tmp / name / "split"
                self.assertEqual(code, 0, out + self.cluster.logs())
                self.assertIn("submitted the", out)
                assert_merged_equals_serial(self, split, serial[name])
                self.assertTrue((split / "slurm" / "merge.log").is_file())

    def test_a_failing_case_fails_the_merge_job(self):
        run = copy_run(FIXTURES["bands"], self.tmp / "failing" / "run")
        text = (run / "namlist.int").read_text()
        (run / "namlist.int").write_text(text.replace("&PFUNCS WAVL = 0.81,", "&PFUNCS WAVL = 0.81, NCOEFS = -1,"))
        split = self.tmp / "failing" / "split"
        code, out = self.submit(split, run)
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"case 0005 failed: layerbuild ended with status 1: .*NCOEFS = -1")
        code, listing = status(split)
        self.assertEqual(code, 1)
        self.assertIn("4 done, 2 failed, 0 pending", listing)


if __name__ == "__main__":
    unittest.main()
