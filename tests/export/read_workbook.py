"""Prints what an XLSX workbook holds, read with openpyxl, for the export tests.

One line per item, tab-separated, texts as hex of their UTF-8 bytes so that any character
survives the trip:
  part  <hex name>  <uncompressed size>        every member of the zip container
  sheet <hex name>                              each worksheet, in workbook order
  cell  <row> <col> <type> <value>              each non-empty cell of the sheet above (1-based);
                                                type is openpyxl's data type: n number (value as
                                                repr of a float), s text, f formula, b, d, e

Texts are decoded as XLSX readers decode them: `_xHHHH_` is the character U+HHHH. openpyxl
3.0.9 leaves that decoding out for inline strings (the form our workbooks use) and returns the
stored form, so this script applies openpyxl's own decoder, openpyxl.utils.escape.unescape.
"""
import sys
import zipfile

import openpyxl
from openpyxl.utils.escape import unescape


def hexed(text):
    return text.encode("utf-8").hex()


def main(path):
    out = []
    with zipfile.ZipFile(path) as archive:
        for info in archive.infolist():
            out.append(f"part\t{hexed(info.filename)}\t{info.file_size}")
    book = openpyxl.load_workbook(path)
    for sheet in book.worksheets:
        out.append(f"sheet\t{hexed(sheet.title)}")
        for row in sheet.iter_rows():
            for cell in row:
                if cell.value is None:
                    continue
                if cell.data_type == "n":
                    value = repr(float(cell.value))
                elif cell.data_type == "s":
                    value = hexed(unescape(cell.value))
                else:
                    value = hexed(str(cell.value))
                out.append(f"cell\t{cell.row}\t{cell.column}\t{cell.data_type}\t{value}")
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
