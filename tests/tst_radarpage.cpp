// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qmlitems.h"
#include "scriptedpositioning.h"
#include "tintedimageprovider.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QtTest>

// The radar page alone in a page-sized host window, with no main page around
// it: it draws its satellites and hands its errors to whoever holds it.
class TestRadarPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { verifyNoQmlWarnings(); }
    void iconsLoaded();
    void iconSizedLater();
    void errorsReported();

private:
    QQmlApplicationEngine *engine = nullptr;
    QQuickWindow *window = nullptr;
    QQuickItem *page = nullptr;
};

void TestRadarPage::initTestCase()
{
    engine = new QQmlApplicationEngine(this);
    window = loadHostScene(engine, QStringLiteral("RadarHost"));
    QVERIFY(window);
    page = itemById(window, QStringLiteral("page"));
    QVERIFY(page);
}

// Every icon tinted and loaded; the software renderer gets it at the size it is
// shown at, so that no frame scales it, OpenGL the whole icon to sample from.
void TestRadarPage::iconsLoaded()
{
    ScriptedPositioning::instance().emitInView(
        { scriptedSatellite(5, 40, QGeoSatelliteInfo::GPS, 30, 20),
          scriptedSatellite(71, 20, QGeoSatelliteInfo::GLONASS, 30, 200) });
    const bool software
        = window->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    QList<QQuickItem *> images;
    for (const QString &id :
         { QStringLiteral("satelliteImage"), QStringLiteral("legendSatelliteImage") }) {
        for (QObject *image : objectsById(page, id))
            images << qobject_cast<QQuickItem *>(image);
    }
    QCOMPARE(images.size(), 2 + 3);
    for (QQuickItem *image : qAsConst(images)) {
        const QString source = image->property("source").toString();
        const QString colour = image->property("tint").value<QColor>().name().mid(1);
        QVERIFY2(source.startsWith(QStringLiteral("image://tinted/%1/").arg(colour)),
                 qPrintable(source));
        QTRY_COMPARE(image->property("status").toInt(), 1); // Image.Ready
        QCOMPARE(image->implicitWidth(), software ? image->width() : 256.0);
    }
}

// The provider lets its decoded resource go once the event loop runs; a size asked
// for later (the window resized) is tinted as the first ones were.
void TestRadarPage::iconSizedLater()
{
    const QString id = QStringLiteral("ff5555/qml/images/gps-satellite.png");
    TintedImageProvider provider;
    QSize size;
    const QImage first = provider.requestImage(id, &size, QSize(30, 30));
    QCOMPARE(size, QSize(30, 30));
    QCoreApplication::sendPostedEvents();
    const QImage later = provider.requestImage(id, &size, QSize(44, 44));
    QCOMPARE(size, QSize(44, 44));
    QCOMPARE(later, TintedImageProvider().requestImage(id, nullptr, QSize(44, 44)));
    QCOMPARE(provider.requestImage(id, nullptr, QSize(30, 30)), first);
}

void TestRadarPage::errorsReported()
{
    QSignalSpy reported(page, SIGNAL(messageReported(QString, QString)));
    QVERIFY(reported.isValid());
    ScriptedPositioning::instance().emitError(QGeoSatelliteInfoSource::ClosedError);
    QCOMPARE(reported.size(), 1);
    QCOMPARE(reported.first(),
             QVariantList({ QStringLiteral("Error!"),
                            QStringLiteral("The satellite backend closed the connection.") }));
}

QTEST_MAIN(TestRadarPage)
#include "tst_radarpage.moc"
