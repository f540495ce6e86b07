#pragma once
// The Pellatine Access column: status, exit, the exit country, the connect button, the three
// options, the node customisation, and the map toggle. Built once; every change of its holders
// or of the language updates the same widgets, so a running countdown, the open panel and the
// boxes survive every redraw and every change of layout.

#include <optional>

#include <QWidget>

class AppRouterProvider;
class GlobalProvider;
class PellatineAccessProvider;
class QLabel;
class QStackedLayout;
class QVButton;
class QVStatusIndicator;

namespace qv {
class ErrorView;
class ExitChoice;
class RefreshOnChange;
} // namespace qv

class PellatineAccessPanel : public QWidget {
    Q_OBJECT
public:
    PellatineAccessPanel(PellatineAccessProvider& access, GlobalProvider& global,
                         AppRouterProvider& router, QWidget* parent = nullptr);

    // The page's error text: while set, the column shows nothing but the error view.
    void setErrorText(std::optional<QString> text);
    // A redraw on the next turn of the event loop (the window changed size).
    void scheduleRefresh();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void placeMapToggle();

    PellatineAccessProvider& access_;
    GlobalProvider& global_;
    std::optional<QString> errorText_;

    QStackedLayout* stack_;
    qv::ErrorView* error_;
    QWidget* list_;
    QLabel* title_;
    QVStatusIndicator* indicator_;
    QLabel* status_;
    qv::ExitChoice* exit_;
    QVButton* mapToggle_;
    qv::RefreshOnChange* watcher_;
};
