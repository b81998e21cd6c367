#!/usr/bin/env python3
"""Generates the colour evaluation samples of the TM-30-15 colour rendition calculation.

Source: the project's shared reference data, ies-tm30-15-ces-99-1nm.csv (one line per
wavelength from 360 to 830 nm: the wavelength, then the reflectance factors of CES 1 to 99).
The table keeps 380-780 nm by 1 nm and is written in the header layout of the framework's
table converter (Qv_ColorRendition_TM3015::writeCES), byte for byte, so that the converter
fed with the same numbers reproduces the committed file.

Usage: tools/gen_tm30_tables.py [--shared FOLDER]  (default: shared/data beside the checkout)
Writes colour/framework/appearance/Qv_ColorRendition_TM3015_CES.h.
"""
import argparse
import csv
import os
import sys

import shared_data

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "colour", "framework", "appearance", "Qv_ColorRendition_TM3015_CES.h")

FIRST, LAST, COUNT = 380, 780, 99


def write_ces(rows, first, last):
    """The text of writeCES for rows of equal length (1 nm steps)."""
    step = 1
    n = len(rows[0])
    out = [
        "const int    cCES_count\t\t\t= %3d;\n" % len(rows),
        "const double cCES_minLambda\t\t= %5.1f;\n" % first,
        "const double cCES_maxLambda\t\t= %5.1f;\n" % last,
        "const int    cCES_numSamples\t= %3d;\n" % n,
        "\n",
        "const double cCES[%d][%d] =\n" % (len(rows), n),
        "{\n",
    ]
    for r, row in enumerate(rows):
        out.append("/*%d*/\t{\t" % (r + 1))
        for k, v in enumerate(row):
            out.append("%10.6f" % v)
            out.append(",\t" if k < len(row) - 1 else "\t")
            if k % 10 == 9:
                out.append("// %dnm\n\t\t\t" % (first + (k - 9) * step))
        out.append("},\t" if r < len(rows) - 1 else "}\t")
        out.append("// %dnm\n" % (first + ((len(row) - 1) // 10) * 10 * step))
    out.append("};\n")
    return "".join(out)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shared", help="the shared reference data (default: shared/data beside the checkout)")
    args = ap.parse_args()
    args.shared = shared_data.folder(args.shared, "--shared")

    by_nm = {}
    with open(os.path.join(args.shared, "ies-tm30-15-ces-99-1nm.csv"), encoding="utf-8") as f:
        for row in csv.reader(f):
            if not row:
                continue
            if len(row) != COUNT + 1:
                sys.exit(f"line for {row[0]} nm has {len(row) - 1} values, not {COUNT}")
            by_nm[int(row[0])] = [float(v) for v in row[1:]]
    missing = [nm for nm in range(FIRST, LAST + 1) if nm not in by_nm]
    if missing:
        sys.exit(f"wavelengths missing: {missing[:5]}")

    rows = [[by_nm[nm][i] for nm in range(FIRST, LAST + 1)] for i in range(COUNT)]
    # The published anchors of the table.
    assert abs(rows[0][0] - 0.61947) < 1e-9 and abs(rows[0][-1] - 0.91514) < 1e-9
    assert abs(rows[98][0] - 0.16958) < 1e-9
    assert all(0.0 <= v <= 1.0 for r in rows for v in r)

    with open(OUT, "w", encoding="ascii", newline="\n") as f:
        f.write(write_ces(rows, FIRST, LAST))


if __name__ == "__main__":
    main()
