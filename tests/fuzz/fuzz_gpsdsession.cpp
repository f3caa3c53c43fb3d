// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// A whole watch on gpsd, from the socket to the data the sources hand on: a
// server on the loopback plays gpsd and sends the input, while control bytes
// in it drop or close the connection, let the liveness and throttle timers
// run, stop and start the two feeds, ask them for single reports and make the
// server stop answering probes. A first line "#device=NAME" makes the session
// follow that device only.
#include "fuzzcheck.h"
#include "gpsdfeed.h"
#include "gpsdsession.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtMath>

#include <memory>

namespace {

// The control bytes; no JSON that gpsd sends holds them raw.
enum Control : char {
    Wait = 1, // lets timers run for a few milliseconds
    WaitLong = 2, // long enough for a silent watch to fail its probe
    Drop = 3, // the server aborts its connections
    Close = 4, // the server closes them cleanly
    ToggleSky = 5, // stops the sky feed, or starts it again
    TogglePosition = 6,
    RequestSky = 7, // a single report with a short time-out
    RequestPosition = 14,
    ToggleProbes = 15, // the server stops, or starts, answering ?VERSION;
};

constexpr int ProbeAfter = 15;
constexpr int ProbeTimeout = 15;
constexpr int RequestTimeout = 10;
constexpr int Interval = 20;
// All waiting of one input together: the fuzzer needs many runs a second.
constexpr int WaitBudget = 250;

const QByteArray Greeting
    = R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})"
      "\n";

// Plays gpsd: greets every client and answers its probes.
class Server : public QObject
{
public:
    Server()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = m_server.nextPendingConnection()) {
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
                connect(client, &QTcpSocket::readyRead, client, [this, client] {
                    if (client->readAll().contains("?VERSION;") && answersProbes)
                        client->write(Greeting);
                });
                client->write(Greeting);
            }
        });
        KIV_FUZZ_CHECK(m_server.listen(QHostAddress::LocalHost));
    }

    quint16 port() const { return m_server.serverPort(); }
    QList<QTcpSocket *> clients() const
    {
        QList<QTcpSocket *> open;
        for (QTcpSocket *client : m_server.findChildren<QTcpSocket *>()) {
            if (client->state() == QAbstractSocket::ConnectedState)
                open << client;
        }
        return open;
    }
    void send(const QByteArray &data)
    {
        for (QTcpSocket *client : clients()) {
            client->write(data);
            client->flush();
        }
    }

    bool answersProbes = true;

private:
    QTcpServer m_server;
};

// What one feed did, checked against what it promises.
struct Watch
{
    GpsdFeed *feed = nullptr;
    bool running = false;
    bool requested = false;
    // It failed and was not started since: it must hold nothing.
    bool failed = false;

    bool holdsNothing() const
    {
        return feed->satellitesInView().isEmpty() && feed->satellitesInUse().isEmpty()
            && !feed->position().coordinate().isValid();
    }

    void check() const
    {
        if (failed)
            KIV_FUZZ_CHECK(holdsNothing());
        for (const QGeoSatelliteInfo &info : feed->satellitesInView() + feed->satellitesInUse()) {
            KIV_FUZZ_CHECK(info.signalStrength() >= -1);
            for (auto attribute : { QGeoSatelliteInfo::Elevation, QGeoSatelliteInfo::Azimuth }) {
                if (info.hasAttribute(attribute))
                    KIV_FUZZ_CHECK(qIsFinite(info.attribute(attribute)));
            }
        }
        KIV_FUZZ_CHECK(feed->satellitesInUse().size() <= feed->satellitesInView().size());
        const QGeoCoordinate where = feed->position().coordinate();
        if (where.isValid())
            KIV_FUZZ_CHECK(qAbs(where.latitude()) <= 90 && qAbs(where.longitude()) <= 180);
    }

    void connectTo(GpsdFeed *watched)
    {
        feed = watched;
        QObject::connect(feed, &GpsdFeed::updated, [this] {
            // Nothing reaches a source that neither runs nor asked.
            KIV_FUZZ_CHECK(running || requested);
            // Data answers a request; news of nothing (a device gone) does not.
            if (!holdsNothing())
                requested = false;
            check();
        });
        QObject::connect(feed, &GpsdFeed::requestTimedOut, [this] { requested = false; });
        QObject::connect(feed, &GpsdFeed::failed, [this] {
            // Every user heard of the loss before the failure: no old data left.
            KIV_FUZZ_CHECK(holdsNothing());
            running = false;
            requested = false;
            failed = true;
        });
    }

    void toggle()
    {
        if (running) {
            feed->stop();
            running = false;
        } else {
            feed->start();
            running = true;
            failed = false;
        }
    }

    void request()
    {
        feed->request(RequestTimeout);
        requested = true;
        failed = false;
    }
};

class Run
{
public:
    void pump(int msec)
    {
        const int granted = qBound(0, msec, WaitBudget - int(m_waited.elapsed()));
        const QDeadlineTimer deadline(granted);
        do {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        } while (!deadline.hasExpired());
    }

    // Until the server has a client, when a feed may just have connected.
    void awaitClient(const Server &server)
    {
        const QDeadlineTimer deadline(200);
        while (server.clients().isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    QElapsedTimer m_waited;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_gpsdsession";
    static char *argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv);

    QByteArray input(reinterpret_cast<const char *>(data), int(size));
    GpsdServer where;
    if (input.startsWith("#device=")) {
        const int end = input.indexOf('\n');
        where.device = QString::fromUtf8(input.mid(8, end < 0 ? -1 : end - 8));
        input = end < 0 ? QByteArray() : input.mid(end + 1);
    }

    Run run;
    run.m_waited.start();
    auto server = std::make_unique<Server>();
    where.host = QStringLiteral("127.0.0.1");
    where.port = server->port();
    auto session = std::make_shared<GpsdSession>(where);
    session->connection()->setTimeouts(200, 100);
    session->connection()->setLiveness(ProbeAfter, ProbeTimeout);
    auto sky = std::make_unique<GpsdFeed>(GpsdDecoder::Sky, session);
    auto position = std::make_unique<GpsdFeed>(GpsdDecoder::Position, session);
    Watch skyWatch;
    Watch positionWatch;
    skyWatch.connectTo(sky.get());
    positionWatch.connectTo(position.get());
    for (GpsdFeed *feed : { sky.get(), position.get() })
        feed->setInterval(Interval);
    skyWatch.toggle();
    positionWatch.toggle();
    run.awaitClient(*server);

    QByteArray pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        server->send(pending);
        pending.clear();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    for (const char byte : qAsConst(input)) {
        switch (byte) {
        case Wait:
            flush();
            run.pump(3);
            break;
        case WaitLong:
            flush();
            run.pump(ProbeAfter + ProbeTimeout + 10);
            break;
        case Drop:
        case Close:
            flush();
            for (QTcpSocket *client : server->clients()) {
                if (byte == Drop)
                    client->abort();
                else
                    client->disconnectFromHost();
            }
            run.pump(1);
            break;
        case ToggleSky:
        case TogglePosition:
            flush();
            (byte == ToggleSky ? skyWatch : positionWatch).toggle();
            run.awaitClient(*server);
            break;
        case RequestSky:
        case RequestPosition:
            flush();
            (byte == RequestSky ? skyWatch : positionWatch).request();
            run.awaitClient(*server);
            break;
        case ToggleProbes:
            server->answersProbes = !server->answersProbes;
            break;
        default:
            pending += byte;
            if (pending.size() >= 512)
                flush();
            break;
        }
        skyWatch.check();
        positionWatch.check();
    }
    flush();
    run.pump(ProbeAfter + ProbeTimeout + 10);
    skyWatch.check();
    positionWatch.check();

    // Gone with its users, the watch leaves no connection behind.
    sky.reset();
    position.reset();
    session.reset();
    const QDeadlineTimer deadline(2000);
    while (!server->clients().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    KIV_FUZZ_CHECK(server->clients().isEmpty());
    server.reset();
    // What deleteLater() still holds.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
