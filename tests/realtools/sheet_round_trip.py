"""The spreadsheet route against the spreadsheets and libraries that people
use: the sheet that dbf2sheet writes, edited and saved by LibreOffice Calc
(headless, through its UNO bridge, in English and in German settings), by
python3-openpyxl and by pandas, and read by xlsx2csv, comes back through
sheet2dbf as the exact table with only the edit, also after a sort by
metal and by chelator.

    sheet_round_trip.py DBF2SHEET SHEET2DBF CONST2DBF DBF2CONST SAMPLE.kdt WORKDIR

The table is the sample's export with the comment of record 1 set to
"α 20°C µM" in code page 437, so that every route carries letters past
ASCII. The edit: ML of record 12 (chelator 2, slot 3) becomes 1.5. Each
table is compared with the expected one in all but its date (bytes 1 to
3), and dbf2const imports one of them.
"""

import os
import pathlib
import shutil
import sys
import threading
import time

import realtools as rt
from office import HANG_SECONDS, connect, end_office, properties, start_office

RECORD, ML_COLUMN = 12, 11          # record 12; column L (A is RECORD)
ML_OFFSET, COMMENTS_OFFSET = 101, 137
COMMENT = "α 20°C µM"
CSV_FILTER = "Text - txt - csv (StarCalc)"
XLSX_FILTER = "Calc MS Excel 2007 XML"


def field(table, record, offset, width, text):
    """The table with one field set to `text`, filled with blanks."""
    at = 513 + 161 * (record - 1) + offset
    data = text.ljust(width).encode("cp437")
    return table[:at] + data + table[at + width:]


def with_office(uno, work, act):
    """`act(desktop, context)` in a headless office of its own, which ends
    whatever happens; a hung call is ended by a watchdog."""
    office, pipe = start_office(work, "sheet_round_trip")
    watchdog = threading.Timer(HANG_SECONDS * 2, end_office, [office])
    watchdog.start()
    try:
        context, desktop = connect(uno, office, pipe)
        act(uno, desktop, context)
        try:
            desktop.terminate()
        except Exception:  # the bridge goes down with the office
            pass
    finally:
        watchdog.cancel()
        end_office(office)


def set_locale(context, locale):
    """The office's own settings, as a user in that country has them."""
    provider = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.configuration.ConfigurationProvider", context)
    access = provider.createInstanceWithArguments(
        "com.sun.star.configuration.ConfigurationUpdateAccess",
        properties(nodepath="/org.openoffice.Setup/L10N"))
    access.setPropertyValue("ooSetupSystemLocale", locale)
    access.commitChanges()


def calc_edits(work):
    """Calc: the cell changed, saved as .xlsx and CSV; then sorted."""
    def act(uno, desktop, context):
        url = lambda name: uno.systemPathToFileUrl(os.path.join(work, name))  # noqa: E731

        def store(document, name, filter_name, options=""):
            document.storeToURL(url(name), properties(FilterName=filter_name,
                                                      FilterOptions=options, Overwrite=True))

        def sort(document, column):
            sheet = document.Sheets.getByIndex(0)
            cells = sheet.getCellRangeByName("A1:P109")
            descriptor = list(cells.createSortDescriptor())
            from com.sun.star.table import TableSortField  # noqa: E402
            key = TableSortField()
            key.Field, key.IsAscending = column, True
            for item in descriptor:
                if item.Name == "SortFields":
                    item.Value = uno.Any("[]com.sun.star.table.TableSortField", (key,))
                if item.Name == "ContainsHeader":
                    item.Value = True
            cells.sort(tuple(descriptor))

        for locale, separator, language in (("en-US", 44, 1033), ("de-DE", 59, 1031)):
            set_locale(context, locale)
            document = desktop.loadComponentFromURL(url("t.xlsx"), "_blank", 0,
                                                    properties(Hidden=True))
            document.Sheets.getByIndex(0).getCellByPosition(ML_COLUMN, RECORD).setValue(1.5)
            # UTF-8 (76), a header row, the cells as shown.
            options = f"{separator},34,76,1,,{language},false,true,true"
            store(document, f"calc_{locale}.xlsx", XLSX_FILTER)
            store(document, f"calc_{locale}.csv", CSV_FILTER, options)
            sort(document, 10)
            store(document, f"calc_{locale}_by_metal.xlsx", XLSX_FILTER)
            sort(document, 1)
            store(document, f"calc_{locale}_by_chelator.csv", CSV_FILTER, options)
            document.close(True)
    return act


def openpyxl_edits(checks, work):
    openpyxl = rt.require_module("openpyxl", "python3-openpyxl")
    book = openpyxl.load_workbook(os.path.join(work, "t.xlsx"))
    sheet = book.worksheets[0]
    checks.equal(sheet.freeze_panes, "A2", "openpyxl: the frozen header row")
    checks.equal(sheet["L2"].number_format, "0.000", "openpyxl: ML's number format")
    checks.equal(sheet["B2"].data_type, "s", "openpyxl: CHELATOR is text")
    checks.equal(sheet["L2"].data_type, "n", "openpyxl: ML is a number")
    kinds = {}
    for validation in sheet.data_validations.dataValidation:
        for cells in str(validation.sqref).split():
            kinds[cells] = (validation.type, validation.operator, validation.formula1,
                            validation.formula2, bool(validation.prompt))
    checks.equal(kinds.get("A2:A109"), ("whole", None, "1", "108", True), "openpyxl: RECORD's check")
    checks.equal(kinds.get("B2:B109"), ("textLength", "lessThanOrEqual", "7", None, True),
                 "openpyxl: CHELATOR's check")
    checks.equal(kinds.get("K2:K109"), ("textLength", "lessThanOrEqual", "3", None, True),
                 "openpyxl: METAL's check")
    checks.equal(kinds.get("P2:P109"), ("textLength", "lessThanOrEqual", "20", None, True),
                 "openpyxl: COMMENTS' check")
    checks.equal(kinds.get("L2:L109"), ("decimal", None, "-9999.999", "99999.999", True),
                 "openpyxl: ML's check")
    checks.equal(len(kinds), 16, "openpyxl: a check on every column")
    sheet.cell(row=RECORD + 1, column=ML_COLUMN + 1).value = 1.5
    book.save(os.path.join(work, "openpyxl.xlsx"))
    # A new workbook as a script writes one: plain values, sorted by
    # chelator, no formats.
    rows = [[cell.value for cell in row] for row in sheet.iter_rows()]
    fresh = openpyxl.Workbook()
    out = fresh.active
    out.append(rows[0])
    for row in sorted(rows[1:], key=lambda r: (r[1] or "", r[0])):
        out.append(row)
    fresh.save(os.path.join(work, "openpyxl_by_chelator.xlsx"))


def pandas_edits(work):
    pandas = rt.require_module("pandas", "python3-pandas")
    frame = pandas.read_csv(os.path.join(work, "t.csv"), keep_default_na=False)
    frame.loc[frame["RECORD"] == RECORD, "ML"] = 1.5
    frame.sort_values("METAL", kind="stable").to_csv(os.path.join(work, "pandas_by_metal.csv"))
    frame.to_csv(os.path.join(work, "pandas_de.csv"), sep=";", decimal=",", index=False)
    book = pandas.read_excel(os.path.join(work, "t.xlsx"), keep_default_na=False)
    book.loc[book["RECORD"] == RECORD, "ML"] = 1.5
    book.sort_values("CHELATOR", kind="stable").to_csv(
        os.path.join(work, "pandas_xlsx.csv"), index=False)


def main(argv):
    dbf2sheet, sheet2dbf, const2dbf, dbf2const, sample, work = map(os.path.abspath, argv[1:7])
    uno = rt.require_module("uno", "python3-uno")
    xlsx2csv = rt.require_program("xlsx2csv", "xlsx2csv")
    checks = rt.Checks("spreadsheet round trip")
    rt.fresh_directory(work)
    shutil.copy(sample, os.path.join(work, "sample.kdt"))
    ok, said = rt.export(const2dbf, "sample.kdt", "export.dbf", work)
    if not checks.check(ok, f"const2dbf: {said}"):
        checks.finish()
    table = pathlib.Path(work, "export.dbf").read_bytes()
    table = field(table, 1, COMMENTS_OFFSET, 24, COMMENT)
    pathlib.Path(work, "t.dbf").write_bytes(table)
    edited = field(table, RECORD, ML_OFFSET, 9, "1.500".rjust(9))
    for out in ("t.xlsx", "t.csv"):
        done = rt.run([dbf2sheet, "t.dbf", out], cwd=work)
        if not checks.equal(done.returncode, 0, f"dbf2sheet {out}: {rt.text(done)}"):
            checks.finish()

    started = time.monotonic()
    with_office(uno, work, calc_edits(work))
    print(f"LibreOffice: {time.monotonic() - started:.1f} s")
    openpyxl_edits(checks, work)
    pandas_edits(work)
    done = rt.run([xlsx2csv, "t.xlsx", "xlsx2csv.csv"], cwd=work)
    checks.equal(done.returncode, 0, f"xlsx2csv: {rt.text(done)}")

    cases = [(name, edited) for name in (
        "calc_en-US.xlsx", "calc_en-US.csv", "calc_en-US_by_metal.xlsx",
        "calc_en-US_by_chelator.csv", "calc_de-DE.xlsx", "calc_de-DE.csv",
        "calc_de-DE_by_metal.xlsx", "calc_de-DE_by_chelator.csv", "openpyxl.xlsx",
        "openpyxl_by_chelator.xlsx", "pandas_by_metal.csv", "pandas_de.csv",
        "pandas_xlsx.csv")]
    cases += [("xlsx2csv.csv", table), ("t.xlsx", table), ("t.csv", table)]
    for name, want in cases:
        out = name.replace(".", "_") + ".dbf"
        done = rt.run([sheet2dbf, name, out], cwd=work)
        if not checks.equal(done.returncode, 0, f"sheet2dbf {name}: {rt.text(done)}"):
            continue
        got = pathlib.Path(work, out).read_bytes()
        differ = [n for n, (x, y) in enumerate(zip(got, want)) if x != y and n not in (1, 2, 3)]
        checks.check(len(got) == len(want) and not differ,
                     f"{name}: {len(got)} bytes, differing at {differ[:10]} "
                     f"(record {(differ[0] - 513) // 161 + 1 if differ else '-'})")
    ok, said = rt.import_table(dbf2const, "calc_de-DE_by_chelator_csv.dbf", "c.kdt", work)
    checks.check(ok, f"dbf2const of Calc's German CSV: {said}")
    checks.finish()


if __name__ == "__main__":
    main(sys.argv)
