#pragma once
// The content of the Anonymisation Platform Services page: the title, the top row (the
// multi-route button, the count of active routes, the auto-retry option) and the services table,
// one row per service kept by its id, with its status and refresh, route texts, Connect, Edit and
// Open, and its start-on-boot mark. While the session is expired it shows the session-expired
// view, while the page has an error text that text alone, and while the services load a spinner.

#include <memory>
#include <optional>
#include <unordered_map>

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/screens/common/column_parts.h"

class PlatformServicesProvider;
class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class QLabel;
class QStackedLayout;
class QVButton;
class QVCheckbox;
class QVDataTable;
class SessionExpiredView;
class TokenValidityProvider;

namespace qv {
class ErrorView;
class RefreshOnChange;
} // namespace qv

class PlatformServicesPanel : public QWidget {
    Q_OBJECT
public:
    PlatformServicesPanel(PlatformServicesProvider& services, GlobalProvider& global,
                          PellatineAccessProvider& access, TokenValidityProvider& token,
                          AppRouterProvider& router, QWidget* parent = nullptr);
    ~PlatformServicesPanel() override;

    // The page's error text: while set (and the session is valid), the panel shows only it.
    void setErrorText(std::optional<QString> text);
    QVDataTable* table() const { return table_; }
    // Rows made since the panel was built (a refresh that only updates makes none).
    int rowsMade() const { return rowsMade_; }

    // The header's select-all tick: one for the whole program, cleared by the multi-route action.
    static bool& isAllSelected();

private:
    struct Row;
    void refresh();
    void refreshTable();
    Row& makeRow(const QString& id);
    void update(Row& row, const QString& id);
    void edit(const QString& id);
    void open(const QString& id);
    void restart(const QString& id);
    void askAutoRetry(bool value);
    QCoro::Task<> connectOrDisconnectSelected();

    PlatformServicesProvider& services_;
    GlobalProvider& global_;
    PellatineAccessProvider& access_;
    TokenValidityProvider& token_;
    AppRouterProvider& router_;
    std::optional<QString> errorText_;

    QStackedLayout* stack_;
    SessionExpiredView* expired_;
    qv::ErrorView* error_;
    QWidget* loading_;
    QWidget* content_;
    qv::MultiRouteHead head_;
    QWidget* noServices_;
    QLabel* noServicesText_;
    QVDataTable* noServicesTable_;
    QVCheckbox* selectAll_;
    QVDataTable* table_;
    std::unordered_map<QString, std::unique_ptr<Row>> rows_;
    QStringList shownKeys_;
    QStringList shownHeaders_;
    int rowsMade_ = 0;
    qv::RefreshOnChange* watcher_;
};
