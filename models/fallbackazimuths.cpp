// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "fallbackazimuths.h"

#include <QMap>

#include <random>

namespace {

struct Table
{
    QMap<int, double> azimuths;
    std::mt19937 generator;
};
Q_GLOBAL_STATIC(Table, s_table)

// A source may send a new identifier in every report: outside the range
// receivers use, compute the value from the identifier instead of storing
// it, so such a source cannot grow the table without limit.
double hashedAzimuth(int satelliteId)
{
    // The finaliser of MurmurHash3: neighbouring identifiers land far apart.
    quint32 h = quint32(satelliteId);
    h ^= h >> 16;
    h *= 0x85ebca6bU;
    h ^= h >> 13;
    h *= 0xc2b2ae35U;
    h ^= h >> 16;
    return h % 360;
}

} // namespace

double FallbackAzimuths::azimuth(int satelliteId)
{
    if (satelliteId < FirstTabledId || satelliteId > LastTabledId)
        return hashedAzimuth(satelliteId);
    Table *table = s_table();
    auto it = table->azimuths.constFind(satelliteId);
    if (it != table->azimuths.constEnd())
        return it.value();
    const double azimuth = (table->generator() & 0x7fffffff) % 360;
    table->azimuths.insert(satelliteId, azimuth);
    return azimuth;
}

int FallbackAzimuths::tableSize()
{
    return s_table.exists() ? s_table->azimuths.size() : 0;
}
