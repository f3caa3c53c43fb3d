// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QQmlApplicationEngine;
class QQuickItem;
class QQuickWindow;

// Lookups into a loaded QML scene by the ids its documents declare.

// Every item under (and including) root, in the visual tree, that some QML
// context knows by id. The root of a component file is found by the id its
// user gives it, not by the id it has inside its own file.
QList<QObject *> objectsById(QObject *root, const QString &id);
// The one such object; fails the current test (returns nullptr) otherwise.
QObject *objectById(QObject *root, const QString &id);
QQuickItem *itemById(QObject *root, const QString &id);

// Registers the QML types and loads the page tests' host scene
// qrc:/hosts/<name>.qml into the engine, configured as the program's. Its
// window once exposed; otherwise fails the current test (returns nullptr).
QQuickWindow *loadHostScene(QQmlApplicationEngine *engine, const QString &name);

// The top-left corner and the rectangle of an item in scene coordinates.
QRectF sceneRect(const QQuickItem *item);

// Records, from now on, the messages that name a QML document (binding and
// reference errors), so a test can fail on them; takeQmlWarnings() empties
// the record. loadHostScene() and MainWindowFixture::load() start it.
void recordQmlWarnings();
QStringList takeQmlWarnings();
// Fails the current test with the QML warnings recorded since the last
// take; every page test's cleanup() calls it.
void verifyNoQmlWarnings();
