#include "gpsdfeed.h"

GpsdFeed::GpsdFeed(GpsdDecoder::Report kind, const GpsdServer &server, QObject *parent)
    : QObject(parent)
    , m_kind(kind)
    , m_connection(server)
{
    m_requestTimer.setSingleShot(true);
    connect(&m_connection, &GpsdConnection::lineReceived, this, &GpsdFeed::onLine);
    connect(&m_connection, &GpsdConnection::failed, this, &GpsdFeed::onFailed);
    connect(&m_throttle, &ReportThrottle::due, this, &GpsdFeed::updated);
    connect(&m_requestTimer, &QTimer::timeout, this, &GpsdFeed::onRequestTimeout);
}

void GpsdFeed::setInterval(int msec)
{
    m_throttle.setInterval(msec);
}

void GpsdFeed::start()
{
    m_running = true;
    m_throttle.reset();
    m_connection.open();
}

void GpsdFeed::stop()
{
    m_running = false;
    m_throttle.reset();
    if (!m_requestTimer.isActive())
        m_connection.close();
}

void GpsdFeed::request(int timeoutMsec)
{
    if (m_requestTimer.isActive())
        return;
    m_requestTimer.start(timeoutMsec > 0 ? timeoutMsec : DefaultRequestTimeout);
    m_connection.open();
}

void GpsdFeed::onLine(const QByteArray &line)
{
    if (!(m_decoder.decode(line) & m_kind))
        return;
    if (m_requestTimer.isActive()) {
        // A pending request is answered at once, whatever the interval.
        m_requestTimer.stop();
        m_throttle.reset();
        if (!m_running) {
            m_connection.close();
            emit updated();
            return;
        }
    }
    if (m_running)
        m_throttle.submit();
}

void GpsdFeed::onFailed(GpsdConnection::Failure failure, const QString &reason)
{
    // The last data before the break is still the best we have: send it first.
    m_throttle.flush();
    m_throttle.reset();
    m_requestTimer.stop();
    emit failed(failure, reason);
}

void GpsdFeed::onRequestTimeout()
{
    if (!m_running)
        m_connection.close();
    emit requestTimedOut();
}
