"""Tables exported by const2dbf, edited by dBase writers that nobody here
wrote, then imported by dbf2const.

    dbase_writers.py CONST2DBF DBF2CONST SAMPLE.kdt WORKDIR

- python3-dbf updates one value in place: the file keeps its 17901 bytes
  and its header, even the date, only that field's 9 characters change, and the imported
  constants file differs from the unedited import in that one number only.
- GDAL updates one value in place through SQL: it rewrites the header's
  date to today and keeps the size, and the table stays importable.
- GDAL's ogr2ogr copies the table into a new file: it dates it today, sets
  the language byte (57h, Windows ANSI) and appends an end-of-file byte 1Ah, so dbf2const refuses the
  file of 17902 bytes; cutting it back to 17901 bytes repairs it.
"""

import os
import shutil
import subprocess
import sys
from fractions import Fraction

import realtools as rt

# Record 12 is chelator 2, metal slot 3; the ML field lies at offset 101.
RECORD = 12
CHELATOR, SLOT = 2, 3
FIELD_OFFSET, FIELD_WIDTH = 101, 9
ML_OFFSET = 92  # in the 497-byte record, slot 1


def field_span(record, offset, width):
    start = 513 + 161 * (record - 1) + offset
    return start, start + width


def differing_bytes(a, b):
    return [n for n, (x, y) in enumerate(zip(a, b)) if x != y]


def check_import(dbf2const, table, base, checks, what, work, number_at,
                 new_value):
    """Imports the table; the result may differ from `base` only in the six
    bytes at `number_at`, which hold the number nearest to `new_value`."""
    kdt = f"{table}.kdt"
    ok, said = rt.import_table(dbf2const, table, kdt, work)
    if not checks.check(ok, f"{what}: dbf2const: {said}"):
        return
    got = open(kdt, "rb").read()
    changed = differing_bytes(base, got)
    checks.check(changed and all(number_at <= n < number_at + 6
                                 for n in changed),
                 f"{what}: the import changed bytes {changed}, expected only "
                 f"{number_at} to {number_at + 5}")
    negative, magnitude = rt.decode_real6(got[number_at:number_at + 6])
    value = -magnitude if negative else magnitude
    checks.check(abs(value - new_value) < Fraction(1, 10 ** 9),
                 f"{what}: imported {float(value)}, expected {new_value}")


def edit_with_python_dbf(dbf, table):
    edited = dbf.Table(table)
    edited.open(mode=dbf.READ_WRITE)
    with edited[RECORD - 1] as record:
        record.ml = 8.123
    edited.close()


def main():
    const2dbf, dbf2const, sample, work = map(os.path.abspath, sys.argv[1:5])
    checks = rt.Checks("dbase_writers")
    dbf = rt.require_module("dbf", "python3-dbf")
    ogrinfo = rt.require_program("ogrinfo", "gdal-bin")
    ogr2ogr = rt.require_program("ogr2ogr", "gdal-bin")
    rt.fresh_directory(work)
    os.chdir(work)
    # Names are typed relative to the work folder: the programs take 79
    # characters of a name, and a build folder may be deep.
    shutil.copyfile(sample, "sample.kdt")

    ok, said = rt.export(const2dbf, "sample.kdt", "table.dbf", work)
    checks.check(ok, f"const2dbf: {said}")
    ok, said = rt.import_table(dbf2const, "table.dbf", "base.kdt", work)
    checks.check(ok, f"dbf2const of the unedited table: {said}")
    # An old date, to see which writer changes it: 17 May 2024.
    with open("table.dbf", "r+b") as table:
        table.seek(1)
        table.write(bytes([124, 5, 17]))
    original = open("table.dbf", "rb").read()
    base = open("base.kdt", "rb").read()
    number_at = 497 * (CHELATOR - 1) + ML_OFFSET + 6 * (SLOT - 1)
    start, end = field_span(RECORD, FIELD_OFFSET, FIELD_WIDTH)

    # python3-dbf, in place.
    shutil.copy("table.dbf", "python-dbf.dbf")
    edit_with_python_dbf(dbf, "python-dbf.dbf")
    edited = open("python-dbf.dbf", "rb").read()
    checks.equal(len(edited), rt.TABLE_SIZE, "python-dbf: table size")
    checks.equal(edited[start:end], b"    8.123", "python-dbf: the field")
    checks.equal([n for n in differing_bytes(original, edited)
                  if not start <= n < end], [],
                 "python-dbf: bytes changed outside the field")
    check_import(dbf2const, "python-dbf.dbf", base, checks, "python-dbf", work,
                 number_at, Fraction(8123, 1000))

    # GDAL, in place through SQL; FIDs count records from 0.
    shutil.copy("table.dbf", "gdal.dbf")
    done = subprocess.run(
        [ogrinfo, "gdal.dbf", "-dialect", "SQLite", "-sql",
         f"UPDATE gdal SET ML = -1.25 WHERE rowid = {RECORD - 1}"],
        capture_output=True, check=False)
    checks.equal((done.returncode, done.stderr), (0, b""), "ogrinfo UPDATE")
    edited = open("gdal.dbf", "rb").read()
    checks.equal(len(edited), rt.TABLE_SIZE, "GDAL update: table size")
    checks.equal(edited[start:end], b"   -1.250", "GDAL update: the field")
    changed = differing_bytes(original, edited)
    checks.check({1, 2, 3} <= set(changed) and
                 all(n in (1, 2, 3) or start <= n < end for n in changed),
                 f"GDAL update: changed bytes {changed}, expected the date "
                 f"(1 to 3) and the field")
    check_import(dbf2const, "gdal.dbf", base, checks, "GDAL update", work,
                 number_at, Fraction(-5, 4))

    # GDAL's copy: an end-of-file byte, refused, then cut off.
    done = subprocess.run([ogr2ogr, "-f", "ESRI Shapefile", "copy.dbf",
                           "table.dbf"], capture_output=True, check=False)
    checks.equal((done.returncode, done.stderr), (0, b""), "ogr2ogr")
    copy = open("copy.dbf", "rb").read()
    checks.equal(len(copy), rt.TABLE_SIZE + 1, "ogr2ogr: copy size")
    checks.equal(copy[-1:], b"\x1a", "ogr2ogr: the last byte")
    checks.equal(differing_bytes(original, copy), [1, 2, 3, 29],
                 "ogr2ogr: changed bytes (the date and the language byte)")
    refused = rt.run([dbf2const], "copy.dbf\r\ncopy.kdt\r\n", work)
    checks.check(b"NOT A PROPER PLIX DATABASE FILE" in refused.stdout
                 and not os.path.exists("copy.kdt"),
                 f"dbf2const must refuse the copy: {rt.text(refused)}")
    os.truncate("copy.dbf", rt.TABLE_SIZE)
    ok, said = rt.import_table(dbf2const, "copy.dbf", "copy.kdt", work)
    checks.check(ok and open("copy.kdt", "rb").read() == base,
                 f"the cut copy imports as the original: {said}")
    checks.finish()


if __name__ == "__main__":
    main()
