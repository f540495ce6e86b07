#pragma once
// The content of the Anonymisation Platform Access page: the title, the row of page-wide actions
// (the multi-route button, the count of active routes, the two options, Create, Import, Export),
// the notice when there is no rule, and the rules table. While the session is expired it shows
// the session-expired view instead, and while the page has an error text, that text alone.

#include <optional>

#include <QWidget>

#include <qcoro/qcorotask.h>

#include "app/screens/common/column_parts.h"

class PlatformAccessProvider;
class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class PlatformRulesTable;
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

class PlatformAccessPanel : public QWidget {
    Q_OBJECT
public:
    PlatformAccessPanel(PlatformAccessProvider& platform, GlobalProvider& global,
                        PellatineAccessProvider& access, TokenValidityProvider& token,
                        AppRouterProvider& router, QWidget* parent = nullptr);

    // The page's error text: while set (and the session is valid), the panel shows only it.
    void setErrorText(std::optional<QString> text);
    PlatformRulesTable* rulesTable() const { return table_; }

private:
    void refresh();
    void askAutoRetry(bool value);
    void askKillSwitch(bool value);
    void create();
    QCoro::Task<> connectOrDisconnectSelected();

    PlatformAccessProvider& platform_;
    GlobalProvider& global_;
    PellatineAccessProvider& access_;
    TokenValidityProvider& token_;
    AppRouterProvider& router_;
    std::optional<QString> errorText_;

    QStackedLayout* stack_;
    SessionExpiredView* expired_;
    qv::ErrorView* error_;
    QWidget* content_;
    qv::MultiRouteHead head_;
    QVCheckbox* killSwitch_;
    QLabel* killSwitchText_;
    QVButton* create_;
    QVButton* import_;
    QVButton* export_;
    QWidget* noRules_;
    QLabel* noRulesText_;
    QVTable* noRulesTable_;
    QWidget* tableGap_;
    PlatformRulesTable* table_;
    qv::RefreshOnChange* watcher_;
};
