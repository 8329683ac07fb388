#!/usr/bin/env python3
"""A year of statements against one file of the same rows, whole process (`report_dump --count`).

Makes the messy report (make_report --messy) of --rows rows, cuts it into --statements statements
in three layouts (the report's own; semicolons with other header spellings and another column
order; tabs with the columns reversed and an extra column), and times, alternating, the load of
the one file and the load of all the statements together: medians of --runs, peak resident memory
of each process (wait4). Before timing, the full dumps' summaries (store_summary, detail_ext,
region) and dropped_rows of both loads are compared: they must be equal.

usage: compare_statements.py BUILD_DIR [--rows N] [--statements K] [--runs R] [--keep DIR]
  e.g. bench/compare_statements.py build --rows 1200000 --statements 24 --runs 7
       bench/compare_statements.py build --rows 100000 --statements 200 --runs 7
"""
import argparse
import csv
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

LAYOUTS = [
    # (delimiter, header spellings, column order as indexes into the report's columns, extra column)
    (",", None, None, False),
    (";", {"Store Name": "STORE_NAME", "Sales Region": "sales-region", "Units of Sold": "units of sold",
           "Final Royalty": "FINAL ROYALTY"}, [1, 2, 3, 0, 4, 5, 6, 7], False),
    ("\t", None, [7, 6, 5, 4, 3, 2, 1, 0], True),
]


def run(args):
    """Runs a command; returns (seconds, peak KB, stdout)."""
    start = time.perf_counter()
    proc = subprocess.Popen(args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = b"", b""
    out = proc.stdout.read()
    err = proc.stderr.read()
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    if status != 0:
        sys.exit(f"{args[0]} failed: {err.decode(errors='replace')}")
    return elapsed, usage.ru_maxrss, out


def cut(report, folder, statements):
    with open(report, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    header, body = rows[0], rows[1:]
    per = (len(body) + statements - 1) // statements
    paths = []
    for k in range(statements):
        delimiter, names, order, extra = LAYOUTS[k % len(LAYOUTS)]
        order = order or list(range(len(header)))
        head = [(names or {}).get(header[i], header[i]) for i in order] + (["Label"] if extra else [])
        path = os.path.join(folder, f"statement_{k + 1:03d}.csv")
        with open(path, "w", newline="", encoding="utf-8") as out:
            w = csv.writer(out, delimiter=delimiter, lineterminator="\n")
            w.writerow(head)
            for row in body[k * per:(k + 1) * per]:
                w.writerow([row[i] for i in order] + (["Vantoro Records"] if extra else []))
        paths.append(path)
    return paths


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--rows", type=int, default=1200000)
    ap.add_argument("--statements", type=int, default=24)
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--keep", help="write the files here and keep them")
    a = ap.parse_args()
    dump = os.path.join(a.build, "tools", "report_dump")
    folder = a.keep or tempfile.mkdtemp(prefix="vantoro_statements_")
    os.makedirs(folder, exist_ok=True)
    report = os.path.join(folder, "one_file.csv")
    subprocess.run([os.path.join(a.build, "tools", "make_report"), "--messy", str(a.rows), report], check=True,
                   stdout=subprocess.DEVNULL)
    # Cut in a process of its own: a child's peak memory as wait4 reports it includes the parent's
    # pages at the fork, and the cut holds every row.
    subprocess.run([sys.executable, __file__, "--cut-only", report, folder, str(a.statements)], check=True)
    parts = [os.path.join(folder, f"statement_{k + 1:03d}.csv") for k in range(a.statements)]

    times = {"one file": [], "statements": []}
    peaks = {"one file": [], "statements": []}
    for _ in range(a.runs):
        for name, args in (("one file", [dump, "--count", report]), ("statements", [dump, "--count"] + parts)):
            t, kb, _ = run(args)
            times[name].append(t)
            peaks[name].append(kb)
    for name in times:
        print(f"{name:>10}: median {statistics.median(times[name]):.3f} s "
              f"(min {min(times[name]):.3f}, max {max(times[name]):.3f}), peak {max(peaks[name]) / 1024:.0f} MB")
    ratio = statistics.median(times["statements"]) / statistics.median(times["one file"])
    print(f"statements / one file: {ratio:.2f}x")

    # The summaries are compared after the timing: the dumps are large, and a child's peak memory
    # as wait4 reports it counts the parent's pages at the fork.
    one = json.loads(run([dump, report])[2])
    several = json.loads(run([dump] + parts)[2])
    for key in ("store_summary", "detail_ext", "region", "dropped_rows"):
        if one[key] != several[key]:
            sys.exit(f"{key} differs between the one file and the statements")
    loaded = sum(1 for s in several["statements"] if s["status"] == "loaded")
    print(f"{a.statements} statements ({loaded} loaded) and one file of {a.rows} rows: summaries equal")
    if not a.keep:
        for p in parts + [report]:
            os.remove(p)
        os.rmdir(folder)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--cut-only":
        cut(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    else:
        main()
