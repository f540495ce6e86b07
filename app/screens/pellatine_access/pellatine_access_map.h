#pragma once
// The map panel of the Pellatine Access page: a marker for every node of the network, the nodes of
// the user's chain labelled by their role. Taps only go to the log.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>

#include "app/components/map/map_marker.h"
#include "models/node.h"
#include "runtime/work_queue.h"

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
    // The markers' labels: the chain's nodes by address, every other node the same.
    struct Labels {
        QHash<QString, QString> byAddress;
        QString unlabelled;
        bool operator==(const Labels& other) const = default;
    };
    static Labels labelsOf(const PellatineAccessProvider& access);
    // The markers for the holder's nodes and the roles they play now.
    static QList<MapNode> markersOf(const PellatineAccessProvider& access);
    // Runs action once the map shows the markers of the holder's nodes as they are now: at once
    // when it has nothing to make. Work that holds the allocator (a trim of the heap) waits so for
    // the marker work's threads.
    void afterMarkers(std::function<void()> action);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    PellatineAccessProvider& access_;
    QVMap* map_;
    // What the newest markers were made of.
    std::shared_ptr<const std::vector<QuorvaneNode>> madeOf_;
    Labels madeWith_;
    // Counts the markers asked for: a large list's markers made for an older request are stale.
    std::uint64_t requests_ = 0;
    // The newest request whose markers are shown, and the one the layer is gathering.
    std::uint64_t shown_ = 0;
    std::uint64_t gathering_ = 0;
    std::vector<std::function<void()>> afterMarkers_;
    void markersShown(std::uint64_t request);
    // Last, so that it goes first: its end waits for the markers under way.
    qv::WorkQueue work_;
};
