#pragma once
// The content of the Anonymisation Platform Services page: the title, the top row (the
// multi-route button, the count of active routes, the auto-retry option) and the services table.
// While the session is expired it shows the session-expired
// view, while the page has an error text that text alone, and while the services load a spinner.

#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/screens/common/column_parts.h"

class PlatformServicesProvider;
class PlatformServicesTable;
class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class QLabel;
class QStackedLayout;
class QVButton;
class QVCheckbox;
class QVTable;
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
    QVTable* table() const;
    // Rows made since the panel was built (a refresh that only updates makes none).
    int rowsMade() const;

private:
    void refresh();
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
    QVTable* noServicesTable_;
    PlatformServicesTable* table_;
    qv::RefreshOnChange* watcher_;
};
