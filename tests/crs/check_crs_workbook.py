"""Reads a CRS domestic workbook with openpyxl and prints, as JSON, what its test checks: the
sheet names in order, each sheet's heading row and data-row count, the exact sum of the
DataRekening balances (column J) and the DataDomestikInduk cells with their types.

Usage: check_crs_workbook.py <file.xlsx>
"""
import json
import sys
from decimal import Decimal

import openpyxl

wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
out = {"sheets": wb.sheetnames, "headings": {}, "rows": {}}
for ws in wb.worksheets:
    rows = list(ws.iter_rows(values_only=True))
    out["headings"][ws.title] = [v for v in rows[0]] if rows else []
    out["rows"][ws.title] = max(len(rows) - 1, 0)
    if ws.title == "DataRekening":
        total = sum((Decimal(repr(r[9])) for r in rows[1:] if r[9] is not None), Decimal(0))
        out["saldo_sum"] = str(total.quantize(Decimal("0.01")))
    if ws.title == "DataDomestikInduk":
        out["induk"] = [[r[0], r[1], type(r[1]).__name__] for r in rows]
print(json.dumps(out))
