"""Prints what an independent reader sees in a workbook, one tab-separated line per item:
sheets, active sheet, cells (value, number format, font, size, fill, alignment), row
heights in points and column widths in characters. Numbers are printed in hexadecimal
so that they compare exactly."""
import sys


def number(v):
    return float(v).hex()


def dump_xlsx(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    print("sheets\t" + "|".join(book.sheetnames))
    print("active\t" + book.active.title)
    for ws in book.worksheets:
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                value = c.value if isinstance(c.value, str) else number(c.value)
                fill = c.fill.fgColor.rgb[-6:] if c.fill.fill_type == "solid" else "none"
                print("\t".join(["cell", ws.title, c.coordinate, value, c.number_format,
                                 str(c.font.name), str(float(c.font.sz)), fill,
                                 str(c.alignment.horizontal or "general"),
                                 str(c.alignment.vertical or "bottom")]))
        for r, d in ws.row_dimensions.items():
            if d.height is not None:
                print("\t".join(["row", ws.title, str(r - 1), str(d.height)]))
        for k, d in ws.column_dimensions.items():
            if d.customWidth:
                for col in range(d.min, d.max + 1):
                    print("\t".join(["col", ws.title, str(col - 1), str(d.width)]))


def dump_xls(path):
    import xlrd
    from xlrd.formula import cellname
    book = xlrd.open_workbook(path, formatting_info=True)
    print("sheets\t" + "|".join(book.sheet_names()))
    active = [s.name for s in book.sheets() if s.sheet_selected]
    print("active\t" + (active[0] if active else ""))
    horizontal = {0: "general", 2: "center", 3: "right"}
    vertical = {0: "top", 1: "center", 2: "bottom"}
    for s in book.sheets():
        for r in range(s.nrows):
            for c in range(s.ncols):
                cell = s.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                xf = book.xf_list[cell.xf_index]
                font = book.font_list[xf.font_index]
                value = number(cell.value) if cell.ctype == xlrd.XL_CELL_NUMBER else cell.value
                fill = "none"
                if xf.background.fill_pattern == 1:
                    rgb = book.colour_map[xf.background.pattern_colour_index]
                    fill = "%02X%02X%02X" % rgb
                print("\t".join(["cell", s.name, cellname(r, c), value,
                                 book.format_map[xf.format_key].format_str, font.name,
                                 str(font.height / 20.0), fill,
                                 horizontal.get(xf.alignment.hor_align, "?"),
                                 vertical.get(xf.alignment.vert_align, "?")]))
        for r, info in s.rowinfo_map.items():
            if info.height_mismatch:
                print("\t".join(["row", s.name, str(r), str(info.height / 20.0)]))
        for c, info in s.colinfo_map.items():
            print("\t".join(["col", s.name, str(c), str(info.width / 256.0)]))


path = sys.argv[1]
(dump_xlsx if path.lower().endswith(".xlsx") else dump_xls)(path)
