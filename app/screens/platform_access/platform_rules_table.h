#pragma once
// The table of the platform rules: one row per stored rule, kept by the rule's key and updated in
// place, with its tick, status and refresh, key, name, data source, filters, route text, actions
// and start-on-boot mark. Only the rows in view have widgets; a running countdown, a tick, the
// sort order and the scroll place survive every refresh.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include <QList>
#include <QStringList>
#include <QWidget>

#include "models/node.h"

class PlatformAccessProvider;
class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class QVCheckbox;
class QVTable;

class PlatformRulesTable : public QWidget {
    Q_OBJECT
public:
    // `redraw` asks the owning panel for one redraw (a tick changes the selection quietly).
    PlatformRulesTable(PlatformAccessProvider& platform, GlobalProvider& global,
                       PellatineAccessProvider& access, AppRouterProvider& router,
                       std::function<void()> redraw, QWidget* parent = nullptr);
    ~PlatformRulesTable() override;

    // The holders' state onto the rows; rows are made or dropped only when the keys change.
    void refresh();

    QVTable* table() const { return table_; }
    // Rows made since the table was built (a refresh that only updates makes none).
    int rowsMade() const { return rowsMade_; }

private:
    struct Row;
    // The node pools of the five hops, read once for all the rows while the nodes stay.
    using Pools = std::array<std::vector<QuorvaneNode>, 5>;
    QList<QWidget*> makeRow(std::int64_t key);
    void update(Row& row, std::int64_t key);
    QString cellText(std::int64_t key, int column) const;
    void edit(std::int64_t key);
    const Pools& pools() const;
    QString routeText(std::int64_t key) const;

    PlatformAccessProvider& platform_;
    GlobalProvider& global_;
    PellatineAccessProvider& access_;
    AppRouterProvider& router_;
    std::function<void()> redraw_;
    QVTable* table_;
    QVCheckbox* selectAll_;
    // The rows that have widgets.
    std::unordered_map<std::int64_t, std::unique_ptr<Row>> rows_;
    int rowsMade_ = 0;
    // Counts the changes of what a row's texts are made from (rules, nodes, language).
    std::uint64_t generation_ = 1;
    // Read again after the nodes change.
    mutable std::optional<Pools> pools_;
};
