#!/usr/bin/env python3
"""Generates the CIE standard tables of the colour framework.

Sources:
  - illuminant A: the CIE formula (c2 = 1.435e-2 m K, T = 2848 K, 100 at 560 nm), checked
    against Debian colord-data's 1 nm table;
  - illuminants B and C (5 nm): the project's shared reference data
    (cie-illuminants-b-c-led-b3-5nm.csv); C continues to 830 nm with ten further values;
  - F1 to F12 (5 nm) and the CIE 1931 2 deg / 1964 10 deg observers (5 nm): colord-data
    (/usr/share/colord/illuminant, /usr/share/colord/cmf);
  - daylight components S0, S1, S2: the CIE 15 table at 10 nm (below), checked by fitting
    colord-data's D55 and D65;
  - Robertson's isotemperature lines: the shared reference data.

Fluorescent and daylight tables go to 1 nm by linear interpolation; the observers by Sprague
interpolation (CIE 167), which reproduces the 5 nm values and gives a smooth 1 nm curve.

Usage: tools/gen_cie_tables.py [--colord /usr/share/colord] [--shared FOLDER]  (default: shared/data beside the checkout)
Writes colour/framework/spectra/Qv_CIEStandardData.{h,cpp} and Qv_RobertsonTables.h.
"""
import argparse
import csv
import math
import os
import sys

import shared_data

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "colour", "framework", "spectra")

# CIE 15 daylight components, 10 nm, 380-780 nm: (S0, S1, S2).
S012_10NM = [
    (63.4, 38.5, 3.0), (65.8, 35.0, 1.2), (94.8, 43.4, -1.1), (104.8, 46.3, -0.5),
    (105.9, 43.9, -0.7), (96.8, 37.1, -1.2), (113.9, 36.7, -2.6), (125.6, 35.9, -2.9),
    (125.5, 32.6, -2.8), (121.3, 27.9, -2.6), (121.3, 24.3, -2.6), (113.5, 20.1, -1.8),
    (113.1, 16.2, -1.5), (110.8, 13.2, -1.3), (106.5, 8.6, -1.2), (108.8, 6.1, -1.0),
    (105.3, 4.2, -0.5), (104.4, 1.9, -0.3), (100.0, 0.0, 0.0), (96.0, -1.6, 0.2),
    (95.1, -3.5, 0.5), (89.1, -3.5, 2.1), (90.5, -5.8, 3.2), (90.3, -7.2, 4.1),
    (88.4, -8.6, 4.7), (84.0, -9.5, 5.1), (85.1, -10.9, 6.7), (81.9, -10.7, 7.3),
    (82.6, -12.0, 8.6), (84.9, -14.0, 9.8), (81.3, -13.6, 10.2), (71.9, -12.0, 8.3),
    (74.3, -13.3, 9.6), (76.4, -12.9, 8.5), (63.3, -10.6, 7.0), (71.7, -11.6, 7.6),
    (77.0, -12.2, 8.0), (65.2, -10.2, 6.7), (47.7, -7.8, 5.2), (68.6, -11.2, 7.4),
    (65.0, -10.4, 6.8),
]

# Illuminant C beyond 780 nm, 785 to 830 nm.
C_TAIL = [78.91, 79.55, 76.48, 73.40, 68.66, 63.92, 67.35, 70.78, 72.61, 74.44]


def read_cgats(path):
    """Returns (start nm, end nm, list of data rows) of a colord spectral file."""
    start = end = None
    rows = []
    in_data = False
    with open(path, encoding="ascii") as f:
        for line in f:
            t = line.split()
            if not t:
                continue
            if t[0] == "SPECTRAL_START_NM":
                start = float(t[1])
            elif t[0] == "SPECTRAL_END_NM":
                end = float(t[1])
            elif t[0] == "BEGIN_DATA":
                in_data = True
            elif t[0] == "END_DATA":
                in_data = False
            elif in_data:
                rows.append([float(v) for v in t])
    return start, end, rows


def sample(start, end, values, nm):
    step = (end - start) / (len(values) - 1)
    i = (nm - start) / step
    assert abs(i - round(i)) < 1e-9, (nm, start, step)
    return values[int(round(i))]


def linear_1nm(points, first, step):
    """points at first, first+step, ...; returns 1 nm values over the same span."""
    out = []
    last = first + step * (len(points) - 1)
    for nm in range(first, last + 1):
        k = (nm - first) // step
        f = (nm - first - k * step) / step
        if k >= len(points) - 1:
            out.append(points[-1])
        else:
            out.append(points[k] + f * (points[k + 1] - points[k]))
    return out


def sprague_1nm(values, start, lo, hi):
    """Sprague interpolation of 5 nm values (beginning at start nm) to 1 nm from lo to hi."""
    out = []
    for nm in range(lo, hi + 1):
        i = (nm - start) // 5
        x = (nm - start - 5 * i) / 5.0
        if x == 0:
            out.append(values[i])
            continue
        p = [values[i + k] for k in range(-2, 4)]
        a0 = p[2]
        a1 = (2 * p[0] - 16 * p[1] + 16 * p[3] - 2 * p[4]) / 24
        a2 = (-p[0] + 16 * p[1] - 30 * p[2] + 16 * p[3] - p[4]) / 24
        a3 = (-9 * p[0] + 39 * p[1] - 70 * p[2] + 66 * p[3] - 33 * p[4] + 7 * p[5]) / 24
        a4 = (13 * p[0] - 64 * p[1] + 126 * p[2] - 124 * p[3] + 61 * p[4] - 12 * p[5]) / 24
        a5 = (-5 * p[0] + 25 * p[1] - 50 * p[2] + 50 * p[3] - 25 * p[4] + 5 * p[5]) / 24
        out.append(a0 + x * (a1 + x * (a2 + x * (a3 + x * (a4 + x * a5)))))
    return out


def illuminant_a(nm):
    c = 1.435e7  # c2 in nm K
    return 100.0 * (560.0 / nm) ** 5 * (math.exp(c / (2848 * 560)) - 1) / (math.exp(c / (2848 * nm)) - 1)


def fmt(v, decimals):
    s = f"{v:.{decimals}f}"
    if s.startswith("-") and float(s) == 0:
        s = s[1:]
    s = s.rstrip("0")
    if s.endswith("."):
        s += "0"
    return s


def emit(name, values, decimals, per_line=8):
    lines = []
    for i in range(0, len(values), per_line):
        lines.append("    " + ", ".join(fmt(v, decimals) for v in values[i:i + per_line]) + ",")
    return f"const double {name}[{len(values)}] = {{\n" + "\n".join(lines) + "\n};\n"


def emit2(name, rows, decimals, per_line=8):
    body = []
    for r in rows:
        inner = []
        for i in range(0, len(r), per_line):
            inner.append("        " + ", ".join(fmt(v, decimals) for v in r[i:i + per_line]) + ",")
        body.append("    {\n" + "\n".join(inner) + "\n    },")
    return f"const double {name}[{len(rows)}][{len(rows[0])}] = {{\n" + "\n".join(body) + "\n};\n"


def check_daylight(colord):
    """Fits M1, M2 to colord's D55 and D65 at 10 nm; a residual above rounding means a typo.
    (colord's D50 carries rounding noise of about 0.1 and is not used.)"""
    for name in ("CIE-D55.sp", "CIE-D65.sp"):
        start, end, rows = read_cgats(os.path.join(colord, "illuminant", name))
        d = [100.0 * sample(start, end, rows[0], 380 + 10 * k) for k in range(41)]
        # Least squares for d - S0 = M1 S1 + M2 S2.
        s11 = sum(s[1] * s[1] for s in S012_10NM)
        s22 = sum(s[2] * s[2] for s in S012_10NM)
        s12 = sum(s[1] * s[2] for s in S012_10NM)
        r1 = sum((dv - s[0]) * s[1] for dv, s in zip(d, S012_10NM))
        r2 = sum((dv - s[0]) * s[2] for dv, s in zip(d, S012_10NM))
        det = s11 * s22 - s12 * s12
        m1 = (r1 * s22 - r2 * s12) / det
        m2 = (r2 * s11 - r1 * s12) / det
        worst = max(abs(s[0] + m1 * s[1] + m2 * s[2] - dv) for dv, s in zip(d, S012_10NM))
        if worst > 0.01:
            sys.exit(f"daylight components do not reproduce {name}: residual {worst:.4f}")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--colord", default="/usr/share/colord")
    ap.add_argument("--shared", help="the shared reference data (default: shared/data beside the checkout)")
    args = ap.parse_args()
    args.shared = shared_data.folder(args.shared, "--shared")

    # Illuminant A, checked against colord's 1 nm table (A / 100, six significant digits).
    a = [illuminant_a(nm) for nm in range(300, 831)]
    start, end, rows = read_cgats(os.path.join(args.colord, "illuminant", "CIE-A.sp"))
    for nm in range(300, 831, 10):
        ref = 100.0 * sample(start, end, rows[0], nm)
        if abs(ref - a[nm - 300]) > 1e-5 * max(1.0, ref):
            sys.exit(f"illuminant A differs from colord at {nm} nm: {a[nm - 300]} / {ref}")

    # B and C from the shared data.
    bc = {"B": {}, "C": {}}
    with open(os.path.join(args.shared, "cie-illuminants-b-c-led-b3-5nm.csv"), encoding="utf-8") as f:
        for row in csv.reader(line for line in f if not line.startswith("#")):
            if row and row[0] in bc:
                bc[row[0]][int(row[1])] = float(row[2])
    b = [bc["B"][nm] for nm in range(320, 781, 5)]
    c = [bc["C"][nm] for nm in range(320, 781, 5)] + C_TAIL
    assert len(b) == 93 and len(c) == 103

    # Daylight components.
    check_daylight(args.colord)
    s012 = [linear_1nm([s[k] for s in S012_10NM], 380, 10) for k in range(3)]

    # Fluorescent F1 to F12: 1 nm, each divided by its own largest value, four decimals.
    fl = []
    for i in range(1, 13):
        start, end, rows = read_cgats(os.path.join(args.colord, "illuminant", f"CIE-F{i}.sp"))
        assert (start, end, len(rows[0])) == (380.0, 780.0, 81)
        v = linear_1nm(rows[0], 380, 5)
        peak = max(v)
        fl.append([round(x / peak, 4) for x in v])

    # Observers, 380-780 nm at 1 nm, six decimals.
    obs = {}
    for key, name in (("2deg", "CIE1931-2deg-XYZ.cmf"), ("10deg", "CIE1964-10deg-XYZ.cmf")):
        start, end, rows = read_cgats(os.path.join(args.colord, "cmf", name))
        assert start == 360.0 and end == 830.0 and len(rows) == 3
        obs[key] = [[max(0.0, round(v, 6)) for v in sprague_1nm(r, 360, 380, 780)] for r in rows]

    # Robertson's isotemperature lines.
    lines = []
    with open(os.path.join(args.shared, "robertson-1968-isotemperature.csv"), encoding="utf-8") as f:
        for row in csv.reader(line for line in f if not line.startswith("#")):
            if row:
                lines.append([float(x) for x in row])
    assert len(lines) == 31

    header = """// Generated by tools/gen_cie_tables.py from Debian colord-data and the project's reference
// data; do not edit. Equally spaced tables; the first value at the first wavelength.
#pragma once

extern const double cCIEStandard_A[531];        // 300-830 nm by 1 nm
extern const double cCIEStandard_B[93];         // 320-780 nm by 5 nm
extern const double cCIEStandard_C[103];        // 320-830 nm by 5 nm
extern const double cCIEStandard_S012[3][401];  // S0, S1, S2, 380-780 nm by 1 nm
extern const double cCIEStandard_F[12][401];    // F1 to F12, 380-780 nm by 1 nm, peak 1.0
extern const double cCIEStandard_Obs_2deg_X[401];  // 380-780 nm by 1 nm
extern const double cCIEStandard_Obs_2deg_Y[401];
extern const double cCIEStandard_Obs_2deg_Z[401];
extern const double cCIEStandard_Obs_10deg_X[401];
extern const double cCIEStandard_Obs_10deg_Y[401];
extern const double cCIEStandard_Obs_10deg_Z[401];
"""
    src = ["// Generated by tools/gen_cie_tables.py; do not edit.",
           '#include "colour/framework/spectra/Qv_CIEStandardData.h"', ""]
    src.append(emit("cCIEStandard_A", a, 6))
    src.append(emit("cCIEStandard_B", b, 2))
    src.append(emit("cCIEStandard_C", c, 2))
    src.append(emit2("cCIEStandard_S012", s012, 6))
    src.append(emit2("cCIEStandard_F", fl, 4))
    for key in ("2deg", "10deg"):
        for k, axis in enumerate("XYZ"):
            src.append(emit(f"cCIEStandard_Obs_{key}_{axis}", obs[key][k], 6))

    rob = ["// Generated by tools/gen_cie_tables.py; do not edit.",
           "// Robertson's isotemperature lines (1968): reciprocal temperature in 1/K, and the CIE 1960",
           "// u, v of the Planckian locus with the slope t of the isotemperature line there.",
           "// Included by the one file that uses them.",
           "#pragma once", "", "#include <cfloat>", "", "namespace {", ""]
    rt = ["DBL_MIN"] + [f"{x[0]:g}e-6" for x in lines[1:]]
    rob.append("const double rt[31] = {")
    for i in range(0, 31, 8):
        rob.append("    " + ", ".join(rt[i:i + 8]) + ",")
    rob.append("};")
    rob.append("")
    rob.append("const double uvt[31][3] = {")
    for x in lines:
        rob.append(f"    {{{x[1]:.5f}, {x[2]:.5f}, {x[3]:g}}},")
    rob.append("};")
    rob.append("")
    rob.append("} // namespace")

    with open(os.path.join(OUT, "Qv_CIEStandardData.h"), "w", encoding="utf-8") as f:
        f.write(header)
    with open(os.path.join(OUT, "Qv_CIEStandardData.cpp"), "w", encoding="utf-8") as f:
        f.write("\n".join(src))
    with open(os.path.join(OUT, "Qv_RobertsonTables.h"), "w", encoding="utf-8") as f:
        f.write("\n".join(rob) + "\n")


if __name__ == "__main__":
    main()
