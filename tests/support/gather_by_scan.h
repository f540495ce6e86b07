#pragma once
// The marker gathering as a plain scan of every point for every member, as it is defined: the
// reference the fast gathering is checked and measured against.

#include <cmath>
#include <vector>

#include "app/components/map/map_marker.h"

namespace qvtest {

inline GatheredMarkers gatherByScan(const std::vector<MapPoint>& points) {
    GatheredMarkers out;
    std::vector<bool> taken(points.size(), false);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (taken[i])
            continue;
        taken[i] = true;
        std::vector<std::size_t> list{i};
        for (std::size_t w = 0; w < list.size(); ++w) {
            const MapPoint& q = points[list[w]];
            for (std::size_t r = 0; r < points.size(); ++r) {
                const double d = std::sqrt((points[r].x - q.x) * (points[r].x - q.x) +
                                           (points[r].y - q.y) * (points[r].y - q.y));
                if (r != list[w] && !taken[r] && d <= 17) {
                    list.push_back(r);
                    taken[r] = true;
                }
            }
        }
        if (list.size() == 1) {
            out.points.push_back(points[i]);
        } else {
            std::vector<MapPoint> members;
            for (std::size_t r : list)
                members.push_back(points[r]);
            out.groups.push_back(MapPointGroup::of(members));
        }
    }
    return out;
}

} // namespace qvtest
