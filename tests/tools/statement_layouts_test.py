#!/usr/bin/env python3
"""Loads every statement layout of statement_layouts.py with `report_dump --columns auto` and
checks the result against the ground truth the generator holds: the headers taken for each
statement column, how the file was read (encoding, delimiter, header line, left-out total line),
each store's unit and royalty totals and periods, each region's totals, the sales types and the
number of rows kept. Layouts whose headers the tool already knows must also load exactly as they
do without --columns.

usage: statement_layouts_test.py REPORT_DUMP [--details]

Prints one line per layout ("ok NAME" or "FAIL NAME: what differs"), then "N passed, N failed";
--details adds, under each failing layout, its header line and what the tool chose. Exits 1
when a layout fails.
"""
import json
import math
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import statement_layouts  # noqa: E402

REL_TOL = 1e-6


def run(tool, *args):
    return subprocess.run([tool, *args], capture_output=True)


def table_rows(doc, name):
    """The rows of one of the dump's tables as dicts keyed by column name."""
    table = doc[name]
    return [dict(zip(table["columns"], row)) for row in table["rows"]]


def close(got, want):
    return isinstance(got, (int, float)) and math.isclose(got, want, rel_tol=REL_TOL, abs_tol=1e-9)


def compare_totals(what, got_rows, key, expected, problems):
    """Units exactly and royalty within REL_TOL, per `key` (store or region); no group missing
    and none extra."""
    got = {row[key]: row for row in got_rows}
    missing = [name for name in expected if name not in got]
    extra = [name for name in got if name not in expected]
    if missing:
        problems.append(f"{what} missing: {missing}")
    if extra:
        problems.append(f"{what} not in the statement: {extra}")
    for name, want in expected.items():
        row = got.get(name)
        if row is None:
            continue
        if row["Total_Units"] != want["units"]:
            problems.append(f"{what} {name!r}: Total_Units {row['Total_Units']}, expected {want['units']}")
        if not close(row["Total_Royalty"], float(want["royalty"])):
            problems.append(f"{what} {name!r}: Total_Royalty {row['Total_Royalty']}, expected {want['royalty']}")


def check_layout(tool, expected):
    """What differs between the tool's load of one layout and its ground truth."""
    result = run(tool, "--columns", "auto", expected["path"])
    if result.returncode != 0:
        message = result.stderr.decode(errors="replace").strip().replace("\n", " | ")
        return [f"exit status {result.returncode}: {message[:300]}"], None
    try:
        doc = json.loads(result.stdout)
    except ValueError as e:
        return [f"output is not JSON: {e}"], None
    problems = []

    source = doc.get("source")
    if not isinstance(source, dict):
        return ["no \"source\" in the output"], doc
    columns = source.get("columns") or {}
    for name, header in expected["columns"].items():
        if columns.get(name, "<absent>") != header:
            problems.append(f"{name}: took {columns.get(name, '<absent>')!r}, expected {header!r}")
    for key in ("encoding", "delimiter", "header_line", "total_line"):
        if source.get(key, "<absent>") != expected[key]:
            problems.append(f"{key} {source.get(key, '<absent>')!r}, expected {expected[key]!r}")

    stores = table_rows(doc, "store_summary")
    if any(isinstance(row["Store Name"], str) and row["Store Name"].strip().lower() == "total" for row in stores):
        problems.append("a store named Total")
    compare_totals("store", stores, "Store Name", expected["stores"], problems)
    for row in stores:
        want = expected["store_periods"].get(row["Store Name"])
        if want is not None and row["Sales Period"] != want:
            problems.append(f"store {row['Store Name']!r}: periods {row['Sales Period']!r}, expected {want!r}")
    compare_totals("region", table_rows(doc, "region"), "Sales Region", expected["regions"], problems)

    types = sorted({row["Sales Type"] for row in table_rows(doc, "detail_ext")}, key=str)
    if types != expected["sales_types"]:
        problems.append(f"sales types {types}, expected {expected['sales_types']}")
    kept = len(doc["df_cleaned"]["rows"])
    if kept != expected["rows"]:
        problems.append(f"{kept} rows kept, expected {expected['rows']}")

    if expected["known_headers"]:
        plain = run(tool, expected["path"])
        if plain.returncode != 0:
            problems.append(f"without --columns: exit status {plain.returncode}")
        elif json.loads(plain.stdout) != doc:
            problems.append("without --columns the result differs")
    return problems, doc


def header_of(layout_by_name, name):
    layout = layout_by_name[name]
    return layout.text().splitlines()[layout.header_line - 1]


def main():
    args = sys.argv[1:]
    details = "--details" in args
    args = [a for a in args if a != "--details"]
    if len(args) != 1:
        sys.exit(__doc__.split("\n\n")[1])
    tool = args[0]
    layout_by_name = {layout.name: layout for layout in statement_layouts.layouts()}
    passed = failed = 0
    with tempfile.TemporaryDirectory() as folder:
        for name, expected in statement_layouts.write_corpus(folder).items():
            problems, doc = check_layout(tool, expected)
            if not problems:
                passed += 1
                print(f"ok   {name}")
                continue
            failed += 1
            print(f"FAIL {name}: " + "; ".join(problems))
            if details:
                print(f"       header: {header_of(layout_by_name, name)!r}")
                if doc is not None and isinstance(doc.get("source"), dict):
                    print(f"       source: {json.dumps(doc['source'], ensure_ascii=False)}")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
