#include "eventloopwatchdog.h"
#include "fakegpsd.h"
#include "gpsdpositionsource.h"
#include "gpsdsatellitesource.h"

#include <QAbstractSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Satellites = QList<QGeoSatelliteInfo>;
Q_DECLARE_METATYPE(Satellites)
Q_DECLARE_METATYPE(QGeoSatelliteInfoSource::Error)
Q_DECLARE_METATYPE(QGeoPositionInfoSource::Error)

// The error signals, not the getters of the same name.
static const auto SatelliteError
    = static_cast<void (QGeoSatelliteInfoSource::*)(QGeoSatelliteInfoSource::Error)>(
        &QGeoSatelliteInfoSource::error);
static const auto PositionError
    = static_cast<void (QGeoPositionInfoSource::*)(QGeoPositionInfoSource::Error)>(
        &QGeoPositionInfoSource::error);

namespace {

// No step of ours may hold the event loop for longer than this.
constexpr qint64 MaxStallMsec = 200;
constexpr int ShortTimeout = 800;

QByteArray skyLine(int firstPrn, int count, bool used = true)
{
    QByteArray line = R"({"class":"SKY","device":"/dev/pts/1","satellites":[)";
    for (int i = 0; i < count; ++i) {
        if (i)
            line += ',';
        line += "{\"PRN\":" + QByteArray::number(firstPrn + i)
            + R"(,"el":40.0,"az":120.0,"ss":33.0,"used":)" + (used ? "true" : "false")
            + R"(,"gnssid":0,"svid":1})";
    }
    return line + "]}";
}

const QByteArray Tpv3d
    = R"({"class":"TPV","device":"/dev/pts/1","mode":3,"time":"2034-11-01T17:19:45.000Z","lat":44.068987333,"lon":-121.314228167,"altHAE":1119.0,"altMSL":1140.3,"speed":0.033,"eph":19.95,"epv":39.79})";
const QByteArray TpvNoFix
    = R"({"class":"TPV","device":"/dev/pts/1","mode":1,"time":"2034-11-01T17:19:50.000Z","ept":0.005})";

// A listening socket whose accept queue is full: further connects get no
// answer at all, like a host that drops packets.
class SilentHost
{
public:
    SilentHost()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 0);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        port = ntohs(address.sin_port);
        // With a backlog of 0 the kernel queues one connection and drops the rest.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    ~SilentHost()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    quint16 port = 0;

private:
    int m_listener = -1;
    int m_filler = -1;
};

quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when server goes
}

GpsdServer serverAt(quint16 port)
{
    return GpsdServer::parse(QStringLiteral("127.0.0.1:%1").arg(port));
}

} // namespace

class TestGpsdSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        qRegisterMetaType<Satellites>("QList<QGeoSatelliteInfo>");
        qRegisterMetaType<QGeoPositionInfo>();
        qRegisterMetaType<QGeoSatelliteInfoSource::Error>();
        qRegisterMetaType<QGeoPositionInfoSource::Error>();
    }

    void firstReportAtOnceThenThrottled()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(serverAt(gpsd.port()));
        source.setUpdateInterval(600);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy inUse(&source, &GpsdSatelliteSource::satellitesInUseUpdated);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        QTRY_VERIFY(gpsd.received.contains(R"(?WATCH={"enable":true,"json":true};)"));

        QElapsedTimer clock;
        clock.start();
        gpsd.sendLine(skyLine(1, 3));
        QTRY_COMPARE_WITH_TIMEOUT(inView.count(), 1, 300);
        QCOMPARE(inUse.count(), 1);
        QCOMPARE(inView.at(0).at(0).value<Satellites>().size(), 3);

        // A burst within the interval: one report, the latest, after the interval.
        for (int count = 4; count <= 8; ++count)
            gpsd.sendLine(skyLine(1, count));
        QTRY_COMPARE(inView.count(), 2);
        QVERIFY2(clock.elapsed() >= 550, QByteArray::number(clock.elapsed()));
        QCOMPARE(inView.at(1).at(0).value<Satellites>().size(), 8);
        QCOMPARE(inUse.at(1).at(0).value<Satellites>().size(), 8);
        QTest::qWait(800);
        QCOMPARE(inView.count(), 2);
    }

    void stopClosesWatch()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(serverAt(gpsd.port()));
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy errors(&source, SatelliteError);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 2));
        QTRY_COMPARE(inView.count(), 1);

        source.stopUpdates();
        QTRY_COMPARE(gpsd.disconnects, 1);
        QVERIFY(gpsd.received.contains(R"(?WATCH={"enable":false};)"));
        QCOMPARE(errors.count(), 0);

        // A new start is a new watch, and its first report comes at once.
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        QCOMPARE(gpsd.connections, 2);
        gpsd.sendLine(skyLine(1, 5));
        QTRY_COMPARE(inView.count(), 2);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("satelliteError");
        QTest::addColumn<int>("positionError");

        QTest::newRow("refused") << "refused" << int(QGeoSatelliteInfoSource::ClosedError)
                                 << int(QGeoPositionInfoSource::ClosedError);
        QTest::newRow("gpsd goes away") << "closed" << int(QGeoSatelliteInfoSource::ClosedError)
                                        << int(QGeoPositionInfoSource::ClosedError);
        QTest::newRow("no greeting")
            << "silent server" << int(QGeoSatelliteInfoSource::UnknownSourceError)
            << int(QGeoPositionInfoSource::UnknownSourceError);
        QTest::newRow("drops packets")
            << "silent host" << int(QGeoSatelliteInfoSource::UnknownSourceError)
            << int(QGeoPositionInfoSource::UnknownSourceError);
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(int, satelliteError);
        QFETCH(int, positionError);

        FakeGpsd gpsd(fault != QLatin1String("silent server"));
        SilentHost silentHost;
        quint16 port = gpsd.port();
        if (fault == QLatin1String("refused"))
            port = closedPort();
        else if (fault == QLatin1String("silent host"))
            port = silentHost.port;

        GpsdSatelliteSource satellites(serverAt(port));
        GpsdPositionSource position(serverAt(port));
        satellites.feed()->connection()->setTimeouts(ShortTimeout, ShortTimeout);
        position.feed()->connection()->setTimeouts(ShortTimeout, ShortTimeout);
        QSignalSpy inView(&satellites, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy positions(&position, &GpsdPositionSource::positionUpdated);
        QSignalSpy satelliteErrors(&satellites, SatelliteError);
        QSignalSpy positionErrors(&position, PositionError);

        EventLoopWatchdog watchdog;
        satellites.startUpdates();
        position.startUpdates();
        if (fault == QLatin1String("closed")) {
            QTRY_COMPARE(gpsd.clientCount(), 2);
            gpsd.sendLine(skyLine(1, 4));
            gpsd.sendLine(Tpv3d);
            QTRY_COMPARE(inView.count(), 1);
            QTRY_COMPARE(positions.count(), 1);
            gpsd.dropClients();
        }
        QTRY_COMPARE_WITH_TIMEOUT(satelliteErrors.count(), 1, 3 * ShortTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(positionErrors.count(), 1, 3 * ShortTimeout);
        QCOMPARE(int(satelliteErrors.at(0).at(0).value<QGeoSatelliteInfoSource::Error>()),
                 satelliteError);
        QCOMPARE(int(positionErrors.at(0).at(0).value<QGeoPositionInfoSource::Error>()),
                 positionError);
        QCOMPARE(int(satellites.error()), satelliteError);
        QCOMPARE(int(position.error()), positionError);

        // One error per failure, and nothing else until the next start.
        QTest::qWait(2 * ShortTimeout);
        QCOMPARE(satelliteErrors.count(), 1);
        QCOMPARE(positionErrors.count(), 1);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));

        // The next start tries again.
        satellites.stopUpdates();
        satellites.startUpdates();
        QCOMPARE(satellites.error(), QGeoSatelliteInfoSource::NoError);
        if (fault == QLatin1String("closed"))
            QTRY_COMPARE(gpsd.connections, 3);
        else
            QTRY_COMPARE_WITH_TIMEOUT(satelliteErrors.count(), 2, 3 * ShortTimeout);
    }

    void garbageIsSkipped()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(serverAt(gpsd.port()));
        source.feed()->connection()->setTimeouts(ShortTimeout, ShortTimeout);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy errors(&source, SatelliteError);
        EventLoopWatchdog watchdog;
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);

        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919) % 256);
        gpsd.sendLine("this is not json");
        gpsd.sendLine(skyLine(1, 3).left(50));
        gpsd.send(noise.replace('\n', ' ') + '\n');
        // Four megabytes without a line end: dropped, not kept.
        const QByteArray flood(64 * 1024, '{');
        for (int i = 0; i < 64; ++i)
            gpsd.send(flood);
        gpsd.sendLine(" tail of the flood");
        gpsd.sendLine(skyLine(10, 2));
        QTRY_COMPARE_WITH_TIMEOUT(inView.count(), 1, 5000);
        QCOMPARE(inView.at(0).at(0).value<Satellites>().first().satelliteIdentifier(), 10);
        QCOMPARE(errors.count(), 0);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void manySatellites()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(serverAt(gpsd.port()));
        source.setUpdateInterval(0);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        EventLoopWatchdog watchdog;
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        for (int i = 0; i < 50; ++i)
            gpsd.sendLine(skyLine(1, 140, i % 2));
        QTRY_COMPARE(inView.count(), 50);
        QCOMPARE(inView.last().at(0).value<Satellites>().size(), 140);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void positionFixLost()
    {
        FakeGpsd gpsd;
        GpsdPositionSource source(serverAt(gpsd.port()));
        QCOMPARE(source.sourceName(), QString()); // named by Qt from the plug-in's metadata
        source.setUpdateInterval(0);
        QSignalSpy positions(&source, &GpsdPositionSource::positionUpdated);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 3)); // not a position
        gpsd.sendLine(Tpv3d);
        QTRY_COMPARE(positions.count(), 1);
        const auto fix = positions.at(0).at(0).value<QGeoPositionInfo>();
        QVERIFY(fix.isValid());
        QCOMPARE(fix.coordinate().altitude(), 1140.3);
        QCOMPARE(source.lastKnownPosition().coordinate(), fix.coordinate());

        gpsd.sendLine(TpvNoFix);
        QTRY_COMPARE(positions.count(), 2);
        const auto lost = positions.at(1).at(0).value<QGeoPositionInfo>();
        QVERIFY(!lost.coordinate().isValid());
        QVERIFY(!lost.isValid());
        QVERIFY(!source.lastKnownPosition().isValid());
    }

    void requestUpdate()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(serverAt(gpsd.port()));
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy timeouts(&source, &GpsdSatelliteSource::requestTimeout);
        source.requestUpdate(2000);
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 3));
        gpsd.sendLine(skyLine(1, 4));
        QTRY_COMPARE(inView.count(), 1);
        // Answered: the watch ends, and no further report follows.
        QTRY_COMPARE(gpsd.disconnects, 1);
        QTest::qWait(300);
        QCOMPARE(inView.count(), 1);

        source.requestUpdate(300);
        QTRY_COMPARE(timeouts.count(), 1);
        QTRY_COMPARE(gpsd.disconnects, 2);
    }
};

QTEST_GUILESS_MAIN(TestGpsdSource)
#include "tst_gpsdsource.moc"
