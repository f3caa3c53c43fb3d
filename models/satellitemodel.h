// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QAbstractListModel>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QGeoSatelliteInfo>
#include <QGeoSatelliteInfoSource>
#include <QList>
#include <QTimer>

// Declares a list model that takes satellite and position updates in through private slots and
// offers them to the user interface as rows, properties and signals. Speed, altitude, latitude and
// longitude share one change signal, while each count has its own. The proxy models read their
// rows from the object that instance() returns, one sorting by StrengthRole and the other
// filtering by TypeIdRole.
class KIdleTime;
class SystemdLoginProxy;

// The one source of satellite and position data for the user interface: one
// row per satellite in view, plus the counts, the fix and the backend names.
class SatelliteModel : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(bool unavailable READ unavailable NOTIFY unavailableChanged)
    Q_PROPERTY(double speed READ speed NOTIFY positionChanged)
    Q_PROPERTY(double altitude READ altitude NOTIFY positionChanged)
    Q_PROPERTY(double latitude READ latitude NOTIFY positionChanged)
    Q_PROPERTY(double longitude READ longitude NOTIFY positionChanged)
    Q_PROPERTY(int countInView READ countInView NOTIFY countInViewChanged)
    Q_PROPERTY(int countInUse READ countInUse NOTIFY countInUseChanged)
    Q_PROPERTY(QString locationBackend READ locationBackend CONSTANT)
    Q_PROPERTY(QString positionBackend READ positionBackend CONSTANT)

public:
    // Numbering starts above Qt::UserRole to stay clear of the roles Qt reserves, and counts up
    // from there: InUseRole is Qt::UserRole + 2.
    enum Roles {
        SatelliteIdRole = Qt::UserRole + 1,
        InUseRole,
        // SatelliteProxyModel sorts on this value, so it has to be a number: as text, 9 would rank
        // above 40.
        StrengthRole,
        ElevationRole,
        AzimuthRole,
        TypeRole,
        // SatelliteSystemProxyModel compares this with its system id after toInt(), so a display
        // name here would turn into 0.
        TypeIdRole,
    };

    explicit SatelliteModel(QObject *parent = nullptr);
    ~SatelliteModel() override;

    static SatelliteModel *instance();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // QML delegates reach a role by the name given here, so a new entry in Roles needs one too.
    QHash<int, QByteArray> roleNames() const override;

    bool unavailable() const;
    double speed() const;
    double altitude() const;
    double latitude() const;
    double longitude() const;
    int countInView() const;
    int countInUse() const;
    QString locationBackend() const;
    QString positionBackend() const;

    // The wait between stopping the sources after an error and starting them
    // again; tests shorten it to go through many errors quickly.
    void setErrorRestartDelay(int msec);

signals:
    void unavailableChanged();
    void positionChanged();
    void countInViewChanged();
    void countInUseChanged();
    void errorHappened(const QString &error);

public slots:
    void copyCoordsToClipboard();

private slots:
    void error(QGeoSatelliteInfoSource::Error error);
    void satellitesInViewUpdated(const QList<QGeoSatelliteInfo> &infos);
    void satellitesInUseUpdated(const QList<QGeoSatelliteInfo> &infos);
    void positionUpdated(const QGeoPositionInfo &update);
    int indexById(int id);
    double azimuthByRow(int row) const;
    void idleTimeout();
    void onResume();
    void onSystemdLogindPrepareForSleep();

private:
    void createSources();
    void restartSources(int delayMs);

    bool m_unavailable = false;
    // In milliseconds. It has no default here, so the constructor must set it before it is read.
    int m_errorRestartDelay;
    QGeoSatelliteInfoSource *m_satelliteSource = nullptr;
    QGeoPositionInfoSource *m_positionSource = nullptr;
    QGeoPositionInfo m_lastPosition;
    QList<QGeoSatelliteInfo> m_satellitesInView;
    QList<int> m_idsInUse;
    QTimer m_restartTimer;
    // Null where nothing can tell idle time (idleDetectionOffered()).
    KIdleTime *m_idleTime = nullptr;
    SystemdLoginProxy *m_loginProxy = nullptr;
};
