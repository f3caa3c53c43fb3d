// SPDX-FileCopyrightText: 2026 kiv-gps developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "positioningsystemmodel.h"

#include "satellitemodel.h"
#include "satellitesystemproxymodel.h"
#include "systemname.h"

#include <QGeoSatelliteInfo>
#include <QMap>
#include <QPointer>

#include <memory>

namespace {

// Offers three satellite systems as list rows, where the row number serves as the system id for
// name, colour and count. Counts are not stored in the rows: data() asks countBySystem(), which
// reads the row count of a filter model made at the first request for that id. Each
// countInViewChanged from the satellite model marks the rows as changed, so that views fetch the
// counts again. The instance pointer turns null when the model is deleted, and instance() then
// makes a new one.
QPointer<PositioningSystemModel> s_instance;

// One filter model per system id, kept until process exit.
using SystemProxies = QMap<int, std::shared_ptr<SatelliteSystemProxyModel>>;
Q_GLOBAL_STATIC(SystemProxies, s_systemProxies)

} // namespace

PositioningSystemModel::PositioningSystemModel(QObject *parent)
    : QAbstractListModel(parent)
{
    // This creates the satellite model if there is none yet, and with it the positioning sources.
    SatelliteModel *satellites = SatelliteModel::instance();
    // The satellite model is the context, so this connection outlives us when
    // we are deleted first: the guard keeps later reports off a dead object.
    connect(satellites, &SatelliteModel::countInViewChanged, satellites,
            [self = QPointer<PositioningSystemModel>(this)] {
                // Covers rows 0 to 2; with no roles named, views take every role as changed.
                if (self)
                    emit self->dataChanged(self->index(0), self->index(self->rowCount() - 1));
            });
}

PositioningSystemModel::~PositioningSystemModel() = default;

PositioningSystemModel *PositioningSystemModel::instance()
{
    if (!s_instance)
        s_instance = new PositioningSystemModel();
    return s_instance;
}

int PositioningSystemModel::rowCount(const QModelIndex &parent) const
{
    // Rows have no children; anything else breaks views that walk the tree.
    return parent.isValid() ? 0 : 3;
}

QVariant PositioningSystemModel::data(const QModelIndex &index, int role) const
{
    const int systemId = index.row();
    switch (role) {
    case SystemIdRole:
        return systemId;
    case SystemNameRole:
        return systemName(systemId);
    case SystemColorRole:
        return systemColor(systemId);
    case SystemCountRole:
        return countBySystem(systemId);
    default:
        return {};
    }
}

QHash<int, QByteArray> PositioningSystemModel::roleNames() const
{
    return {
        { SystemIdRole, QByteArrayLiteral("gSystemID") },
        { SystemNameRole, QByteArrayLiteral("gSystemName") },
        { SystemColorRole, QByteArrayLiteral("gSystemColor") },
        { SystemCountRole, QByteArrayLiteral("gSystemCountRole") },
    };
}

QColor PositioningSystemModel::getSystemColor(int inSystemID) const
{
    return systemColor(inSystemID);
}

QString PositioningSystemModel::systemName(int systemId)
{
    // The leading :: selects the free function; without it this method would call itself without
    // end.
    return ::systemName(systemId);
}

QColor PositioningSystemModel::systemColor(int systemId)
{
    // Row 0 has no case of its own and gets the default black, as does any unlisted id.
    switch (systemId) {
    case QGeoSatelliteInfo::GPS:
        return QColor(Qt::blue);
    case QGeoSatelliteInfo::GLONASS:
        return QColor(Qt::red);
    default:
        return QColor(Qt::black);
    }
}

int PositioningSystemModel::countBySystem(int systemId)
{
    SystemProxies *proxies = s_systemProxies();
    auto it = proxies->find(systemId);
    // Later calls for the same id reuse this filter model. QMap copies its values, which a
    // shared_ptr allows and a unique_ptr would not.
    if (it == proxies->end())
        it = proxies->insert(systemId, std::make_shared<SatelliteSystemProxyModel>(systemId));
    return it.value()->rowCount(QModelIndex());
}
