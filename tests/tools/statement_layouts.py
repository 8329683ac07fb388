#!/usr/bin/env python3
"""Writes royalty statements in the layouts distributors, aggregators and stores send, each from
ground-truth sales this script holds, with what a load of each must find.

    statement_layouts.py OUT_DIR

OUT_DIR receives one file per layout and expected.json: for each layout its file, the encoding,
delimiter and header line it was written with, the line of its closing total line (or null),
which header holds each statement column (null: the statement does not have it), and the totals
per store and per region, the periods per store and the sales types, all computed from the
ground truth (never from the written text).

The layouts follow how statements are publicly described: the store is a Store, Retailer,
Platform, DSP, Partner, Service or Channel; the region a Country of Sale, Territory, Market or
Country, or absent; units are Quantity, Streams, # Units Sold, Plays or Downloads; the royalty is
the earned, net or payable amount, often beside gross, price, fee or withheld-tax amounts; the
period is a sale month, statement period, reporting period or date; identifiers (ISRC, UPC),
artist, track, label and currency columns stand between them. Files are comma, semicolon or tab
separated, UTF-8 (with or without byte-order mark), Windows-1252 or UTF-16 with a byte-order mark;
some carry title lines above the header or a closing total line, and a sheet saved as CSV pads
its title lines and the empty rows below its table with delimiters; a few write decimal commas,
grouped thousands, currency signs or returns as negative amounts.

Everything is deterministic: each layout draws from its own random stream, seeded by its name.
"""

import csv
import io
import json
import os
import random
import re
import sys
from dataclasses import dataclass, field
from decimal import ROUND_HALF_EVEN, Decimal
from typing import Callable, Optional

# The statement columns a load reports in source.columns, and the role each plays in a sale.
STATEMENT_COLUMNS = {
    "Store Name": "store",
    "Sales Region": "region",
    "Sales Type": "sales_type",
    "Units of Sold": "units",
    "Final Royalty": "royalty",
    "Sales Period": "period",
}
NOT_IN_REPORT = "Not in report"

STORES = ["Northwind Music", "\u00c5ker Ljud", "Caf\u00e9 Sonoro", "Lumen Streams, Inc.", "Blue Heron Audio",
          "\u00d1and\u00fa Discos", "Z\u00fcrich Klang",
          "\u041c\u0443\u0437\u044b\u043a\u0430 \u0421\u0435\u0432\u0435\u0440\u0430",
          "\u97f3\u306e\u68ee Records", "Harbor & Pine Radio"]
COUNTRY_CODES = ["US", "DE", "ID", "BR", "JP", "SE", "FR", "GB", "MX"]
TERRITORIES = ["United States", "Germany", "Indonesia", "Brazil", "C\u00f4te d'Ivoire", "Korea, Republic of",
               "Sweden", "Mexico"]
MARKETS = ["Nordics", "DACH", "Latin America", "Southeast Asia", "North America"]
# (artist, track title, ISRC, UPC, label, release title)
CATALOGUE = [
    ("Mira Vale", "Lantern Street", "QZK6H2400011", "0198765400011", "\u00c5ker Ljud Records", "Lantern Street"),
    ("The Quiet Harbours", "Rivers, Slowly", "QZK6H2400027", "0198765400028", "Tidewater Sounds", "Low Tide"),
    ("Joss Okafor", "Caf\u00e9 at Dawn", "QZK6H2400035", "0198765400035", "Tidewater Sounds", "Early Hours"),
    ("Hana \u014cmori", "\u591c\u306e\u5217\u8eca", "QZK6H2400043", "0198765400042", "Kite Hill",
     "\u591c\u306e\u5217\u8eca"),
    ("L\u00e9a Marchetti", "\"Nocturne\" in Blue", "QZK6H2400051", "0198765400059", "\u00c5ker Ljud Records",
     "Blue Hours"),
]


@dataclass
class Sale:
    """One ground-truth row of a statement."""
    store: str
    region: Optional[str]
    sales_type: Optional[str]
    period: Optional[str]
    units: int
    royalty: Decimal
    extra: dict = field(default_factory=dict)


@dataclass
class Column:
    header: str
    cell: Callable[[Sale], str]
    # The role of a statement column ("store", "units", ...), or None for any other column.
    role: Optional[str] = None
    # The column's text on the closing total line from all sales; None leaves that cell empty.
    total: Optional[Callable[[list], str]] = None


@dataclass
class Layout:
    name: str
    extension: str
    delimiter: str
    encoding: str  # a Python codec: "utf-8", "utf-8-sig", "cp1252", "utf-16"
    columns: list
    sales: list
    newline: str = "\n"
    # Lines above the header, written as they are (without line ends).
    preamble: list = field(default_factory=list)
    # The text of the closing total line's first cell; None: no total line.
    total_label: Optional[str] = None
    # Lines below the table (after the total line), written as they are.
    postamble: list = field(default_factory=list)
    quote_all: bool = False
    final_newline: bool = True
    # Headers the tool resolves without a proposal: a load must be the same with and without one.
    known_headers: bool = False

    @property
    def file_name(self):
        return self.name + self.extension

    @property
    def encoding_name(self):
        return {"utf-8": "UTF-8", "utf-8-sig": "UTF-8", "cp1252": "Windows-1252", "utf-16": "UTF-16"}[self.encoding]

    @property
    def header_line(self):
        return len(self.preamble) + 1

    @property
    def total_line(self):
        return self.header_line + len(self.sales) + 1 if self.total_label is not None else None

    def expected_columns(self):
        by_role = {c.role: c.header for c in self.columns if c.role}
        return {name: by_role.get(role) for name, role in STATEMENT_COLUMNS.items()}

    def has(self, role):
        return any(c.role == role for c in self.columns)

    def text(self):
        out = io.StringIO()
        for line in self.preamble:
            out.write(line + self.newline)
        writer = csv.writer(out, delimiter=self.delimiter, lineterminator=self.newline,
                            quoting=csv.QUOTE_ALL if self.quote_all else csv.QUOTE_MINIMAL)
        writer.writerow([c.header for c in self.columns])
        for sale in self.sales:
            writer.writerow([c.cell(sale) for c in self.columns])
        if self.total_label is not None:
            cells = [c.total(self.sales) if c.total else "" for c in self.columns]
            cells[0] = self.total_label
            writer.writerow(cells)
        for line in self.postamble:
            out.write(line + self.newline)
        text = out.getvalue()
        if not self.final_newline:
            text = text[:-len(self.newline)]
        return text

    def data(self):
        text = self.text()
        if self.encoding == "utf-16":
            return b"\xff\xfe" + text.encode("utf-16-le")
        return text.encode(self.encoding)

    def expected(self):
        """What a load of the file must show, from the ground truth."""
        stores, regions, periods = {}, {}, {}
        for sale in self.sales:
            units, royalty = stores.get(sale.store, (0, Decimal(0)))
            stores[sale.store] = (units + sale.units, royalty + sale.royalty)
            region = sale.region if self.has("region") else NOT_IN_REPORT
            units, royalty = regions.get(region, (0, Decimal(0)))
            regions[region] = (units + sale.units, royalty + sale.royalty)
            periods.setdefault(sale.store, set()).add(sale.period)
        if self.has("sales_type"):
            types = sorted({normalized_sales_type(s.sales_type) for s in self.sales})
        else:
            types = [normalized_sales_type(NOT_IN_REPORT)]
        return {
            "file": self.file_name,
            "encoding": self.encoding_name,
            "delimiter": self.delimiter,
            "header_line": self.header_line,
            "total_line": self.total_line,
            "columns": self.expected_columns(),
            "rows": len(self.sales),
            "known_headers": self.known_headers,
            "stores": {name: {"units": u, "royalty": str(r)} for name, (u, r) in stores.items()},
            "regions": {name: {"units": u, "royalty": str(r)} for name, (u, r) in regions.items()},
            # A store's periods as its summary row lists them: distinct, in code-point order.
            "store_periods": {name: "; ".join(sorted(p)) if self.has("period") else NOT_IN_REPORT
                              for name, p in periods.items()},
            "sales_types": types,
        }


def normalized_sales_type(text):
    """A sales type as the tool normalises it (enough for the ASCII types written here)."""
    return re.sub(r"[\s-]+", "_", text.strip()).upper()


# ---- Number formats -------------------------------------------------------------------------

def places(n):
    return Decimal(1).scaleb(-n)


def money(decimals, comma=False, grouping=False, prefix="", suffix=""):
    """A formatter of amounts with `decimals` places, as a statement writes them."""
    def fmt(value):
        value = Decimal(value).quantize(places(decimals), ROUND_HALF_EVEN)
        text = f"{value:,.{decimals}f}" if grouping else f"{value:.{decimals}f}"
        if comma:
            text = text.replace(",", "\0").replace(".", ",").replace("\0", ".")
        return prefix + text + suffix
    return fmt


def whole(grouping=False):
    return lambda value: f"{value:,}" if grouping else str(value)


# ---- Columns --------------------------------------------------------------------------------

def text_of(role):
    return lambda sale: getattr(sale, role)


def role(header, name):
    return Column(header, text_of(name), role=name)


def units(header, fmt=whole()):
    return Column(header, lambda s: fmt(s.units), role="units", total=lambda sales: fmt(sum(s.units for s in sales)))


def royalty(header, fmt):
    return Column(header, lambda s: fmt(s.royalty), role="royalty",
                  total=lambda sales: fmt(sum((s.royalty for s in sales), Decimal(0))))


def amount(header, key, fmt):
    """An additive money column held in a sale's extras (gross, fee, withheld tax...)."""
    return Column(header, lambda s: fmt(s.extra[key]),
                  total=lambda sales: fmt(sum((s.extra[key] for s in sales), Decimal(0))))


def extra(header, key, fmt=str):
    return Column(header, lambda s: fmt(s.extra[key]))


def constant(header, value):
    return Column(header, lambda s: value)


# ---- Ground truth ---------------------------------------------------------------------------

def encodable(text, encoding):
    try:
        text.encode(encoding)
        return True
    except UnicodeEncodeError:
        return False


def make_sales(rng, count, stores, regions, types, periods, unit_range, rate_range, decimals, encoding="utf-8"):
    """`count` sales over `stores` (each store at least once); royalty = units x a per-unit rate
    drawn from `rate_range` (in millionths), rounded to `decimals` places. `regions`, `types` or
    `periods` may be None for a statement without that column."""
    catalogue = [t for t in CATALOGUE if all(encodable(x, encoding) for x in t)]
    sales = []
    for i in range(count):
        store = stores[i] if i < len(stores) else rng.choice(stores)
        count_units = rng.randint(*unit_range)
        rate = Decimal(rng.randint(*rate_range)) / Decimal(1_000_000)
        artist, track, isrc, upc, label, release = rng.choice(catalogue)
        sales.append(Sale(
            store=store,
            region=rng.choice(regions) if regions else None,
            sales_type=rng.choice(types) if types else None,
            period=rng.choice(periods) if periods else None,
            units=count_units,
            royalty=(count_units * rate).quantize(places(decimals), ROUND_HALF_EVEN),
            extra={"artist": artist, "track": track, "isrc": isrc, "upc": upc, "label": label,
                   "release": release},
        ))
    return sales


def with_gross(sales, share, decimals):
    """Gross revenue of which the royalty is `share`."""
    for s in sales:
        s.extra["gross"] = (s.royalty / share).quantize(places(decimals), ROUND_HALF_EVEN)
    return sales


STREAM_TYPES = ["Stream", "Ad-Supported Stream", "Subscription Stream"]
MIXED_TYPES = ["Stream", "Download", "Ad-Supported Stream"]


# ---- The layouts ----------------------------------------------------------------------------

def known_headers_comma(rng, name):
    m = money(2)
    sales = make_sales(rng, 12, STORES[:4], COUNTRY_CODES[:4], MIXED_TYPES, ["2024-01", "2024-02"],
                       (800, 20000), (2500, 6000), 2)
    cols = [role("Store Name", "store"), role("Sales Region", "region"), role("Sales Type", "sales_type"),
            units("Units of Sold"), royalty("Final Royalty", m), role("Sales Period", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, known_headers=True)


def known_headers_spelled_otherwise_semicolon_bom_crlf(rng, name):
    m = money(4)
    sales = make_sales(rng, 16, [STORES[7], STORES[3], STORES[0]], TERRITORIES, STREAM_TYPES,
                       ["2024-03", "2024-04", "2024-05"], (1, 9000), (2000, 5000), 4)
    cols = [role("STORE NAME", "store"), role("Sales Region", "region"), role("SALES TYPE", "sales_type"),
            extra("ISRC", "isrc"), units("Number of Units Sold"), royalty("Final Royalty (USD)", m),
            role("Sales Period", "period")]
    return Layout(name, ".csv", ";", "utf-8-sig", cols, sales, newline="\r\n", known_headers=True)


def reporting_date_sale_month_store_quantity_withheld_earnings_usd_tab(rng, name):
    m = money(4)
    sales = make_sales(rng, 24, [STORES[0], STORES[2], STORES[3], STORES[8]], COUNTRY_CODES, None,
                       ["2024-01", "2024-02"], (1, 12000), (2500, 5500), 4)
    for s in sales:
        # Mechanical royalties held back on US sales; kept apart from the earnings.
        s.extra["withheld"] = (s.royalty * Decimal("0.09")).quantize(places(4)) if s.region == "US" else Decimal(0)
    cols = [constant("Reporting Date", "2024-04-05"), role("Sale Month", "period"), role("Store", "store"),
            extra("Artist", "artist"), extra("Title", "track"), extra("ISRC", "isrc"), extra("UPC", "upc"),
            units("Quantity"), constant("Team Percentage", "100"), role("Country of Sale", "region"),
            amount("Songwriter Royalties Withheld", "withheld", m), royalty("Earnings (USD)", m)]
    return Layout(name, ".tsv", "\t", "utf-8", cols, sales)


def posted_date_store_name_units_sold_net_sales_total_earned(rng, name):
    m = money(3)
    sales = make_sales(rng, 20, [STORES[4], STORES[1], STORES[3]], COUNTRY_CODES, MIXED_TYPES,
                       ["2024-01", "2024-02", "2024-03"], (5, 9000), (2500, 9000), 3)
    currencies = [("USD", Decimal("1")), ("EUR", Decimal("1.0850")), ("SEK", Decimal("0.0950")),
                  ("JPY", Decimal("0.0067"))]
    for s in sales:
        code, rate = rng.choice(currencies)
        s.extra["currency"], s.extra["rate"] = code, rate
        s.extra["net_sales"] = (s.royalty / rate).quantize(places(4), ROUND_HALF_EVEN)
        s.extra["unit_price"] = (s.extra["net_sales"] / s.units).quantize(places(4), ROUND_HALF_EVEN)
    m4 = money(4)
    cols = [constant("Posted Date", "2024-04-12"), role("Sales Period", "period"), role("Store Name", "store"),
            role("Country Of Sale", "region"), extra("Artist", "artist"), constant("Release Type", "Single"),
            extra("Release Title", "release"), extra("Song Title", "track"), extra("Label", "label"),
            extra("UPC", "upc"), extra("Optional ISRC", "isrc"), role("Sales Type", "sales_type"),
            units("# Units Sold"), extra("Per Unit Price", "unit_price", m4), amount("Net Sales", "net_sales", m4),
            extra("Net Sales Currency", "currency"), extra("Exchange Rate", "rate", m4),
            royalty("Total Earned", m), constant("Currency", "USD")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def sales_month_platform_territory_gross_net_revenue_semicolon_decimal_comma(rng, name):
    m = money(4, comma=True)
    sales = with_gross(make_sales(rng, 30, [STORES[5], STORES[0], STORES[3], STORES[6]], TERRITORIES,
                                  MIXED_TYPES, ["2024-01", "2024-02"], (1, 15000), (2000, 7000), 4),
                       Decimal("0.85"), 4)
    for s in sales:
        s.extra["unit_price"] = (s.extra["gross"] / s.units).quantize(places(4), ROUND_HALF_EVEN)
    cols = [role("Sales Month", "period"), role("Platform", "store"), role("Territory", "region"),
            extra("Label Name", "label"), extra("Artist Name", "artist"), extra("Track Title", "track"),
            extra("ISRC", "isrc"), extra("UPC", "upc"), role("Sales Type", "sales_type"), units("Quantity"),
            constant("Currency", "EUR"), extra("Unit Price", "unit_price", m),
            amount("Gross Revenue", "gross", m), royalty("Net Revenue", m)]
    return Layout(name, ".csv", ";", "utf-8", cols, sales, newline="\r\n")


def reporting_period_partner_country_gross_withheld_tax_payable(rng, name):
    m = money(2)
    sales = make_sales(rng, 18, [STORES[9], STORES[2], STORES[3]], COUNTRY_CODES[:5], MIXED_TYPES,
                       ["2024-03", "2024-06"], (500, 20000), (3000, 6000), 2)
    for s in sales:
        if s.region == "US":
            s.extra["gross"] = (s.royalty / Decimal("0.7")).quantize(places(2), ROUND_HALF_EVEN)
        else:
            s.extra["gross"] = s.royalty
        s.extra["withheld"] = s.extra["gross"] - s.royalty
    cols = [role("Reporting Period", "period"), role("Partner", "store"), role("Country", "region"),
            extra("Artist", "artist"), extra("Album", "release"), extra("Track Title", "track"),
            extra("ISRC", "isrc"), role("Sales Type", "sales_type"), units("Quantity"),
            amount("Gross Amount", "gross", m), amount("Withheld Tax", "withheld", m),
            royalty("Payable Amount", m), constant("Currency", "USD")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def dsp_market_streams_royalty_no_sales_type(rng, name):
    m = money(4)
    sales = make_sales(rng, 15, [STORES[1], STORES[4], STORES[3]], MARKETS, None, ["2024-05", "2024-06"],
                       (10, 40000), (1500, 4500), 4)
    cols = [role("DSP", "store"), role("Market", "region"), extra("Track Title", "track"), extra("ISRC", "isrc"),
            units("Streams"), royalty("Royalty", m), role("Reporting Period", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def statement_period_service_usage_type_plays_royalty_no_region(rng, name):
    m = money(3)
    sales = make_sales(rng, 14, [STORES[9], STORES[6], STORES[3]], None, ["Radio Play", "On-Demand Stream"],
                       ["2024-Q1", "2024-Q2"], (100, 30000), (800, 3000), 3)
    cols = [role("Statement Period", "period"), role("Service", "store"), extra("Artist", "artist"),
            extra("Track Title", "track"), role("Usage Type", "sales_type"), units("Plays"), royalty("Royalty", m)]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def date_channel_country_downloads_price_fee_earnings_with_return(rng, name):
    m = money(2)
    days = [f"2024-02-{d:02d}" for d in (3, 9, 14, 21, 27)]
    sales = make_sales(rng, 16, [STORES[2], STORES[0], STORES[3]], COUNTRY_CODES[:6], None, days,
                       (1, 12), (1, 1), 2)
    for i, s in enumerate(sales):
        price = rng.choice([Decimal("0.99"), Decimal("1.29"), Decimal("9.99")])
        if i == 7:  # a refunded download
            s.units = -1
        gross = price * s.units
        s.royalty = (gross * Decimal("0.80")).quantize(places(2), ROUND_HALF_EVEN)
        s.extra["price"], s.extra["fee"] = price, gross - s.royalty
    cols = [role("Date", "period"), role("Channel", "store"), role("Country", "region"),
            extra("Release Title", "release"), extra("UPC", "upc"), units("Downloads"), extra("Price", "price", m),
            amount("Fee", "fee", m), royalty("Earnings", m), constant("Currency", "USD")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def utf16_bom_tab_crlf_unicode_text(rng, name):
    m = money(4)
    sales = make_sales(rng, 22, [STORES[7], STORES[8], STORES[1], STORES[3]], COUNTRY_CODES, STREAM_TYPES,
                       ["2024-07", "2024-08"], (1, 25000), (2000, 6000), 4)
    cols = [role("Store", "store"), role("Country", "region"), role("Sales Type", "sales_type"),
            extra("Artist", "artist"), extra("Track Title", "track"), units("Quantity"), royalty("Royalty", m),
            role("Sale Month", "period")]
    return Layout(name, ".txt", "\t", "utf-16", cols, sales, newline="\r\n")


def windows1252_semicolon_decimal_comma_euro_sign(rng, name):
    m = money(2, comma=True, suffix=" \u20ac")
    territories = ["Deutschland", "\u00d6sterreich", "Espa\u00f1a", "C\u00f4te d'Ivoire", "France"]
    sales = make_sales(rng, 20, [STORES[1], STORES[2], STORES[5], STORES[3], STORES[6]], territories,
                       MIXED_TYPES, ["2024-01", "2024-02", "2024-03"], (300, 30000), (2500, 6500), 2,
                       encoding="cp1252")
    cols = [role("Retailer", "store"), role("Territory", "region"), role("Sales Type", "sales_type"),
            extra("Track Title", "track"), units("Quantity"), royalty("Net Revenue (\u20ac)", m),
            role("Sale Month", "period")]
    return Layout(name, ".csv", ";", "cp1252", cols, sales, newline="\r\n")


def title_account_blank_lines_retailer_territory_product_type(rng, name):
    m = money(2)
    sales = make_sales(rng, 18, [STORES[3], STORES[0], STORES[5]], TERRITORIES, ["Track", "Album", "Stream"],
                       ["2024-Q1"], (200, 20000), (3000, 9000), 2)
    preamble = ["Royalty Statement", "Account: 100234 - \u00c5ker Ljud Records",
                '"Generated on April 2, 2024"', "Statement Period: 2024-01-01 to 2024-03-31", ""]
    cols = [role("Retailer", "store"), role("Territory", "region"), role("Product Type", "sales_type"),
            extra("Artist", "artist"), extra("Track Title", "track"), units("Quantity"), royalty("Royalty", m),
            role("Statement Period", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, preamble=preamble)


def total_line_under_store_country_of_sale_earnings_usd(rng, name):
    m = money(3)
    sales = make_sales(rng, 16, [STORES[0], STORES[3], STORES[8]], COUNTRY_CODES, MIXED_TYPES,
                       ["2024-09", "2024-10"], (1, 15000), (2000, 6000), 3)
    cols = [role("Store", "store"), role("Country of Sale", "region"), role("Sales Type", "sales_type"),
            units("Quantity"), royalty("Earnings (USD)", m), role("Sale Month", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, newline="\r\n", total_label="Total")


def total_line_under_period_gross_net_revenue_no_final_newline(rng, name):
    m = money(4)
    sales = with_gross(make_sales(rng, 25, [STORES[4], STORES[1], STORES[3], STORES[9]], TERRITORIES,
                                  STREAM_TYPES, ["2024-04", "2024-05"], (1, 30000), (1500, 5000), 4),
                       Decimal("0.70"), 4)
    cols = [role("Reporting Period", "period"), role("Platform", "store"), role("Territory", "region"),
            role("Sales Type", "sales_type"), units("Streams"), amount("Gross Revenue", "gross", m),
            royalty("Net Revenue", m)]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, total_label="Total", final_newline=False)


def title_lines_and_total_tab_service_market_payable_amount(rng, name):
    m = money(4)
    sales = make_sales(rng, 20, [STORES[2], STORES[7], STORES[3]], MARKETS, ["Stream", "Download", "Radio"],
                       ["2024-Q2"], (1, 20000), (1000, 5000), 4)
    preamble = ["Payee: Caf\u00e9 Sonoro Publishing", "Currency: USD", ""]
    cols = [role("Statement Period", "period"), role("Service", "store"), role("Market", "region"),
            role("Transaction Type", "sales_type"), extra("ISRC", "isrc"), units("Plays"),
            royalty("Payable Amount", m), constant("Currency", "USD")]
    return Layout(name, ".txt", "\t", "utf-8", cols, sales, preamble=preamble, total_label="TOTAL")


def sale_month_store_quantity_royalty_no_region_no_type(rng, name):
    m = money(4)
    sales = make_sales(rng, 10, [STORES[1], STORES[3], STORES[7]], None, None, ["2024-01", "2024-02", "2024-03"],
                       (1, 8000), (2000, 5000), 4)
    cols = [role("Sale Month", "period"), role("Store", "store"), extra("Artist", "artist"),
            extra("Track Title", "track"), extra("ISRC", "isrc"), units("Quantity"), royalty("Royalty", m)]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def store_country_streams_earnings_usd_no_period_no_type(rng, name):
    m = money(4)
    sales = make_sales(rng, 9, [STORES[0], STORES[5], STORES[3]], COUNTRY_CODES, None, None,
                       (1, 50000), (1500, 4000), 4)
    cols = [role("Store", "store"), role("Country", "region"), units("Streams"), royalty("Earnings (USD)", m)]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def all_fields_quoted_label_artist_isrc_upc_before_retailer(rng, name):
    m = money(2)
    sales = make_sales(rng, 26, [STORES[3], STORES[2], STORES[8], STORES[4]], TERRITORIES, MIXED_TYPES,
                       ["2024-05", "2024-06"], (100, 30000), (2500, 7000), 2)
    cols = [extra("Label", "label"), extra("Artist", "artist"), extra("Track Title", "track"),
            extra("ISRC", "isrc"), extra("UPC", "upc"), role("Retailer", "store"), role("Country", "region"),
            role("Sales Type", "sales_type"), units("Quantity"), constant("Currency", "USD"),
            royalty("Royalty", m), role("Sale Month", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, newline="\r\n", quote_all=True)


def sep_line_semicolon_dsp_units_sold_net_revenue_numeric_period(rng, name):
    m = money(3)
    sales = make_sales(rng, 17, [STORES[6], STORES[0], STORES[3]], COUNTRY_CODES, STREAM_TYPES,
                       ["202401", "202402", "202403"], (1, 20000), (2000, 6000), 3)
    cols = [role("DSP", "store"), role("Country", "region"), role("Sales Type", "sales_type"),
            units("# Units Sold"), royalty("Net Revenue", m), role("Reporting Period", "period")]
    return Layout(name, ".csv", ";", "utf-8", cols, sales, newline="\r\n", preamble=["sep=;"])


def grouped_thousands_quoted_quantity_net_revenue(rng, name):
    m = money(2, grouping=True)
    sales = make_sales(rng, 21, [STORES[3], STORES[1], STORES[9]], TERRITORIES, MIXED_TYPES,
                       ["2024-10", "2024-11"], (500, 900000), (2000, 6000), 2)
    cols = [role("Retailer", "store"), role("Territory", "region"), role("Sales Type", "sales_type"),
            units("Quantity", whole(grouping=True)), royalty("Net Revenue", m), role("Sale Month", "period")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def snake_case_channel_units_gross_costs_taxes_net_total(rng, name):
    m = money(4)
    sales = with_gross(make_sales(rng, 24, [STORES[0], STORES[7], STORES[3], STORES[2]], COUNTRY_CODES,
                                  ["stream", "download", "ugc"], ["2024-01", "2024-02"], (1, 25000),
                                  (1500, 6000), 4), Decimal("0.80"), 4)
    for s in sales:
        rest = s.extra["gross"] - s.royalty
        s.extra["costs"] = (rest * Decimal("0.6")).quantize(places(4), ROUND_HALF_EVEN)
        s.extra["taxes"] = rest - s.extra["costs"]
        s.extra["unit_price"] = (s.extra["gross"] / s.units).quantize(places(4), ROUND_HALF_EVEN)
    cols = [role("period", "period"), role("channel", "store"), role("country", "region"), role("type", "sales_type"),
            units("units"), extra("unit_price", "unit_price", m), amount("gross_total", "gross", m),
            amount("channel_costs", "costs", m), amount("taxes", "taxes", m), royalty("net_total", m),
            constant("currency", "EUR"), extra("isrc", "isrc"), extra("upc", "upc"), extra("track", "track"),
            extra("display_artist", "artist")]
    return Layout(name, ".csv", ",", "utf-8", cols, sales)


def semicolon_decimal_comma_partner_market_returns(rng, name):
    m = money(2, comma=True)
    sales = make_sales(rng, 19, [STORES[5], STORES[1], STORES[3]], MARKETS, ["Download", "Stream"],
                       ["2024-Q3", "2024-Q4"], (20, 30000), (3000, 7000), 2)
    for i in (4, 11):  # returned downloads
        sales[i].units, sales[i].sales_type = -rng.randint(1, 3), "Download"
        sales[i].royalty = (sales[i].units * Decimal("0.70")).quantize(places(2))
    cols = [role("Statement Period", "period"), role("Partner", "store"), role("Market", "region"),
            role("Sales Type", "sales_type"), extra("Track Title", "track"), units("Quantity"),
            royalty("Royalty", m)]
    return Layout(name, ".csv", ";", "utf-8", cols, sales)


def windows1252_comma_title_line_and_total(rng, name):
    m = money(4)
    sales = make_sales(rng, 13, [STORES[2], STORES[5], STORES[3], STORES[1]], COUNTRY_CODES, MIXED_TYPES,
                       ["2024-06", "2024-07"], (1, 15000), (2000, 6000), 4, encoding="cp1252")
    preamble = ["Relev\u00e9 des ventes \u2013 Caf\u00e9 Sonoro", ""]
    cols = [role("Store", "store"), role("Country of Sale", "region"), role("Type", "sales_type"),
            extra("Artist", "artist"), extra("Track Title", "track"), units("Quantity"), royalty("Royalty", m),
            role("Sale Month", "period")]
    return Layout(name, ".csv", ",", "cp1252", cols, sales, newline="\r\n", preamble=preamble, total_label="Total")


def spreadsheet_saved_title_rows_padded_with_delimiters(rng, name):
    """A sheet with a title block saved as CSV: every row is as wide as the table."""
    m = money(2)
    sales = make_sales(rng, 11, [STORES[9], STORES[1], STORES[3]], COUNTRY_CODES, MIXED_TYPES, ["2024-08"],
                       (300, 20000), (2500, 6000), 2)
    cols = [role("Retailer", "store"), role("Country", "region"), role("Sales Type", "sales_type"),
            extra("Track Title", "track"), units("Quantity"), royalty("Net Revenue", m), role("Sale Month", "period")]
    pad = "," * (len(cols) - 1)
    preamble = ["Sales Report" + pad, "Label: Tidewater Sounds" + pad, pad]
    return Layout(name, ".csv", ",", "utf-8", cols, sales, newline="\r\n", preamble=preamble)


def spreadsheet_saved_total_line_then_empty_rows(rng, name):
    """A sheet whose rows below the total were formatted but left empty: saved as CSV they become
    lines of delimiters alone."""
    m = money(2)
    sales = make_sales(rng, 14, [STORES[0], STORES[5], STORES[3]], TERRITORIES, MIXED_TYPES,
                       ["2024-11", "2024-12"], (300, 20000), (2500, 6000), 2)
    cols = [role("Store", "store"), role("Territory", "region"), role("Sales Type", "sales_type"),
            units("Quantity"), royalty("Earnings (USD)", m), role("Sale Month", "period")]
    pad = "," * (len(cols) - 1)
    return Layout(name, ".csv", ",", "utf-8", cols, sales, newline="\r\n", total_label="Total",
                  postamble=[pad, pad])


LAYOUT_BUILDERS = [
    known_headers_comma,
    known_headers_spelled_otherwise_semicolon_bom_crlf,
    reporting_date_sale_month_store_quantity_withheld_earnings_usd_tab,
    posted_date_store_name_units_sold_net_sales_total_earned,
    sales_month_platform_territory_gross_net_revenue_semicolon_decimal_comma,
    reporting_period_partner_country_gross_withheld_tax_payable,
    dsp_market_streams_royalty_no_sales_type,
    statement_period_service_usage_type_plays_royalty_no_region,
    date_channel_country_downloads_price_fee_earnings_with_return,
    utf16_bom_tab_crlf_unicode_text,
    windows1252_semicolon_decimal_comma_euro_sign,
    title_account_blank_lines_retailer_territory_product_type,
    total_line_under_store_country_of_sale_earnings_usd,
    total_line_under_period_gross_net_revenue_no_final_newline,
    title_lines_and_total_tab_service_market_payable_amount,
    sale_month_store_quantity_royalty_no_region_no_type,
    store_country_streams_earnings_usd_no_period_no_type,
    all_fields_quoted_label_artist_isrc_upc_before_retailer,
    sep_line_semicolon_dsp_units_sold_net_revenue_numeric_period,
    grouped_thousands_quoted_quantity_net_revenue,
    snake_case_channel_units_gross_costs_taxes_net_total,
    semicolon_decimal_comma_partner_market_returns,
    windows1252_comma_title_line_and_total,
    spreadsheet_saved_title_rows_padded_with_delimiters,
    spreadsheet_saved_total_line_then_empty_rows,
]


def layouts():
    """Every layout with its ground truth, the same on every call."""
    return [build(random.Random(build.__name__), build.__name__) for build in LAYOUT_BUILDERS]


def write_corpus(out_dir):
    """Writes every layout's file and expected.json to `out_dir`; returns the expectations, each
    with "path" added."""
    os.makedirs(out_dir, exist_ok=True)
    expectations = {}
    for layout in layouts():
        path = os.path.join(out_dir, layout.file_name)
        with open(path, "wb") as f:
            f.write(layout.data())
        expectations[layout.name] = layout.expected()
    with open(os.path.join(out_dir, "expected.json"), "w", encoding="utf-8") as f:
        json.dump(expectations, f, ensure_ascii=False, indent=1)
    for name, expected in expectations.items():
        expected["path"] = os.path.join(out_dir, expected["file"])
    return expectations


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__.split("\n\n")[1])
    written = write_corpus(sys.argv[1])
    print(f"{len(written)} layouts written to {sys.argv[1]}")
