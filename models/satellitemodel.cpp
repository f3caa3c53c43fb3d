// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "satellitemodel.h"

#include "fallbackazimuths.h"
#include "idledetection.h"
#include "restartsettings.h"
#include "systemdloginproxy.h"
#include "systemname.h"

#include <KIdleTime>
#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QtMath>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Feeds the user interface from two Qt Positioning sources: one row per satellite in view, sorted
// by identifier, plus the in-use identifiers and the last position. Reports arrive by signal,
// replace the stored lists or position, and then notify views and properties. The in-view order is
// a rule the row lookup depends on, because it bisects by identifier. Errors, the end of an idle
// period and the sleep signal all lead to one restart routine that stops both sources and starts
// them again after a delay.
constexpr int SatelliteUpdateInterval = 2000;
constexpr int PositionUpdateInterval = 3000;
constexpr int DefaultErrorRestartDelay = 5000;
constexpr int ResumeRestartDelay = 1000;

// A guarded pointer: the QML engine deletes the singleton, and a later
// instance() must not hand out the dead object.
QPointer<SatelliteModel> s_instance;

// The row indexById() found last; shared by the process like the fallback azimuths.
int s_lastFoundRow = -1;

// Exact comparison is intended: these are filler values, not measurements near zero. NaN matches
// neither and gives false.
bool isZeroOrMinusOne(double value)
{
    return value == 0.0 || value == -1.0;
}

} // namespace

// The sources are created first, so the backend names are settled once construction ends. The idle
// slots are connected before the timeout is registered, since a timeout reported earlier would
// reach nobody. KIdleTime is a shared instance that this model does not own.
SatelliteModel::SatelliteModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_errorRestartDelay(DefaultErrorRestartDelay)
    , m_idleTime(idleDetectionOffered() ? KIdleTime::instance() : nullptr)
{
    createSources();

    // The two-argument signal: the one-argument form is deprecated, and KIdleTime
    // emits both for every timeout.
    if (m_idleTime) {
        connect(m_idleTime, QOverload<int, int>::of(&KIdleTime::timeoutReached), this,
                &SatelliteModel::idleTimeout);
        connect(m_idleTime, &KIdleTime::resumingFromIdle, this, &SatelliteModel::onResume);
    }

    m_loginProxy = new SystemdLoginProxy(this);
    connect(m_loginProxy, &SystemdLoginProxy::PrepareForSleep, this,
            &SatelliteModel::onSystemdLogindPrepareForSleep);

    const RestartSettings restart = RestartSettings::load();
    // KIdleTime reports a zero or negative idle time at once and again after
    // every input event, which would restart the sources all the time.
    if (m_idleTime && restart.idleRestart > 0)
        m_idleTime->addIdleTimeout(restart.idleRestart);

    // The timer ends in onResume(), which adds its own delay: with the default of 10000 ms the
    // sources stop 10 s after the sleep signal and start 1 s later.
    connect(&m_restartTimer, &QTimer::timeout, this, &SatelliteModel::onResume);
    m_restartTimer.setSingleShot(true);
    m_restartTimer.setInterval(restart.restartAfterSleep);
}

SatelliteModel::~SatelliteModel() = default;

// Creates the model on first use, without a parent. Once that object has been deleted the guarded
// pointer reads null, and the next call builds a new model with empty lists.
SatelliteModel *SatelliteModel::instance()
{
    if (!s_instance)
        s_instance = new SatelliteModel();
    return s_instance;
}

// Signals are connected before startUpdates(), so that a report or an error raised during the
// start is not missed. Without a satellite source the position source is not tried either, and
// both pointers stay null.
void SatelliteModel::createSources()
{
    m_satelliteSource = QGeoSatelliteInfoSource::createDefaultSource(this);
    if (!m_satelliteSource) {
        m_unavailable = true;
        emit unavailableChanged();
        return;
    }
    connect(m_satelliteSource, &QGeoSatelliteInfoSource::satellitesInViewUpdated, this,
            &SatelliteModel::satellitesInViewUpdated);
    connect(m_satelliteSource, &QGeoSatelliteInfoSource::satellitesInUseUpdated, this,
            &SatelliteModel::satellitesInUseUpdated);
    connect(m_satelliteSource,
            QOverload<QGeoSatelliteInfoSource::Error>::of(&QGeoSatelliteInfoSource::error), this,
            &SatelliteModel::error);
    m_satelliteSource->setUpdateInterval(SatelliteUpdateInterval);
    m_satelliteSource->startUpdates();

    m_positionSource = QGeoPositionInfoSource::createDefaultSource(this);
    // A missing position source does not make the model unavailable: satellites are still listed,
    // while the coordinates stay NaN and the speed 0.
    if (!m_positionSource)
        return;
    connect(m_positionSource, &QGeoPositionInfoSource::positionUpdated, this,
            &SatelliteModel::positionUpdated);
    m_positionSource->setUpdateInterval(PositionUpdateInterval);
    m_positionSource->startUpdates();
}

// Stops both sources now and starts them after delayMs. The stored satellites and position are
// kept, so the interface shows the last data during the gap. The pointers are tested again in the
// lambda because either source may be absent.
void SatelliteModel::restartSources(int delayMs)
{
    if (m_satelliteSource)
        m_satelliteSource->stopUpdates();
    if (m_positionSource)
        m_positionSource->stopUpdates();
    // Bound to this model: nothing runs once it is gone.
    QTimer::singleShot(delayMs, this, [this] {
        if (m_satelliteSource)
            m_satelliteSource->startUpdates();
        if (m_positionSource)
            m_positionSource->startUpdates();
    });
}

int SatelliteModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children; anything else breaks views that walk the tree.
    return parent.isValid() ? 0 : m_satellitesInView.size();
}

QVariant SatelliteModel::data(const QModelIndex &index, int role) const
{
    const int row = index.row();
    // An invalid index has row -1 and ends here. azimuthByRow() relies on this test, as it does
    // not check the row itself.
    if (row < 0 || row >= m_satellitesInView.size())
        return {};
    const QGeoSatelliteInfo &info = m_satellitesInView.at(row);
    switch (role) {
    case SatelliteIdRole:
        return info.satelliteIdentifier();
    case InUseRole:
        // Use is looked up by identifier at each read and not stored in the row, so a new in-use
        // report needs only dataChanged, not new rows.
        return m_idsInUse.contains(info.satelliteIdentifier());
    case StrengthRole:
        return info.signalStrength();
    case ElevationRole:
        return info.attribute(QGeoSatelliteInfo::Elevation);
    case AzimuthRole:
        return azimuthByRow(row);
    case TypeRole:
        return systemName(info.satelliteSystem());
    case TypeIdRole:
        // A plain int, because SatelliteSystemProxyModel compares this role with its own system
        // id.
        return int(info.satelliteSystem());
    default:
        return {};
    }
}

QHash<int, QByteArray> SatelliteModel::roleNames() const
{
    return {
        { SatelliteIdRole, QByteArrayLiteral("satelliteId") },
        { InUseRole, QByteArrayLiteral("inUse") },
        { StrengthRole, QByteArrayLiteral("strength") },
        { ElevationRole, QByteArrayLiteral("elevation") },
        { AzimuthRole, QByteArrayLiteral("azimuth") },
        { TypeRole, QByteArrayLiteral("type") },
        { TypeIdRole, QByteArrayLiteral("typeId") },
    };
}

bool SatelliteModel::unavailable() const
{
    return m_unavailable;
}

// Gives 0, not NaN, when no speed is known, so a caller cannot tell that case from standing still.
double SatelliteModel::speed() const
{
    if (!m_lastPosition.isValid() || !m_lastPosition.hasAttribute(QGeoPositionInfo::GroundSpeed))
        return 0;
    return m_lastPosition.attribute(QGeoPositionInfo::GroundSpeed);
}

double SatelliteModel::altitude() const
{
    if (!m_lastPosition.isValid() || !m_lastPosition.coordinate().isValid())
        return qSNaN();
    return m_lastPosition.coordinate().altitude();
}

// NaN marks a missing fix, since 0 is a real latitude. Callers must test with qIsNaN(), as NaN
// compares unequal even to itself.
double SatelliteModel::latitude() const
{
    if (!m_lastPosition.isValid() || !m_lastPosition.coordinate().isValid())
        return qSNaN();
    return m_lastPosition.coordinate().latitude();
}

double SatelliteModel::longitude() const
{
    if (!m_lastPosition.isValid() || !m_lastPosition.coordinate().isValid())
        return qSNaN();
    return m_lastPosition.coordinate().longitude();
}

int SatelliteModel::countInView() const
{
    return rowCount();
}

// Counts the identifiers reported as in use, including those that have no row in view.
int SatelliteModel::countInUse() const
{
    return m_idsInUse.size();
}

// The property is declared CONSTANT, which holds because the source is set only during
// construction and never replaced.
QString SatelliteModel::locationBackend() const
{
    return m_satelliteSource ? m_satelliteSource->sourceName() : QString();
}

QString SatelliteModel::positionBackend() const
{
    return m_positionSource ? m_positionSource->sourceName() : QString();
}

// Takes effect with the next error; a restart already waiting keeps the delay it was given.
void SatelliteModel::setErrorRestartDelay(int msec)
{
    m_errorRestartDelay = msec;
}

void SatelliteModel::copyCoordsToClipboard()
{
    // Without a fix the clipboard keeps its content. Latitude 1.5 and longitude -2.25 give
    // "1.500000, -2.250000".
    const double lat = latitude();
    const double lon = longitude();
    if (qIsNaN(lat) || qIsNaN(lon))
        return;
    // QString::number() ignores the locale: always a full stop, no grouping.
    const QString text
        = QString::number(lat, 'f', 6) + QStringLiteral(", ") + QString::number(lon, 'f', 6);
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

void SatelliteModel::error(QGeoSatelliteInfoSource::Error error)
{
    switch (error) {
    case QGeoSatelliteInfoSource::NoError:
        return;
    case QGeoSatelliteInfoSource::AccessError:
        emit errorHappened(tr("Can't connect to the backend of the satellite. Permission denied."));
        break;
    case QGeoSatelliteInfoSource::ClosedError:
        emit errorHappened(tr("The satellite backend closed the connection."));
        break;
    case QGeoSatelliteInfoSource::UnknownSourceError:
        emit errorHappened(tr("Unknown error!"));
        break;
    // Other errors restart the sources without a message to the user.
    default:
        break;
    }
    restartSources(m_errorRestartDelay);
}

// Replaces all rows with the report, ordered by identifier. The count signal follows
// endResetModel(), so its receivers already read the new rows.
void SatelliteModel::satellitesInViewUpdated(const QList<QGeoSatelliteInfo> &infos)
{
    beginResetModel();
    // Sort positions, not records: copying a QGeoSatelliteInfo allocates, and
    // sorting the records in place copies each of them many times.
    const int count = infos.size();
    std::vector<std::pair<int, int>> order; // identifier, position in the report
    order.reserve(count);
    for (int i = 0; i < count; ++i)
        order.emplace_back(infos.at(i).satelliteIdentifier(), i);
    const auto byIdentifier = [](const std::pair<int, int> &a, const std::pair<int, int> &b) {
        return a.first < b.first;
    };
    if (std::is_sorted(order.cbegin(), order.cend(), byIdentifier)) {
        m_satellitesInView = infos; // already in order: share the report
    } else {
        // Identifiers 12, 3, 7 give the pairs (12,0), (3,1), (7,2); sorted they are (3,1), (7,2),
        // (12,0), so records 1, 2 and 0 are copied, once each.
        std::sort(order.begin(), order.end(), byIdentifier);
        QList<QGeoSatelliteInfo> sorted;
        sorted.reserve(count);
        for (const auto &entry : order)
            sorted.append(infos.at(entry.second));
        m_satellitesInView = sorted;
    }
    endResetModel();
    emit countInViewChanged();
}

// Signals the rows whose use may have changed. With 3, 7, 12 in use before and 7, 20 reported now,
// rows 7 and 20 are signalled first, then 3 and 12; an identifier without a row is skipped.
void SatelliteModel::satellitesInUseUpdated(const QList<QGeoSatelliteInfo> &infos)
{
    const QList<int> previous = m_idsInUse;
    m_idsInUse.clear();
    m_idsInUse.reserve(infos.size());
    std::vector<int> reported;
    reported.reserve(infos.size());
    for (const QGeoSatelliteInfo &info : infos) {
        const int id = info.satelliteIdentifier();
        // Appended before dataChanged is emitted, because a receiver may read InUseRole at once
        // and must find this identifier.
        m_idsInUse.append(id);
        reported.push_back(id);
        const int row = indexById(id);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
    }
    // The satellites that dropped out of use, in their previous order. Each is
    // looked up in the sorted report, so that a report of thousands of
    // satellites still costs N log N, not N squared.
    std::sort(reported.begin(), reported.end());
    for (int id : previous) {
        if (std::binary_search(reported.cbegin(), reported.cend(), id))
            continue;
        const int row = indexById(id);
        if (row >= 0)
            emit dataChanged(index(row), index(row));
    }
    emit countInUseChanged();
}

void SatelliteModel::positionUpdated(const QGeoPositionInfo &update)
{
    // An unchanged report causes no signal. A report without a valid coordinate is stored like
    // others, which is how a lost fix turns the coordinates into NaN.
    if (update == m_lastPosition)
        return;
    m_lastPosition = update;
    emit positionChanged();
}

// Returns the row of an identifier, or -1. The remembered row is only a guess: rows may have been
// replaced since, so it counts only if it is in range and still carries the identifier. A failed
// search leaves it unchanged.
int SatelliteModel::indexById(int id)
{
    const int rows = m_satellitesInView.size();
    if (s_lastFoundRow >= 0 && s_lastFoundRow < rows
        && m_satellitesInView.at(s_lastFoundRow).satelliteIdentifier() == id)
        return s_lastFoundRow;
    // The rows are sorted by identifier, so the first row that carries it is
    // found by bisection; a scan made each in-use report quadratic.
    const auto it = std::lower_bound(m_satellitesInView.cbegin(), m_satellitesInView.cend(), id,
                                     [](const QGeoSatelliteInfo &info, int value) {
                                         return info.satelliteIdentifier() < value;
                                     });
    if (it == m_satellitesInView.cend() || it->satelliteIdentifier() != id)
        return -1;
    s_lastFoundRow = int(it - m_satellitesInView.cbegin());
    return s_lastFoundRow;
}

// Chooses between the reported azimuth and a fallback for the identifier. An azimuth of 0 or -1 is
// doubtful, and the elevation decides: azimuth 0 with elevation 45 stays 0, a satellite due north,
// but azimuth 0 with elevation 0 looks unfilled and takes the fallback.
double SatelliteModel::azimuthByRow(int row) const
{
    const QGeoSatelliteInfo &info = m_satellitesInView.at(row);
    if (!info.hasAttribute(QGeoSatelliteInfo::Azimuth))
        return FallbackAzimuths::azimuth(info.satelliteIdentifier());
    const double azimuth = info.attribute(QGeoSatelliteInfo::Azimuth);
    // No direction at all: as good as none reported.
    if (!qIsFinite(azimuth))
        return FallbackAzimuths::azimuth(info.satelliteIdentifier());
    if (!isZeroOrMinusOne(azimuth))
        return azimuth;
    if (!isZeroOrMinusOne(info.attribute(QGeoSatelliteInfo::Elevation)))
        return azimuth;
    return FallbackAzimuths::azimuth(info.satelliteIdentifier());
}

// Reaching the idle time restarts nothing by itself. It asks KIdleTime to report the next user
// input, and that signal runs onResume().
void SatelliteModel::idleTimeout()
{
    if (m_idleTime)
        m_idleTime->catchNextResumeEvent();
}

void SatelliteModel::onResume()
{
    restartSources(ResumeRestartDelay);
}

// Starting a running timer begins its interval again, so signals closer together than the interval
// lead to one restart, counted from the last of them.
void SatelliteModel::onSystemdLogindPrepareForSleep()
{
    m_restartTimer.start();
}
