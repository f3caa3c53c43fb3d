// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "qtsingleapplication.h"
#include "startup.h"

#include <QDirIterator>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QResource>
#include <QXmlStreamReader>
#include <QtTest>

#include <memory>

// The bundled user interface: compiled units and qmldir files, no QML text, and
// the window they make.
class TestResources : public QObject
{
    Q_OBJECT

public:
    // The application is borrowed: main() owns it and destroys it after this object.
    explicit TestResources(QtSingleApplication *app)
        : app(app)
    {
    }

private slots:
    // QtTest runs these slots in the order they are declared, and messages() needs the window that
    // windowLoads() stores, so those two must keep their order.
    void initTestCase();
    void documentsLoad_data();
    void documentsLoad();
    void onlyQmldirsBesideImages();
    void images_data();
    void images();
    void windowLoads();
    void messages_data();
    void messages();
    void cleanupTestCase();

private:
    QtSingleApplication *app;
    std::unique_ptr<QQmlApplicationEngine> engine;
    // Null until windowLoads() has run, and not deleted here.
    QQuickWindow *window = nullptr;
};

void TestResources::initTestCase()
{
    setIconRendererAndTypes();
    engine = std::make_unique<QQmlApplicationEngine>();
    configureEngine(*engine);
}

void TestResources::documentsLoad_data()
{
    QTest::addColumn<QString>("path");
    // Every document the bundle lists, as qml.qrc lists them.
    QFile qrc(qEnvironmentVariable("KIV_SOURCE_DIR") + QStringLiteral("/qml/qml.qrc"));
    // An unset KIV_SOURCE_DIR leaves the path /qml/qml.qrc, so a wrong environment normally shows
    // up as a failure here, with the path that was tried.
    QVERIFY2(qrc.open(QIODevice::ReadOnly), qPrintable(qrc.fileName()));
    QXmlStreamReader reader(&qrc);
    QString prefix;
    int documents = 0;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (reader.name() == QLatin1String("qresource")) {
            // The prefix holds for the file elements up to the next qresource: prefix /a and file
            // b.qml give the row path /a/b.qml.
            prefix = reader.attributes().value(QLatin1String("prefix")).toString();
        } else if (reader.name() == QLatin1String("file")) {
            const QString document = reader.readElementText();
            QTest::newRow(qPrintable(document)) << prefix + QLatin1Char('/') + document;
            ++documents;
        }
    }
    // atEnd() is also true after a parse error, so only this check tells a whole list from one cut
    // short.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QVERIFY(documents > 0);
}

void TestResources::documentsLoad()
{
    QFETCH(QString, path);
    // With no text in the bundle, only the compiled unit can make the component.
    QVERIFY2(!QFile::exists(QLatin1Char(':') + path), "QML text is bundled");
    QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc://") + path));
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

void TestResources::onlyQmldirsBesideImages()
{
    // Our own tree only: Qt's Controls plug-in bundles its QML text under :/qt-project.org.
    QStringList others;
    QDirIterator it(QStringLiteral(":/qml"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!path.startsWith(QLatin1String(":/qml/images/"))
            && !path.endsWith(QLatin1String("/qmldir")))
            others << path;
    }
    QCOMPARE(others, QStringList());
}

void TestResources::images_data()
{
    QTest::addColumn<QString>("path");
    // True demands a compressed entry; false demands nothing about compression.
    QTest::addColumn<bool>("compressed");
    QTest::newRow("radar.svg") << QStringLiteral(":/qml/images/radar.svg") << true;
    QTest::newRow("gps-satellite.png") << QStringLiteral(":/qml/images/gps-satellite.png") << false;
    QTest::newRow("gps-location.png") << QStringLiteral(":/qml/images/gps-location.png") << false;
}

void TestResources::images()
{
    QFETCH(QString, path);
    QFETCH(bool, compressed);
    const QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    QVERIFY(resource.uncompressedSize() > 0);
    if (compressed)
        QVERIFY(resource.compressionAlgorithm() != QResource::NoCompression);
    // Decoding the SVG needs Qt's SVG image plug-in, so this can fail even though the bytes are in
    // the bundle.
    QVERIFY(!QImage(path).isNull());
}

void TestResources::windowLoads()
{
    QStringList warnings;
    // Connected before the load, or warnings raised while the document is created would be missed.
    connect(engine.get(), &QQmlEngine::warnings, this, [&warnings](const QList<QQmlError> &errors) {
        for (const QQmlError &error : errors)
            warnings << error.toString();
    });
    window = qobject_cast<QQuickWindow *>(loadMainWindow(*engine, app));
    QCOMPARE(engine->rootObjects().size(), 1);
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Compared only once the window is exposed, so that warnings from showing it count too.
    QCOMPARE(warnings, QStringList());
    QCOMPARE(window->title(), QStringLiteral("GPS/GLONASS"));
    QCOMPARE(window->minimumSize(), QSize(500, 500));
    QCOMPARE(window->size(), QSize(500, 500));
    // The document declares no properties of its own on the window.
    QCOMPARE(window->metaObject()->propertyCount(),
             window->metaObject()->superClass()->propertyCount());
}

// Only the exact text raise shows the window: other case, a leading blank or a trailing newline
// each make it another message.
void TestResources::messages_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("shows");
    QTest::newRow("raise") << QStringLiteral("raise") << true;
    QTest::newRow("Raise") << QStringLiteral("Raise") << false;
    QTest::newRow("RAISE") << QStringLiteral("RAISE") << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("padded") << QStringLiteral(" raise") << false;
    QTest::newRow("with newline") << QStringLiteral("raise\n") << false;
    QTest::newRow("other") << QStringLiteral("quit") << false;
}

void TestResources::messages()
{
    QFETCH(QString, message);
    QFETCH(bool, shows);
    QVERIFY(window);
    // Hidden again for each row, so a window left visible by an earlier message cannot pass for
    // the effect of this one.
    window->hide();
    QVERIFY(!window->isVisible());
    // Emitted by hand, as if a message had come in. The window is looked at straight afterwards,
    // without the event loop, so the handler must act within the emit.
    emit app->messageReceived(message);
    QCOMPARE(window->isVisible(), shows);
}

void TestResources::cleanupTestCase()
{
    // Takes the engine down while the application still exists; window must not be used after
    // this.
    engine.reset();
}

int main(int argc, char *argv[])
{
    prepareProcess();
    QtSingleApplication app(argc, argv);
    TestResources test(&app);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_resources.moc"
