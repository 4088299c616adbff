#!/usr/bin/python3
"""Writes the spreadsheet fixtures of the purchase import tests with
writers of their own (xlwt, openpyxl, odfpy, Python's csv module and
Gnumeric's ssconvert), so the readers are tested against files they did not
make. Run once:
    python3 make_fixtures.py
    (Debian: python3-xlwt python3-openpyxl python3-odf gnumeric)
"""
import csv
import os
import subprocess
import tempfile
from xml.sax.saxutils import escape

HEADER = ["Description", "Price 1 Incl", "Price 2 Incl", "Cost Excl", "Model No", "Qty", "ExtraDescr",
          "Lm Stock No", "Stock No", "Barcode"]
# None: an empty cell; a row of None: a blank row.
SHEETS = {
    "Price list": [HEADER,
                   ["Kettle", 114, 100, 80.125, "KT-200", 2, "steel", "AB12", 500, "6001"],
                   [None] * 10,
                   ["New mug", 20, None, None, "M1", None, None, None, None, None],
                   ["Pen", 11.4, 0, 5, None, 10, None, "PEN1", None, "6002"]],
    "O'Neil's list": [HEADER, ["Tray", 30, 0, 12, None, 1, None, None, None, None]],
    "Bad": [HEADER[:-1],
            ["Cup", 10, 0, 4, None, "abc", None, None, None],
            ["Saucer", 10, 0, 1e12, None, 1, None, None, None]],
}


def xls():
    import xlwt
    book = xlwt.Workbook()
    for name, rows in SHEETS.items():
        sheet = book.add_sheet(name)
        for r, row in enumerate(rows):
            for c, value in enumerate(row):
                if value is not None:
                    sheet.write(r, c, value)
    book.save("prices.xls")


def xlsx():
    import openpyxl
    book = openpyxl.Workbook()
    book.remove(book.active)
    for name, rows in SHEETS.items():
        sheet = book.create_sheet(name)
        for r, row in enumerate(rows, start=1):
            for c, value in enumerate(row, start=1):
                if value is not None:
                    sheet.cell(row=r, column=c, value=value)
    book.save("prices.xlsx")


def ods():
    from odf.opendocument import OpenDocumentSpreadsheet
    from odf.table import Table, TableRow, TableCell
    from odf.text import P
    doc = OpenDocumentSpreadsheet()
    for name, rows in SHEETS.items():
        table = Table(name=name)
        for row in rows:
            tr = TableRow()
            for value in row:
                if value is None:
                    tr.addElement(TableCell())
                elif isinstance(value, str):
                    cell = TableCell(valuetype="string")
                    cell.addElement(P(text=value))
                    tr.addElement(cell)
                else:
                    cell = TableCell(valuetype="float", value=value)
                    cell.addElement(P(text=str(value)))
                    tr.addElement(cell)
            table.addElement(tr)
        doc.spreadsheet.addElement(table)
    doc.save("prices.ods")


def csvs():
    for file, sheet in (("prices.csv", "Price list"), ("bad.csv", "Bad")):
        with open(file, "w", newline="") as f:
            w = csv.writer(f)
            for row in SHEETS[sheet]:
                w.writerow(["" if v is None else v for v in row])


# Prices, costs and quantities worked out by formulas, as Gnumeric writes
# them into an Excel 97-2003 workbook: each formula with its last result.
# Beside them texts long enough to run on over several records of the
# workbook's table of texts, and a date.
FORMULAS = [["Description", "Price 1 Incl", "Cost Excl", "Qty", "ExtraDescr", "Model No", "Since"],
            ["Kettle", "=C2*1.5", "80.125", "=1+1", '="steel "&"grey"', "K\u00e9" * 9000, "45000"],
            ["Pen", "11.4", "=ROUND(11.4/1.15,2)", "3", "=REPT(\"ab\",5000)", "M1", "45000.5"],
            ["Mug", "=10/0", "4", "=TRUE()", "=\"\"", "Z\u00fcrich", "=C2"]]


def formulas_xls():
    cells = []
    for r, row in enumerate(FORMULAS):
        for c, value in enumerate(row):
            kind = "" if value.startswith("=") else \
                ' ValueType="40"' if value.replace(".", "").isdigit() else ' ValueType="60"'
            cells.append('<gnm:Cell Row="%d" Col="%d"%s>%s</gnm:Cell>' % (r, c, kind, escape(value)))
    xml = ('<?xml version="1.0" encoding="UTF-8"?>\n'
           '<gnm:Workbook xmlns:gnm="http://www.gnumeric.org/v10.dtd">'
           '<gnm:SheetNameIndex><gnm:SheetName>Prices</gnm:SheetName></gnm:SheetNameIndex>'
           '<gnm:Sheets><gnm:Sheet><gnm:Name>Prices</gnm:Name>'
           '<gnm:MaxCol>%d</gnm:MaxCol><gnm:MaxRow>%d</gnm:MaxRow>'
           '<gnm:Styles><gnm:StyleRegion startCol="6" startRow="1" endCol="6" endRow="3">'
           '<gnm:Style Format="yyyy-mm-dd hh:mm"/></gnm:StyleRegion></gnm:Styles>'
           '<gnm:Cells>%s</gnm:Cells>'
           '</gnm:Sheet></gnm:Sheets></gnm:Workbook>') % (len(FORMULAS[0]) - 1, len(FORMULAS) - 1, "".join(cells))
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "formulas.gnumeric")
        with open(source, "w") as f:
            f.write(xml)
        subprocess.run(["ssconvert", "--recalc", source, "formulas.xls"], check=True)


xls()
formulas_xls()
xlsx()
ods()
csvs()
