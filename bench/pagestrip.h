// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QObject;
class QQuickWindow;

// The main page's page strip, found by its QML id `chartList`, so the
// benchmark can make each page current the way a title click does.
class PageStrip
{
public:
    explicit PageStrip(QQuickWindow *window);

    bool isValid() const { return m_strip != nullptr; }
    int count() const;
    // Makes page `index` current and waits until the strip stands still.
    bool show(int index, int timeoutMs);
    static QString pageName(int index);

private:
    QObject *m_strip = nullptr;
};
