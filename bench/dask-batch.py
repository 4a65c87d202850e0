#!/usr/bin/env python3
"""Names per second of examples/python/dask_batch.py on a local Dask cluster of one worker
process and of two: the same names to 3MF with rounded plates, each worker warmed first (fonts
loaded, the alphabet's glyphs built), the cluster's start left out. Goal: two workers take at
most 0.65 of one worker's time.

    PYTHONPATH=build/python python3 bench/dask-batch.py [NAMES] [ROUNDS] [FOLDER]

FOLDER is where the files go (a temporary folder under it; default the system's temporary
folder): on /dev/shm the files' flush to disk costs nothing, which shows the CPU's part alone.
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "examples", "python"))
import dask_batch  # noqa: E402
from distributed import Client, LocalCluster  # noqa: E402

FIRST = ["Anna", "Bo", "Cyril", "Dana", "Emil", "Fay", "Gus", "Hana", "Ivo", "Jan", "Kim", "Lea", "Max",
         "Nia", "Oto", "Pia", "Quin", "Rui", "Sam", "Tea"]
OPTIONS = {"plate": "rounded"}


def batch_seconds(client, names, work):
    out = tempfile.mkdtemp(dir=work)
    rows = [{"text": name, "file": None, "options": {}} for name in names]
    started = time.monotonic()
    written, failed = dask_batch.collect(dask_batch.submit(client, rows, out, "3mf", OPTIONS))
    took = time.monotonic() - started
    assert not failed and len(written) == len(names), failed[:3]
    shutil.rmtree(out)
    return took


def main():
    count = int(sys.argv[1]) if len(sys.argv) > 1 else 300
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    names = [f"{FIRST[i % len(FIRST)]} {i}" for i in range(count)]
    warm_up = [" ".join(FIRST) + " 0123456789"] * 4
    work = tempfile.mkdtemp(dir=sys.argv[3] if len(sys.argv) > 3 else None)
    medians = {}
    try:
        for workers in (1, 2):
            with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                              dashboard_address=None) as cluster, Client(cluster) as client:
                batch_seconds(client, warm_up, work)
                load = os.getloadavg()[0]
                times = [batch_seconds(client, names, work) for _ in range(rounds)]
                medians[workers] = statistics.median(times)
                print(f"{workers} worker{'s' if workers > 1 else ''}: {count} names in "
                      f"{', '.join(f'{t:.2f}' for t in times)} s (median {medians[workers]:.2f} s, "
                      f"{count / medians[workers]:.1f} names/s), load average {load:.1f} on {os.cpu_count()} cores")
    finally:
        shutil.rmtree(work)
    print(f"two workers / one worker: {medians[2] / medians[1]:.2f} (goal: at most 0.65)")


if __name__ == "__main__":
    main()
