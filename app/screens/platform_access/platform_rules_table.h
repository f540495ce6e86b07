#pragma once
// The table of the platform rules: one row per stored rule, kept by the rule's key and updated in
// place, with its tick, status and refresh, key, name, data source, filters, route text, actions
// and start-on-boot mark. A running countdown, a tick and the sort order survive every refresh.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QStringList>
#include <QWidget>

#include "models/node.h"

class PlatformAccessProvider;
class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class QVCheckbox;
class QVDataTable;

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

    QVDataTable* table() const { return table_; }
    // Rows made since the table was built (a refresh that only updates makes none).
    int rowsMade() const { return rowsMade_; }

    // The header's select-all tick: one for the whole program, cleared by the multi-route action.
    static bool& isAllSelected();

private:
    struct Row;
    // The node pools of the five hops, read once per refresh for all the rows.
    using Pools = std::array<std::vector<QuorvaneNode>, 5>;
    Row& makeRow(std::int64_t key);
    void update(Row& row, std::int64_t key, const std::function<const Pools&()>& pools);
    void edit(std::int64_t key);
    void restart(std::int64_t key);
    QString routeText(std::int64_t key, const Pools& pools) const;

    PlatformAccessProvider& platform_;
    GlobalProvider& global_;
    PellatineAccessProvider& access_;
    AppRouterProvider& router_;
    std::function<void()> redraw_;
    QVDataTable* table_;
    QVCheckbox* selectAll_;
    std::unordered_map<std::int64_t, std::unique_ptr<Row>> rows_;
    QStringList shownKeys_;
    QStringList shownHeaders_;
    int rowsMade_ = 0;
    // Counts the changes of what a row's texts are made from (rules, nodes, language).
    std::uint64_t generation_ = 1;
};
