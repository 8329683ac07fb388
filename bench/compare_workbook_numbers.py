#!/usr/bin/env python3
"""Checks that every number of an exported workbook is bit for bit the double that
`report_dump FILE` gives as JSON for the same report, read by two independent readers: openpyxl,
and the sheets' XML parsed by Python's own zipfile and XML parser, each number text read by
float(). Each of the four tables (and its continuation sheets) cell by cell, in order. Also prints
how many JSON numbers a 16-digit writer would have turned into another double, for comparison.
(LibreOffice reads the numbers exactly too, but every format it can convert a workbook to, CSV
and ODS alike, writes them rounded to 15 significant digits, so it cannot show them here.)

usage: /usr/bin/python3 bench/compare_workbook_numbers.py REPORT_DUMP FILE WORKBOOK
  e.g. /usr/bin/python3 bench/compare_workbook_numbers.py build/tools/report_dump /tmp/m.csv /tmp/m.xlsx
(the workbook made with `report_dump FILE --xlsx WORKBOOK`). Exits 1 on any difference.
"""
import json
import re
import struct
import subprocess
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

TABLES = [("store_summary", "Store_Summary"), ("detail_ext", "Detail_Extended"),
          ("region", "Region_Summary"), ("df_cleaned", "Raw_Cleaned")]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", float(x)))[0]


def is_number(v):
    return isinstance(v, (int, float)) and not isinstance(v, bool)


MAIN = "{http://schemas.openxmlformats.org/spreadsheetml/2006/main}"


def column_index(reference):
    letters = re.match(r"[A-Z]+", reference).group(0)
    index = 0
    for letter in letters:
        index = index * 26 + ord(letter) - ord("A") + 1
    return index - 1


def compare_xml(dump, workbook_path):
    """The second reader: every number cell (<c> without a type) of each sheet, placed by its
    reference, compared with the JSON; returns (compared, differing)."""
    compared = differing = 0
    with zipfile.ZipFile(workbook_path) as archive:
        workbook = archive.read("xl/workbook.xml").decode("utf-8")
        names = re.findall(r'<sheet name="([^"]*)"', workbook)
        for key, sheet_name in TABLES:
            rows = dump[key]["rows"]
            offset = 0  # data rows on the sheets before this one
            expected_count = sum(1 for row in rows for value in row if is_number(value))
            found = 0
            for index, name in enumerate(names):
                if name != sheet_name and not name.startswith(sheet_name + " ("):
                    continue
                last = 0
                with archive.open(f"xl/worksheets/sheet{index + 1}.xml") as part:
                    for _, element in ET.iterparse(part):
                        if element.tag == MAIN + "row":
                            last = max(last, int(element.get("r")) - 1)
                            element.clear()
                            continue
                        if element.tag != MAIN + "c" or element.get("t") is not None:
                            continue
                        reference = element.get("r")
                        row = int(re.search(r"[0-9]+", reference).group(0)) - 2 + offset
                        expected = rows[row][column_index(reference)]
                        read = float(element.find(MAIN + "v").text)
                        compared += 1
                        found += 1
                        # the JSON has no negative zero: it writes -0.0 as 0
                        same_zero = is_number(expected) and isinstance(expected, int) and expected == 0 == read
                        if not is_number(expected) or (bits(read) != bits(expected) and not same_zero):
                            differing += 1
                            if differing <= 10:
                                print(f"XML: {name} {reference}: read {read!r}, JSON {expected!r}")
                offset += 1048575 if last == 1048575 else last
            if found != expected_count:
                print(f"XML: {sheet_name}: {found} number cells, {expected_count} numbers in the JSON")
                differing += abs(expected_count - found)
    return compared, differing


def main(report_dump, report, workbook_path):
    dump = json.loads(subprocess.run([report_dump, report], check=True, capture_output=True).stdout)
    xml_compared, xml_differing = compare_xml(dump, workbook_path)
    print(f"read from the XML by Python's own parser: numbers compared: {xml_compared}, differing: {xml_differing}")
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
    print(f"read with openpyxl: numbers compared: {compared}, differing: {differing}, "
          f"that 16 significant digits would change: {sixteen_digit_changes}")
    return 1 if differing or xml_differing else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
