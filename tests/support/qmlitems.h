#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QQuickItem;

// Lookups into a loaded QML scene by the ids its documents declare.

// Every item under (and including) root, in the visual tree, that some QML
// context knows by id. The root of a component file is found by the id its
// user gives it, not by the id it has inside its own file.
QList<QObject *> objectsById(QObject *root, const QString &id);
// The one such object; fails the current test (returns nullptr) otherwise.
QObject *objectById(QObject *root, const QString &id);
QQuickItem *itemById(QObject *root, const QString &id);

// The top-left corner and the rectangle of an item in scene coordinates.
QRectF sceneRect(const QQuickItem *item);

// Records the warnings that QML documents print (binding and reference
// errors), so a test can fail on them; takeQmlWarnings() empties the record.
void recordQmlWarnings();
QStringList takeQmlWarnings();
