"""Opens a workbook with openpyxl and prints what the Excel tests check, as JSON.

Usage: check_workbook.py <file.xlsx> [row ...]
Per sheet: its name, the frozen pane, row heights, column widths, the row count, and the cells of
the rows asked for (default: rows 1 to 3) with their value, type and style.

The workbook is opened read-only and each sheet is parsed only as far as the rows asked for, so a
sheet of 200,000 rows opens in a moment (a full load takes many seconds). The sheet's settings
(view, default row height, columns) come before its rows, so openpyxl's own sheet parser has read
them by the time the first row arrives.
"""
import json
import sys

import openpyxl
from openpyxl.worksheet._reader import WorkSheetParser


def color(c):
    return None if c is None or c.rgb is None else str(c.rgb)[-6:]


def cell_info(cell):
    return {
        "value": cell.value,
        "type": cell.data_type,
        "fill": color(cell.fill.fgColor) if cell.fill.fill_type == "solid" else None,
        "font": cell.font.name,
        "bold": bool(cell.font.bold),
        "size": cell.font.sz,
        "font_color": color(cell.font.color),
        "halign": cell.alignment.horizontal,
        "valign": cell.alignment.vertical,
        "format": cell.number_format,
        "border_top": [cell.border.top.style, color(cell.border.top.color)],
        "border_bottom": [cell.border.bottom.style, color(cell.border.bottom.color)],
        "border_left": [cell.border.left.style, color(cell.border.left.color)],
    }


def sheet_settings(ws):
    src = ws._get_source()
    parser = WorkSheetParser(src, ws._shared_strings)
    header_height = None
    for idx, _ in parser.parse():
        if idx == 1:
            header_height = float(parser.row_dimensions.get("1", {}).get("ht", "nan"))
        break
    src.close()
    view = parser.views.sheetView[0]
    pane = view.pane
    return {
        "freeze": None if pane is None else pane.topLeftCell,
        "pane": None if pane is None else [pane.state, pane.activePane, pane.ySplit, pane.xSplit],
        "gridlines": view.showGridLines is not False,
        "header_height": header_height,
        "default_height": parser.sheet_format.defaultRowHeight,
        "widths": {k: round(float(v["width"]), 2) for k, v in parser.column_dimensions.items()},
    }


def main():
    wb = openpyxl.load_workbook(sys.argv[1], read_only=True)
    rows = [int(r) for r in sys.argv[2:]] or [1, 2, 3]
    out = []
    for ws in wb.worksheets:
        info = {"name": ws.title, "max_row": ws.max_row}
        info.update(sheet_settings(ws))
        info["rows"] = {}
        for r in rows:
            for row in ws.iter_rows(min_row=r, max_row=r):
                info["rows"][str(r)] = [cell_info(c) for c in row]
        out.append(info)
    print(json.dumps(out, default=str))


main()
