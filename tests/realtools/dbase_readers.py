"""Tables exported by const2dbf, opened by two dBase readers that nobody here
wrote: Python's dbfread and GDAL's ogrinfo.

    dbase_readers.py CONST2DBF MAKE_EXTREME_CONSTANTS SAMPLE.kdt WORKDIR

Two constants files are exported: the sample, and one of extreme values
(negatives, values wider than a field, empty and full names, a DOS
code-page byte). Each reader must see 108 records, the 15 fields with their
names, types, widths and decimals, and in every field what the constants
file holds: texts as stored, numbers rounded to three decimals (the first
nine characters of a longer number). Neither reader may warn.

What the readers do of their own, checked here so that a change shows:
- The table names no code page (its language byte is 0), so dbfread takes
  it as ASCII and refuses a byte above 7Fh unless told the code page;
  both readers are told CP437, the DOS code page.
- ogrinfo reads an all-blank character field as null, and drops the
  leading blanks of a text; dbfread keeps them.
"""

import os
import re
import shutil
import subprocess
import sys
import warnings

import realtools as rt


def read_with_dbfread(dbfread, path, checks, what):
    """The records as dicts, after checking the header and the fields."""
    with warnings.catch_warnings(record=True) as said:
        warnings.simplefilter("always")
        table = dbfread.DBF(path, encoding="cp437")
        records = [dict(r) for r in table]
    for warning in said:
        checks.check(False, f"{what}: dbfread warned: {warning.message}")
    checks.equal(table.header.numrecords, 108, f"{what}: dbfread record count")
    checks.equal(len(records), 108, f"{what}: dbfread records read")
    fields = [(f.name, f.type, f.length, f.decimal_count) for f in table.fields]
    checks.equal(fields, rt.FIELDS, f"{what}: dbfread fields")
    return records


def read_with_ogrinfo(ogrinfo, path, checks, what):
    """The records as dicts of the printed values, after checking the
    fields; None stands for ogrinfo's "(null)"."""
    done = subprocess.run([ogrinfo, "-ro", "-al", "-oo", "ENCODING=CP437", path],
                          capture_output=True, check=False)
    checks.equal(done.returncode, 0, f"{what}: ogrinfo exit code")
    checks.equal(done.stderr.decode(errors="replace"), "",
                 f"{what}: ogrinfo messages")
    lines = done.stdout.decode("utf-8").splitlines()
    checks.check("Feature Count: 108" in lines, f"{what}: ogrinfo feature count")
    kinds = {"C": "String", "N": "Real"}
    want_fields = [f"{name}: {kinds[kind]} ({width}.{decimals})"
                   for name, kind, width, decimals in rt.FIELDS]
    first_feature = next((n for n, line in enumerate(lines)
                          if line.startswith("OGRFeature(")), len(lines))
    got_fields = [line for line in lines[:first_feature]
                  if re.match(r"^\w+: \w+ \(\d+\.\d+\)$", line)]
    checks.equal(got_fields, want_fields, f"{what}: ogrinfo fields")
    records = []
    value = re.compile(r"^  (\w+) \((\w+)\) = (.*)$")
    for line in lines[first_feature:]:
        if line.startswith("OGRFeature("):
            records.append({})
            continue
        match = value.match(line)
        if match:
            records[-1][match[1]] = None if match[3] == "(null)" else match[3]
    checks.equal(len(records), 108, f"{what}: ogrinfo records read")
    return records


def compare(records, expected, reader, checks, what, text_as_read):
    """Every field of every record: a text as `text_as_read` makes it of the
    stored one, a number equal to the value of its 9 characters."""
    for number, (got, want) in enumerate(zip(records, expected), start=1):
        for name, kind, _, _ in rt.FIELDS:
            where = f"{what}: {reader} record {number} {name}"
            stored = want[name].decode("cp437")
            if kind == "C":
                checks.equal(got.get(name), text_as_read(stored), where)
                continue
            read = got.get(name)
            checks.check(read is not None and float(read) == float(stored),
                         f"{where}: got {read!r}, expected {stored!r}")


def main():
    const2dbf, make_extreme, sample, work = map(os.path.abspath,
                                                sys.argv[1:5])
    checks = rt.Checks("dbase_readers")
    dbfread = rt.require_module("dbfread", "python3-dbfread")
    ogrinfo = rt.require_program("ogrinfo", "gdal-bin")
    rt.fresh_directory(work)
    # Names are typed at the prompts relative to the work folder.
    shutil.copyfile(sample, f"{work}/sample.kdt")

    made = rt.run([make_extreme, "extreme.kdt"], cwd=work)
    checks.equal(made.returncode, 0, "make_extreme_constants")
    for what, constants in (("sample", "sample.kdt"), ("extreme", "extreme.kdt")):
        ok, said = rt.export(const2dbf, constants, f"{what}.dbf", work)
        table = f"{work}/{what}.dbf"
        if not checks.check(ok, f"{what}: const2dbf: {said}"):
            continue
        data = open(table, "rb").read()
        checks.equal(len(data), rt.TABLE_SIZE, f"{what}: table size")
        expected = rt.expected_records(
            rt.read_constants(f"{work}/{constants}"))

        records = read_with_dbfread(dbfread, table, checks, what)
        compare(records, expected, "dbfread", checks, what,
                lambda stored: stored.rstrip(" "))

        records = read_with_ogrinfo(ogrinfo, table, checks, what)
        compare(records, expected, "ogrinfo", checks, what,
                lambda stored: stored.strip(" ") or None)

        # Without a code page dbfread reads ASCII only.
        try:
            list(dbfread.DBF(table))
            refused = False
        except UnicodeDecodeError:
            refused = True
        has_high_byte = any(b > 0x7F for b in data[513:])
        checks.equal(refused, has_high_byte,
                     f"{what}: dbfread without a code page refuses bytes "
                     f"above 7Fh, and only those")
    checks.finish()


if __name__ == "__main__":
    main()
