// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

// kiv-bench-gpsd: a scripted gpsd on 127.0.0.1 that feeds every client one TPV
// and one SKY report a second, as a receiver through gpsd does, for measuring
// the real application and plug-in.
//
//   kiv-bench-gpsd [--satellites 40] [--interval 1000] [--seconds 0 (for ever)]
//                  [--constant 1: the same sky in every report, the fix moving]
//
// Prints {"port":PORT} on stdout once it listens, and after --seconds
// {"sent":REPORTS,"connections":N}.

#include "fakegpsd.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QtMath>

#include <cstdio>

namespace {

// gpsd's gnssid: 0 GPS, 6 GLONASS; 2 (Galileo) stands for the other systems.
int gnssId(int i)
{
    if (i % 7 == 6)
        return 2;
    return i % 2 ? 6 : 0;
}

// Positions fixed within the 60 s of a run; strengths that wander by a few
// dB from one second to the next, so every report changes what is drawn.
QByteArray skyLine(int count, int second)
{
    QByteArray line = R"({"class":"SKY","device":"/dev/ttyACM0","satellites":[)";
    for (int i = 0; i < count; ++i) {
        const double elevation = 5 + (i * 13) % 80;
        const double azimuth = (i * 47) % 360 + 0.01 * second;
        const double strength = 15 + (i * 37) % 35 + 3 * qSin(0.7 * second + i);
        if (i)
            line += ',';
        line += "{\"PRN\":" + QByteArray::number(i + 1)
            + ",\"el\":" + QByteArray::number(elevation, 'f', 1)
            + ",\"az\":" + QByteArray::number(azimuth, 'f', 1) + ",\"ss\":"
            + QByteArray::number(strength, 'f', 1) + ",\"used\":" + (i % 2 ? "false" : "true")
            + ",\"gnssid\":" + QByteArray::number(gnssId(i))
            + ",\"svid\":" + QByteArray::number(i + 1) + '}';
    }
    return line + "]}";
}

QByteArray tpvLine(int second)
{
    const QByteArray time = QDateTime::fromSecsSinceEpoch(2000000000 + second, Qt::UTC)
                                .toString(Qt::ISODate)
                                .toLatin1();
    return R"({"class":"TPV","device":"/dev/ttyACM0","mode":3,"time":")" + time + R"(","lat":)"
        + QByteArray::number(59.9343 + 1e-6 * (second % 10), 'f', 9) + R"(,"lon":)"
        + QByteArray::number(30.3351 - 1e-6 * (second % 7), 'f', 9)
        + R"(,"altHAE":31.0,"altMSL":12.5,"speed":0.033,"eph":19.95,"epv":39.79})";
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    int satellites = 40;
    int interval = 1000;
    int seconds = 0;
    bool constant = false;
    const QStringList arguments = app.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const int value = arguments.at(i + 1).toInt();
        if (arguments.at(i) == QLatin1String("--satellites"))
            satellites = qBound(0, value, 180);
        else if (arguments.at(i) == QLatin1String("--interval"))
            interval = qMax(10, value);
        else if (arguments.at(i) == QLatin1String("--seconds"))
            seconds = qMax(0, value);
        else if (arguments.at(i) == QLatin1String("--constant"))
            constant = value != 0;
    }
    FakeGpsd gpsd;
    if (!gpsd.port()) {
        fprintf(stderr, "kiv-bench-gpsd: cannot listen\n");
        return 1;
    }
    int sent = 0;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] {
        gpsd.sendLine(tpvLine(sent));
        gpsd.sendLine(skyLine(satellites, constant ? 0 : sent));
        ++sent;
    });
    feed.start(interval);
    if (seconds > 0)
        QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);

    printf("{\"port\":%d}\n", gpsd.port());
    fflush(stdout);
    const int status = app.exec();
    printf("{\"sent\":%d,\"connections\":%d}\n", sent, gpsd.connections);
    return status;
}
