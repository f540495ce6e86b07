#pragma once
// "Route N Details": one route's traffic over the window as label and value rows, and the
// services it reached with their visit counts.

#include <QWidget>

#include "app/utils/traffic_log_text.h"

class QGridLayout;
class QVModal;

class TrafficLogDetailDialog : public QWidget {
    Q_OBJECT
public:
    explicit TrafficLogDetailDialog(const GroupedRouteEntry& entry, QWidget* parent = nullptr);
    QSize sizeHint() const override;

    static constexpr int kWidth = 600;

private:
    QWidget* content_;
};

// Opens the dialog over the caller's window; a tap outside or "Close" closes it.
QVModal* showTrafficRouteDetails(QWidget* caller, const GroupedRouteEntry& entry);
