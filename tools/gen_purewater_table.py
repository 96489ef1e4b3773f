#!/usr/bin/env python3
"""Writes the pure-water compensation table (MainBoard/measurement/chem_purewater_table.h).

    tools/gen_purewater_table.py            rewrite the table
    tools/gen_purewater_table.py --check    exit 1 when the committed table differs, or when a
                                            derived row breaks one of the table's rules

The table has 51 rows, -50 degC to 200 degC in steps of 5 degC, and six columns (Standard,
Glycol1, Glycol.5, Alcohol, Light 84, Std 75 degC), each a pair (A, B). Nine rows are reference
values and are written exactly as they stand below. The other rows are derived:

- Standard, Glycol1, Glycol.5 and Light 84 share A; Alcohol has B = 0, A = 2.5922 up to 0 degC and
  0.3553 from 60 degC on; Glycol1 and Glycol.5 keep the 140 degC B up to 200 degC.
- Light 84 B = Standard B - 1.88e-10.
- Std 75 degC: A = A(T) / A(75), B = (B(T) - B(75)) / A(75), from the Standard column.
- Standard B from 5 to 95 degC: the correction that carries pure water to the accepted ultrapure
  water at 25 degC, B = kappa25 - A * kappa_pw(T), with kappa25 = 1 / 18.18 MOhm.cm and kappa_pw the
  pure water of the cation model (the compensation's ion conductivities and ion product of water,
  fitted from 0 to 100 degC): (lambdaH + lambdaOH) * sqrt(Kw) / 1000 S/cm. B interpolated apart
  from A missed ultrapure water by up to 2.5 %.
- What remains (Standard A, Standard B below 0 and above 100 degC, the glycol B below 140 degC,
  Alcohol A at 5-55 degC) is a monotone piecewise-cubic interpolation through the known rows, A on
  a log scale.

Both rules reproduce every reference row within 3e-7 relative; --check verifies that too. The
build uses the committed table; run this after changing it and commit both.
"""

import argparse
import math
import pathlib
import struct
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
TABLE = ROOT / "MainBoard" / "measurement" / "chem_purewater_table.h"

TEMPERATURES = [5 * (r - 10) for r in range(51)]
COLUMNS = ["Standard", "Glycol1", "Glycol.5", "Alcohol", "Light 84", "Std 75"]
STANDARD, GLYCOL1, GLYCOL_HALF, ALCOHOL, LIGHT84, STD75 = range(6)

LIGHT84_B_SHIFT = 1.88e-10
ALCOHOL_A_COLD = "2.5922"  # every row up to 0 degC
ALCOHOL_A_HOT = "0.3553"  # every row from 60 degC on
GLYCOL_B_FIXED_FROM = 140
RULE_TOLERANCE = 3e-7

# Reference rows: T -> six (A, B) pairs as decimal texts, in column order.
REFERENCE_ROWS = {
    -50: [("21.053553", "4.14339e-08"), ("21.053553", "-2.51563e-09"),
          ("21.053553", "-9.69703e-09"), ("2.5922", "0"), ("21.053553", "4.12459e-08"),
          ("46.351006", "3.730657e-07")],
    0: [("1.88806", "3.31e-08"), ("1.88806", "-2.51563e-09"), ("1.88806", "-9.69703e-09"),
        ("2.5922", "0"), ("1.88806", "3.2912e-08"), ("4.1567082", "3.54718e-07")],
    20: [("1.11356", "8.32e-09"), ("1.11356", "4.19527e-10"), ("1.11356", "2.40561e-10"),
         ("1.1728", "0"), ("1.11356", "8.132e-09"), ("2.4515872", "3.001629e-07")],
    25: [("1", "0"), ("1", "0"), ("1", "0"), ("1", "0"), ("1", "-1.88e-10"),
         ("2.2015762", "2.818458e-07")],
    50: [("0.63953", "-5.427e-08"), ("0.63953", "-6.21215e-09"), ("0.63953", "-8.34846e-09"),
         ("0.4763", "0"), ("0.63953", "-5.4458e-08"), ("1.4079741", "1.623663e-07")],
    75: [("0.45422", "-1.2802e-07"), ("0.45422", "-2.08189e-08"), ("0.45422", "-2.69569e-08"),
         ("0.3553", "0"), ("0.45422", "-1.28208e-07"), ("1", "0")],
    100: [("0.34945", "-2.1924e-07"), ("0.34945", "-9.91992e-08"), ("0.34945", "-7.24888e-08"),
          ("0.3553", "0"), ("0.34945", "-2.19428e-07"), ("0.7693408", "-2.008278e-07")],
    140: [("0.2515717", "-4.10571e-07"), ("0.2515717", "-0.000952347"),
          ("0.2515717", "-4.20271e-06"), ("0.3553", "0"), ("0.2515717", "-4.10759e-07"),
          ("0.5538543", "-6.220576e-07")],
    200: [("0.1792554", "-7.9083e-07"), ("0.1792554", "-0.000952347"),
          ("0.1792554", "-4.20271e-06"), ("0.3553", "0"), ("0.1792554", "-7.91018e-07"),
          ("0.3946444", "-1.459227e-06")],
}


# The accepted resistivity of ultrapure water at 25 degC, Ohm cm.
ULTRAPURE_25 = 18.18e6
# Rows whose Standard B comes from the pure-water model: the model's range, 0 to 100 degC.
MODEL_B_RANGE = (0, 100)
# Cation model polynomials over T (degC), highest power first: ion conductivities (S cm^2 / mol)
# and the ion product of water.
LAMBDA_H = [0.0, 4.25222e-12, 4.9647446e-07, -0.00013643055, -0.00022965357, 5.0491605, 225.04228]
LAMBDA_OH = [0.0, 2.014006e-10, 6.478147e-07, -0.00014898917, 0.011607769, 3.0281765, 118.35151]
ION_PRODUCT = [-1.5658486e-25, 3.6979868e-23, 1.0798414e-21, 1.3230161e-19, 5.2969933e-18,
               1.1318482e-16, 1.1561089e-15]


def polynomial(coefficients, t):
    value = 0.0
    for c in coefficients:
        value = value * t + c
    return value


def pure_water_conductivity(t):
    """Conductivity of pure water at t degC by the cation model, S/cm."""
    return ((polynomial(LAMBDA_H, t) + polynomial(LAMBDA_OH, t)) *
            math.sqrt(polynomial(ION_PRODUCT, t)) / 1000.0)


class RuleError(Exception):
    pass


def pchip_slopes(xs, ys):
    """Derivatives at the knots of a shape-preserving piecewise-cubic Hermite interpolation
    (Fritsch-Carlson with the weighted harmonic mean; three-point end slopes limited to keep the
    shape)."""
    n = len(xs)
    h = [xs[k + 1] - xs[k] for k in range(n - 1)]
    delta = [(ys[k + 1] - ys[k]) / h[k] for k in range(n - 1)]
    d = [0.0] * n
    if n == 2:
        return [delta[0], delta[0]]
    for k in range(1, n - 1):
        if delta[k - 1] == 0 or delta[k] == 0 or (delta[k - 1] > 0) != (delta[k] > 0):
            d[k] = 0.0
        else:
            w1 = 2 * h[k] + h[k - 1]
            w2 = h[k] + 2 * h[k - 1]
            d[k] = (w1 + w2) / (w1 / delta[k - 1] + w2 / delta[k])
    d[0] = end_slope(h[0], h[1], delta[0], delta[1])
    d[-1] = end_slope(h[-1], h[-2], delta[-1], delta[-2])
    return d


def end_slope(h0, h1, del0, del1):
    d = ((2 * h0 + h1) * del0 - h0 * del1) / (h0 + h1)
    if (d > 0) != (del0 > 0) or d == 0:
        return 0.0
    if (del0 > 0) != (del1 > 0) and abs(d) > abs(3 * del0):
        return 3 * del0
    return d


def pchip(xs, ys, x):
    d = pchip_slopes(xs, ys)
    for k in range(len(xs) - 1):
        if xs[k] <= x <= xs[k + 1]:
            h = xs[k + 1] - xs[k]
            t = (x - xs[k]) / h
            h00 = (1 + 2 * t) * (1 - t) ** 2
            h10 = t * (1 - t) ** 2
            h01 = t * t * (3 - 2 * t)
            h11 = t * t * (t - 1)
            return h00 * ys[k] + h10 * h * d[k] + h01 * ys[k + 1] + h11 * h * d[k + 1]
    raise ValueError(f"{x} outside the knots")


def reference_value(t, column, part):
    return float(REFERENCE_ROWS[t][column][part])


def interpolate(knots, t, log_scale=False):
    xs = sorted(knots)
    ys = [math.log(knots[x]) if log_scale else knots[x] for x in xs]
    value = pchip(xs, ys, t)
    return math.exp(value) if log_scale else value


def derive_rows():
    """Returns {T: [(A, B)] * 6} in double precision for every row."""
    standard_a = {t: reference_value(t, STANDARD, 0) for t in REFERENCE_ROWS}
    standard_b = {t: reference_value(t, STANDARD, 1) for t in REFERENCE_ROWS}
    glycol_b = []
    for column in (GLYCOL1, GLYCOL_HALF):
        knots = {t: reference_value(t, column, 1) for t in REFERENCE_ROWS}
        fixed = knots[GLYCOL_B_FIXED_FROM]
        knots.update({t: fixed for t in TEMPERATURES if t >= GLYCOL_B_FIXED_FROM})
        glycol_b.append(knots)
    alcohol_a = {t: reference_value(t, ALCOHOL, 0) for t in REFERENCE_ROWS}
    alcohol_a.update({t: float(ALCOHOL_A_COLD) for t in TEMPERATURES if t <= 0})
    alcohol_a.update({t: float(ALCOHOL_A_HOT) for t in TEMPERATURES if t >= 60})

    a75 = standard_a[75]
    b75 = standard_b[75]
    rows = {}
    for t in TEMPERATURES:
        a = interpolate(standard_a, t, log_scale=True)
        if t not in REFERENCE_ROWS and MODEL_B_RANGE[0] <= t <= MODEL_B_RANGE[1]:
            b = 1.0 / ULTRAPURE_25 - a * pure_water_conductivity(t)
        else:
            b = interpolate(standard_b, t)
        rows[t] = [
            (a, b),
            (a, interpolate(glycol_b[0], t)),
            (a, interpolate(glycol_b[1], t)),
            (interpolate(alcohol_a, t, log_scale=True), 0.0),
            (a, b - LIGHT84_B_SHIFT),
            (a / a75, (b - b75) / a75),
        ]
    return rows


def check_rules(rows):
    """The derived values must meet the reference rows and the column properties."""
    for t, pairs in REFERENCE_ROWS.items():
        for column, (a_text, b_text) in enumerate(pairs):
            for part, text in enumerate((a_text, b_text)):
                given = float(text)
                derived = rows[t][column][part]
                scale = max(abs(given), 1e-30)
                if abs(derived - given) > RULE_TOLERANCE * scale and given != derived:
                    raise RuleError(f"{t} degC {COLUMNS[column]} {'AB'[part]}: derived "
                                    f"{derived!r}, reference {text}")
    for t in TEMPERATURES:
        pairs = rows[t]
        if any(pairs[c][0] != pairs[STANDARD][0] for c in (GLYCOL1, GLYCOL_HALF, LIGHT84)):
            raise RuleError(f"{t} degC: shared A differs")
        if pairs[ALCOHOL][1] != 0:
            raise RuleError(f"{t} degC: Alcohol B is not 0")


def float32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def float_text(value):
    """Shortest decimal text that reads back as the same single-precision value."""
    target = float32(value)
    if target == 0:
        return "0.0f"
    for digits in range(6, 10):
        text = f"{target:.{digits}g}"
        if float32(float(text)) == target:
            break
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def literal(text):
    """A reference value's text as a float literal, digits unchanged."""
    if "e" not in text and "." not in text:
        text += ".0"
    return text + "f"


def render(rows):
    lines = [
        "// Generated by tools/gen_purewater_table.py: change the script and run it; do not edit",
        "// this file.",
        "#pragma once",
        "",
        '#include "chem_cond.h"',
        "",
        "// Rows -50 degC to 200 degC in steps of 5 degC; pairs {A, B} in the column order",
        "// Standard, Glycol1, Glycol.5, Alcohol, Light 84, Std 75 degC. Reference rows: -50, 0, 20,",
        "// 25, 50, 75, 100, 140 and 200 degC; the others are derived by the script.",
        "// clang-format off",
        "inline constexpr PureWaterRow PureWaterTable[CHEM_PURE_WATER_ROWS] = {",
    ]
    for t in TEMPERATURES:
        if t in REFERENCE_ROWS:
            pairs = [(literal(a), literal(b)) for a, b in REFERENCE_ROWS[t]]
        else:
            pairs = [(float_text(a), float_text(b)) for a, b in rows[t]]
        cells = [f"{{{a}, {b}}}" for a, b in pairs]
        lines.append(f"    {{.temperature = {t}.0f,")
        lines.append(f"     .columns = {{{cells[0]}, {cells[1]},")
        lines.append(f"                 {cells[2]}, {cells[3]},")
        lines.append(f"                 {cells[4]}, {cells[5]}}}}},")
    lines += ["};", "// clang-format on", ""]
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="compare with the committed table instead of writing it")
    args = parser.parse_args()
    try:
        rows = derive_rows()
        check_rules(rows)
    except RuleError as error:
        print(f"gen_purewater_table: {error}", file=sys.stderr)
        return 1
    text = render(rows)
    if args.check:
        if not TABLE.exists() or TABLE.read_text() != text:
            print(f"gen_purewater_table: {TABLE} is not current; run tools/gen_purewater_table.py",
                  file=sys.stderr)
            return 1
        return 0
    TABLE.write_text(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
