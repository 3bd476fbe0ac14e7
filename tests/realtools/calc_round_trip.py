"""The exported sample table edited and saved by LibreOffice Calc, run
headless and driven through its UNO bridge (Debian's libreoffice-calc-nogui
and python3-uno), then mended by dbfcheck and imported by dbf2const.

    calc_round_trip.py CONST2DBF DBF2CONST DBFCHECK SAMPLE.kdt WORKDIR

The sample's comment of chelator 2, metal slot 3 is first made one of
code page 437's own characters, "α 20°C µM" (bytes E0h and F8h and E6h), so that
the code page shows. Calc opens the table in code page 437 by the token
that names it, IBMPC_437 ("Western Europe (DOS/OS2-437/US)"), ML of record
12 (chelator 2, metal slot 3) becomes 1.5 and H2 of record 10 (chelator 2's
first record) 6.5, and the table is saved in the dBase format. What Calc
writes is printed (size, the byte after the records, the year and language
bytes): dbf2const refuses it, dbfcheck finds why and --repair mends it,
dbfcheck --against the constants file lists those two numbers as the only
changes, and the constants that dbf2const then imports differ from the
sample in those two numbers alone.

Opened and saved with the token IBM_437 instead, which Calc does not know
(it then reads the table as UTF-8), the comment is saved as U+FFFD's bytes
EF BF BD: dbfcheck finds that, --repair refuses the table, and the change
report shows the comment changed. The test fails if either code page
gives the other's outcome.

Sorted by metal (column J) in Calc, EDTA's Sr edited where it then stands,
and saved: dbfcheck alone refuses to mend the scrambled records (it points
to --against), and against the constants file puts every record back, the
change report naming that one edit alone.

LibreOffice Base's dBase driver, through the same office, updates ML of
record 12 in place in a copy of the export: the file keeps its 17901
bytes and its header, only that field changes, dbfcheck finds nothing and
dbf2const imports the new value.
"""

import os
import shutil
import sys
import threading
from fractions import Fraction

import realtools as rt
from office import HANG_SECONDS, connect, end_office, properties, start_office

RECORD_ML, COLUMN_ML = 12, 10  # row 12 of the sheet (row 0 holds the names), column K
RECORD_H2, COLUMN_H2 = 10, 2   # column C
COLUMN_METAL = 9               # column J
NEW_ML, NEW_H2 = Fraction(3, 2), Fraction(13, 2)
# In the constants file: chelator 2's record, H2 and ML of slot 3.
CHELATOR_BASE = 497
H2_AT = CHELATOR_BASE + 8 + 6
ML_AT = CHELATOR_BASE + 92 + 6 * 2
FILTER = "dBase"
CODE_PAGE = "IBMPC_437"
# A token that Calc does not know, and so reads the table as UTF-8.
UNKNOWN_CODE_PAGE = "IBM_437"
COMMENT_AT = CHELATOR_BASE + 308 + 21 * 2  # the length byte of slot 3's comment
COMMENT = "α 20°C µM".encode("cp437").ljust(20)
# How long Calc may take to start or to end before it counts as hung: a
# bound for a loaded machine, never a measure of speed.
def update_in_base(uno, context, work, table):
    """ML of record 12 (EDTA's third metal, Sr, in the sample) set to 1.5
    by SQL through the dBase driver, on the table in place; the number of
    records changed."""
    drivers = context.ServiceManager.createInstanceWithContext(
        "com.sun.star.sdbc.DriverManager", context)
    connection = drivers.getConnectionWithInfo(
        "sdbc:dbase:" + uno.systemPathToFileUrl(work), properties(CharSet="IBM437"))
    layer = os.path.splitext(table)[0]
    try:
        statement = connection.createStatement()
        return statement.executeUpdate(
            f'UPDATE "{layer}" SET "ML" = 1.5 WHERE "CHELATOR" = \'EDTA\' AND "METAL" = \'Sr\'')
    finally:
        connection.close()


def sort_by_metal(uno, sheet):
    """The 108 rows below the names sorted by METAL (column J), as a user
    sorts them; then ML of EDTA's Sr, wherever it stands, set to 1.5."""
    from com.sun.star.beans import PropertyValue  # noqa: E402 (needs uno)
    from com.sun.star.table import TableSortField  # noqa: E402
    rows = sheet.getCellRangeByName("A1:O109")
    field = TableSortField()
    field.Field, field.IsAscending = COLUMN_METAL, True
    descriptor = (
        PropertyValue("SortFields", 0, uno.Any("[]com.sun.star.table.TableSortField", (field,)), 0),
        PropertyValue("ContainsHeader", 0, True, 0))
    uno.invoke(rows, "sort", (uno.Any("[]com.sun.star.beans.PropertyValue", descriptor),))
    for row in range(1, 109):
        if (sheet.getCellByPosition(0, row).getString() == "EDTA" and
                sheet.getCellByPosition(COLUMN_METAL, row).getString() == "Sr"):
            sheet.getCellByPosition(COLUMN_ML, row).setValue(float(NEW_ML))
            return row
    return None


def edit_in_calc(uno, work, table, saves, in_place):
    """Base's update of the table `in_place`, then Calc's edit of `table`,
    saved once for each (code page, file name) of `saves`, and once sorted
    by metal with EDTA's Sr edited (sorted.dbf); returns the records that
    Base changed and the row of the sorted sheet that was edited."""
    office, pipe = start_office(work, "dbfcheck_calc")
    # A call into an office that hangs never returns by itself: ended, the
    # office takes the call down with it, and the test fails saying so.
    watchdog = threading.Timer(HANG_SECONDS, end_office, [office])
    watchdog.start()
    try:
        context, desktop = connect(uno, office, pipe)
        updated = update_in_base(uno, context, work, in_place)
        url = uno.systemPathToFileUrl(os.path.join(work, table))
        for code_page, saved in saves:
            document = desktop.loadComponentFromURL(
                url, "_blank", 0,
                properties(FilterName=FILTER, FilterOptions=code_page, Hidden=True))
            sheet = document.Sheets.getByIndex(0)
            sheet.getCellByPosition(COLUMN_ML, RECORD_ML).setValue(float(NEW_ML))
            sheet.getCellByPosition(COLUMN_H2, RECORD_H2).setValue(float(NEW_H2))
            # "Keep current format": the same dBase filter and code page.
            document.storeToURL(uno.systemPathToFileUrl(os.path.join(work, saved)),
                                properties(FilterName=FILTER, FilterOptions=code_page,
                                           Overwrite=True))
            document.close(True)
        document = desktop.loadComponentFromURL(
            url, "_blank", 0,
            properties(FilterName=FILTER, FilterOptions=CODE_PAGE, Hidden=True))
        sorted_row = sort_by_metal(uno, document.Sheets.getByIndex(0))
        document.storeToURL(uno.systemPathToFileUrl(os.path.join(work, "sorted.dbf")),
                            properties(FilterName=FILTER, FilterOptions=CODE_PAGE,
                                       Overwrite=True))
        document.close(True)
        try:
            desktop.terminate()
        except Exception:  # the bridge goes down with the office
            pass
        office.wait(timeout=HANG_SECONDS)
    finally:
        watchdog.cancel()
        end_office(office)
    return updated, sorted_row


def check_base(checks, dbfcheck, dbf2const, sample, work, updated):
    checks.equal(updated, 1, "Base: the records that UPDATE changed")
    with open(os.path.join(work, "sample.dbf"), "rb") as f:
        exported = f.read()
    with open(os.path.join(work, "base.dbf"), "rb") as f:
        edited = f.read()
    checks.equal(len(edited), len(exported), "Base: the size of the table")
    start = 513 + 161 * (RECORD_ML - 1) + 101
    changed = [n for n, (x, y) in enumerate(zip(exported, edited)) if x != y]
    checks.check(changed and all(start <= n < start + 9 for n in changed),
                 f"Base: bytes {changed} changed, expected only those of ML, {start} to {start + 8}")
    done = rt.run([dbfcheck, "base.dbf"], cwd=work)
    checks.equal(done.returncode, 0, f"Base: dbfcheck: {rt.text(done)}")
    ok, said = rt.import_table(dbf2const, "base.dbf", "base.kdt", work)
    if checks.check(ok, f"Base: dbf2const: {said}"):
        with open(os.path.join(work, "base.kdt"), "rb") as f:
            got = f.read()
        negative, magnitude = rt.decode_real6(got[ML_AT:ML_AT + 6])
        checks.equal(-magnitude if negative else magnitude, NEW_ML, "Base: ML of slot 3")


def check_unknown_code_page(checks, dbfcheck, work):
    """The save of a table opened with a code page that Calc does not
    know: the comment's characters lost, and dbfcheck says so."""
    with open(os.path.join(work, "utf8.dbf"), "rb") as f:
        saved = f.read()
    field = saved[513 + 161 * (RECORD_ML - 1) + 137:][:24]
    print(f"Calc with {UNKNOWN_CODE_PAGE} saved the comment as {field.hex(' ')}")
    checks.check(b"\xef\xbf\xbd" in field,
                 f"{UNKNOWN_CODE_PAGE}: the comment {field.hex(' ')} holds no U+FFFD")
    done = rt.run([dbfcheck, "--against", "sample.kdt", "--repair", "utf8.dbf", "utf8-mended.dbf"],
                  cwd=work)
    report = done.stdout.decode("utf-8", "replace")
    checks.equal(done.returncode, 1, f"{UNKNOWN_CODE_PAGE}: dbfcheck --repair: {report}")
    checks.check("utf8.dbf: record 12, chelator 2 (EDTA), COMMENTS: " in report and
                 "U+FFFD in UTF-8" in report,
                 f"{UNKNOWN_CODE_PAGE}: no finding of the comment: {report}")
    # Without its end-of-file byte dbf2const takes it: the report then
    # shows the comment as the import would change it.
    with open(os.path.join(work, "utf8-cut.dbf"), "wb") as f:
        f.write(saved[:17901])
    done = rt.run([dbfcheck, "--against", "sample.kdt", "utf8-cut.dbf"], cwd=work)
    lost = "∩┐╜"  # EF BF BD in code page 437
    checks.equal(done.stdout.decode("utf-8", "replace").splitlines()[-4:],
                 ["utf8-cut.dbf: EDTA, H2: 6.130 → 6.500",
                  "utf8-cut.dbf: EDTA, Sr, ML: 8.720 → 1.500",
                  f"utf8-cut.dbf: EDTA, Sr, COMMENTS: \"α 20°C µM\" → "
                  f"\"{lost} 20{lost}C {lost}M\"",
                  "utf8-cut.dbf: importing it changes 3 values of sample.kdt"],
                 f"{UNKNOWN_CODE_PAGE}: the change report")
    checks.check(not os.path.exists(os.path.join(work, "utf8-mended.dbf")),
                 f"{UNKNOWN_CODE_PAGE}: --repair wrote the table")


def check_sorted(checks, dbfcheck, work, sorted_row):
    """The save of the sheet sorted by metal: dbf2const would import it with
    its chelators scrambled; dbfcheck refuses to mend it alone, and against
    the constants file puts every record back, the edit alone changed."""
    checks.check(sorted_row is not None and sorted_row != RECORD_ML,
                 f"sorted by metal: EDTA's Sr on row {sorted_row}")
    done = rt.run([dbfcheck, "--repair", "sorted.dbf", "unsorted.dbf"], cwd=work)
    report = done.stdout.decode("utf-8", "replace")
    checks.check(done.returncode == 1 and "dbfcheck --against ORIGINAL" in report and
                 not os.path.exists(os.path.join(work, "unsorted.dbf")),
                 f"sorted by metal, --repair alone: {done.returncode}: {report[-400:]}")
    done = rt.run([dbfcheck, "--against", "sample.kdt", "--repair", "sorted.dbf", "unsorted.dbf"],
                  cwd=work)
    report = done.stdout.decode("utf-8", "replace").splitlines()
    checks.equal(done.returncode, 0, f"sorted by metal, --against --repair: {report[:3]}")
    checks.equal(report[-2:], ["unsorted.dbf: EDTA, Sr, ML: 8.720 \u2192 1.500",
                               "unsorted.dbf: importing it changes 1 value of sample.kdt"],
                 "sorted by metal, put back: the change report")


def main(argv):
    const2dbf, dbf2const, dbfcheck, sample, work = map(os.path.abspath, argv[1:6])
    uno = rt.require_module("uno", "python3-uno")
    checks = rt.Checks("LibreOffice Calc round trip")
    rt.fresh_directory(work)
    # The sample by a short name of the folder: a typed name past its 79th
    # character names no file, and the checkout may lie deep.
    with open(sample, "rb") as f:
        before = bytearray(f.read())
    before[COMMENT_AT] = len(COMMENT)
    before[COMMENT_AT + 1:COMMENT_AT + 1 + len(COMMENT)] = COMMENT
    with open(os.path.join(work, "sample.kdt"), "wb") as f:
        f.write(before)
    ok, said = rt.export(const2dbf, "sample.kdt", "sample.dbf", work)
    if not checks.check(ok, f"const2dbf: {said}"):
        checks.finish()
    shutil.copy(os.path.join(work, "sample.dbf"), os.path.join(work, "base.dbf"))
    updated, sorted_row = edit_in_calc(
        uno, work, "sample.dbf", [(CODE_PAGE, "saved.dbf"), (UNKNOWN_CODE_PAGE, "utf8.dbf")],
        "base.dbf")
    check_unknown_code_page(checks, dbfcheck, work)
    check_sorted(checks, dbfcheck, work, sorted_row)
    check_base(checks, dbfcheck, dbf2const, sample, work, updated)
    with open(os.path.join(work, "saved.dbf"), "rb") as f:
        saved = f.read()
    after = saved[17901:18000].hex() or "nothing"
    print(f"Calc wrote {len(saved)} bytes; after the records: {after}; "
          f"year byte {saved[1]:02X}h; language byte {saved[29]:02X}h")

    ok, said = rt.import_table(dbf2const, "saved.dbf", "saved.kdt", work)
    checks.check(not ok, f"dbf2const takes Calc's own save: {said}")
    done = rt.run([dbfcheck, "saved.dbf"], cwd=work)
    report = rt.text(done)
    print(report, end="")
    checks.equal(done.returncode, 1, "dbfcheck of Calc's save: exit status")
    done = rt.run([dbfcheck, "--repair", "saved.dbf", "mended.dbf"], cwd=work)
    checks.equal(done.returncode, 0, f"dbfcheck --repair: {rt.text(done)}")
    done = rt.run([dbfcheck, "mended.dbf"], cwd=work)
    checks.equal(done.returncode, 0, f"dbfcheck of the mended table: {rt.text(done)}")

    done = rt.run([dbfcheck, "--against", "sample.kdt", "mended.dbf"], cwd=work)
    checks.equal(done.stdout.decode("utf-8", "replace").splitlines()[1:],
                 ["mended.dbf: EDTA, H2: 6.130 → 6.500",
                  "mended.dbf: EDTA, Sr, ML: 8.720 → 1.500",
                  "mended.dbf: importing it changes 2 values of sample.kdt"],
                 "dbfcheck --against the constants file")

    ok, said = rt.import_table(dbf2const, "mended.dbf", "mended.kdt", work)
    if not checks.check(ok, f"dbf2const of the mended table: {said}"):
        checks.finish()
    with open(os.path.join(work, "mended.kdt"), "rb") as f:
        got = f.read()
    checks.equal(len(got), len(before), "the size of the constants file")
    checks.equal(got[COMMENT_AT:COMMENT_AT + 21], before[COMMENT_AT:COMMENT_AT + 21],
                 "the comment in code page 437")
    changed = [n for n, (x, y) in enumerate(zip(before, got)) if x != y]
    allowed = set(range(H2_AT, H2_AT + 6)) | set(range(ML_AT, ML_AT + 6))
    checks.check(changed and set(changed) <= allowed,
                 f"bytes {changed} of the constants differ, expected only "
                 f"{H2_AT} to {H2_AT + 5} and {ML_AT} to {ML_AT + 5}")
    for at, want, name in ((H2_AT, NEW_H2, "H2 of chelator 2"), (ML_AT, NEW_ML, "ML of slot 3")):
        negative, magnitude = rt.decode_real6(got[at:at + 6])
        checks.equal(-magnitude if negative else magnitude, want, name)
    checks.finish()


if __name__ == "__main__":
    main(sys.argv)
