#pragma once
// The map panel of the Pellatine Access page: a marker for every node of the network, the nodes of
// the user's chain labelled by their role. Taps only go to the log.

#include <QList>
#include <QWidget>

#include "app/components/map/map_marker.h"

class GlobalProvider;
class PellatineAccessProvider;
class QVMap;

namespace qv {
class RefreshOnChange;
}

class PellatineAccessMap : public QWidget {
    Q_OBJECT
public:
    PellatineAccessMap(PellatineAccessProvider& access, GlobalProvider& global,
                       QWidget* parent = nullptr);

    QVMap* map() const { return map_; }
    // The markers for the holder's nodes and the roles they play now.
    static QList<MapNode> markersOf(const PellatineAccessProvider& access);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    PellatineAccessProvider& access_;
    QVMap* map_;
};
