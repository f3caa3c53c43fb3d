#pragma once

#include "gpsdconnection.h"
#include "gpsddecoder.h"
#include "reportthrottle.h"

#include <QObject>
#include <QTimer>

// What both sources share: one gpsd watch, the decoding of its lines, and
// the timing of regular updates and single requests for one kind of report.
class GpsdFeed : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultRequestTimeout = 5000;

    GpsdFeed(GpsdDecoder::Report kind, const GpsdServer &server, QObject *parent = nullptr);

    void setInterval(int msec);
    void start();
    void stop();
    void request(int timeoutMsec);

    const GpsdDecoder &decoder() const { return m_decoder; }
    GpsdConnection *connection() { return &m_connection; }

signals:
    // The decoder's latest report of our kind is due.
    void updated();
    void requestTimedOut();
    void failed(GpsdConnection::Failure failure, const QString &reason);

private:
    void onLine(const QByteArray &line);
    void onFailed(GpsdConnection::Failure failure, const QString &reason);
    void onRequestTimeout();

    GpsdDecoder::Report m_kind;
    GpsdConnection m_connection;
    GpsdDecoder m_decoder;
    ReportThrottle m_throttle;
    QTimer m_requestTimer;
    bool m_running = false;
};

// The closest error of a Qt Positioning source for a failed watch.
template<class Source> typename Source::Error sourceError(GpsdConnection::Failure failure)
{
    switch (failure) {
    case GpsdConnection::PermissionDenied:
        return Source::AccessError;
    case GpsdConnection::Closed:
        return Source::ClosedError;
    case GpsdConnection::Other:
        break;
    }
    return Source::UnknownSourceError;
}
