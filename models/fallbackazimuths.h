// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

// Made-up azimuths for satellites whose source reports none, stable for the
// life of the process: a satellite keeps its place on the radar.
class FallbackAzimuths
{
public:
    // Identifiers that receivers use get a random draw, remembered in a
    // process-wide table in first-come order; the generator is never seeded,
    // so every run draws the same sequence. gpsd numbers satellites up to 437
    // (BeiDou) and NMEA's extended numbering reaches the 900s.
    static constexpr int FirstTabledId = 1;
    static constexpr int LastTabledId = 1000;

    // A whole number of degrees from 0 to 359.
    static double azimuth(int satelliteId);

    // How many identifiers the table holds; at most the tabled range.
    static int tableSize();
};
