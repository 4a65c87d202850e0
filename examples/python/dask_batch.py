#!/usr/bin/env python3
"""Names to 3D print files on a Dask cluster: one task per name, each writing one file.

    dask_batch.py names.txt out/                          # a local cluster, one worker process per core
    dask_batch.py names.txt out/ --workers 2 --option plate=rounded --option emboss=1.5
    dask_batch.py orders.csv out/ --scheduler tcp://scheduler:8786   # a cluster already running

A names file holds one text per line. A CSV file (by its .csv extension) has a header row: a
`text` column, optionally a `file` column naming each row's output file, and a column for any
morvex-text3d option under its Python name (`plate`, `emboss`, `font`, `color_layers`, ...); an
empty cell leaves that option out for the row. --option NAME=VALUE applies to every row that does
not set NAME itself. Files are called NNNNN-<text>.<format> unless the CSV names them.

Each task writes its file through morvex's staged writes: the file appears whole or not at all.
A worker killed in the middle of a task leaves no partial file, and Dask runs the task again on
another worker, which writes the file whole (replacing one the killed worker may have finished).
Output paths are absolute: on a cluster of several machines OUT must be storage they all share.
"""

import argparse
import csv
import os
import re
import sys
import time

# morvex-text3d's flags: a CSV cell or --option value of "true"/"false" turns them on or off.
FLAGS = {"italic", "force", "allow_fallback", "stencil", "split"}


def read_rows(path):
    """The batch as a list of {"text": str, "file": str or None, "options": {name: value}}."""
    with open(path, newline="", encoding="utf-8") as f:
        if not path.endswith(".csv"):
            return [{"text": line.rstrip("\r\n"), "file": None, "options": {}}
                    for line in f if line.strip()]
        rows = []
        for row in csv.DictReader(f):
            text = row.pop("text", None)
            if text is None:
                raise ValueError(f"{path}: no \"text\" column")
            file = row.pop("file", None) or None
            options = {name.strip(): option_value(name.strip(), value)
                       for name, value in row.items() if name and value not in (None, "")}
            rows.append({"text": text, "file": file, "options": options})
        return rows


def option_value(name, value):
    if name in FLAGS:
        return value.strip().lower() in ("1", "true", "yes", "on")
    return value


def file_name(number, text, file_format):
    """NNNNN-<text>.<format>, the text kept to letters, digits, '-', '_' and '.'."""
    safe = re.sub(r"[^\w.-]+", "_", text).strip("._")[:64] or "text"
    return f"{number:05d}-{safe}.{file_format}"


def write_one(text, path, options):
    """One task: writes `text` to `path`. A refused row is reported rather than retried; a file
    problem (OSError) fails the task, so that Dask tries it again."""
    import morvex  # on the worker: its fonts, its glyph cache

    try:
        summary = morvex.export(text, path, force=True, **options)
    except ValueError as e:
        return {"path": path, "error": str(e)}
    return {"path": path, "error": None, "triangles": summary["triangles"]}


def submit(client, rows, out_dir, file_format="stl", options=None, retries=2):
    """One future per row, in the rows' order."""
    out_dir = os.path.abspath(out_dir)
    texts, paths, row_options = [], [], []
    for number, row in enumerate(rows, 1):
        texts.append(row["text"])
        paths.append(os.path.join(out_dir, row["file"] or file_name(number, row["text"], file_format)))
        row_options.append({**(options or {}), **row["options"]})
    return client.map(write_one, texts, paths, row_options, retries=retries, pure=False)


def collect(futures):
    """Waits for every task; returns (written paths, [(path or task, reason)] for those not written)."""
    from distributed import wait

    wait(futures)
    written, failed = [], []
    for future in futures:
        if future.status == "error":
            failed.append((future.key, repr(future.exception())))
            continue
        result = future.result()
        if result["error"]:
            failed.append((result["path"], result["error"]))
        else:
            written.append(result["path"])
    return written, failed


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("batch", help="a names file (one text per line) or a CSV with a text column")
    parser.add_argument("out", help="the folder the files go to (shared by every worker)")
    parser.add_argument("--format", default="stl", choices=["stl", "obj", "glb", "gltf", "3mf"])
    parser.add_argument("--option", action="append", default=[], metavar="NAME=VALUE",
                        help="a morvex-text3d option for every row, e.g. plate=rounded")
    parser.add_argument("--scheduler", help="the address of a running Dask scheduler")
    parser.add_argument("--workers", type=int, default=os.cpu_count(),
                        help="worker processes of the local cluster (default: one per core)")
    args = parser.parse_args(argv)

    options = {}
    for item in args.option:
        name, _, value = item.partition("=")
        options[name] = option_value(name, value)
    rows = read_rows(args.batch)
    os.makedirs(args.out, exist_ok=True)

    from distributed import Client, LocalCluster

    if args.scheduler:
        client = Client(args.scheduler)
    else:
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               dashboard_address=None)
        client = Client(cluster)
    with client:
        started = time.monotonic()
        written, failed = collect(submit(client, rows, args.out, args.format, options))
        took = time.monotonic() - started
        workers = len(client.scheduler_info()["workers"])
    for path, reason in failed:
        print(f"dask_batch: {path}: {reason}", file=sys.stderr)
    print(f"{len(written)} files in {took:.1f} s ({len(rows) / took:.1f} names/s) on {workers} workers"
          + (f"; {len(failed)} not written" if failed else ""))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
