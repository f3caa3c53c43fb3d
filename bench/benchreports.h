// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QGeoSatelliteInfo>
#include <QList>

// Deterministic satellite reports for the benchmarks. `sample` varies the
// strengths and azimuths from one report to the next, as a receiver does, so
// that every report really changes what the pages show.
QList<QGeoSatelliteInfo> benchSatellitesInView(int count, int sample);
// Every other satellite of an in-view report.
QList<QGeoSatelliteInfo> benchSatellitesInUse(const QList<QGeoSatelliteInfo> &inView);
