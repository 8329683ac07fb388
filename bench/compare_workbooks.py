#!/usr/bin/env python3
"""Whole-process load of a statement sent as an XLSX workbook (`report_dump --count`), against
the same rows as CSV and against pandas.read_excel on the same workbook (Debian: python3-pandas,
python3-openpyxl). The workbook is written by python xlsxwriter: --rows rows of 8 columns (store,
region, type, period, units, royalty, currency, ISRC). Runs alternate (workbook, CSV, pandas), so
a busy machine slows all alike; medians of --runs, peak resident memory of each process (wait4).

Before timing, the per-store totals (store_summary: units and royalty) of the XLSX, and of the
ODS and XLS copies of the same rows (LibreOffice headless converts them; the XLS copy holds at
most 65,535 rows, so it is made from the first --xls-rows rows and compared with a CSV of those),
must equal the CSV's. The difference between the workbook's load and the CSV's is the time spent
reading the workbook (inflating and scanning the sheet into its text).

usage: compare_workbooks.py BUILD_DIR [--rows N] [--runs K] [--xls-rows N] [--skip-pandas]
  e.g. bench/compare_workbooks.py build --rows 1000000 --runs 5
"""
import argparse
import csv
import json
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

PANDAS_LOAD = r'''
import sys
import pandas as pd
df = pd.read_excel(sys.argv[1], engine="openpyxl")
stores = df.groupby("Store Name")[["Units of Sold", "Final Royalty"]].sum()
print(len(df), len(stores))
'''

HEADER = ["Store Name", "Sales Region", "Sales Type", "Sales Period", "Units of Sold", "Final Royalty", "Currency",
          "ISRC"]
STORES = ["Spotify", "Apple Music", "Deezer", "Amazon Music", "YouTube Music", "Tidal", "iTunes", "Napster"]
REGIONS = ["US", "GB", "DE", "FR", "ID", "BR", "JP", "AU"]
TYPES = ["Stream", "Download", "Subscription stream", "Ad-supported"]


def rows(count, seed=7):
    rng = random.Random(seed)
    for i in range(count):
        units = rng.randint(0, 5000)
        yield [rng.choice(STORES), rng.choice(REGIONS), rng.choice(TYPES), f"2024-{rng.randint(1, 12):02d}", units,
               round(units * rng.uniform(0.0005, 0.01), 6), "USD", f"ID{rng.randint(0, 99_999_999):08d}"]


def write_csv(path, count):
    with open(path, "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f, lineterminator="\n")
        out.writerow(HEADER)
        for row in rows(count):
            out.writerow([repr(v) if isinstance(v, float) else v for v in row])


def write_xlsx(path, count):
    import xlsxwriter
    book = xlsxwriter.Workbook(path, {"constant_memory": False})
    sheet = book.add_worksheet("Statement")
    sheet.write_row(0, 0, HEADER)
    for r, row in enumerate(rows(count), start=1):
        sheet.write_row(r, 0, row)
    book.close()


def convert(path, target, out_dir):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                        "--outdir", out_dir, path], check=True, capture_output=True)


def timed(command):
    """Wall seconds, peak resident MB and output of one run of `command`."""
    start = time.perf_counter()
    child = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    out, err = child.stdout.read(), child.stderr.read()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit(f"{command[0]} failed: {err.decode(errors='replace')}")
    return seconds, usage.ru_maxrss / 1024.0, out.decode().strip()


STORE_TOTALS = r'''
import json, subprocess, sys
doc = json.loads(subprocess.run(sys.argv[1:], check=True, capture_output=True).stdout)
table = doc["store_summary"]
store, units, royalty = (table["columns"].index(n) for n in ("Store Name", "Total_Units", "Total_Royalty"))
print(json.dumps({r[store]: [r[units], r[royalty]] for r in table["rows"]}))
'''


def in_child(*args):
    """Runs this script's work in a child process, so that the memory it takes (a whole dump, a
    workbook writer's cells) never counts in the peaks of the processes timed later: a child
    forked from a large parent starts with the parent's resident size as its peak."""
    return subprocess.run([sys.executable, *args], check=True, capture_output=True).stdout


def store_totals(report_dump, path):
    return json.loads(in_child("-c", STORE_TOTALS, report_dump, path))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--xls-rows", type=int, default=60_000)
    parser.add_argument("--skip-pandas", action="store_true")
    args = parser.parse_args()
    report_dump = os.path.join(args.build_dir, "tools", "report_dump")

    with tempfile.TemporaryDirectory() as folder:
        csv_path = os.path.join(folder, "statement.csv")
        xlsx_path = os.path.join(folder, "statement.xlsx")
        in_child(__file__, "--write", csv_path, xlsx_path, str(args.rows))

        # The same totals from every format.
        small_csv = os.path.join(folder, "small.csv")
        small_xlsx = os.path.join(folder, "small.xlsx")
        in_child(__file__, "--write", small_csv, small_xlsx, str(min(args.rows, args.xls_rows)))
        convert(small_xlsx, "ods", folder)
        convert(small_xlsx, "xls:MS Excel 97", folder)
        checks = {
            "xlsx": store_totals(report_dump, xlsx_path) == store_totals(report_dump, csv_path),
        }
        small_totals = store_totals(report_dump, small_csv)
        for kind in ("ods", "xls"):
            checks[kind] = store_totals(report_dump, os.path.join(folder, "small." + kind)) == small_totals

        pandas_script = os.path.join(folder, "pandas_load.py")
        with open(pandas_script, "w") as f:
            f.write(PANDAS_LOAD)
        ours, as_csv, theirs = [], [], []
        for _ in range(args.runs):
            ours.append(timed([report_dump, "--count", xlsx_path]))
            as_csv.append(timed([report_dump, "--count", csv_path]))
            if not args.skip_pandas:
                theirs.append(timed([sys.executable, pandas_script, xlsx_path]))
        xlsx_mb, csv_mb = os.path.getsize(xlsx_path) / 1e6, os.path.getsize(csv_path) / 1e6

    def line(name, runs):
        seconds = statistics.median(r[0] for r in runs)
        peak = max(r[1] for r in runs)
        return seconds, peak, f"{name}: median {seconds:.3f} s of {len(runs)} runs, peak {peak:.0f} MB"

    print(f"statement: {args.rows} rows x {len(HEADER)} columns; XLSX {xlsx_mb:.1f} MB, CSV {csv_mb:.1f} MB")
    for kind, same in checks.items():
        rows_checked = args.rows if kind == "xlsx" else min(args.rows, args.xls_rows)
        print(f"per-store totals, {kind} against CSV ({rows_checked} rows): {'equal' if same else 'DIFFERENT'}")
    our_seconds, our_peak, text = line("report_dump --count (XLSX)", ours)
    print(text)
    csv_seconds, csv_peak, text = line("report_dump --count (CSV)", as_csv)
    print(text)
    print(f"XLSX against CSV: {our_seconds / csv_seconds:.1f}x the time, {our_peak / csv_peak:.2f}x the peak memory; "
          f"reading the workbook takes about {our_seconds - csv_seconds:.2f} s more")
    if theirs:
        their_seconds, _, text = line("pandas.read_excel (openpyxl) + per-store sums", theirs)
        print(text)
        print(f"ratio: {their_seconds / our_seconds:.1f}x")
    if not all(checks.values()):
        sys.exit(1)


if __name__ == "__main__":
    if len(sys.argv) == 5 and sys.argv[1] == "--write":
        write_csv(sys.argv[2], int(sys.argv[4]))
        write_xlsx(sys.argv[3], int(sys.argv[4]))
    else:
        main()
