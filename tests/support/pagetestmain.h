// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QApplication>
#include <QMetaMethod>
#include <QStringList>
#include <QtTest>

// The arguments for QTest::qExec() of a page test. A run that asks for OpenGL
// (QT_QUICK_BACKEND set, and not to "software") leaves out the functions that
// check what only the software renderer draws, rather than reporting them as
// skipped on every run. Arguments given on the command line are kept as they
// are.
inline QStringList pageTestArguments(const QMetaObject &test, int argc, char **argv,
                                     const QStringList &softwareOnly)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const bool openGl = qEnvironmentVariableIsSet("QT_QUICK_BACKEND")
        && qgetenv("QT_QUICK_BACKEND") != "software";
    if (!openGl || arguments.size() > 1)
        return arguments;
    const QStringList fixtures
        = { QStringLiteral("initTestCase"), QStringLiteral("cleanupTestCase"),
            QStringLiteral("init"), QStringLiteral("cleanup") };
    for (int i = test.methodOffset(); i < test.methodCount(); ++i) {
        const QMetaMethod method = test.method(i);
        const QString name = QString::fromLatin1(method.name());
        if (method.methodType() == QMetaMethod::Slot && method.access() == QMetaMethod::Private
            && method.parameterCount() == 0 && !name.endsWith(QLatin1String("_data"))
            && !fixtures.contains(name) && !softwareOnly.contains(name))
            arguments << name;
    }
    return arguments;
}

// QTEST_MAIN, naming the test functions that apply to the software renderer only.
#define KIV_PAGE_TEST_MAIN(TestObject, ...)                                                        \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject test;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(                                                                       \
            &test, pageTestArguments(TestObject::staticMetaObject, argc, argv, { __VA_ARGS__ }));  \
    }
