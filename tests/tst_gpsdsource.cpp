// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "eventloopwatchdog.h"
#include "fakegpsd.h"
#include "gpsdpositionsource.h"
#include "gpsdsatellitesource.h"
#include "processmemory.h"
#include "stderrcapture.h"

#include <QAbstractSocket>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using Satellites = QList<QGeoSatelliteInfo>;
// Runs the satellite and position sources against a scripted gpsd and checks what they report,
// when, and with which error. A test builds the sources on a session, sets intervals, timeouts or
// ages, starts them, waits until gpsd has its client, and then sends JSON lines. Signal spies
// collect the reports and errors that come back through the event loop, so most checks wait for a
// spy's count before they read its contents. Where both sources are tested together they share one
// session, and so one watch. A watchdog running beside some of the tests measures how long the
// event loop was held.
Q_DECLARE_METATYPE(Satellites)
Q_DECLARE_METATYPE(QGeoSatelliteInfoSource::Error)
Q_DECLARE_METATYPE(QGeoPositionInfoSource::Error)

// The error signals, not the getters of the same name.
static const auto SatelliteError
    = static_cast<void (QGeoSatelliteInfoSource::*)(QGeoSatelliteInfoSource::Error)>(
        &QGeoSatelliteInfoSource::error);
// The plain address of error would be ambiguous, as the getter without arguments matches too. The
// parameter list in the cast picks the overload that a spy or a connect can use.
static const auto PositionError
    = static_cast<void (QGeoPositionInfoSource::*)(QGeoPositionInfoSource::Error)>(
        &QGeoPositionInfoSource::error);

namespace {

// No step of ours may hold the event loop for longer than this.
constexpr qint64 MaxStallMsec = 200;
// Milliseconds, given to setTimeouts() for both of its values. The reasons in failures_data()
// spell out "800 ms", so they have to change together with this number.
constexpr int ShortTimeout = 800;

// Makes one SKY whose satellites have consecutive PRNs: skyLine(10, 2) lists 10 and 11, and a
// count of 0 gives an empty list. The flag applies to the whole sky. The device is pasted in
// without JSON escaping, so it must hold no quote or backslash.
QByteArray skyLine(int firstPrn, int count, bool used = true,
                   const QByteArray &device = "/dev/pts/1")
{
    QByteArray line = R"({"class":"SKY","device":")" + device + R"(","satellites":[)";
    for (int i = 0; i < count; ++i) {
        // JSON allows no comma after the last entry, so the comma goes before every entry but the
        // first.
        if (i)
            line += ',';
        // The PRN is all that differs between entries; gnssid and svid stay the same. The tests
        // therefore tell skies apart by satelliteIdentifier(), which they expect to be the PRN, or
        // by size.
        line += "{\"PRN\":" + QByteArray::number(firstPrn + i)
            + R"(,"el":40.0,"az":120.0,"ss":33.0,"used":)" + (used ? "true" : "false")
            + R"(,"gnssid":0,"svid":1})";
    }
    return line + "]}";
}

// Carries two different altitudes on purpose: positionFixLost() expects 1140.3, the altMSL value,
// and would notice if the source took 1119.0 from altHAE instead.
const QByteArray Tpv3d
    = R"({"class":"TPV","device":"/dev/pts/1","mode":3,"time":"2034-11-01T17:19:45.000Z","lat":44.068987333,"lon":-121.314228167,"altHAE":1119.0,"altMSL":1140.3,"speed":0.033,"eph":19.95,"epv":39.79})";
// Has a time but neither latitude nor longitude, so a source that judged a fix by its time alone
// would take it for a valid one.
const QByteArray TpvNoFix
    = R"({"class":"TPV","device":"/dev/pts/1","mode":1,"time":"2034-11-01T17:19:50.000Z","ept":0.005})";

// A fix with a time but without an altitude. QByteArray::number() writes six significant digits,
// so 44 comes back as exactly 44, while 44.068987 would be sent as 44.069. Tests that compare
// latitudes for equality therefore use whole numbers.
QByteArray tpvLine(const QByteArray &device, double latitude)
{
    return R"({"class":"TPV","device":")" + device
        + R"(","mode":2,"time":"2034-11-01T17:19:45.000Z","lat":)" + QByteArray::number(latitude)
        + R"(,"lon":-121.3})";
}

// Gives 0 for an empty sky, which no test uses as a PRN, so a cleared sky can be compared like any
// other. The report must exist: with an empty spy, count() - 1 would be -1.
int firstId(const QSignalSpy &inView, int report)
{
    const Satellites sky = inView.at(report).at(0).value<Satellites>();
    return sky.isEmpty() ? 0 : sky.first().satelliteIdentifier();
}

// A lost fix gives NaN here, which equals no number, so comparing the result with an expected
// latitude is false for it without a separate check.
double latitudeOf(const QSignalSpy &positions, int report)
{
    return positions.at(report).at(0).value<QGeoPositionInfo>().coordinate().latitude();
}

// A listening socket whose accept queue is full: further connects get no
// answer at all, like a host that drops packets.
class SilentHost
{
public:
    // Listens, reads back the port it was given and then uses up the queue with a connection of
    // its own. The order matters: the filler needs the address that getsockname() has completed.
    SilentHost()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        // The braces zero the port too, and binding to port 0 lets the kernel choose a free one,
        // so tests running side by side do not collide.
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_listener, 0);
        // Read and written by getsockname(): it must hold the room available before the call, and
        // holds the size of the address afterwards.
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
        // Only the copy for the tests is turned into host byte order. The address itself stays in
        // network order, as the filler's connect() below needs it.
        port = ntohs(address.sin_port);
        // With a backlog of 0 the kernel queues one connection and drops the rest.
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_filler, reinterpret_cast<sockaddr *>(&address), sizeof address);
    }
    // Nothing calls accept(), so the queue stays full until the sockets are closed here. The
    // object has to outlive the connection attempts made to its port.
    ~SilentHost()
    {
        ::close(m_filler);
        ::close(m_listener);
    }
    // In host byte order, ready for sessionAt(). The constructor fills it in.
    quint16 port = 0;

private:
    // Both descriptors belong to this object and are closed once, in the destructor. Use it in
    // place and do not copy it, as a copy would close the same numbers again.
    int m_listener = -1;
    int m_filler = -1;
};

// Lets the system pick a free port, then gives it up on return. A connect to it is refused at
// once, as long as no other process takes the port in the meantime.
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort(); // closed again when server goes
}

std::shared_ptr<GpsdSession> sessionAt(quint16 port, const QString &device = QString())
{
    QString server = QStringLiteral("127.0.0.1:%1").arg(port);
    if (!device.isEmpty())
        server += QLatin1Char(':') + device;
    return std::make_shared<GpsdSession>(GpsdServer::parse(server));
}

// The two sources on one gpsd, as the plug-in makes them, with their reports.
struct SourcePair
{
    // Starts nothing by itself, so that a test can set intervals, timeouts and ages before it
    // calls start().
    explicit SourcePair(quint16 port, const QString &device = QString())
        : session(sessionAt(port, device))
        , satellites(session)
        , position(session)
    {
    }

    // Also serves as the retry: after an error the tests call it again without stopping the
    // sources first, and expect a new attempt and, if that fails, a new error.
    void start()
    {
        satellites.startUpdates();
        position.startUpdates();
    }
    // Runs the setter once through each source's feed. As the sources share a session, the setter
    // should do no harm when it is run twice on the same connection, as one that stores fixed
    // values does.
    template<class Setter> void forBoth(Setter setter)
    {
        setter(satellites.feed()->connection());
        setter(position.feed()->connection());
    }
    // Both said that there is nothing: no sky, no fix.
    bool showNothing() const
    {
        // Looks at the latest report of each kind only. last() needs an entry in all three spies,
        // so wait for the first sky and the first position before calling this.
        return inView.last().at(0).value<Satellites>().isEmpty()
            && inUse.last().at(0).value<Satellites>().isEmpty()
            && !positions.last().at(0).value<QGeoPositionInfo>().coordinate().isValid();
    }

    // Members are made in this order: the session before the sources that take it, and the sources
    // before the spies that listen to them. The spies thus exist before start() and miss no
    // report, and they go first at the end.
    std::shared_ptr<GpsdSession> session;
    GpsdSatelliteSource satellites;
    GpsdPositionSource position;
    QSignalSpy inView { &satellites, &GpsdSatelliteSource::satellitesInViewUpdated };
    QSignalSpy inUse { &satellites, &GpsdSatelliteSource::satellitesInUseUpdated };
    QSignalSpy positions { &position, &GpsdPositionSource::positionUpdated };
    QSignalSpy satelliteErrors { &satellites, SatelliteError };
    QSignalSpy positionErrors { &position, PositionError };
};

} // namespace

// QtTest runs the private slots as tests, in the order they are declared, and calls a test once
// for each row of the _data slot with its name. Each test makes its own scripted gpsd, so counts
// of connections and reports start at zero.
class TestGpsdSource : public QObject
{
    Q_OBJECT

    // Once their watch is open, a sky and a fix from /dev/pts/1 reach both sources.
    void showData(FakeGpsd &gpsd, SourcePair &sources)
    {
        // A QTRY macro that fails returns from this helper alone and not from the test that called
        // it. Callers therefore check currentTestFailed() afterwards; without that they would go
        // on with spies that may be empty.
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 4));
        gpsd.sendLine(tpvLine("/dev/pts/1", 44));
        // Expects exactly one report, so this helper suits a fresh pair of sources whose watch has
        // reported nothing yet.
        QTRY_COMPARE(sources.inView.count(), 1);
        QTRY_COMPARE(sources.positions.count(), 1);
    }

private slots:
    void initTestCase()
    {
        // The spies keep signal arguments as QVariants, which needs the types known at run time.
        // The list is registered under its full spelling because signals are matched by the type's
        // name, not by the alias used here.
        qRegisterMetaType<Satellites>("QList<QGeoSatelliteInfo>");
        qRegisterMetaType<QGeoPositionInfo>();
        qRegisterMetaType<QGeoSatelliteInfoSource::Error>();
        qRegisterMetaType<QGeoPositionInfoSource::Error>();
    }

    // With an interval of 600 ms, the first sky has to arrive within 300 ms, so it cannot have
    // waited for the interval. The five skies that follow, of 4 to 8 satellites, have to melt into
    // one report of 8.
    void firstReportAtOnceThenThrottled()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        source.setUpdateInterval(600);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy inUse(&source, &GpsdSatelliteSource::satellitesInUseUpdated);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        QTRY_VERIFY(gpsd.received.contains(R"(?WATCH={"enable":true,"json":true};)"));

        QElapsedTimer clock;
        // Started before the first sky is sent, so the time measured below covers the first report
        // and the interval after it. The limit of 550 ms leaves 50 ms of tolerance on the interval
        // of 600.
        clock.start();
        gpsd.sendLine(skyLine(1, 3));
        QTRY_COMPARE_WITH_TIMEOUT(inView.count(), 1, 300);
        // Compared without waiting: satellites in use have to be reported in the same turn of the
        // event loop as those in view.
        QCOMPARE(inUse.count(), 1);
        QCOMPARE(inView.at(0).at(0).value<Satellites>().size(), 3);

        // A burst within the interval: one report, the latest, after the interval.
        for (int count = 4; count <= 8; ++count)
            gpsd.sendLine(skyLine(1, count));
        QTRY_COMPARE(inView.count(), 2);
        QVERIFY2(clock.elapsed() >= 550, QByteArray::number(clock.elapsed()));
        QCOMPARE(inView.at(1).at(0).value<Satellites>().size(), 8);
        QCOMPARE(inUse.at(1).at(0).value<Satellites>().size(), 8);
        // Longer than one interval, so that a report left over from the four older skies of the
        // burst would have shown up by now.
        QTest::qWait(800);
        QCOMPARE(inView.count(), 2);
    }

    void stopClosesWatch()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy errors(&source, SatelliteError);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 2));
        QTRY_COMPARE(inView.count(), 1);

        source.stopUpdates();
        QTRY_COMPARE(gpsd.disconnects, 1);
        // Checked after the disconnect has been seen, when what the client wrote before closing
        // has arrived as well.
        QVERIFY(gpsd.received.contains(R"(?WATCH={"enable":false};)"));
        QCOMPARE(errors.count(), 0);

        // A new start is a new watch, and its first report comes at once.
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        // Counts the connections made since the start, while clientCount() gives those open now; 2
        // and 1 together show that the first was replaced and not kept.
        QCOMPARE(gpsd.connections, 2);
        gpsd.sendLine(skyLine(1, 5));
        QTRY_COMPARE(inView.count(), 2);
    }

    // Both sources share the connection however they are started and stopped, and it closes when
    // neither needs it. A single requestUpdate() counts as a need too, until it is answered.
    void oneWatchForBoth()
    {
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port());
        sources.satellites.setUpdateInterval(0);
        sources.position.setUpdateInterval(0);
        sources.start();
        showData(gpsd, sources);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(gpsd.connections, 1);
        // Has to come before anything is stopped, as the command that ends a watch starts with
        // "?WATCH=" too and would be counted.
        QCOMPARE(gpsd.received.count("?WATCH="), 1);

        // The watch stays while either source wants it.
        sources.satellites.stopUpdates();
        gpsd.sendLine(tpvLine("/dev/pts/1", 45));
        QTRY_COMPARE(sources.positions.count(), 2);
        // The satellite source is stopped here, so this request alone lets the next sky through.
        // Once that is answered the request is over, and stopping the position source below leaves
        // nobody who wants the watch.
        sources.satellites.requestUpdate(2000);
        gpsd.sendLine(skyLine(1, 6));
        QTRY_COMPARE(sources.inView.count(), 2);
        sources.position.stopUpdates();
        QTRY_COMPARE(gpsd.disconnects, 1);
        QCOMPARE(gpsd.connections, 1);
        QCOMPARE(sources.inView.count(), 2);
        QCOMPARE(sources.satelliteErrors.count() + sources.positionErrors.count(), 0);

        // Started again, one at a time: again one watch.
        sources.position.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        sources.satellites.startUpdates();
        gpsd.sendLine(skyLine(1, 7));
        QTRY_COMPARE(sources.inView.count(), 3);
        QCOMPARE(gpsd.connections, 2);
    }

    void failures_data()
    {
        QTest::addColumn<QString>("fault");
        // The two sources have error enums of their own; as plain ints both fit in simple columns,
        // and failures() casts what it receives before comparing.
        QTest::addColumn<int>("satelliteError");
        QTest::addColumn<int>("positionError");
        QTest::addColumn<QString>("reason"); // the start of it

        QTest::newRow("refused") << "refused" << int(QGeoSatelliteInfoSource::ClosedError)
                                 << int(QGeoPositionInfoSource::ClosedError)
                                 << "Connection refused";
        QTest::newRow("gpsd goes away")
            << "closed" << int(QGeoSatelliteInfoSource::ClosedError)
            << int(QGeoPositionInfoSource::ClosedError) << "The remote host closed the connection";
        // This server takes the connection and says nothing, whereas the host of the next row does
        // not even complete the connection. The two run into different timeouts, which the reasons
        // tell apart.
        QTest::newRow("no greeting")
            << "silent server" << int(QGeoSatelliteInfoSource::UnknownSourceError)
            << int(QGeoPositionInfoSource::UnknownSourceError) << "gpsd did not answer in 800 ms";
        QTest::newRow("drops packets")
            << "silent host" << int(QGeoSatelliteInfoSource::UnknownSourceError)
            << int(QGeoPositionInfoSource::UnknownSourceError)
            << "connecting to gpsd timed out after 800 ms";
    }

    void failures()
    {
        QFETCH(QString, fault);
        QFETCH(int, satelliteError);
        QFETCH(int, positionError);
        QFETCH(QString, reason);

        // False makes a gpsd that sends no greeting. The other rows get one that greets, though
        // "refused" and "silent host" then connect to another port.
        FakeGpsd gpsd(fault != QLatin1String("silent server"));
        SilentHost silentHost;
        quint16 port = gpsd.port();
        if (fault == QLatin1String("refused"))
            port = closedPort();
        else if (fault == QLatin1String("silent host"))
            port = silentHost.port;

        SourcePair sources(port);
        // Has to precede start(), so that the first attempt already runs with the short timeouts.
        sources.forBoth([](GpsdConnection *connection) {
            connection->setTimeouts(ShortTimeout, ShortTimeout);
        });
        EventLoopWatchdog watchdog;
        sources.start();
        if (fault == QLatin1String("closed")) {
            showData(gpsd, sources);
            if (QTest::currentTestFailed())
                return;
            gpsd.dropClients();
        }
        // Three times 800 ms is 2400 ms: room for one timeout to run out with some delay, but not
        // for a much longer default to go unnoticed.
        QTRY_COMPARE_WITH_TIMEOUT(sources.satelliteErrors.count(), 1, 3 * ShortTimeout);
        QTRY_COMPARE_WITH_TIMEOUT(sources.positionErrors.count(), 1, 3 * ShortTimeout);
        QCOMPARE(int(sources.satelliteErrors.at(0).at(0).value<QGeoSatelliteInfoSource::Error>()),
                 satelliteError);
        QCOMPARE(int(sources.positionErrors.at(0).at(0).value<QGeoPositionInfoSource::Error>()),
                 positionError);
        QCOMPARE(int(sources.satellites.error()), satelliteError);
        QCOMPARE(int(sources.position.error()), positionError);
        QVERIFY2(sources.satellites.errorString().startsWith(reason),
                 qPrintable(sources.satellites.errorString()));
        // One failure is told to both sources in the same words, so a user interface may show
        // either.
        QCOMPARE(sources.position.errorString(), sources.satellites.errorString());
        if (fault == QLatin1String("closed")) {
            // What was shown is no longer so.
            QCOMPARE(sources.inView.count(), 2);
            // One position came from showData() and the second is the invalid one that the loss
            // brings.
            QCOMPARE(sources.positions.count(), 2);
            QVERIFY(sources.showNothing());
        }

        // One error per failure, and nothing else until the next start.
        QTest::qWait(2 * ShortTimeout);
        // After 1600 ms, twice the timeout, a source that had tried again by itself would have
        // failed a second time and be counted here.
        QCOMPARE(sources.satelliteErrors.count(), 1);
        QCOMPARE(sources.positionErrors.count(), 1);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));

        // The next start tries again.
        sources.satellites.stopUpdates();
        sources.satellites.startUpdates();
        // Read with no turn of the event loop since the start, so startUpdates() itself has to
        // clear the old error and must not leave that to the new connection.
        QCOMPARE(sources.satellites.error(), QGeoSatelliteInfoSource::NoError);
        QCOMPARE(sources.satellites.errorString(), QString());
        if (fault == QLatin1String("closed"))
            QTRY_COMPARE(gpsd.connections, 2);
        else
            QTRY_COMPARE_WITH_TIMEOUT(sources.satelliteErrors.count(), 2, 3 * ShortTimeout);
    }

    void gpsdErrors_data()
    {
        QTest::addColumn<bool>("afterData");
        QTest::newRow("in answer to the watch") << false;
        QTest::newRow("after data") << true;
    }

    // gpsd's ERROR ends the watch like any failure: both sources report it,
    // with gpsd's words, and what gpsd said is on standard error once.
    void gpsdErrors()
    {
        QFETCH(bool, afterData);
        const QByteArray message = "No such device as /dev/ttyNOPE";
        FakeGpsd gpsd;
        // Set before the start, because the scripted gpsd sends this text in answer to the watch
        // command.
        if (!afterData)
            gpsd.watchReply = FakeGpsd::errorLine(message) + '\n';
        // A named device is the only one followed, so the row with data names none; otherwise the
        // sky and fix that showData() sends from /dev/pts/1 would be ignored.
        SourcePair sources(gpsd.port(), afterData ? QString() : QStringLiteral("/dev/ttyNOPE"));
        StderrCapture stderrText;
        sources.start();
        if (afterData) {
            showData(gpsd, sources);
            if (QTest::currentTestFailed())
                return;
            gpsd.sendLine(FakeGpsd::errorLine(message));
        }
        QTRY_COMPARE(sources.satelliteErrors.count(), 1);
        QTRY_COMPARE(sources.positionErrors.count(), 1);
        QCOMPARE(sources.satellites.error(), QGeoSatelliteInfoSource::UnknownSourceError);
        QCOMPARE(sources.position.error(), QGeoPositionInfoSource::UnknownSourceError);
        QCOMPARE(sources.satellites.errorString(), QString::fromUtf8(message));
        QCOMPARE(sources.position.errorString(), QString::fromUtf8(message));
        QTRY_COMPARE(gpsd.clientCount(), 0);
        if (afterData)
            QVERIFY(sources.showNothing());
        // The line holds the name of this test program, the server's address and gpsd's own words.
        // Comparing the whole text also shows that two sources failing together tell it once, not
        // twice.
        const QByteArray told
            = "tst_gpsdsource: gpsd at " + gpsd.address().toUtf8() + ": " + message + '\n';
        QCOMPARE(stderrText.text(), told);

        // Tried again: the same answer, not told again; another one is.
        gpsd.watchReply = FakeGpsd::errorLine(message) + '\n';
        sources.start();
        QTRY_COMPARE(sources.satelliteErrors.count(), 2);
        QCOMPARE(stderrText.text(), told);
        gpsd.watchReply = FakeGpsd::errorLine("Can't open /dev/ttyNOPE.") + '\n';
        sources.start();
        QTRY_COMPARE(sources.satelliteErrors.count(), 3);
        // Three failures, or four in the row that had data first, would be more lines than this:
        // one line stands for the repeated message and one for the new one.
        QCOMPARE(stderrText.text().count('\n'), 2);
        QVERIFY(stderrText.text().endsWith(": Can't open /dev/ttyNOPE.\n"));
    }

    void hostileErrorText_data()
    {
        QTest::addColumn<QByteArray>("message"); // as JSON text
        QTest::addColumn<QByteArray>("shown"); // the start of what stderr shows of it
        QTest::newRow("terminal escapes")
            << QByteArray(R"(\u001b]0;PWNED\u0007\u001b[2J\r\nuser@host:~$ )")
            << QByteArray(R"(\x1b]0;PWNED\x07\x1b[2J\x0d\x0auser@host:~$ )");
        QTest::newRow("C1 and bidirectional controls") << QByteArray(R"(\u009b2J\u202eevil\u2028x)")
                                                       << QByteArray(R"(\x9b2J\u202eevil\u2028x)");
        // 197 letters and three dots make 200 characters, the length to which the message is cut.
        QTest::newRow("60 KB") << QByteArray(60000, 'x') << QByteArray(197, 'x') + "...";
    }

    // What gpsd says reaches standard error as text, on one line of bounded length.
    void hostileErrorText()
    {
        QFETCH(QByteArray, message);
        QFETCH(QByteArray, shown);
        FakeGpsd gpsd;
        gpsd.watchReply = FakeGpsd::errorLine(message) + '\n';
        SourcePair sources(gpsd.port());
        StderrCapture stderrText;
        sources.start();
        QTRY_COMPARE(sources.satelliteErrors.count(), 1);
        const QByteArray told = stderrText.text();
        QCOMPARE(told, "tst_gpsdsource: gpsd at " + gpsd.address().toUtf8() + ": " + shown + '\n');
        // Stops short of the last byte, the line's own newline. The cast matters where char is
        // signed: bytes from 0x80 up, as in UTF-8 text, would be negative and pass for control
        // characters.
        QVERIFY(
            std::none_of(told.cbegin(), told.cend() - 1, [](char c) { return uchar(c) < 0x20; }));
    }

    // A gpsd that answers each watch with new words: each is told, but none
    // is kept for ever.
    void newErrorTextsCostNoMemory()
    {
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port());
        StderrCapture stderrText;
        constexpr int Texts = 200;
        constexpr int WarmUp = 10;
        qint64 startKiB = 0;
        // The limit below is measured from here, before the first text, so that memory taken
        // during the warm-up counts as well. The reading after ten texts goes to the log only.
        const qint64 firstKiB = ProcessMemory::residentKiB();
        for (int text = 0; text < Texts; ++text) {
            if (text == WarmUp)
                startKiB = ProcessMemory::residentKiB();
            // The letters repeat after 26 texts, so the number makes each one new: text 7 starts
            // with "0007". It stands in front because the end of a long message is cut off when it
            // is told.
            const QByteArray number = QByteArray::number(text).rightJustified(4, '0');
            gpsd.watchReply
                = FakeGpsd::errorLine(number + QByteArray(60000, 'a' + text % 26)) + '\n';
            sources.start();
            QTRY_COMPARE(sources.satelliteErrors.count(), text + 1);
            // Waits until the failed watch has gone, so that the next round opens a connection of
            // its own and gets the next text.
            QTRY_COMPARE(gpsd.clientCount(), 0);
        }
        // Keeping all 200 texts of some 60 KB would add about 11,700 KiB, far above the limit of
        // 1024 KiB below.
        const qint64 endKiB = ProcessMemory::residentKiB();
        qInfo("resident memory before the first text: %lld KiB, after %d: %lld KiB, after %d: "
              "%lld KiB (%+lld KiB since text %d)",
              firstKiB, WarmUp, startKiB, Texts, endKiB, endKiB - startKiB, WarmUp);
        // What one text needs at a time (the line, its text, the two
        // sources' error strings) is there after the first.
        QVERIFY2(endKiB - firstKiB < 1024, QByteArray::number(endKiB - firstKiB));
        const QList<QByteArray> lines = stderrText.text().split('\n');
        // Each message ends in a newline, so splitting gives one more piece than there are
        // messages, the last one empty.
        QCOMPARE(lines.size(), Texts + 1);
        for (const QByteArray &line : lines)
            QVERIFY(line.size() < 300);
    }

    // gpsd answering the watch tells a source that has nothing that gpsd is
    // there: it reports nothing, once, which ends an error shown before.
    void watchAnswered()
    {
        FakeGpsd gpsd;
        gpsd.watchReply = FakeGpsd::watchAnswer();
        SourcePair sources(gpsd.port());
        sources.start();
        QTRY_COMPARE(sources.inView.count(), 1);
        QTRY_COMPARE(sources.positions.count(), 1);
        QVERIFY(sources.showNothing());

        // After a loss, again; only a fix follows, as from a receiver without GSV.
        gpsd.sendLine(skyLine(1, 4));
        QTRY_COMPARE(sources.inView.count(), 2);
        gpsd.dropClients();
        QTRY_COMPARE(sources.satelliteErrors.count(), 1);
        QCOMPARE(sources.inView.count(), 3); // the loss
        sources.start();
        // The satellite source holds no sky after the loss, so gpsd's answer to the new watch
        // makes it report the empty sky again. That is the fourth report: answer, sky, loss,
        // answer.
        QTRY_COMPARE(sources.inView.count(), 4);
        QVERIFY(sources.showNothing());
        gpsd.sendLine(tpvLine("/dev/pts/1", 44));
        QTRY_VERIFY(sources.positions.last().at(0).value<QGeoPositionInfo>().isValid());

        // A restart with data held says nothing new.
        const int skies = sources.inView.count();
        const int fixes = sources.positions.count();
        // Both have to stop, or the watch would stay open and the start below would make no third
        // connection.
        sources.satellites.stopUpdates();
        sources.position.stopUpdates();
        sources.start();
        QTRY_COMPARE(gpsd.connections, 3);
        QTest::qWait(300);
        QCOMPARE(sources.inView.count(), skies + 1); // still the empty sky: it had none
        // Unlike the satellite source, this one still holds a fix, so gpsd's answer tells it
        // nothing new and must not wipe the fix.
        QCOMPARE(sources.positions.count(), fixes);
        QCOMPARE(sources.satelliteErrors.count(), 1);
    }

    void garbageIsSkipped()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        source.feed()->connection()->setTimeouts(ShortTimeout, ShortTimeout);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy errors(&source, SatelliteError);
        EventLoopWatchdog watchdog;
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);

        // 7919 is odd, so its multiples run through all 256 byte values; in 4096 bytes each value
        // comes up 16 times. Newlines are replaced before sending, which keeps the noise a single
        // line.
        QByteArray noise;
        for (int i = 0; i < 4096; ++i)
            noise += char((i * 7919) % 256);
        gpsd.sendLine("this is not json");
        // Fifty characters end just before the "[" of the satellites list: plainly a SKY, but not
        // complete JSON.
        gpsd.sendLine(skyLine(1, 3).left(50));
        gpsd.send(noise.replace('\n', ' ') + '\n');
        // Four megabytes without a line end: dropped, not kept.
        const QByteArray flood(64 * 1024, '{');
        for (int i = 0; i < 64; ++i)
            gpsd.send(flood);
        // Ends the line that the flood began. What is dropped has to reach up to this line end and
        // no further, or the good sky after it would be lost too.
        gpsd.sendLine(" tail of the flood");
        gpsd.sendLine(skyLine(10, 2));
        QTRY_COMPARE_WITH_TIMEOUT(inView.count(), 1, 5000);
        // PRN 10 occurs in the last line alone; the sky that was cut short would have begun with
        // 1.
        QCOMPARE(inView.at(0).at(0).value<Satellites>().first().satelliteIdentifier(), 10);
        QCOMPARE(errors.count(), 0);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void manySatellites()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        // Without an interval every sky is reported by itself, so 50 lines have to give exactly 50
        // reports, and none may be merged while the large lines are parsed.
        source.setUpdateInterval(0);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        EventLoopWatchdog watchdog;
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        // gpsd sends up to 230 entries since 3.23.
        for (int i = 0; i < 50; ++i)
            gpsd.sendLine(skyLine(1, 230, i % 2));
        QTRY_COMPARE(inView.count(), 50);
        QCOMPARE(inView.last().at(0).value<Satellites>().size(), 230);
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void positionFixLost()
    {
        FakeGpsd gpsd;
        GpsdPositionSource source(sessionAt(gpsd.port()));
        QCOMPARE(source.sourceName(), QString()); // named by Qt from the plug-in's metadata
        source.setUpdateInterval(0);
        QSignalSpy positions(&source, &GpsdPositionSource::positionUpdated);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        // If the position source took this SKY for a report, the count of 1 below would be reached
        // without the fix, and the checks on its contents would fail.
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
        // The loss is delivered as an invalid position and not passed over in silence, and
        // lastKnownPosition() gives up the old fix as well.
        QVERIFY(!lost.coordinate().isValid());
        QVERIFY(!lost.isValid());
        QVERIFY(!source.lastKnownPosition().isValid());
    }

    void requestUpdate()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy timeouts(&source, &GpsdSatelliteSource::requestTimeout);
        // Works without startUpdates(): the request opens the watch for itself and closes it once
        // answered or timed out.
        source.requestUpdate(2000);
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 3));
        // Sent right behind the first sky, so it may arrive before the watch has closed; it still
        // must not become a second report.
        gpsd.sendLine(skyLine(1, 4));
        QTRY_COMPARE(inView.count(), 1);
        // Answered: the watch ends, and no further report follows.
        QTRY_COMPARE(gpsd.disconnects, 1);
        QTest::qWait(300);
        QCOMPARE(inView.count(), 1);

        source.requestUpdate(300);
        QTRY_COMPARE(timeouts.count(), 1);
        // The count is a total: one disconnect for the request that was answered and one for this
        // request, which ran out of time.
        QTRY_COMPARE(gpsd.disconnects, 2);
    }

    void dopOnlySkiesKeepTheSky()
    {
        FakeGpsd gpsd;
        GpsdSatelliteSource source(sessionAt(gpsd.port()));
        // The six epochs are 100 ms apart, so a report covers two or three of them and is due just
        // after some DOP-only SKY. A source that let those replace the held sky would report it
        // empty.
        source.setUpdateInterval(250);
        QSignalSpy inView(&source, &GpsdSatelliteSource::satellitesInViewUpdated);
        QSignalSpy inUse(&source, &GpsdSatelliteSource::satellitesInUseUpdated);
        source.startUpdates();
        QTRY_COMPARE(gpsd.clientCount(), 1);

        // gpsd 3.25 and later: each full SKY is followed by DOP-only ones.
        for (int epoch = 0; epoch < 6; ++epoch) {
            gpsd.sendLine(skyLine(1, 5 + epoch));
            gpsd.sendLine(
                R"({"class":"SKY","device":"/dev/pts/1","hdop":0.64,"pdop":1.05,"vdop":0.83,"uSat":12})");
            gpsd.sendLine(R"({"class":"SKY","device":"/dev/pts/1","hdop":0.64,"uSat":12})");
            QTest::qWait(100);
        }
        // The last epoch is number 5 and sends 5 + 5 = 10 satellites, which is held back until the
        // interval ends.
        QTRY_COMPARE(inView.last().at(0).value<Satellites>().size(), 10);
        QVERIFY(inView.count() >= 3);
        for (int report = 0; report < inView.count(); ++report) {
            QVERIFY(!inView.at(report).at(0).value<Satellites>().isEmpty());
            QVERIFY(!inUse.at(report).at(0).value<Satellites>().isEmpty());
        }

        // An empty list is news: none in view.
        const int reports = inView.count();
        gpsd.sendLine(R"({"class":"SKY","device":"/dev/pts/1","satellites":[]})");
        QTRY_COMPARE(inView.count(), reports + 1);
        QVERIFY(inView.last().at(0).value<Satellites>().isEmpty());
        QVERIFY(inUse.last().at(0).value<Satellites>().isEmpty());
    }

    void liveness_data()
    {
        QTest::addColumn<bool>("answers");
        QTest::newRow("quiet gpsd") << true; // a receiver that stalled, or a pty left open
        QTest::newRow("silent gpsd") << false; // stopped, or its host unreachable
    }

    void liveness()
    {
        QFETCH(bool, answers);
        constexpr int ProbeAfter = 300;
        constexpr int ProbeTimeout = 300;
        // 4 * (300 + 300) = 2400 ms. Well above the 600 ms it takes to find gpsd silent, so in the
        // silent row the error comes first and the data is not merely aged.
        constexpr int MaxAge = 4 * (ProbeAfter + ProbeTimeout);
        FakeGpsd gpsd;
        gpsd.answersProbes = answers;
        SourcePair sources(gpsd.port());
        sources.forBoth(
            [](GpsdConnection *connection) { connection->setLiveness(ProbeAfter, ProbeTimeout); });
        sources.satellites.feed()->setMaxAge(MaxAge);
        sources.position.feed()->setMaxAge(MaxAge);
        // Each report's time is taken as the source gives it, not when a
        // QTRY poll next looks: the ageing runs from the report itself. The
        // readings are whole milliseconds, so a limit may read 1 ms short.
        QElapsedTimer clock;
        clock.start();
        QVector<qint64> skyAt, fixAt, errorAt;
        // The entry at 0 is the time of the data and the entry at 1 that of the empty report that
        // follows, in the same order as in the spies.
        connect(&sources.satellites, &GpsdSatelliteSource::satellitesInViewUpdated, this,
                [&] { skyAt << clock.elapsed(); });
        connect(&sources.position, &GpsdPositionSource::positionUpdated, this,
                [&] { fixAt << clock.elapsed(); });
        connect(&sources.satellites, SatelliteError, this, [&] { errorAt << clock.elapsed(); });
        EventLoopWatchdog watchdog;
        sources.start();
        showData(gpsd, sources);
        if (QTest::currentTestFailed())
            return;
        // The last byte of the data came with the later of the two.
        const auto sinceData = [&](qint64 at) { return at - std::max(skyAt.at(0), fixAt.at(0)); };

        if (answers) {
            // gpsd is there: no error. But what the receiver said is old once
            // it has said nothing for the limit, and goes then.
            QTest::qWait(MaxAge - 200);
            // Still the data alone, 200 ms before the limit: answers to probes show that gpsd
            // lives, but must not clear the sky early.
            QCOMPARE(sources.inView.count(), 1);
            QCOMPARE(sources.positions.count(), 1);
            QTRY_COMPARE(sources.inView.count(), 2);
            QTRY_COMPARE(sources.positions.count(), 2);
            QVERIFY2(skyAt.at(1) - skyAt.at(0) >= MaxAge - 1,
                     QByteArray::number(skyAt.at(1) - skyAt.at(0)));
            QVERIFY2(fixAt.at(1) - fixAt.at(0) >= MaxAge - 1,
                     QByteArray::number(fixAt.at(1) - fixAt.at(0)));
            QVERIFY(sources.showNothing());
            // Every answer ends one quiet period and begins another, so several probes fit into
            // the 2400 ms. A single one would mean that probing had stopped after the first
            // answer.
            QVERIFY(gpsd.received.count("?VERSION;") >= 3);
            QCOMPARE(sources.satelliteErrors.count(), 0);
            QCOMPARE(sources.positionErrors.count(), 0);
            // It comes back with the next report.
            gpsd.sendLine(skyLine(1, 4));
            gpsd.sendLine(tpvLine("/dev/pts/1", 44));
            QTRY_COMPARE(sources.inView.count(), 3);
            QTRY_COMPARE(sources.positions.count(), 3);
            QVERIFY(!sources.showNothing());
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(sources.satelliteErrors.count(), 1,
                                      4 * (ProbeAfter + ProbeTimeout));
            QTRY_COMPARE(sources.positionErrors.count(), 1);
            // gpsd must first be quiet for 300 ms and then leave the probe unanswered for another
            // 300, so an error sooner than 599 ms after the data came too early.
            QVERIFY2(sinceData(errorAt.at(0)) >= ProbeAfter + ProbeTimeout - 1,
                     QByteArray::number(sinceData(errorAt.at(0))));
            QCOMPARE(sources.satellites.error(), QGeoSatelliteInfoSource::UnknownSourceError);
            QCOMPARE(sources.position.error(), QGeoPositionInfoSource::UnknownSourceError);
            QCOMPARE(sources.inView.count(), 2);
            QCOMPARE(sources.positions.count(), 2);
            QVERIFY(sources.showNothing());
        }
        QVERIFY2(watchdog.longestGap() < MaxStallMsec, QByteArray::number(watchdog.longestGap()));
    }

    void lossReachesAStoppedSibling()
    {
        // The model stops both sources on a satellite error, maybe before the
        // position source has seen the loss for itself.
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port());
        // Far longer than the 500 ms allowed below, so a loss held back by the throttle would be
        // too late.
        sources.position.setUpdateInterval(3000);
        // Both objects live in this thread, so the position source is stopped right inside the
        // satellite source's error signal, before that signal returns.
        connect(&sources.satellites, SatelliteError, &sources.position,
                &GpsdPositionSource::stopUpdates);
        sources.start();
        showData(gpsd, sources);
        if (QTest::currentTestFailed())
            return;

        gpsd.dropClient(0);
        QTRY_COMPARE_WITH_TIMEOUT(sources.positions.count(), 2, 500);
        QVERIFY(sources.showNothing());
        QVERIFY(!sources.position.lastKnownPosition().isValid());
        // A stopped source still has to withdraw its fix, but it is not told of an error.
        QCOMPARE(sources.positionErrors.count(), 0);
    }

    void deviceGone_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("gone");

        QTest::newRow("closed") << QByteArray(
            R"({"class":"DEVICE","path":"/dev/pts/1","activated":0})")
                                << true;
        // DEVICES lists every device gpsd has, so a followed device that is missing from it is
        // gone, even without a DEVICE line of its own.
        QTest::newRow("no devices left")
            << QByteArray(R"({"class":"DEVICES","devices":[]})") << true;
        QTest::newRow("not listed") << QByteArray(
            R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/2"}]})")
                                    << true;
        QTest::newRow("another closed")
            << QByteArray(R"({"class":"DEVICE","path":"/dev/pts/2","activated":0})") << false;
        // The followed device comes second, so the whole list has to be searched before it is
        // judged gone.
        QTest::newRow("still listed") << QByteArray(
            R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/2"},{"class":"DEVICE","path":"/dev/pts/1"}]})")
                                      << false;
        QTest::newRow("another opened") << QByteArray(
            R"({"class":"DEVICE","path":"/dev/pts/2","activated":"2034-11-01T17:19:45.000Z"})")
                                        << false;
    }

    void deviceGone()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, gone);
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port());
        // Long intervals: what is gone must not wait for them.
        sources.satellites.setUpdateInterval(2000);
        sources.position.setUpdateInterval(3000);
        sources.start();
        showData(gpsd, sources);
        if (QTest::currentTestFailed())
            return;

        gpsd.sendLine(line);
        if (gone) {
            // The 500 ms are far below the intervals of 2000 and 3000 ms, so a report that waited
            // for its interval fails here.
            QTRY_COMPARE_WITH_TIMEOUT(sources.inView.count(), 2, 500);
            QTRY_COMPARE_WITH_TIMEOUT(sources.positions.count(), 2, 500);
            QVERIFY(sources.showNothing());
            // Said once.
            gpsd.sendLine(line);
        }
        QTest::qWait(300);
        // Two are the data and one empty report, however often the line is sent; one is the data,
        // untouched by news of another device.
        QCOMPARE(sources.inView.count(), gone ? 2 : 1);
        QCOMPARE(sources.positions.count(), gone ? 2 : 1);
        QCOMPARE(sources.satelliteErrors.count(), 0);
    }

    void severalDevices_data()
    {
        QTest::addColumn<QString>("named");
        QTest::addColumn<QByteArray>("followed");
        QTest::addColumn<QByteArray>("other");
        QTest::newRow("first to report")
            << QString() << QByteArray("/dev/pts/1") << QByteArray("/dev/pts/2");
        QTest::newRow("named in GPSD_SERVER")
            << QStringLiteral("/dev/pts/2") << QByteArray("/dev/pts/2") << QByteArray("/dev/pts/1");
    }

    void severalDevices()
    {
        QFETCH(QString, named);
        QFETCH(QByteArray, followed);
        QFETCH(QByteArray, other);
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port(), named);
        sources.satellites.setUpdateInterval(0);
        sources.position.setUpdateInterval(0);
        sources.start();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        const QSignalSpy &inView = sources.inView;
        const QSignalSpy &positions = sources.positions;
        // The device's number serves as first PRN and as latitude: /dev/pts/1 has 1, /dev/pts/2
        // has 50, and 51 minus either gives the other. A report thus shows which device it came
        // from.
        const int followedId = followed == "/dev/pts/1" ? 1 : 50;
        const int otherId = 51 - followedId;
        const double followedLatitude = followedId;
        const double otherLatitude = otherId;

        // /dev/pts/1 reports first; the position source sees the other device first.
        gpsd.sendLine(skyLine(1, 3, true, "/dev/pts/1"));
        // Waiting for the report makes sure /dev/pts/1 is followed before the other device speaks.
        // When /dev/pts/2 is named this sky must not be reported, so there is nothing to wait for
        // but time.
        if (named.isEmpty())
            QTRY_COMPARE(inView.count(), 1);
        else
            QTest::qWait(100);
        for (int epoch = 0; epoch < 5; ++epoch) {
            gpsd.sendLine(tpvLine(other, otherLatitude));
            gpsd.sendLine(skyLine(otherId, 2, true, other));
            gpsd.sendLine(tpvLine(followed, followedLatitude));
            gpsd.sendLine(skyLine(followedId, 3, true, followed));
        }
        QTRY_VERIFY(positions.count() >= 5);
        QTRY_VERIFY(inView.count() >= 5);
        QTest::qWait(100);
        for (int report = 0; report < inView.count(); ++report)
            QCOMPARE(firstId(inView, report), followedId);
        for (int report = 0; report < positions.count(); ++report)
            QCOMPARE(latitudeOf(positions, report), followedLatitude);
        // The name also goes to gpsd in the watch command, besides being used to sort out the
        // reports.
        if (!named.isEmpty())
            QVERIFY(gpsd.received.contains("\"device\":\"/dev/pts/2\""));

        // Once the followed device is gone the other one may take over, unless
        // GPSD_SERVER wants the one that went.
        gpsd.sendLine(R"({"class":"DEVICE","path":")" + followed + R"(","activated":0})");
        // An id of 0 is the empty sky: what the device showed is withdrawn before another device
        // may take its place.
        QTRY_COMPARE(firstId(inView, inView.count() - 1), 0);
        const int skies = inView.count();
        const int fixes = positions.count();
        gpsd.sendLine(skyLine(otherId, 2, true, other));
        gpsd.sendLine(tpvLine(other, otherLatitude));
        if (named.isEmpty()) {
            QTRY_COMPARE(inView.count(), skies + 1);
            QTRY_COMPARE(positions.count(), fixes + 1);
            // The number of reports before the takeover is the index of the first one after it.
            QCOMPARE(firstId(inView, skies), otherId);
            QCOMPARE(latitudeOf(positions, fixes), otherLatitude);
        } else {
            QTest::qWait(300);
            QCOMPARE(inView.count(), skies);
            QCOMPARE(positions.count(), fixes);
        }
    }

    void silentDeviceYields_data()
    {
        QTest::addColumn<QString>("named");
        QTest::newRow("first to report") << QString();
        QTest::newRow("named in GPSD_SERVER") << QStringLiteral("/dev/pts/1");
    }

    // A device that fell silent (it reported once) hides no other: once all it
    // said has aged, the next device that reports is followed. The device
    // GPSD_SERVER names stays the only one, however quiet.
    void silentDeviceYields()
    {
        QFETCH(QString, named);
        FakeGpsd gpsd;
        SourcePair sources(gpsd.port(), named);
        // The real ages, but a shorter wait where nothing is to change.
        if (!named.isEmpty())
            sources.session->setYieldAfter(1000);
        sources.start();
        QTRY_COMPARE(gpsd.clientCount(), 1);
        gpsd.sendLine(skyLine(1, 3, true, "/dev/pts/1"));
        gpsd.sendLine(tpvLine("/dev/pts/1", 1));
        QTRY_COMPARE(sources.inView.count(), 1);
        QTRY_COMPARE(sources.positions.count(), 1);
        QElapsedTimer clock;
        clock.start();
        // The other device, every second, as receivers do.
        QTimer epoch;
        connect(&epoch, &QTimer::timeout, this, [&gpsd] {
            gpsd.sendLine(skyLine(30, 12, true, "/dev/pts/2"));
            gpsd.sendLine(tpvLine("/dev/pts/2", 30));
        });
        epoch.start(1000);

        // Needs the sky and the fix of the other device together, both marked with 30. An empty
        // sky gives 0 and a lost fix NaN, so the aged state in between does not count.
        const auto otherShown = [&sources] {
            return firstId(sources.inView, sources.inView.count() - 1) == 30
                && latitudeOf(sources.positions, sources.positions.count() - 1) == 30;
        };
        if (named.isEmpty()) {
            QTRY_VERIFY_WITH_TIMEOUT(otherShown(), 10000);
            qInfo("the other device's sky and fix after %lld ms", clock.elapsed());
            QCOMPARE(sources.inView.last().at(0).value<Satellites>().size(), 12);
            // Nothing of the other device came before: what is shown between
            // is the sky and the fix that aged.
            for (int report = 1; report + 1 < sources.inView.count(); ++report)
                QCOMPARE(firstId(sources.inView, report), 0);
        } else {
            // Three times the age of 1000 ms set above, and long enough for the other device to
            // report more than once.
            QTest::qWait(3000);
            QVERIFY(!otherShown());
            // Depending on whether the data has aged by now, the named device's sky is either
            // still shown or has been withdrawn; both are right, the other device's sky is not.
            QVERIFY(sources.showNothing()
                    || firstId(sources.inView, sources.inView.count() - 1) == 1);
            for (int report = 0; report < sources.inView.count(); ++report)
                QVERIFY(firstId(sources.inView, report) != 30);
        }
        QCOMPARE(sources.satelliteErrors.count(), 0);
    }
};

// Runs the tests with a QCoreApplication, which gives the sockets and timers their event loop
// without needing a display.
QTEST_GUILESS_MAIN(TestGpsdSource)
#include "tst_gpsdsource.moc"
