#!/usr/bin/env python3
"""Writes the small workbook fixtures of tests/data/workbooks: one statement as CSV, as XLSX
(xlsxwriter), and as ODS and XLS (the XLSX converted by LibreOffice headless), so that the tests
can check that every format loads to the same report.

The statement has title lines above its header, a closing total line, store names with a comma
and with quotes, whole numbers, numbers of up to 15 significant digits (LibreOffice writes no more
into an ODS file: the exact reading of 17 digits is tested on XLSX files the tests write), and
periods as text. Its XLSX copy adds a second sheet before it (notes, no statement) so that the sheet that
holds the statement must be found.

usage: tools/make_workbook_fixtures.py [OUT_DIR]   (default: tests/data/workbooks)
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile

import xlsxwriter

TITLE = [["Royalty statement"], ["Account 1042, all stores"], []]
HEADER = ["Store Name", "Sales Region", "Sales Type", "Sales Period", "Units of Sold", "Final Royalty"]
ROWS = [
    ["Spotify", "US", "Stream", "2024-01", 1200, 3.12345678901234],
    ["Apple Music", "GB", "Stream", "2024-01", 800, 4.2],
    ["iTunes", "US", "Download", "2024-02", 3, 2.97],
    ["Deezer, Paris", "FR", "Stream", "2024-02", 15000, 0.35],
    ["Shop \"North\"", "DE", "Download", "2024-03", 7, 6.93],
    ["Spotify", "GB", "Stream", "2024-03", 2500, 1e-7],
    ["Amazon", "US", "Stream", "2024-03", 42, 123456789.125],
]


def total_row():
    return ["Total", "", "", "", sum(r[4] for r in ROWS), round(sum(r[5] for r in ROWS), 6)]


def write_csv(path):
    with open(path, "w", newline="", encoding="utf-8") as f:
        out = csv.writer(f, lineterminator="\n")
        for row in TITLE:
            out.writerow(row)
        out.writerow(HEADER)
        for row in ROWS + [total_row()]:
            out.writerow([repr(v) if isinstance(v, float) else v for v in row])


def write_xlsx(path):
    book = xlsxwriter.Workbook(path)
    notes = book.add_worksheet("Notes")
    notes.write(0, 0, "Statement for the first quarter; see the next sheet.")
    sheet = book.add_worksheet("Statement")
    r = 0
    for row in TITLE:
        for c, v in enumerate(row):
            sheet.write(r, c, v)
        r += 1
    for row in [HEADER] + ROWS + [total_row()]:
        for c, v in enumerate(row):
            if v != "":
                sheet.write(r, c, v)
        r += 1
    book.close()


def convert(xlsx, target, out_dir):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    with tempfile.TemporaryDirectory() as profile:
        subprocess.run([soffice, "-env:UserInstallation=file://" + profile, "--headless", "--convert-to", target,
                        "--outdir", out_dir, xlsx], check=True, capture_output=True)


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "tests", "data",
                                                                   "workbooks")
    os.makedirs(out_dir, exist_ok=True)
    write_csv(os.path.join(out_dir, "statement.csv"))
    xlsx = os.path.join(out_dir, "statement.xlsx")
    write_xlsx(xlsx)
    convert(xlsx, "ods", out_dir)
    convert(xlsx, "xls:MS Excel 97", out_dir)


if __name__ == "__main__":
    main()
