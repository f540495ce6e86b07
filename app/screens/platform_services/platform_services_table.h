#pragma once
// The table of the platform services: one row per service kept by its id, with its tick, status
// and refresh, route id, tenant, service info, source, filters, tunnel and privacy routes, Connect,
// Edit and Open, and its start-on-boot mark. Only the rows in view have widgets; a tick, the sort
// order and the scroll place survive every refresh.

#include <functional>
#include <memory>
#include <unordered_map>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class AppRouterProvider;
class PellatineAccessProvider;
class PlatformServicesProvider;
class QVCheckbox;
class QVTable;

class PlatformServicesTable : public QWidget {
    Q_OBJECT
public:
    // `redraw` asks the owning panel for one redraw (a tick changes the selection quietly).
    PlatformServicesTable(PlatformServicesProvider& services, PellatineAccessProvider& access,
                          AppRouterProvider& router, std::function<void()> redraw,
                          QWidget* parent = nullptr);
    ~PlatformServicesTable() override;

    // The holders' state onto the rows; rows are made or dropped only when the keys change or
    // rows come into view.
    void refresh();

    QVTable* table() const { return table_; }
    // The columns' texts after the select-all box, the first one led by `lead`.
    static QStringList headerTexts(const QString& lead);
    // Rows made since the table was built (a refresh that only updates makes none).
    int rowsMade() const { return rowsMade_; }

private:
    struct Row;
    QList<QWidget*> makeRow(const QString& id);
    void update(Row& row, const QString& id);
    QString cellText(const QString& id, int column) const;
    void edit(const QString& id);
    void open(const QString& id);

    PlatformServicesProvider& services_;
    PellatineAccessProvider& access_;
    AppRouterProvider& router_;
    std::function<void()> redraw_;
    QVTable* table_;
    QVCheckbox* selectAll_;
    // The rows that have widgets.
    std::unordered_map<QString, std::unique_ptr<Row>> rows_;
    int rowsMade_ = 0;
};
