#!/usr/bin/env python3
"""Writes a varied corpus of delimited files, each with the delimiter it was written with, to
measure delimiter detection.

    generate_corpus.py OUT_DIR [COUNT] [SEED]

OUT_DIR receives COUNT files (default 600), then COUNT // 6 files of the harder kinds below, and
labels.tsv: one line per file, "name<TAB>delimiter", the delimiter written as in JSON ("\\t" for a
tab, "\\u00a7" for a section sign). Files that hold a single column are labelled with the delimiter
that detection's fallback gives for them (tab, then ';', then ','), or U+001F when their values hold
commas under a header without one (detection then names a character the file does not hold).

The harder kinds come from a random stream of their own, so the first COUNT files stay the same
for a seed whether or not they are written: delimiters beyond ASCII punctuation (section sign,
broken bar, not sign, bullet, U+001F, U+0001, ...), blank-separated tables whose text values are
quoted, one column of values holding commas, and ':' files whose fields hold commas.

The files vary what real exports vary: delimiter (the usual four and a few rare ones), quoting
(minimal, all fields, text fields, none), decimal style (US, comma decimals, grouped thousands,
currencies), column types (dates in several styles, timestamps, times, URLs, e-mail addresses,
phone numbers, titles with apostrophes, prose with commas and semicolons, names written
"Last, First"), header or none, length (header only up to past the 4096-character sample),
line ends (LF, CRLF, CR), a byte-order mark, blank lines, a title line above the table,
trailing delimiters, missing values, and quoted line breaks.
"""

import json
import os
import random
import sys

WORDS = ("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima mike november oscar "
         "papa quebec romeo sierra tango uniform victor whiskey xray yankee zulu store region music "
         "stream download radio premium free trial family student spotify deezer tidal apple youtube "
         "amazon napster anghami joox melon pandora soundcloud").split()
TITLES = ["Rock 'n' Roll", "Don't Stop Me Now", "L'amour toujours", "Rock 'n' Roll Star", "It's My Life",
          "Sweet Child o' Mine", "Hey Jude", "Bohemian Rhapsody", "Cinta (Remix)", "Lagu Rindu - Live",
          "Caf\u00e9 del Mar", "\u6771\u4eac\u30bf\u30ef\u30fc", "Stra\u00dfenbahn", "Gangnam Style!", "99 Luftballons",
          "A-Ha: Take On Me", "Hello, Goodbye", "Me & You", "50/50", "The 1975"]
REGIONS = ["ID", "US", "GB", "DE", "FR", "NA", "JP", "BR", "MY", "SG", "Indonesia", "United States",
           "Korea, Republic of", "Bosnia and Herzegovina", "C\u00f4te d'Ivoire"]
FIRST = ["John", "Jane", "Budi", "Siti", "Ahmad", "Maria", "Jos\u00e9", "Chen", "Olga", "Pierre"]
LAST = ["Smith", "Doe", "Santoso", "Rahman", "Garcia", "M\u00fcller", "O'Brien", "Nguyen", "Kim", "Dubois"]
PROSE = ["<b>Top</b> seller", "=SUM(B2:B9)", "{\"k\": 1}", "Paid in full; no dispute", "Late fee applies, see note", "Check address: Jl. Sudirman 1",
         "OK", "Pending review", "Refund issued (partial)", "see https://example.com/a?b=1",
         "Contains commas, semicolons; and colons: all", "Note - revised 2024/01/05", "n/a"]


def fmt_number(rnd, x, style, decimals=2):
    s = f"{x:,.{decimals}f}" if style.get("group") else f"{x:.{decimals}f}"
    if style.get("comma_decimal"):
        s = s.replace(",", "\0").replace(".", ",").replace("\0", ".")
    return s


def column_kinds(rnd, delimiter, comma_decimal):
    kinds = ["int", "float", "money", "pct", "date_iso", "date_dmy", "date_mdy", "date_ymd_slash",
             "timestamp", "time", "word", "words", "title", "region", "name_last_first", "prose", "url",
             "email", "phone", "code", "bool", "period", "sci", "ip", "zip", "empty_often"]
    return kinds


def make_value(rnd, kind, style, row):
    if kind == "int":
        return str(rnd.choice([rnd.randint(0, 99), rnd.randint(0, 99999), rnd.randint(-500, 500)]))
    if kind == "float":
        return fmt_number(rnd, rnd.uniform(-1000, 100000), style, rnd.choice([1, 2, 4]))
    if kind == "money":
        v = fmt_number(rnd, rnd.uniform(0, 50000), style)
        return rnd.choice([style.get("currency", "$") + v, v + " " + style.get("currency_code", "EUR"), v])
    if kind == "pct":
        return fmt_number(rnd, rnd.uniform(0, 100), style, 1) + "%"
    if kind == "sci":
        return f"{rnd.uniform(-1, 1) * 10 ** rnd.randint(-8, 8):.3e}"
    y, m, d = rnd.randint(1990, 2030), rnd.randint(1, 12), rnd.randint(1, 28)
    if kind == "date_iso":
        return f"{y:04d}-{m:02d}-{d:02d}"
    if kind == "date_dmy":
        return f"{d:02d}.{m:02d}.{y:04d}"
    if kind == "date_mdy":
        return f"{m}/{d}/{y % 100:02d}" if rnd.random() < 0.5 else f"{m:02d}/{d:02d}/{y}"
    if kind == "date_ymd_slash":
        return f"{y}/{m:02d}/{d:02d}"
    if kind == "period":
        return rnd.choice([f"{y}-{m:02d}", f"{y}{m:02d}", f"Q{rnd.randint(1, 4)} {y}", f"{m:02d}/{y}"])
    hh, mm, ss = rnd.randint(0, 23), rnd.randint(0, 59), rnd.randint(0, 59)
    if kind == "timestamp":
        return rnd.choice([f"{y}-{m:02d}-{d:02d} {hh:02d}:{mm:02d}:{ss:02d}",
                           f"{y}-{m:02d}-{d:02d}T{hh:02d}:{mm:02d}:{ss:02d}Z",
                           f"{y}-{m:02d}-{d:02d}T{hh:02d}:{mm:02d}:{ss:02d}.{rnd.randint(0, 999):03d}+07:00",
                           f"{d:02d}/{m:02d}/{y} {hh:02d}:{mm:02d}"])
    if kind == "time":
        return rnd.choice([f"{hh:02d}:{mm:02d}", f"{hh:02d}:{mm:02d}:{ss:02d}", f"{hh % 12 + 1}:{mm:02d} PM"])
    if kind == "word":
        return rnd.choice(WORDS).capitalize()
    if kind == "words":
        return " ".join(rnd.choice(WORDS) for _ in range(rnd.randint(1, 4))).title()
    if kind == "title":
        return rnd.choice(TITLES)
    if kind == "region":
        return rnd.choice(REGIONS)
    if kind == "name_last_first":
        return f"{rnd.choice(LAST)}, {rnd.choice(FIRST)}"
    if kind == "prose":
        return rnd.choice(PROSE)
    if kind == "url":
        return f"https://www.{rnd.choice(WORDS)}.com/{rnd.choice(WORDS)}/{rnd.randint(1, 999)}?id={rnd.randint(1, 99)}"
    if kind == "email":
        return f"{rnd.choice(FIRST).lower()}.{rnd.choice(WORDS)}@{rnd.choice(WORDS)}.com"
    if kind == "phone":
        return rnd.choice([f"+62 21 {rnd.randint(1000000, 9999999)}", f"({rnd.randint(200, 999)}) 555-{rnd.randint(1000, 9999)}",
                           f"555-{rnd.randint(100, 999)}-{rnd.randint(1000, 9999)}"])
    if kind == "code":
        return rnd.choice([f"ID{rnd.randint(1000, 99999)}", f"{rnd.choice('ABCDEFGH')}-{rnd.randint(10, 99)}",
                           f"USRC1{rnd.randint(1000000, 9999999)}", f"{rnd.randint(0, 999):05d}"])
    if kind == "bool":
        return rnd.choice(["true", "false", "TRUE", "FALSE", "Yes", "No", "0", "1"])
    if kind == "ip":
        return ".".join(str(rnd.randint(0, 255)) for _ in range(4))
    if kind == "zip":
        return rnd.choice([f"{rnd.randint(10000, 99999)}", f"{rnd.randint(10000, 99999)}-{rnd.randint(1000, 9999)}"])
    if kind == "empty_often":
        return "" if rnd.random() < 0.7 else str(rnd.randint(1, 9))
    raise ValueError(kind)


def header_name(rnd, kind, i):
    names = {
        "int": ["Units", "Qty", "Count", "Plays", "id"], "float": ["Amount", "Value", "Royalty", "Net"],
        "money": ["Price", "Revenue (EUR)", "Gross"], "pct": ["Share", "Rate %"], "sci": ["Ratio"],
        "date_iso": ["Date", "sale_date"], "date_dmy": ["Datum"], "date_mdy": ["Date"],
        "date_ymd_slash": ["Tanggal"], "period": ["Sales Period", "Period"], "timestamp": ["Timestamp", "created_at"],
        "time": ["Time"], "word": ["Store", "Store Name", "Type"], "words": ["Description", "Product"],
        "title": ["Title", "Track Title"], "region": ["Region", "Sales Region", "Country"],
        "name_last_first": ["Name", "Artist"], "prose": ["Notes", "Comment"], "url": ["URL", "link"],
        "email": ["Email", "e-mail"], "phone": ["Phone"], "code": ["ISRC", "Code", "SKU"], "bool": ["Active"],
        "ip": ["IP"], "zip": ["Zip"], "empty_often": ["Extra", "Unused"],
    }
    name = rnd.choice(names[kind])
    style = rnd.random()
    if style < 0.2:
        return name.upper().replace(" ", "_")
    if style < 0.3:
        return name.lower().replace(" ", "_")
    return name


def needs_quotes(value, delimiter):
    return delimiter in value or '"' in value or "\n" in value or (delimiter == " " and " " in value)


def quote(value):
    return '"' + value.replace('"', '""') + '"'


def render(rnd, rows, delimiter, quoting, is_text_col):
    lines = []
    for r, row in enumerate(rows):
        out = []
        for c, v in enumerate(row):
            if quoting == "all" or (quoting == "text" and (is_text_col[c] or r == 0) and v != "") or needs_quotes(v, delimiter):
                out.append(quote(v))
            else:
                out.append(v)
        lines.append(delimiter.join(out))
    return lines


TEXT_KINDS = {"word", "words", "title", "region", "name_last_first", "prose", "url", "email", "code", "bool"}


def make_table_file(rnd, index, forced_delimiter=None, forced_quoting=None):
    r = rnd.random() if forced_delimiter is None else None
    if forced_delimiter is not None:
        delimiter = forced_delimiter
    elif r < 0.50:
        delimiter = ","
    elif r < 0.66:
        delimiter = ";"
    elif r < 0.80:
        delimiter = "\t"
    elif r < 0.90:
        delimiter = "|"
    else:
        delimiter = rnd.choice([":", "^", "~", "#", "!", "*", "$", " ", " ", " "])
    comma_decimal = delimiter != "," and rnd.random() < 0.5
    style = {"comma_decimal": comma_decimal, "group": rnd.random() < 0.25,
             "currency": rnd.choice(["$", "\u20ac", "Rp ", "\u00a3"]), "currency_code": rnd.choice(["EUR", "USD", "IDR"])}
    ncols = rnd.choice([2, 2, 3, 3, 4, 5, 6, 8, 10, 15, 25])
    kinds = column_kinds(rnd, delimiter, comma_decimal)
    if delimiter == " ":
        kinds = ["int", "float", "word", "date_iso", "code", "bool", "time"]
        style["group"] = False
    cols = [rnd.choice(kinds) for _ in range(ncols)]
    quoting = rnd.choice(["minimal", "minimal", "minimal", "all", "text", "none"])
    if delimiter == " ":
        quoting = "none"
    if forced_quoting is not None:
        quoting = forced_quoting
        if delimiter == " ":
            # Quoted blank-separated tables, as statistics packages write them: text in quotes.
            kinds = ["word", "words", "region", "title", "int", "float", "date_iso", "bool"]
            cols = [rnd.choice(kinds) for _ in range(ncols)]
    nrows = rnd.choice([0, 1, 1, 2, 3, 3, 5, 8, 15, 40, 100, 300])
    if delimiter == " ":
        # A single line of words is a one-column file as much as a blank-separated one.
        nrows = max(nrows, 3)
    header = rnd.random() < 0.85 or nrows == 0
    # Blank-separated tables cannot show an empty value.
    missing = 0.0 if delimiter == " " else rnd.choice([0.0, 0.0, 0.02, 0.1])
    rows = []
    if header:
        names = [header_name(rnd, k, i) for i, k in enumerate(cols)]
        if quoting == "none":
            names = [n.replace(delimiter, "_") for n in names]
        rows.append(names)
    for i in range(nrows):
        row = []
        for k in cols:
            v = "" if rnd.random() < missing else make_value(rnd, k, style, i)
            if quoting == "none":
                # Without quoting, a writer cannot put its delimiter in a value.
                v = v.replace(delimiter, "/" if delimiter != "/" else "-")
            row.append(v)
        rows.append(row)
    if quoting != "none" and rnd.random() < 0.08 and nrows > 0:
        c = rnd.randrange(ncols)
        rows[-1 if nrows == 1 else 1][c] = "first line\nsecond line"
    if rnd.random() < 0.1 and len(rows) > 2:
        # Ragged: some records stop early, as hand-edited files do.
        for row in rows[1:]:
            if rnd.random() < 0.2 and len(row) > 1:
                del row[rnd.randrange(1, len(row)):]
    is_text_col = [k in TEXT_KINDS for k in cols]
    lines = render(rnd, rows, delimiter, quoting, is_text_col)
    if rnd.random() < 0.08:
        lines = [l + delimiter for l in lines]
    if rnd.random() < 0.06:
        lines.insert(0, "")
    if rnd.random() < 0.05 and len(lines) > 3:
        lines.insert(2, "")
    if rnd.random() < 0.04:
        lines.insert(0, rnd.choice(["Royalty report 2024", "Generated: 2024-01-05 12:30", "Sales report for Q1"]))
    if rnd.random() < 0.03:
        lines[0:0] = ["# exported by the store portal", "# all amounts in EUR"]
    newline = rnd.choice(["\n", "\n", "\n", "\r\n", "\r\n", "\r"])
    text = newline.join(lines) + (newline if rnd.random() < 0.85 else "")
    if rnd.random() < 0.1:
        text = "\ufeff" + text
    desc = {"\t": "tab", " ": "blank"}.get(delimiter, f"x{ord(delimiter):02x}")
    if forced_quoting is not None and delimiter == " ":
        desc = "quoted_blank"
    name = f"{index:04d}_{desc}_{ncols}c_{nrows}r_{quoting}{'_eu' if comma_decimal else ''}.csv"
    return name, text, delimiter


def fallback(text):
    sample = text.lstrip("\ufeff")[:4096]
    return "\t" if "\t" in sample else ";" if ";" in sample else ","


def make_single_column_file(rnd, index):
    kind = rnd.choice(["word", "int", "title", "date_iso", "float", "words"])
    rows = [header_name(rnd, kind, 0)] + [make_value(rnd, kind, {"comma_decimal": False}, i) for i in range(rnd.choice([0, 1, 3, 10, 50]))]
    text = "\n".join(quote(v) if "," in v else v for v in rows) + "\n"
    return f"{index:04d}_single_column_{kind}.csv", text, fallback(text)


RARE_DELIMITERS = ["\u00a7", "\u00a6", "\u00ac", "\u2022", "\u001f", "\u0001", "\u001e", "\u00b7", "\u2016", "\u00a4"]


def make_one_column_with_commas(rnd, index):
    kind = rnd.choice(["grouped", "grouped", "name", "comma_decimal"])
    header = rnd.choice({"grouped": ["Amount", "Total", "Royalty"], "name": ["Artist", "Name"],
                         "comma_decimal": ["Betrag", "Royalty"]}[kind])
    rows = [header]
    for _ in range(rnd.choice([1, 2, 3, 10, 50])):
        if kind == "grouped":
            rows.append(f"{rnd.uniform(1000, 9999999):,.2f}")
        elif kind == "name":
            rows.append(f"{rnd.choice(LAST)}, {rnd.choice(FIRST)}" if rnd.random() < 0.7 else rnd.choice(FIRST))
        else:
            rows.append(f"{rnd.uniform(0, 999):.2f}".replace(".", ","))
    text = "\n".join(rows) + "\n"
    return f"{index:04d}_one_column_commas_{kind}.csv", text, "\u001f"


def make_colon_with_commas(rnd, index):
    """A ':' file whose names, amounts and notes hold commas."""
    ncols = rnd.choice([3, 4, 5, 6])
    kinds = ["name_last_first", "int", "money", "region", "prose", "date_iso", "word"]
    cols = ["name_last_first"] + [rnd.choice(kinds) for _ in range(ncols - 1)]
    style = {"group": True, "currency": "$", "currency_code": "USD"}
    rows = [[header_name(rnd, k, i) for i, k in enumerate(cols)]]
    for i in range(rnd.choice([1, 2, 3, 5, 15, 40])):
        rows.append([make_value(rnd, k, style, i).replace(":", "/") for k in cols])
    quoting = rnd.choice(["minimal", "none"])
    lines = render(rnd, rows, ":", quoting, [k in TEXT_KINDS for k in cols])
    return f"{index:04d}_colon_commas_{ncols}c_{len(rows) - 1}r_{quoting}.csv", "\n".join(lines) + "\n", ":"


def make_harder_file(rnd, index):
    kind = rnd.choice(["rare", "rare", "quoted_blank", "one_column_commas", "colon_commas"])
    if kind == "rare":
        return make_table_file(rnd, index, forced_delimiter=rnd.choice(RARE_DELIMITERS))
    if kind == "quoted_blank":
        return make_table_file(rnd, index, forced_delimiter=" ", forced_quoting=rnd.choice(["text", "text", "all"]))
    if kind == "one_column_commas":
        return make_one_column_with_commas(rnd, index)
    return make_colon_with_commas(rnd, index)


def main():
    out_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 600
    seed = int(sys.argv[3]) if len(sys.argv) > 3 else 20240105
    rnd = random.Random(seed)
    os.makedirs(out_dir, exist_ok=True)
    labels = []
    for i in range(count):
        name, text, delimiter = (make_single_column_file if rnd.random() < 0.03 else make_table_file)(rnd, i)
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        labels.append(f"{name}\t{json.dumps(delimiter)}")
    harder = random.Random(seed + 1)
    for i in range(count, count + count // 6):
        name, text, delimiter = make_harder_file(harder, i)
        with open(os.path.join(out_dir, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
        labels.append(f"{name}\t{json.dumps(delimiter)}")
    with open(os.path.join(out_dir, "labels.tsv"), "w", encoding="utf-8") as f:
        f.write("\n".join(labels) + "\n")


if __name__ == "__main__":
    main()
