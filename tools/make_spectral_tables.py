#!/usr/bin/env python3
"""Writes colour/maths/spectral/StandardTables.cpp: the illuminant and observer tables of the
measurement library, transcribed from the CIE data that Debian's colord-data ships and from the
reference data beside the project (CIE B, C and LED-B3).

    tools/make_spectral_tables.py [--colord /usr/share/colord] [--data FOLDER] [--out FILE]  (default: shared/data beside the checkout)

The output is committed; the build never runs this script.
"""
import argparse
import csv
from decimal import Decimal, ROUND_HALF_EVEN
import os
import sys

import shared_data


def read_colord(path):
    """A colord .sp or .cmf file: (start, end, list of rows of floats)."""
    start = end = None
    rows = []
    in_data = False
    with open(path, encoding="ascii") as f:
        for line in f:
            line = line.strip()
            if line.startswith("SPECTRAL_START_NM"):
                start = int(float(line.split()[1]))
            elif line.startswith("SPECTRAL_END_NM"):
                end = int(float(line.split()[1]))
            elif line == "BEGIN_DATA":
                in_data = True
            elif line == "END_DATA":
                in_data = False
            elif in_data and line:
                rows.append([float(v) for v in line.split()])
    out = []
    for r in rows:
        step = (end - start) // (len(r) - 1)
        if step < 1 or 5 % step or (end - start) != step * (len(r) - 1):
            sys.exit(f"{path}: {len(r)} values for {start}..{end} nm")
        out.append(r[::5 // step])  # every table here is used at 5 nm
    return start, end, out


def read_shared(path):
    """The CSV of CIE B, C and LED-B3: {name: {wavelength: value}}."""
    out = {}
    with open(path, encoding="ascii") as f:
        for row in csv.reader(line for line in f if not line.startswith("#")):
            if len(row) == 3:
                out.setdefault(row[0], {})[int(row[1])] = float(row[2])
    return out


def window(start, values, lo, hi):
    return [values[(w - start) // 5] for w in range(lo, hi + 1, 5)]


def daylight(components, cct):
    """CIE daylight at a correlated colour temperature, M1 and M2 rounded to three decimals."""
    if cct <= 7000:
        x = -4.6070e9 / cct**3 + 2.9678e6 / cct**2 + 0.09911e3 / cct + 0.244063
    else:
        x = -2.0064e9 / cct**3 + 1.9018e6 / cct**2 + 0.24748e3 / cct + 0.237040
    y = -3.0 * x * x + 2.870 * x - 0.275
    m = 0.0241 + 0.2562 * x - 0.7341 * y
    m1 = round((-1.3515 - 1.7703 * x + 5.9114 * y) / m, 3)
    m2 = round((0.0300 - 31.4424 * x + 30.0717 * y) / m, 3)
    s0, s1, s2 = components
    return [a + m1 * b + m2 * c for a, b, c in zip(s0, s1, s2)]


# The library's own emission table "UV" (380..750 nm at 5 nm): a near-ultraviolet source with a
# dip at 395 nm, its peak at 430 nm and a weak tail across the long wavelengths.
UV_TABLE = [
    10.08, 8.52, 6.85, 5.90, 6.74, 9.32, 12.95, 16.41, 18.93, 20.12,  # 380..425
    20.44, 19.86, 18.61, 16.83, 14.72, 12.61, 10.68, 9.02, 7.63, 6.51,  # 430..475
    5.66, 5.18, 4.89, 4.47, 3.98, 3.46, 2.95, 2.49, 2.07, 1.72,  # 480..525
    1.42, 1.18, 1.00, 0.85, 0.72, 0.61, 0.51, 0.43, 0.37, 0.34,  # 530..575
    0.31, 0.28, 0.25, 0.22, 0.19, 0.16, 0.13, 0.11, 0.09, 0.07,  # 580..625
    0.06, 0.05, 0.05, 0.06, 0.07, 0.08, 0.09, 0.10, 0.11, 0.12,  # 630..675
    0.13, 0.14, 0.15, 0.16, 0.17, 0.17, 0.18, 0.18, 0.19, 0.19,  # 680..725
    0.19, 0.20, 0.20, 0.20, 0.20,  # 730..750
]

# Illuminant C outside the CIE table's 320..780 nm.
C_BELOW = {300: 0.02, 305: 1.03, 310: 2.05, 315: 4.91}
C_ABOVE = {785: 78.91, 790: 79.55, 795: 76.48, 800: 73.40, 805: 68.66,
           810: 63.92, 815: 67.35, 820: 70.78, 825: 72.61, 830: 74.44}

# Observer triples below 380 nm as the library has always held them.
OBS2_BELOW = [(0, 0, 0.0002), (0.0002, 0, 0.0006), (0.0004, 0, 0.0020), (0.0007, 0, 0.0033)]
OBS10_BELOW = [(0, 0, 0), (0, 0, 0), (0, 0, 0), (0, 0, 0.0002)]


def rounded(v, places):
    """Rounds the value as written, ties to even (0.00765 to 0.0076)."""
    r = float(Decimal(repr(v)).quantize(Decimal(1).scaleb(-places), rounding=ROUND_HALF_EVEN))
    return 0.0 if r == 0 else r


def r2(v):
    return rounded(v, 2)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    ap = argparse.ArgumentParser()
    ap.add_argument("--colord", default="/usr/share/colord")
    ap.add_argument("--data", help="the shared reference data (default: shared/data beside the checkout)")
    ap.add_argument("--out", default=os.path.join(root, "colour", "maths", "spectral", "StandardTables.cpp"))
    a = ap.parse_args()
    a.data = shared_data.folder(a.data, "--data")

    def colord(rel):
        return read_colord(os.path.join(a.colord, rel))

    shared = read_shared(os.path.join(a.data, "cie-illuminants-b-c-led-b3-5nm.csv"))

    _, _, comps = colord("ref/CIE-1986-daylight-SPD.cmf")  # 300..830
    s, _, (a_rows,) = colord("illuminant/CIE-A.sp")
    illu_a = window(s, [v * 100 for v in a_rows], 300, 830)
    s, _, (d65,) = colord("illuminant/CIE-D65.sp")
    illu_d65 = window(s, [v * 100 for v in d65], 300, 830)
    illu_d50 = daylight(comps, 5000 * 1.4388 / 1.4380)
    illu_d55 = daylight(comps, 5500 * 1.4388 / 1.4380)
    illu_d75 = window(300, daylight(comps, 7500 * 1.4388 / 1.4380), 320, 780)

    # The daylight tables computed from the components must agree with colord's own D50 and D55
    # (colord holds D50 to three decimals of the 0..1 scale, so to within 0.05 plus rounding).
    for name, table in (("D50", illu_d50), ("D55", illu_d55)):
        s, _, (ref,) = colord(f"illuminant/CIE-{name}.sp")
        ours = window(300, table, 380, 780)
        worst = max(abs(o - r * 100) for o, r in zip(ours, ref))
        if worst > 0.1:
            sys.exit(f"{name}: computed daylight differs from colord by {worst}")

    f_tables = {}
    for name in ("F2", "F11"):
        s, _, (rows,) = colord(f"illuminant/CIE-{name}.sp")
        f_tables[name] = window(s, [v * 100 for v in rows], 380, 780)

    illu_b = [shared["B"][w] for w in range(320, 781, 5)]
    illu_c = [C_BELOW[w] if w in C_BELOW else C_ABOVE[w] if w in C_ABOVE else shared["C"][w]
              for w in range(300, 831, 5)]
    illu_led = [shared["LED-B3"][w] for w in range(380, 781, 5)]

    observers = {}
    for name, rel, below in (("2", "cmf/CIE1931-2deg-XYZ.cmf", OBS2_BELOW),
                             ("10", "cmf/CIE1964-10deg-XYZ.cmf", OBS10_BELOW)):
        s, _, (xb, yb, zb) = colord(rel)
        triples = list(below)
        for w in range(380, 781, 5):
            k = (w - s) // 5
            triples.append((rounded(xb[k], 4), rounded(yb[k], 4), rounded(zb[k], 4)))
        observers[name] = triples

    illuminants = [
        ("E", "SE", 300, 830, [1.0] * 107),
        ("A", "A", 300, 830, illu_a),
        ("B", "B", 320, 780, illu_b),
        ("C", "C", 300, 830, illu_c),
        ("D50", "D50", 300, 830, illu_d50),
        ("D55", "D55", 300, 830, illu_d55),
        ("D65", "D65", 300, 830, illu_d65),
        ("D75", "D75", 320, 780, illu_d75),
        ("UV", "UV", 380, 750, UV_TABLE),
        ("F2", "F2", 380, 780, f_tables["F2"]),
        ("F11", "F11", 380, 780, f_tables["F11"]),
        ("LED_B3", "LED_B3", 380, 780, illu_led),
    ]

    out = []
    w = out.append
    w("// Generated by tools/make_spectral_tables.py from the CIE tables of colord-data and the")
    w("// project's reference data. Do not edit; run the script again.")
    w("")
    w('#include "colour/maths/spectral/StandardTables.h"')
    w("")
    for ident, name, lo, hi, values in illuminants:
        if len(values) != (hi - lo) // 5 + 1:
            sys.exit(f"{ident}: {len(values)} values for {lo}..{hi}")
        w(f"const float illu_{ident}_Coeffs[{len(values)}] = {{")
        for i in range(0, len(values), 10):
            w("    " + ", ".join(f"{r2(v):.2f}f" for v in values[i:i + 10]) + ",")
        w("};")
        w(f'const ILLUM_COEFFS Illuminant{ident} = {{"{name}", {lo}, {hi}, 5, illu_{ident}_Coeffs}};')
        w("")
    for name, triples in observers.items():
        w(f"const float obs_{name}_coeffs[{3 * len(triples)}] = {{")
        for x, y, z in triples:
            w(f"    {x:.4f}f, {y:.4f}f, {z:.4f}f,")
        w("};")
        w(f'const XYZ_COEFFS Observer{name} = {{"{name}", 360, 780, 5, obs_{name}_coeffs}};')
        w("")
    w("const ILLUM_COEFFS* const Illuminants[14] = {")
    w("    &IlluminantE, &IlluminantA, &IlluminantB, &IlluminantC, &IlluminantD50, &IlluminantD55,")
    w("    &IlluminantD65, &IlluminantD75, &IlluminantUV, &IlluminantF2, &IlluminantF11, &IlluminantLED_B3,")
    w("    nullptr, nullptr,")
    w("};")
    w("")
    w("const XYZ_COEFFS* const Observers[4] = {&Observer2, &Observer10, nullptr, nullptr};")
    with open(a.out, "w", encoding="ascii") as f:
        f.write("\n".join(out) + "\n")

    # A few figures to compare with the published ones.
    for name, triples in observers.items():
        print(f"observer {name}: sums", [round(sum(t[i] for t in triples), 4) for i in range(3)])
    ybar = {w: observers["2"][(w - 360) // 5][1] for w in range(360, 781, 5)}
    for ident, _, lo, hi, values in illuminants:
        vals = {lo + 5 * k: r2(v) for k, v in enumerate(values)}
        num = sum(vals.get(wl, 0) * yv for wl, yv in ybar.items())
        den = sum(yv for wl, yv in ybar.items() if wl in vals)
        print(f"{ident}: ybar-weighted mean {num / den:.4f}", f"at 560 {vals.get(560)}")


if __name__ == "__main__":
    main()
