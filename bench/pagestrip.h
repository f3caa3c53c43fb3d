// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

// The main page's page strip, found by its QML id `chartList`, so the
// benchmark can make each page current the way a title click or a swipe does.
// Its waits run the event loop without sleeping, so that frames keep the pace
// they would have for a user.
class PageStrip
{
public:
    explicit PageStrip(QQuickWindow *window);

    bool isValid() const { return m_strip != nullptr; }
    int count() const;
    int currentIndex() const;
    // Makes page `index` current and waits until the strip stands still.
    bool show(int index, int timeoutMs);
    // Drags the strip with a finger's mouse events, a move every 8 ms for
    // durationMs over 40 % of its width, towards the neighbouring page
    // `index`; then waits until the strip rests on it.
    bool swipe(int index, int durationMs, int timeoutMs);
    static QString pageName(int index);

private:
    bool restsOn(int index) const;
    bool waitForRest(int index, int timeoutMs) const;

    QQuickWindow *m_window = nullptr;
    QQuickItem *m_strip = nullptr;
};
