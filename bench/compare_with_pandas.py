#!/usr/bin/env python3
"""Whole-process load of the messy report (bench/messy_report.h) by `report_dump --count`,
side by side with the pipeline an analyst would write with pandas (read, clean the two numbers,
drop, normalise the sales type, group three ways), when pandas is installed (Debian:
python3-pandas). Runs alternate, so a busy machine slows both alike; medians of --runs, peak
resident memory of each process. With --threads, report_dump runs once per thread count in each
round (`report_dump --count --threads N`), and the full dumps of the first and the last count are
compared byte for byte: the results must not depend on the threads.

usage: compare_with_pandas.py BUILD_DIR [--rows N] [--runs K] [--threads N,M,...]
  e.g. bench/compare_with_pandas.py build --rows 1000000 --runs 5 --threads 1,2
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

PANDAS_PIPELINE = r'''
import re, sys
import pandas as pd
df = pd.read_csv(sys.argv[1], dtype=str, keep_default_na=False, na_values=[""])
def clean(s):
    t = s.fillna("nan").str.strip()
    t = t.where(~t.isin(["", "nan", "none", "na", "null"]))
    t = t.str.replace(r"[^0-9.,eE-]", "", regex=True)
    first = pd.to_numeric(t.str.replace(r",(?=\d{3}(?![\deE]))", "", regex=True), errors="coerce")
    if first.isna().mean() > 0.15:
        second = pd.to_numeric(t.str.replace(".", "", regex=False).str.replace(",", ".", regex=False), errors="coerce")
        if second.isna().mean() < first.isna().mean():
            first = second
    if first.isna().mean() > 0.15:
        third = pd.to_numeric(t.str.replace(",", "", regex=False), errors="coerce")
        first = third.where(third.notna(), first)
    return first
df["Units of Sold"] = clean(df["Units of Sold"])
df["Final Royalty"] = clean(df["Final Royalty"])
df = df.dropna(subset=["Units of Sold", "Final Royalty"])
df["Sales Type"] = (df["Sales Type"].fillna("nan").str.strip()
                    .str.replace(r"[\s-]+", "_", regex=True).str.upper())
keys = dict(dropna=False, sort=True)
stores = df.groupby("Store Name", **keys)[["Units of Sold", "Final Royalty"]].sum()
detail = df.groupby(["Store Name", "Sales Type", "Sales Region"], **keys)[["Units of Sold", "Final Royalty"]].sum()
region = df.groupby("Sales Region", **keys)[["Units of Sold", "Final Royalty"]].sum()
print(len(df), len(stores), len(detail), len(region))
'''


def timed(command):
    """Wall seconds, peak resident MB and output of one run of `command` (wait4 gives the
    resource use of that one child)."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = child.stdout.read(), child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode != 0:
        sys.exit(f"{command[0]} failed: {err.decode(errors='replace')}")
    return seconds, usage.ru_maxrss / 1024.0, out.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--threads", default="",
                        help="comma-separated thread counts for report_dump (default: one per core)")
    args = parser.parse_args()
    thread_counts = [int(t) for t in args.threads.split(",") if t] or [0]
    make_report = os.path.join(args.build_dir, "tools", "make_report")
    report_dump = os.path.join(args.build_dir, "tools", "report_dump")
    try:
        import pandas  # noqa: F401
        have_pandas = True
    except ImportError:
        have_pandas = False
        print("pandas is not installed (Debian: python3-pandas): timing report_dump alone")

    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "messy.csv")
        subprocess.run([make_report, "--messy", str(args.rows), path], check=True, capture_output=True)
        script = os.path.join(folder, "pipeline.py")
        with open(script, "w") as f:
            f.write(PANDAS_PIPELINE)
        def ours_command(threads, *extra):
            return [report_dump, *extra] + (["--threads", str(threads)] if threads else []) + [path]

        ours, theirs = {t: [] for t in thread_counts}, []
        for _ in range(args.runs):
            for threads in thread_counts:
                ours[threads].append(timed(ours_command(threads, "--count")))
            if have_pandas:
                theirs.append(timed([sys.executable, script, path]))
        same = None
        if len(thread_counts) > 1:
            dumps = [subprocess.run(ours_command(t), check=True, capture_output=True).stdout
                     for t in (thread_counts[0], thread_counts[-1])]
            same = dumps[0] == dumps[1]
        size_mb = os.path.getsize(path) / 1e6

    def line(name, runs):
        seconds = statistics.median(r[0] for r in runs)
        return seconds, f"{name}: median {seconds:.3f} s of {len(runs)} runs, peak {max(r[1] for r in runs):.0f} MB"

    print(f"messy report: {args.rows} rows, {size_mb:.1f} MB")
    fastest = None
    for threads in thread_counts:
        name = "report_dump --count" + (f" --threads {threads}" if threads else "")
        seconds, text = line(name, ours[threads])
        print(text)
        fastest = seconds if fastest is None else min(fastest, seconds)
    if same is not None:
        print(f"full dumps with {thread_counts[0]} and {thread_counts[-1]} threads: "
              + ("identical" if same else "DIFFERENT"))
    if have_pandas:
        their_seconds, text = line("pandas pipeline", theirs)
        print(text)
        print(f"ratio: {their_seconds / fastest:.1f}x")
    if same is False:
        sys.exit(1)


if __name__ == "__main__":
    main()
