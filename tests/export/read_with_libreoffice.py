"""Prints what an XLSX workbook holds as LibreOffice reads it (headless, each sheet converted
to CSV), in the same line format as read_workbook.py, every cell as text ("s"):
  sheet <hex name>
  cell  <row> <col> s <hex text>
Exits with 3 when soffice is not installed.
"""
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

SOFFICE = shutil.which("soffice")


def hexed(text):
    return text.encode("utf-8").hex()


def sheet_names(path):
    with zipfile.ZipFile(path) as archive:
        workbook = archive.read("xl/workbook.xml").decode("utf-8")
    names = re.findall(r'<sheet name="([^"]*)"', workbook)
    return [n.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&amp;", "&") for n in names]


def main(path):
    if SOFFICE is None:
        sys.exit(3)
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "book.xlsx")
        shutil.copyfile(path, source)
        # UTF-8 (76), every sheet to its own file (-1), values as stored, not as shown.
        target = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"
        subprocess.run(
            [SOFFICE, "-env:UserInstallation=file://" + os.path.join(work, "profile"), "--headless",
             "--convert-to", target, "--outdir", work, source],
            check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
        out = []
        for name in sheet_names(path):
            out.append(f"sheet\t{hexed(name)}")
            with open(os.path.join(work, f"book-{name}.csv"), newline="", encoding="utf-8") as f:
                for r, row in enumerate(csv.reader(f), start=1):
                    for c, value in enumerate(row, start=1):
                        if value != "":
                            out.append(f"cell\t{r}\t{c}\ts\t{hexed(value)}")
        sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
