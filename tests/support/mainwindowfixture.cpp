// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "mainwindowfixture.h"

#include "qmlitems.h"
#include "startup.h"

#include <QCoreApplication>
#include <QtTest>

MainWindowFixture::MainWindowFixture()
{
    setIconRendererAndTypes();
}

MainWindowFixture::~MainWindowFixture() = default;

bool MainWindowFixture::load(const QSize &size)
{
    // For the tests' verifyNoQmlWarnings().
    recordQmlWarnings();
    m_engine = std::make_unique<QQmlApplicationEngine>();
    // The engine would end the test's event loops on Qt.quit(); tests watch
    // the signal instead.
    QObject::disconnect(m_engine.get(), &QQmlEngine::quit, nullptr, nullptr);
    m_window = qobject_cast<QQuickWindow *>(loadMainWindow(*m_engine, &m_singleApp));
    if (!m_window || !QTest::qWaitForWindowExposed(m_window))
        return false;
    return resize(size);
}

bool MainWindowFixture::resize(const QSize &size)
{
    m_window->resize(size);
    QQuickItem *strip = item(QStringLiteral("chartList"));
    if (!strip)
        return false;
    // Under the title bar, 30 pixels high.
    const bool ok = QTest::qWaitFor([&] {
        return m_window->size() == size && strip->width() == size.width()
            && strip->height() == size.height() - 30 && radarPage()
            && radarPage()->width() == size.width();
    });
    if (!ok)
        qWarning() << "window" << m_window->size() << "strip" << strip->size() << "radar"
                   << (radarPage() ? radarPage()->size() : QSizeF());
    return ok;
}

QList<QQuickItem *> MainWindowFixture::items(const QString &id, QQuickItem *below) const
{
    QList<QQuickItem *> found;
    if (!below && m_window)
        below = m_window->contentItem();
    if (below) {
        const QList<QObject *> objects = objectsById(below, id);
        for (QObject *object : objects) {
            if (auto *item = qobject_cast<QQuickItem *>(object))
                found.append(item);
        }
    }
    return found;
}

QQuickItem *MainWindowFixture::item(const QString &id, QQuickItem *below) const
{
    const QList<QQuickItem *> found = items(id, below);
    return found.size() == 1 ? found.constFirst() : nullptr;
}

QQuickItem *MainWindowFixture::radarPage() const
{
    // A document's root item lives in the context of its user, not in the one
    // that holds its own ids, so it is found by its property instead.
    QList<QQuickItem *> pending { m_window->contentItem() };
    while (!pending.isEmpty()) {
        QQuickItem *item = pending.takeFirst();
        if (item->property("landscapeMode").isValid())
            return item;
        pending += item->childItems();
    }
    return nullptr;
}

QPoint MainWindowFixture::sceneCentre(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
