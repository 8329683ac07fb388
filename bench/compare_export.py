#!/usr/bin/env python3
"""Whole-process load and export of the messy report (bench/messy_report.h) to a workbook,
`report_dump FILE --xlsx OUT`, side by side with the same rows loaded, cleaned and grouped by
pandas (the pipeline of bench/compare_with_pandas.py) and written as the same four sheets by
pandas with XlsxWriter (Debian: python3-pandas, python3-xlsxwriter); and, with --before, with
another build's report_dump (the export before this one, say) for its time and workbook size.
Runs alternate, so a busy machine slows all alike; medians of --runs, peak resident memory of
each process, and the machine's load average before and after, since a shared machine's figures
mean little without it. The export uses one thread per core.

usage: compare_export.py BUILD_DIR [--rows N] [--runs K] [--before OTHER_REPORT_DUMP]
                         [--no-pandas] [--check-numbers]
  e.g. /usr/bin/python3 bench/compare_export.py build --rows 1000000 --runs 3 \\
           --before /work/main/build/tools/report_dump --check-numbers
--check-numbers reads the last workbook back with openpyxl and compares every number with the
JSON of `report_dump FILE`, bit for bit (bench/compare_workbook_numbers.py).
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_with_pandas import PANDAS_PIPELINE, timed  # noqa: E402

PANDAS_EXPORT = PANDAS_PIPELINE.replace("print(len(df), len(stores), len(detail), len(region))", "") + r'''
with pd.ExcelWriter(sys.argv[2], engine="xlsxwriter") as writer:
    stores.reset_index().to_excel(writer, sheet_name="Store_Summary", index=False)
    detail.reset_index().to_excel(writer, sheet_name="Detail_Extended", index=False)
    region.reset_index().to_excel(writer, sheet_name="Region_Summary", index=False)
    df.to_excel(writer, sheet_name="Raw_Cleaned", index=False)
'''


def load_text():
    one, five, fifteen = os.getloadavg()
    return f"{one:.2f} {five:.2f} {fifteen:.2f} (1, 5, 15 min) on {os.cpu_count()} cores"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build_dir")
    parser.add_argument("--rows", type=int, default=1_000_000)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--before", default="", help="another report_dump to time and compare sizes with")
    parser.add_argument("--no-pandas", action="store_true")
    parser.add_argument("--check-numbers", action="store_true")
    args = parser.parse_args()
    make_report = os.path.join(args.build_dir, "tools", "make_report")
    report_dump = os.path.join(args.build_dir, "tools", "report_dump")
    have_pandas = not args.no_pandas
    if have_pandas:
        try:
            import pandas  # noqa: F401
            import xlsxwriter  # noqa: F401
        except ImportError:
            have_pandas = False
            print("pandas or XlsxWriter is not installed (Debian: python3-pandas, python3-xlsxwriter)")

    print(f"load before: {load_text()}")
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "messy.csv")
        subprocess.run([make_report, "--messy", str(args.rows), path], check=True, capture_output=True)
        script = os.path.join(folder, "export.py")
        with open(script, "w") as f:
            f.write(PANDAS_EXPORT)
        ours_book = os.path.join(folder, "ours.xlsx")
        before_book = os.path.join(folder, "before.xlsx")
        pandas_book = os.path.join(folder, "pandas.xlsx")

        ours, before, theirs = [], [], []
        for _ in range(args.runs):
            ours.append(timed([report_dump, path, "--xlsx", ours_book]))
            if args.before:
                before.append(timed([args.before, path, "--xlsx", before_book]))
            if have_pandas:
                theirs.append(timed([sys.executable, script, path, pandas_book]))
        sizes = {"report_dump": os.path.getsize(ours_book)}
        if args.before:
            sizes["before"] = os.path.getsize(before_book)
        if have_pandas:
            sizes["pandas"] = os.path.getsize(pandas_book)
        checked = None
        if args.check_numbers:
            checker = os.path.join(os.path.dirname(os.path.abspath(__file__)), "compare_workbook_numbers.py")
            result = subprocess.run([sys.executable, checker, report_dump, path, ours_book],
                                    capture_output=True, text=True)
            checked = (result.returncode, result.stdout.strip())
        size_mb = os.path.getsize(path) / 1e6
    print(f"load after: {load_text()}")

    def line(name, runs, size):
        seconds = statistics.median(r[0] for r in runs)
        return seconds, (f"{name}: median {seconds:.3f} s of {len(runs)} runs "
                         f"({', '.join(f'{r[0]:.2f}' for r in runs)}), peak {max(r[1] for r in runs):.0f} MB, "
                         f"workbook {size / 1e6:.1f} MB")

    print(f"messy report: {args.rows} rows, {size_mb:.1f} MB; load and export, whole process")
    ours_s, text = line("report_dump --xlsx", ours, sizes["report_dump"])
    print(text)
    if args.before:
        before_s, text = line("before: report_dump --xlsx", before, sizes["before"])
        print(text)
        print(f"time: {before_s / ours_s:.1f}x faster than before; "
              f"size: {sizes['report_dump'] / sizes['before']:.2f}x the workbook before")
    if have_pandas:
        their_s, text = line("pandas + XlsxWriter", theirs, sizes["pandas"])
        print(text)
        print(f"ratio: {their_s / ours_s:.1f}x")
    if checked:
        print(f"numbers read back with openpyxl: {checked[1]}")
        if checked[0] != 0:
            sys.exit(1)


if __name__ == "__main__":
    main()
