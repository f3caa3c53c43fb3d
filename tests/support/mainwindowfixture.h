// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

// Stands in for the single-instance application object that main() publishes.
class SingleAppStub : public QObject
{
    Q_OBJECT

signals:
    void messageReceived(const QString &message);
};

// The real main window, loaded from the compiled resources with the real
// singletons. Items are found by their QML id.
class MainWindowFixture
{
public:
    MainWindowFixture();
    ~MainWindowFixture();

    // Loads qrc:///qml/main.qml, shows the window at the given size and waits
    // until the page strip has laid out its pages. False on any failure.
    bool load(const QSize &size = QSize(500, 500));

    QQmlApplicationEngine &engine() { return *m_engine; }
    QQuickWindow *window() const { return m_window; }

    // Every item below the window's content item that the id names (see
    // objectsById()), in tree order (delegates give one item per instance).
    QList<QQuickItem *> items(const QString &id, QQuickItem *below = nullptr) const;
    // The one item with this id, or null when there is none or more than one.
    QQuickItem *item(const QString &id, QQuickItem *below = nullptr) const;
    // The root item of the radar page.
    QQuickItem *radarPage() const;

    // Resizes the window and waits until the pages follow.
    bool resize(const QSize &size);

    // The centre of an item in window coordinates, for mouse clicks.
    static QPoint sceneCentre(QQuickItem *item);

private:
    SingleAppStub m_singleApp;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};
