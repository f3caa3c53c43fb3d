// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QVector>
#include <QtGlobal>

#include <algorithm>
#include <numeric>

// A long data-driven test is registered several times (kiv_share_test), each
// run taking one share of its rows, so that the shares run side by side.
// KIV_TEST_SHARE "2/4" is the second of four shares; without it, one share of
// every row. Given what each row costs (in any unit), the rows are dealt out
// costliest first, each to the share with the least so far, so that the
// shares take about as long; every run deals them alike. True for the rows of
// this run's share.
inline QVector<bool> rowsOfThisShare(const QVector<qint64> &costs)
{
    const QByteArray share = qgetenv("KIV_TEST_SHARE");
    const int slash = share.indexOf('/');
    bool indexOk = false;
    bool countOk = false;
    const int index = share.left(slash).toInt(&indexOk);
    const int count = share.mid(slash + 1).toInt(&countOk);
    if (slash < 0 || !indexOk || !countOk || count < 1 || index < 1 || index > count)
        return QVector<bool>(costs.size(), true);

    QVector<int> order(costs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return costs.at(a) > costs.at(b); });
    QVector<qint64> load(count, 0);
    QVector<bool> mine(costs.size(), false);
    for (int row : qAsConst(order)) {
        const int least = int(std::min_element(load.cbegin(), load.cend()) - load.cbegin());
        load[least] += costs.at(row);
        mine[row] = least == index - 1;
    }
    return mine;
}
