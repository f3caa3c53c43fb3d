// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmlitems.h"

#include "messagecatcher.h"
#include "startup.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>
#include <QtTest>

#include <memory>

namespace {

// Finds objects in a loaded QML scene by id and turns failed lookups, failed loads and QML
// warnings into test failures. objectsById() walks the visual tree and asks isKnownAs() about each
// object it visits; objectById() and itemById() narrow the result to a single match. Warnings sit
// in one catcher shared by the whole process, which takeQmlWarnings() filters and empties.
// Failures are recorded with QTest::qFail(), which does not leave the calling test, so callers
// must check for null.
bool isKnownAs(QObject *object, const QString &id)
{
    // An id lives in the context of the document that declares it, which for
    // the root of a component file is an outer one.
    for (QQmlContext *context = qmlContext(object); context; context = context->parentContext()) {
        if (context->nameForObject(object) == id)
            return true;
    }
    return false;
}

} // namespace

QList<QObject *> objectsById(QObject *root, const QString &id)
{
    QList<QObject *> found;
    if (isKnownAs(root, id))
        found << root;
    // Walk the visual tree: delegates are visual children of their view's
    // content item but not its QObject children.
    QList<QQuickItem *> items;
    // A window is no QQuickItem, so the walk enters it through its content item. An object of
    // another kind is only compared itself, without a look at its children.
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        items << window->contentItem();
    else if (auto *item = qobject_cast<QQuickItem *>(root))
        items = item->childItems();
    for (QQuickItem *child : qAsConst(items))
        found << objectsById(child, id);
    return found;
}

QObject *objectById(QObject *root, const QString &id)
{
    const QList<QObject *> found = objectsById(root, id);
    // An id inside a delegate matches once per instance, so it fails here as soon as the view
    // shows two; objectsById() suits such ids.
    if (found.size() != 1) {
        QTest::qFail(qPrintable(QStringLiteral("%1 objects with id %2").arg(found.size()).arg(id)),
                     __FILE__, __LINE__);
        return nullptr;
    }
    return found.first();
}

// An object that is found but is no QQuickItem also gives null, without a recorded failure.
QQuickItem *itemById(QObject *root, const QString &id)
{
    return qobject_cast<QQuickItem *>(objectById(root, id));
}

QQuickWindow *loadHostScene(QQmlApplicationEngine *engine, const QString &name)
{
    recordQmlWarnings();
    setIconRendererAndTypes();
    configureEngine(*engine);
    engine->load(QUrl(QStringLiteral("qrc:/hosts/%1.qml").arg(name)));
    const QList<QObject *> roots = engine->rootObjects();
    auto *window = roots.size() == 1 ? qobject_cast<QQuickWindow *>(roots.constFirst()) : nullptr;
    if (!window || !QTest::qWaitForWindowExposed(window)) {
        QTest::qFail(qPrintable(QStringLiteral("host scene %1 not shown").arg(name)), __FILE__,
                     __LINE__);
        return nullptr;
    }
    return window;
}

// Only the corner is mapped to the scene; the size is the item's own width and height, without any
// scale or rotation applied.
QRectF sceneRect(const QQuickItem *item)
{
    return QRectF(item->mapToScene(QPointF(0, 0)), QSizeF(item->width(), item->height()));
}

namespace {

std::unique_ptr<MessageCatcher> s_qmlWarnings;

} // namespace

void recordQmlWarnings()
{
    // The catchers nest: the one before must go first, or the new one would point at it.
    s_qmlWarnings.reset();
    s_qmlWarnings = std::make_unique<MessageCatcher>();
}

QStringList takeQmlWarnings()
{
    QStringList warnings;
    if (!s_qmlWarnings)
        return warnings;
    for (const QString &message : qAsConst(s_qmlWarnings->messages)) {
        // QML messages carry the URL of their document. Other messages are not returned, yet the
        // clear() below discards them too.
        if (message.contains(QLatin1String("qrc:/")))
            warnings << message;
    }
    s_qmlWarnings->messages.clear();
    return warnings;
}

// Takes the warnings rather than just reading them, so a later call does not report them again.
void verifyNoQmlWarnings()
{
    const QStringList warnings = takeQmlWarnings();
    if (!warnings.isEmpty())
        QTest::qFail(qPrintable(warnings.join(QLatin1Char('\n'))), __FILE__, __LINE__);
}
