#!/usr/bin/env python3
# SPDX-FileCopyrightText: 2026 kiv-gps developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes data/demo.nmea: an invented NMEA receiver log for the demo.

A walker circles a park while GPS and GLONASS satellites cross the sky
(faster than real ones, so that the radar moves). Signal strength rises with
elevation, the satellites used for the fix change as they rise and set, and
for a while under trees the fix is lost and then regained. Deterministic:
the same output on every run.

Usage: scripts/make-demo-nmea.py [OUTPUT]   (default: data/demo.nmea)
"""

import datetime
import math
import os
import random
import sys

EPOCHS = 300  # one second each
START = datetime.datetime(2024, 6, 1, 12, 0, 0)
CENTRE = (60.1699, 24.9384)  # degrees north, east
RADIUS_M = 120.0
SPEED_MS = 1.4
ALTITUDE_M = 18.0
GEOID_M = 17.9
LOST_FROM, LOST_UNTIL = 150, 190  # epochs without a fix
MAX_USED = 12


class Satellite:
    def __init__(self, prn, peak, az0, az_rate, phase, period):
        self.prn = prn
        self.peak = peak  # highest elevation of its pass
        self.az0 = az0
        self.az_rate = az_rate  # degrees per second
        self.phase = phase
        self.period = period  # seconds for one rise and set

    def position(self, t):
        # Elevation follows a sine arc; below -5 degrees it is out of view.
        angle = 2 * math.pi * (t / self.period + self.phase)
        elevation = self.peak * math.sin(angle)
        azimuth = (self.az0 + self.az_rate * t) % 360
        return elevation, azimuth


def make_sky(rng):
    sats = []
    for prn in (2, 5, 7, 9, 12, 13, 15, 18, 21, 25, 26, 29, 31):
        sats.append(Satellite(prn, rng.uniform(35, 88), rng.uniform(0, 360),
                              rng.uniform(-0.4, 0.4), rng.uniform(0, 1), rng.uniform(500, 900)))
    for prn in (65, 66, 72, 73, 74, 80, 81, 82, 88):
        sats.append(Satellite(prn, rng.uniform(30, 85), rng.uniform(0, 360),
                              rng.uniform(-0.4, 0.4), rng.uniform(0, 1), rng.uniform(500, 900)))
    return sats


def checksum(body):
    value = 0
    for ch in body:
        value ^= ord(ch)
    return "%02X" % value


def sentence(body):
    return "$%s*%s" % (body, checksum(body))


def nmea_angle(value, hemispheres, degree_digits):
    hemi = hemispheres[0] if value >= 0 else hemispheres[1]
    value = abs(value)
    degrees = int(value)
    minutes = (value - degrees) * 60
    return "%0*d%07.4f" % (degree_digits, degrees, minutes), hemi


def gsv(talker, visible):
    lines = []
    total = max(1, (len(visible) + 3) // 4)
    for index in range(total):
        chunk = visible[index * 4:index * 4 + 4]
        fields = ["%sGSV" % talker, str(total), str(index + 1), "%02d" % len(visible)]
        for prn, elevation, azimuth, snr in chunk:
            fields += ["%02d" % prn, "%02d" % round(elevation), "%03d" % (round(azimuth) % 360),
                       "" if snr is None else "%02d" % snr]
        lines.append(sentence(",".join(fields)))
    return lines


def gsa(mode, prns, pdop, hdop, vdop):
    ids = ["%02d" % p for p in prns[:12]] + [""] * (12 - len(prns[:12]))
    dops = ["%.2f" % pdop, "%.2f" % hdop, "%.2f" % vdop] if mode == 3 else ["", "", ""]
    return sentence(",".join(["GNGSA", "A", str(mode)] + ids + dops))


def main():
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data", "demo.nmea")
    rng = random.Random(20240601)
    sky = make_sky(rng)
    lines = [
        "# Name: kiv-gps demo receiver",
        "# Comment: invented data made by scripts/make-demo-nmea.py; do not edit by hand",
        "# GPS and GLONASS satellites, changing in-use sets, a fix lost and regained",
    ]
    for epoch in range(EPOCHS):
        now = START + datetime.timedelta(seconds=epoch)
        hhmmss = now.strftime("%H%M%S") + ".00"
        lost = LOST_FROM <= epoch < LOST_UNTIL
        # Under the trees the signals fade, and come back towards the end.
        fade = 0.0
        if lost:
            fade = 18.0 * math.sin(math.pi * (epoch - LOST_FROM) / (LOST_UNTIL - LOST_FROM)) + 8
        gps_view, glonass_view, candidates = [], [], []
        for sat in sky:
            elevation, azimuth = sat.position(epoch)
            if elevation < -5:
                continue
            snr = None
            if elevation > 3:
                level = 12 + 0.38 * elevation + rng.uniform(-2.5, 2.5) - fade
                if level >= 10:
                    snr = int(round(min(level, 52)))
            entry = (sat.prn, max(elevation, 0), azimuth, snr)
            (glonass_view if sat.prn >= 65 else gps_view).append(entry)
            if snr is not None and snr >= 22 and elevation >= 10:
                candidates.append((snr, sat.prn))
        candidates.sort(reverse=True)
        used = [] if lost else sorted(p for _, p in candidates[:MAX_USED])
        fix = len(used) >= 4

        # The walker's position on the circle.
        angle = SPEED_MS * epoch / RADIUS_M
        north = RADIUS_M * math.cos(angle)
        east = RADIUS_M * math.sin(angle)
        lat = CENTRE[0] + north / 111320.0
        lon = CENTRE[1] + east / (111320.0 * math.cos(math.radians(CENTRE[0])))
        course = (math.degrees(angle) + 90) % 360
        lat_text, ns = nmea_angle(lat, "NS", 2)
        lon_text, ew = nmea_angle(lon, "EW", 3)
        hdop = max(0.6, 6.0 / max(1, len(used)))
        pdop, vdop = hdop * 1.6, hdop * 1.3

        if fix:
            lines.append(sentence("GPGGA,%s,%s,%s,%s,%s,1,%02d,%.2f,%.1f,M,%.1f,M,," % (
                hhmmss, lat_text, ns, lon_text, ew, len(used), hdop, ALTITUDE_M, GEOID_M)))
        else:
            lines.append(sentence("GPGGA,%s,,,,,0,00,,,M,,M,," % hhmmss))
        gps_used = [p for p in used if p < 65]
        glonass_used = [p for p in used if p >= 65]
        lines.append(gsa(3 if fix else 1, gps_used, pdop, hdop, vdop))
        lines.append(gsa(3 if fix else 1, glonass_used, pdop, hdop, vdop))
        if epoch % 2 == 0:
            lines += gsv("GP", gps_view)
            lines += gsv("GL", glonass_view)
        date = now.strftime("%d%m%y")
        if fix:
            lines.append(sentence("GNRMC,%s,A,%s,%s,%s,%s,%.2f,%.2f,%s,,,A" % (
                hhmmss, lat_text, ns, lon_text, ew, SPEED_MS * 1.943844, course, date)))
        else:
            lines.append(sentence("GNRMC,%s,V,,,,,,,%s,,,N" % (hhmmss, date)))

    with open(output, "w", newline="\r\n") as out:
        out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
