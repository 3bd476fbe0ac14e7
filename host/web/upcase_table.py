#!/usr/bin/python3
"""Writes host/web/upcase_table.inc: the letters that the folder takes as
the same in either case, as Windows' file systems do, by the simple
uppercase mappings of Unicode's Basic Multilingual Plane (Windows folds
UTF-16 units one by one, never one letter into two: ß stays ß).

Left out: a-z (done by the code itself) and the mappings of other letters
into ASCII (dotless ı and long ſ), so that no name of other letters ever
finds a plain ASCII name. Each line of the table is a run of code points
{first, last, step, delta}: every `step`-th point from `first` to `last`
has its capital `delta` away.

    upcase_table.py > host/web/upcase_table.inc
"""
import sys
import unicodedata


def runs():
    found = []
    for point in range(0x80, 0x10000):
        if 0xD800 <= point <= 0xDFFF:
            continue
        upper = chr(point).upper()
        if len(upper) != 1 or ord(upper) == point or ord(upper) < 0x80:
            continue
        delta = ord(upper) - point
        if found:
            first, last, step, known = found[-1]
            gap = point - last
            if known == delta and gap in (1, 2) and step in (0, gap):
                found[-1] = (first, point, gap, delta)
                continue
        found.append((point, point, 0, delta))
    return [(first, last, step or 1, delta) for first, last, step, delta in found]


def main():
    out = sys.stdout
    out.write('// Made by host/web/upcase_table.py from Unicode %s: {first, last, step,\n'
              '// delta} runs of the letters whose capital is `delta` away.\n'
              % unicodedata.unidata_version)
    for first, last, step, delta in runs():
        out.write('{0x%04X, 0x%04X, %d, %d},\n' % (first, last, step, delta))


if __name__ == '__main__':
    main()
