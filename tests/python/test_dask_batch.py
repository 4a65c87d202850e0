"""examples/python/dask_batch.py on a local cluster of worker processes, one of them killed while
it writes: every file is present and whole, and nothing else is left in the folder."""

import os
import re
import signal
import subprocess
import sys
import time

from distributed import Client, LocalCluster

import dask_batch
from meshcheck import read_3mf_bodies, read_binary_stl, solid_faults

NAMES = [f"Name {i:02d} Müller" for i in range(40)]


def test_a_killed_worker_leaves_every_file_whole(tmp_path):
    out = tmp_path / "out"
    out.mkdir()
    rows = [{"text": name, "file": None, "options": {}} for name in NAMES]
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        futures = dask_batch.submit(client, rows, out, "stl", {"plate": "rounded", "quality": 8})
        deadline = time.monotonic() + 120
        while len([f for f in os.listdir(out) if f.endswith(".stl")]) < 5:
            assert time.monotonic() < deadline, "the batch wrote nothing"
            time.sleep(0.05)
        # A worker in the middle of a task.
        busy = {}
        while not busy:
            assert not all(f.done() for f in futures), "the batch ended before a worker could be killed"
            busy = {worker: keys for worker, keys in client.processing().items() if keys}
        victim, interrupted = next(iter(busy.items()))
        pid = client.run(os.getpid, workers=[victim])[victim]
        os.kill(pid, signal.SIGKILL)

        written, failed = dask_batch.collect(futures)
        assert failed == []
        # What the killed worker was writing was run again to the end.
        statuses = {f.key: f.status for f in futures}
        assert interrupted and all(statuses[key] == "finished" for key in interrupted)

    expected = sorted(dask_batch.file_name(i, name, "stl") for i, name in enumerate(NAMES, 1))
    assert sorted(os.path.basename(p) for p in written) == expected
    # Nothing but the files: no staging folder, no lock, no temporary file.
    assert sorted(os.listdir(out)) == expected
    for name in expected:
        positions, indices = read_binary_stl(out / name)
        assert solid_faults(positions, indices) == [], name


def test_a_csv_sets_options_per_row_and_a_refused_row_is_reported(tmp_path):
    batch = tmp_path / "orders.csv"
    batch.write_text("text,file,plate,emboss,stencil\n"
                     "Anna,anna.3mf,rounded,1.5,\n"
                     "Bo,,rect,,true\n"
                     "Cy,cy.3mf,hexagon,,\n", encoding="utf-8")
    rows = dask_batch.read_rows(str(batch))
    assert rows[0]["options"] == {"plate": "rounded", "emboss": "1.5"}
    assert rows[1]["options"] == {"plate": "rect", "stencil": True}
    (tmp_path / "out").mkdir()
    with LocalCluster(n_workers=1, threads_per_worker=2, processes=True, dashboard_address=None) as cluster, \
            Client(cluster) as client:
        written, failed = dask_batch.collect(dask_batch.submit(client, rows, tmp_path / "out", "3mf"))
    assert sorted(os.path.basename(p) for p in written) == ["00002-Bo.3mf", "anna.3mf"]
    assert len(failed) == 1 and failed[0][0].endswith("cy.3mf") and "hexagon" in failed[0][1]
    assert sorted(os.listdir(tmp_path / "out")) == ["00002-Bo.3mf", "anna.3mf"]



def test_the_script_as_the_readme_runs_it(tmp_path):
    (tmp_path / "names.txt").write_text("Anna\n\nBo\nChristoph Müller\n", encoding="utf-8")
    run = subprocess.run([sys.executable, dask_batch.__file__, "names.txt", "out/", "--workers", "2", "--format", "3mf",
                          "--option", "plate=rounded"], cwd=tmp_path, capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr[-2000:]
    assert re.fullmatch(r"3 files in [0-9.]+ s \([0-9.]+ names/s\) on 2 workers\n", run.stdout)
    assert sorted(os.listdir(tmp_path / "out")) == ["00001-Anna.3mf", "00002-Bo.3mf", "00003-Christoph_Müller.3mf"]
    assert read_3mf_bodies(tmp_path / "out" / "00001-Anna.3mf").keys() == {"plate", "text"}
