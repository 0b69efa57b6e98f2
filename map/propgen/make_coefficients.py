#!/usr/bin/env python3
"""Writes map/prop_coefficients.txt, the propagation engine's coefficient text and noise data.

The rows the engine's description fixes are copied as they stand; every other value comes from the
small climatological models below (see prop_coefficients.md beside the data file). Run it from
anywhere: python3 map/propgen/make_coefficients.py > map/prop_coefficients.txt
"""
import math

# ---------------------------------------------------------------------------------------------
# Packing: one byte per geomagnetic hemisphere (north high, south low) in a 16-bit signed value.

def pack(north, south):
    north = max(0, min(255, int(round(north))))
    south = max(0, min(255, int(round(south))))
    v = north * 256 + south
    return v - 65536 if v >= 32768 else v

# ---------------------------------------------------------------------------------------------
# Table 1: foF2 in 0.1 MHz at geomagnetic latitude 0, 20, 40, 60 degrees, for sunspot number 0
# and 100, in March, June, September and December (northern seasons), by local hour 1..24.
# The daily course comes from a one-layer continuity model, dN/dt = q cos(chi) - beta N, run to
# its periodic state and taken as foF2 ~ sqrt(N); its low and high ends are then set to the
# typical night minimum and day maximum below (monthly median climatology, in MHz).

TARGETS = {
    # band: {level: {season: (night minimum, day maximum)}}
    1: {1: {1: None, 2: (2.5, 8.0), 3: (2.4, 9.2), 4: (2.6, 8.6)},
        2: {1: (5.2, 13.8), 2: (4.6, 11.6), 3: (5.2, 13.4), 4: (5.0, 12.8)}},
    2: {1: {1: (3.2, 11.0), 2: (3.6, 9.0), 3: (3.2, 10.6), 4: (2.8, 9.6)},
        2: {1: (6.4, 17.2), 2: (6.6, 13.2), 3: (6.4, 16.8), 4: (5.4, 15.8)}},
    3: {1: {1: (3.2, 7.4), 2: (4.2, 6.4), 3: (3.3, 7.2), 4: (2.6, 6.6)},
        2: {1: (5.6, 11.6), 2: (6.4, 8.8), 3: (5.6, 11.2), 4: (4.4, 12.0)}},
    4: {1: {1: (3.0, 5.8), 2: (3.6, 5.6), 3: (3.0, 5.6), 4: (2.4, 4.6)},
        2: {1: (5.0, 9.8), 2: (5.8, 8.0), 3: (5.0, 9.6), 4: (4.2, 8.2)}},
}
BAND_LAT = {1: 0.0, 2: 20.0, 3: 40.0, 4: 60.0}
SEASON_DECL = {1: 0.0, 2: 23.4, 3: 0.0, 4: -23.4}
# loss rate per hour: slower decay at low latitudes (the fountain keeps the layer high at night)
BETA = {1: 0.22, 2: 0.25, 3: 0.32, 4: 0.38}

# the row the description quotes (band 1, level 1, season 1)
FIRST_ROW = [13878, 12079, 9766, 6682, 5654, 8995, 14649, 18504,
             19532, 19275, 19532, 20303, 20817, 21588, 23130, 24158,
             24672, 24415, 23387, 21588, 19789, 18761, 17733, 15677]


def diurnal(lat, decl, beta):
    """Normalised foF2 course (0 at the minimum, 1 at the maximum) for local hours 1..24."""
    phi, d = math.radians(lat), math.radians(decl)
    step = 0.05
    n = 1.0
    hours = {}
    for day in range(6):
        t = 0.0
        while t < 24.0 - 1e-9:
            ha = math.radians(15.0 * (t - 12.0))
            cz = math.sin(phi) * math.sin(d) + math.cos(phi) * math.cos(d) * math.cos(ha)
            q = max(0.0, cz) ** 0.8 + 0.02  # a little night-time ionisation (particles, starlight)
            n += (q - beta * n) * step
            t += step
            if day == 5:
                h = round(t, 2)
                if abs(h - round(h)) < 1e-6:
                    hours[int(round(h))] = math.sqrt(max(n, 0.0))
    vals = [hours[h] for h in range(1, 25)]
    lo, hi = min(vals), max(vals)
    return [(v - lo) / (hi - lo) for v in vals]


def table1():
    out = []
    for band in range(1, 5):
        for level in range(1, 3):
            for season in range(1, 5):
                if band == 1 and level == 1 and season == 1:
                    out.extend(FIRST_ROW)
                    continue
                lo, hi = TARGETS[band][level][season]
                shape = diurnal(BAND_LAT[band], SEASON_DECL[season], BETA[band])
                for v in shape:
                    f = (lo + (hi - lo) * v) * 10.0
                    out.append(pack(f, f))
    return out

# Table 2, quoted.
POLAR = [8736, 10284, 11049, 8984, 13109, 12596, 14389, 13096]

# ---------------------------------------------------------------------------------------------
# Table 3: monthly scaling in percent by 10-degree geomagnetic band. The four season months
# (3, 6, 9, 12) stay 100, so that table 1 alone holds the seasons; the months between carry the
# semi-annual swing of the low latitudes (equinox highs in April and October, solstice lows in
# January and July), weaker towards the poles and a little stronger at high solar activity.

FIRST_SCALE_ROW = [21845, 23644, 25700, 27242, 25186, 25700, 22102, 22873, 25700, 29555, 28270, 25700]
SWING = {1: -15, 2: -8, 3: 0, 4: 6, 5: -2, 6: 0, 7: -14, 8: -11, 9: 0, 10: 15, 11: 10, 12: 0}


def table3():
    out = []
    for level in range(1, 3):
        for band in range(1, 11):
            if level == 1 and band == 1:
                out.extend(FIRST_SCALE_ROW)
                continue
            lat = 10.0 * (band - 1)
            weight = max(0.15, math.cos(math.radians(min(lat, 80.0))) ** 2)
            weight *= 1.0 if level == 1 else 1.15
            for month in range(1, 13):
                s = 100.0 + SWING[month] * weight
                out.append(pack(s, s))
    return out

# ---------------------------------------------------------------------------------------------
# Table 4: M(3000)F2 times 100 at 0 degrees (anchor 1) and from 40 degrees on (anchor 2), for
# sunspot number 0 and 100, by local hour. The equator has its noon dip (the layer lifted by day),
# the middle latitudes their high day values; higher solar activity lowers the factor (a higher
# layer).

FIRST_M_ROW = [330, 332, 333, 335, 337, 337, 330, 315, 296, 279, 270, 270,
               275, 281, 287, 293, 299, 307, 314, 317, 318, 320, 322, 326]


def table4():
    out = list(FIRST_M_ROW)
    # anchor 1, level 2: the same course, lower and with a deeper noon dip
    for h, v in enumerate(FIRST_M_ROW, start=1):
        dip = 330 - v
        out.append(int(round(300 - 1.15 * dip)))
    # anchor 2: a daytime hump peaking mid-morning, a slight pre-dawn low
    for night, day in ((300, 338), (272, 305)):
        for h in range(1, 25):
            x = math.cos(math.radians(15.0 * (h - 10.5)))
            v = night + (day - night) * max(0.0, x) ** 0.7
            if 3 <= h <= 5:
                v -= 4
            out.append(int(round(v)))
    return out

# Tables 5 to 10, quoted.
T5 = [5, -10, -10, -5, -10, -10, -15, -15, -15, -5, -5, 15, 35, 45, 40, 40, 35, 25, 15, 0]
T6 = [138, 138, 139, 142, 115, 111, 117, 122, 123, 114, 118, 122,
      132, 131, 141, 144, 117, 117, 116, 120, 123, 115, 119, 121,
      121, 117, 123, 128, 122, 121, 117, 116, 123, 125, 123, 124]
T7A = [10, 8, 7, 5, 5, 5, 5, 5, 6, 7, 10, 13, 13, 13, 12, 11, 10, 9, 9, 9, 8, 8, 8, 7, 7, 6]
T7B = [10, 9, 8, 7, 6, 6, 7, 8, 10, 12, 14, 13, 11, 10, 9, 8, 8, 8, 8, 8, 7, 7, 6, 5, 4, 3]
T8 = [1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 25, 30, 35, 40, 45, 50]
T9 = "0 -24 -11 90 1 1.55 2.4 5"
T10 = [-212, -127, -22, 97, 188, 233, 216, 141, 31, -84, -184, -233]

# ---------------------------------------------------------------------------------------------
# Noise: grade map (18 latitude rows from 90 N down, 24 longitude columns from 180 W, 3 local-time
# blocks: 1 night, 2 twilight, 3 day) and level table (11 grades x 12 frequencies x 3 blocks, dB).
# The grades follow the atmospheric noise of the thunderstorm regions: highest over tropical land,
# lower over the oceans and towards the poles, higher at night.

LAND = [  # (south, north, west, east) boxes of the continents, coarse
    (25, 72, -168, -55), (14, 32, -117, -80), (5, 20, -95, -75), (-56, 12, -81, -35),
    (36, 71, -10, 40), (-35, 37, -18, 51), (10, 77, 40, 180), (5, 30, 66, 90),
    (-10, 25, 95, 125), (-40, -11, 113, 154), (60, 83, -60, -20)]
ROW8_DAY = [28, 29, 38, 45, 51, 65, 84, 75, 53, 45, 45, 55, 68, 70, 71, 66, 65, 69, 67, 62, 52, 40, 32, 29]


def land_share(lat0, lon0):
    inside = 0
    total = 0
    for i in range(5):
        for j in range(5):
            la = lat0 + 2.0 * i + 1.0
            lo = lon0 + 3.0 * j + 1.5
            total += 1
            if any(s <= la <= n and w <= lo <= e for s, n, w, e in LAND):
                inside += 1
    return inside / total


def noise_map():
    out = []
    for block in range(1, 4):
        for row in range(1, 19):
            top = 90 - 10 * (row - 1)
            lat0 = top - 10 if row > 1 else 80  # the cell a row serves: (breakpoint, breakpoint + 10]
            lat0 = 90 - 10 * row
            line = []
            for col in range(1, 25):
                lon0 = -180 + 15 * (col - 1)
                if block == 3 and row <= 3:
                    g = 32
                elif block == 3 and row >= 16:
                    g = 28
                elif block == 3 and row == 8:
                    g = ROW8_DAY[col - 1]
                else:
                    mid = abs(lat0 + 5)
                    tropic = max(0.0, math.cos(math.radians(min(90.0, mid * 1.6))))
                    land = land_share(lat0, lon0)
                    g = 28 + 22 * tropic + (18 + 22 * tropic) * land
                    if block == 1:
                        g += 6 + 8 * tropic * land
                    elif block == 2:
                        g += 3 + 4 * tropic * land
                line.append(int(round(min(100, g))))
            out.append(line)
    return out


FREQS = [0.5, 1.5, 2, 4, 6, 8, 10, 12, 15, 20, 30, 50]
GRADE0 = {1: [-4, -8, -9, -10, -11, -11, -12, -12, -13, -14, -14, -14],
          2: [-5, -9, -10, -11, -12, -12, -13, -13, -13, -14, -14, -14],
          3: [-6, -10, -11, -12, -12, -13, -13, -13, -13, -14, -14, -14]}
GRADE100 = {1: [70, 58, 55, 47, 40, 35, 31, 28, 24, 18, 2, -14],
            2: [63, 50, 47, 38, 31, 28, 26, 25, 22, 17, 0, -14],
            3: [50, 38, 35, 30, 26, 24, 22, 21, 19, 15, -1, -14]}


def noise_table():
    out = []
    for block in range(1, 4):
        for g in range(11):
            t = g / 10.0
            out.append([int(round(a + (b - a) * t)) for a, b in zip(GRADE0[block], GRADE100[block])])
    return out

# ---------------------------------------------------------------------------------------------

def lines_of(values, per_line):
    return [" ".join(str(v) for v in values[i:i + per_line]) for i in range(0, len(values), per_line)]


def main():
    t1 = table1()
    assert len(t1) == 768
    body = [""]
    first = lines_of(t1, 8)
    first[0] = "0" + first[0]  # the first value with a leading zero, as the text has some
    body += first                                   # 1-96
    body += lines_of(POLAR, 8)                      # 97
    body += lines_of(table3(), 8)                   # 98-127
    body += lines_of(table4(), 8)                   # 128-139
    body += lines_of(T5, 8)                         # 140-142 (8, 8, 4)
    body += lines_of(T6, 8)                         # 143-147
    body += [" ".join(map(str, T7A)), " ".join(map(str, T7B))]  # 148-149
    body += lines_of(T8, 13)                        # 150-151
    body += [T9]                                    # 152
    body += [" ".join(map(str, T10))]               # 153
    body += [""]                                    # 154
    assert len(body) == 155, len(body)
    for row in noise_map():
        body.append(" ".join(map(str, row)))
    for row in noise_table():
        body.append(" ".join(map(str, row)))
    print("\n".join(body))


if __name__ == "__main__":
    main()
