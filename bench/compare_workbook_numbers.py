#!/usr/bin/env python3
"""Checks that every number of an exported workbook, read with openpyxl, is bit for bit the
double that `report_dump FILE` gives as JSON for the same report: each of the four tables (and
its continuation sheets) cell by cell, in order. Also prints how many JSON numbers a 16-digit
writer would have turned into another double, for comparison.

usage: /usr/bin/python3 bench/compare_workbook_numbers.py REPORT_DUMP FILE WORKBOOK
  e.g. /usr/bin/python3 bench/compare_workbook_numbers.py build/tools/report_dump /tmp/m.csv /tmp/m.xlsx
(the workbook made with `report_dump FILE --xlsx WORKBOOK`). Exits 1 on any difference.
"""
import json
import struct
import subprocess
import sys

import openpyxl

TABLES = [("store_summary", "Store_Summary"), ("detail_ext", "Detail_Extended"),
          ("region", "Region_Summary"), ("df_cleaned", "Raw_Cleaned")]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


def main(report_dump, report, workbook_path):
    dump = json.loads(subprocess.run([report_dump, report], check=True, capture_output=True).stdout)
    book = openpyxl.load_workbook(workbook_path, read_only=True)
    compared = differing = sixteen_digit_changes = 0
    for key, sheet_name in TABLES:
        rows = dump[key]["rows"]
        sheets = [name for name in book.sheetnames if name == sheet_name or name.startswith(sheet_name + " (")]
        read_rows = []
        for name in sheets:
            read_rows.extend(list(book[name].iter_rows(min_row=2, values_only=True)))
        if len(read_rows) != len(rows):
            print(f"{sheet_name}: {len(read_rows)} rows read, {len(rows)} in the JSON")
            return 1
        for r, (expected_row, read_row) in enumerate(zip(rows, read_rows)):
            for c, expected in enumerate(expected_row):
                if not is_number(expected):
                    continue
                read = read_row[c] if c < len(read_row) else None
                compared += 1
                if float("%.16g" % float(expected)) != float(expected):
                    sixteen_digit_changes += 1
                if not is_number(read) or bits(read) != bits(expected):
                    # openpyxl reads "-0" as the integer 0, which has no sign
                    if not (is_number(read) and float(expected) == 0.0 and float(read) == 0.0):
                        differing += 1
                        if differing <= 10:
                            print(f"{sheet_name} row {r + 2} column {c + 1}: read {read!r}, JSON {expected!r}")
    print(f"numbers compared: {compared}, differing: {differing}, "
          f"that 16 significant digits would change: {sixteen_digit_changes}")
    return 1 if differing else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
