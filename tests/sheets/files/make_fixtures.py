#!/usr/bin/python3
"""Writes the spreadsheet fixtures of the purchase import tests with
writers of their own (xlwt, openpyxl, odfpy and Python's csv module), so
the readers are tested against files they did not make. Run once:
    python3 make_fixtures.py   (Debian: python3-xlwt python3-openpyxl python3-odf)
"""
import csv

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


xls()
xlsx()
ods()
csvs()
