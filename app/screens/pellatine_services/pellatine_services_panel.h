#pragma once
// The Pellatine Services page: one card per organisation service, kept by service id, under the
// fixed title, with the error view after a failed fetch (until a fetch succeeds) and the loading
// view while the list is not ready. Keeps the list fresh at the chosen refresh period while it is
// shown. Cards are made for the head of the list and a batch more each time the scroll nears the
// end, so that a list of any length costs what is shown.

#include <map>
#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PellatineServicesProvider;
class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ServiceCard;
struct QuorvaneTenantAccess;

namespace qv {
class ErrorView;
}

class PellatineServicesPanel : public QWidget {
    Q_OBJECT
public:
    PellatineServicesPanel(PellatineServicesProvider& services, GlobalProvider& global,
                           PageRefreshProvider& periods, AppRouterProvider& router,
                           QWidget* parent = nullptr);

private:
    void refresh();
    void syncCards();
    void showMoreWhenNearTheEnd();
    QCoro::Task<> fetchOnce();
    const QuorvaneTenantAccess* serviceOf(const QString& id) const;
    void connectService(const QString& id);
    void launchService(const QString& id);
    void showInfo(const QString& id);

    PellatineServicesProvider& services_;
    GlobalProvider& global_;
    std::optional<QString> errorText_;
    // The next fetch shows the loading view: the first one, and the first after a period change.
    bool refreshNext_ = true;

    QStackedLayout* stack_;
    QWidget* loading_;
    qv::ErrorView* error_;
    QWidget* list_;
    QLabel* title_;
    QLabel* empty_;
    QVBoxLayout* cardsLayout_;
    QScrollArea* scroll_;
    std::map<QString, ServiceCard*> cards_;
    // How many services (distinct ids, in list order) have their card.
    std::size_t cardLimit_;
};
