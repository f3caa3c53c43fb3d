// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// What the fallback-azimuth table costs per satellite identifier, and how
// fast a source's reports with ever new identifiers go through the model.
//   build/bench/load/kiv-bench-azimuths [IDS]
#include "fallbackazimuths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QTextStream>

#include <malloc.h>

namespace {

size_t heapInUse()
{
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const int ids = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    QTextStream out(stdout);

    // Every identifier kept: the unbounded table that the bounded one is weighed against.
    size_t before = heapInUse();
    QElapsedTimer timer;
    timer.start();
    {
        QMap<int, double> unbounded;
        for (int id = 1; id <= ids; ++id)
            unbounded.insert(id, id % 360);
        const size_t bytes = heapInUse() - before;
        out << "unbounded table: " << ids << " ids, " << bytes << " bytes, " << double(bytes) / ids
            << " bytes per id, " << timer.nsecsElapsed() / ids << " ns per id\n";
    }

    before = heapInUse();
    timer.restart();
    double sum = 0;
    for (int id = 1; id <= ids; ++id)
        sum += FallbackAzimuths::azimuth(id);
    const size_t bytes = heapInUse() - before;
    out << "bounded table:   " << ids << " ids, " << bytes << " bytes ("
        << FallbackAzimuths::tableSize() << " kept), " << timer.nsecsElapsed() / ids
        << " ns per id (checksum " << sum << ")\n";
    return 0;
}
