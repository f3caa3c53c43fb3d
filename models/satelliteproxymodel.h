#pragma once

#include <QSortFilterProxyModel>

// All satellites of the satellite model, strongest signal first.
class SatelliteProxyModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit SatelliteProxyModel(QObject *parent = nullptr);
    ~SatelliteProxyModel() override;

    static SatelliteProxyModel *instance();
};
