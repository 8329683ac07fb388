#!/usr/bin/env python3
"""Checks report_dump's output: valid JSON, exact texts, numbers that read back exactly, and the
exit status and streams of each command.

usage: report_dump_test.py REPORT_DUMP TEST_DATA_DIR
"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

REPORT_DUMP = ""
DATA = ""
HEADER = "Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty\n"


def run(*args):
    return subprocess.run([REPORT_DUMP, *args], capture_output=True)


class report_file:
    """A temporary report holding exactly `data` (bytes)."""

    def __init__(self, data):
        self.data = data

    def __enter__(self):
        handle, self.path = tempfile.mkstemp(suffix=".csv")
        with os.fdopen(handle, "wb") as f:
            f.write(self.data)
        return self.path

    def __exit__(self, *exc):
        os.remove(self.path)


class report_dump_test(unittest.TestCase):
    def dump(self, data):
        with report_file(data) as path:
            result = run(path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, b"")
        return result.stdout, json.loads(result.stdout)

    def test_bundle_of_the_fixture_report(self):
        result = run(os.path.join(DATA, "process_file", "semicolon_bom_crlf.csv"))
        self.assertEqual(result.returncode, 0, result.stderr)
        doc = json.loads(result.stdout)
        self.assertEqual(list(doc), ["ok", "dropped_rows", "source", "insights", "df_cleaned", "store_summary",
                                     "detail_ext", "region"])
        self.assertEqual([c["kind"] for c in doc["insights"]["checks"]],
                         ["dropped", "zero_units", "negative", "few_rows", "repeated", "median_differs"])
        self.assertEqual(doc["insights"]["checks"][0], {"kind": "dropped", "count": 1, "lines": [6]})
        self.assertEqual(doc["source"], {
            "encoding": "UTF-8", "delimiter": ";", "stray_bytes": 0, "stray_byte_lines": [], "header_line": 1,
            "total_line": None,
            "last_row_equals_sum_above": None, "kind": "text", "sheets": [], "sheet": None,
            "columns": {"Store Name": "STORE_NAME", "Sales Region": "sales-region", "Sales Type": "Sales  Type",
                        "Units of Sold": "units of sold", "Final Royalty": "FINAL ROYALTY (IDR)",
                        "Sales Period": "Sales Period"}})
        self.assertIs(doc["ok"], True)
        self.assertEqual(doc["dropped_rows"], 1)
        # UTF-8 passes through unescaped.
        self.assertIn("Toko \u00c9lan".encode(), result.stdout)
        region = doc["region"]
        self.assertEqual(region["columns"], ["Sales Region", "Total_Units", "Total_Royalty",
                                             "Avg_Royalty_Per_Play", "Sales Period"])
        self.assertEqual(region["rows"][0], ["Bali", 0, 10, "inf", "2024-01"])
        self.assertEqual(region["rows"][2], [None, 200, 50, 0.25, None])
        self.assertEqual(len(doc["df_cleaned"]["rows"]), 4)

    def test_texts_are_escaped_exactly(self):
        store = 'A "quoted" back\\slash, tab\tbell\x07 and caf\u00e9 \U0001F3B5'
        csv_field = '"' + store.replace('"', '""') + '"'
        raw, doc = self.dump((HEADER + csv_field + ",US,Stream,2024-01,2,1\n").encode())
        self.assertEqual(doc["store_summary"]["rows"][0][0], store)
        self.assertIn(b"\\u0007", raw)
        self.assertIn(b"\\t", raw)
        self.assertIn("\U0001F3B5".encode(), raw)

    def test_numbers_read_back_as_the_same_doubles(self):
        _, doc = self.dump((HEADER + "A,US,Stream,2024-01,3,0.1\nA,US,Stream,2024-01,0,0.2\n"
                            "B,US,Stream,2024-01,0,-5\nC,US,Stream,2024-01,0,0\n"
                            "D,US,Stream,2024-01,1e300,1e-300\n").encode())
        rows = {row[0]: row for row in doc["store_summary"]["rows"]}
        self.assertEqual(rows["A"][2], 0.1 + 0.2)
        self.assertEqual(rows["A"][3], (0.1 + 0.2) / 3)
        self.assertEqual(rows["B"][3:6], ["-inf", "-inf", "-inf"])
        # 0 / 0 is undefined: a missing average, written as null.
        self.assertEqual(rows["C"][3:6], [None, None, None])
        self.assertEqual(rows["D"][1:4], [1e300, 1e-300, 1e-300 / 1e300])

    def test_count_prints_only_the_row_counts(self):
        with report_file((HEADER + "A,US,Stream,2024-01,1,1\nA,ID,Stream,2024-01,,1\n").encode()) as path:
            result = run("--count", path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout), {"df_cleaned": 1, "store_summary": 1, "detail_ext": 1,
                                                     "region": 1, "dropped_rows": 1})

    def test_delimiter_prints_one_json_string_a_line(self):
        tab = "a\tb\tc\n1\t2\t3\n4\t5\t6\n".encode()
        semicolon = "a;b;c\n1;2,5;3\n4;5,5;6\n".encode()
        section = "a\u00a7b\u00a7c\n1\u00a72\u00a73\n".encode()
        unit_separator = "a\x1fb\x1fc\n1\x1f2\x1f3\n".encode()
        with report_file(tab) as tab_path, report_file(semicolon) as semicolon_path, \
                report_file(section) as section_path, report_file(unit_separator) as unit_path:
            result = run("--delimiter", tab_path, semicolon_path, section_path, unit_path)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, b'"\\t"\n";"\n"\xc2\xa7"\n"\\u001f"\n')

    def test_failures_go_to_stderr_with_status_1(self):
        with report_file((HEADER.replace("Sales Period,", "") + "A,US,Stream,1,1\n").encode()) as path:
            result = run(path)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stdout, b"")
        self.assertEqual(result.stderr.decode().strip(), "CSV harus memiliki kolom 'Sales Period'.")
        missing = run(os.path.join(DATA, "no_such_report.csv"))
        self.assertEqual(missing.returncode, 1)
        self.assertEqual(missing.stdout, b"")
        self.assertNotEqual(missing.stderr, b"")

    def test_reading_settings_choose_delimiter_encoding_header_line_and_columns(self):
        statement = ("Statement March 2024\n"
                     "Retailer;Territory;Streams;Gross;Net \u20ac;Month\n"
                     "Caf\u00e9;FR;10;9,00;4,50;2024-03\n"
                     "B\u00e4r;DE;5;8,00;1,25;2024-03\n").encode("cp1252")
        with report_file(statement) as path:
            chosen = run("--split-at", ";", "--encoding", "cp1252", "--header-line", "2", "--columns",
                         "Store Name=Retailer,Sales Region=Territory,Sales Type=-,Units of Sold=Streams,"
                         "Final Royalty=Gross,Sales Period=Month", path)
            proposed = run("--columns", "auto", path)
            counted = run("--count", "--columns", "auto", path)
            wrong_header = run("--columns", "Store Name=Shop", path)
            twice = run("--columns", "Store Name=Retailer,Sales Region=Retailer", path)
            not_a_number = run("--header-line", "x", path)
        self.assertEqual(chosen.returncode, 0, chosen.stderr)
        doc = json.loads(chosen.stdout)
        self.assertEqual(doc["source"]["encoding"], "Windows-1252")
        self.assertEqual(doc["source"]["header_line"], 2)
        self.assertEqual(doc["source"]["columns"]["Sales Type"], None)
        self.assertEqual({row[0]: row[2] for row in doc["store_summary"]["rows"]}, {"Caf\u00e9": 9, "B\u00e4r": 8})
        self.assertEqual(doc["detail_ext"]["rows"][0][1], "NOT_IN_REPORT")

        self.assertEqual(proposed.returncode, 0, proposed.stderr)
        doc = json.loads(proposed.stdout)
        self.assertEqual(doc["source"]["columns"]["Final Royalty"], "Net \u20ac")
        self.assertEqual({row[0]: row[2] for row in doc["store_summary"]["rows"]}, {"Caf\u00e9": 4.5, "B\u00e4r": 1.25})
        self.assertEqual(json.loads(counted.stdout)["store_summary"], 2)

        for failed, words in ((wrong_header, "the report has no column of that name"),
                              (twice, "is chosen for both")):
            self.assertEqual(failed.returncode, 1)
            self.assertIn(words, failed.stderr.decode())
        self.assertEqual(not_a_number.returncode, 2)
        self.assertIn(b"--header-line", not_a_number.stderr)

    def test_unknown_options_show_the_usage(self):
        result = run("--no-such-option", "x")
        self.assertEqual(result.returncode, 2)
        self.assertIn(b"usage", result.stderr)

    def test_several_files_print_one_report_with_a_statements_list(self):
        q1 = HEADER.encode() + b"Melodia,ID,Stream,2024-01,100,1.5\nSonora,MY,Download,2024-02,5,2\n"
        q2 = (b"Store Name,Sales Region,Sales Type,Sales Period,Units of Sold,Final Royalty (EUR)\n"
              b"Melodia,ID,Stream,2024-04,200,3.5\nSonora,MY,Stream,2024-05,n/a,1\n")
        with report_file(q1) as a, report_file(q1) as a_again, report_file(q2) as b, \
                report_file(b"x,y\n1,2\n") as bad, tempfile.TemporaryDirectory() as folder:
            result = run(a, a_again, b, bad)
            self.assertEqual(result.returncode, 0, result.stderr)
            doc = json.loads(result.stdout)
            self.assertEqual(list(doc)[:5], ["ok", "dropped_rows", "source", "statements", "currencies"])
            rows = doc["statements"]
            self.assertEqual([s["status"] for s in rows], ["loaded", "same_bytes", "loaded", "failed"])
            self.assertEqual(rows[1]["duplicate_of"], os.path.basename(a))
            self.assertEqual(rows[2]["periods"], ["2024-04", "2024-04"])
            self.assertEqual((rows[2]["rows"], rows[2]["dropped_rows"], rows[2]["currency"]), (1, 1, "EUR"))
            self.assertEqual((rows[2]["units"], rows[2]["royalty"]), (200, 3.5))
            self.assertIn("Kolom hilang", rows[3]["error"])
            self.assertEqual(doc["currencies"]["found"], ["EUR"])
            self.assertEqual(doc["df_cleaned"]["columns"][0], "Statement")
            self.assertEqual(len(doc["df_cleaned"]["rows"]), 3)

            # Rates convert, and a work set keeps the files and the rates.
            work_set = os.path.join(folder, "year.vantoro")
            converted = run("--rates", "EUR=2", "--currency", "USD", "--save-work-set", work_set, a, b)
            self.assertEqual(converted.returncode, 0, converted.stderr)
            doc = json.loads(converted.stdout)
            self.assertEqual(doc["currencies"]["converted_to"], "USD")
            columns = doc["df_cleaned"]["columns"]
            period, royalty = columns.index("Sales Period"), columns.index("Final Royalty")
            royalties = {r[period]: r[royalty] for r in doc["df_cleaned"]["rows"]}
            self.assertEqual(royalties, {"2024-01": 1.5, "2024-02": 2, "2024-04": 7})
            again = run("--work-set", work_set)
            self.assertEqual(again.returncode, 0, again.stderr)
            self.assertEqual(json.loads(again.stdout)["store_summary"], doc["store_summary"])
        self.assertEqual(run("--rates", "EUR=2", a).returncode, 2)

    def test_a_statement_as_csv_and_as_each_workbook_format_dumps_the_same(self):
        # tools/make_workbook_fixtures.py wrote the same rows as CSV, XLSX, ODS and XLS.
        folder = os.path.join(DATA, "workbooks")
        dumps = {}
        for extension in ("csv", "xlsx", "ods", "xls"):
            result = run(os.path.join(folder, "statement." + extension))
            self.assertEqual(result.returncode, 0, result.stderr)
            dumps[extension] = json.loads(result.stdout)
        for extension in ("xlsx", "ods", "xls"):
            source = dumps[extension].pop("source")
            self.assertEqual(source["kind"], extension)
            self.assertEqual(source["header_line"], 4)
            self.assertEqual(source["total_line"], 12)
        csv_source = dumps["csv"].pop("source")
        self.assertEqual((csv_source["kind"], csv_source["total_line"]), ("text", 12))
        for extension in ("xlsx", "ods", "xls"):
            self.assertEqual(dumps[extension], dumps["csv"], extension)
        self.assertEqual(source["sheets"], ["Notes", "Statement"])
        self.assertEqual(source["sheet"], "Statement")
        # The window's export of each equals the export of the CSV, cell for cell.
        try:
            import openpyxl
        except ImportError:
            openpyxl = None
        if openpyxl is not None:
            with tempfile.TemporaryDirectory() as out:
                exported = {}
                for extension in ("csv", "xlsx", "ods", "xls"):
                    path = os.path.join(out, extension + ".xlsx")
                    result = run(os.path.join(folder, "statement." + extension), "--xlsx", path)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    book = openpyxl.load_workbook(path)
                    exported[extension] = {sheet.title: [[c.value for c in row] for row in sheet.iter_rows()]
                                           for sheet in book.worksheets}
                for extension in ("xlsx", "ods", "xls"):
                    self.assertEqual(exported[extension], exported["csv"], extension)
        chosen = run("--sheet", "1", os.path.join(folder, "statement.xlsx"))
        self.assertEqual(chosen.returncode, 1)
        self.assertIn(b"Kolom hilang", chosen.stderr)

    def test_one_file_prints_as_before_without_a_statements_list(self):
        _, doc = self.dump(HEADER.encode() + b"A,ID,Stream,2024-01,1,1\n")
        self.assertNotIn("statements", doc)


if __name__ == "__main__":
    REPORT_DUMP, DATA = sys.argv[1], sys.argv[2]
    unittest.main(argv=sys.argv[:1], verbosity=2)
