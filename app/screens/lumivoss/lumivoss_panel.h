#pragma once
// The gateway column: the gateway route's status, the data source with router capture, the exit
// country, the connect button, the gateway's three options and its node customisation. Keeps no
// state of its own beyond the page's error text: every change of the gateway or access holder,
// of the route table or of the language updates the same widgets.

#include <optional>

#include <QWidget>

class AppRouterProvider;
class GlobalProvider;
class LumivossProvider;
class PellatineAccessProvider;
class QLabel;
class QStackedLayout;
class QVButton;
class QVStatusIndicator;

namespace qv {
class ErrorView;
class ExitChoice;
} // namespace qv

class LumivossPanel : public QWidget {
    Q_OBJECT
public:
    LumivossPanel(LumivossProvider& lumivoss, PellatineAccessProvider& access,
                  GlobalProvider& global, AppRouterProvider& router, QWidget* parent = nullptr);

    // The page's error text: while set, the column shows nothing but the error view.
    void setErrorText(std::optional<QString> text);

private:
    void refresh();
    bool locked() const;

    LumivossProvider& lumivoss_;
    PellatineAccessProvider& access_;
    std::optional<QString> errorText_;

    QStackedLayout* stack_;
    qv::ErrorView* error_;
    QLabel* title_;
    QVStatusIndicator* indicator_;
    QLabel* status_;
    QLabel* sourceLead_;
    QLabel* sourceBold_;
    QVButton* changeSource_;
    qv::ExitChoice* exit_;
};
