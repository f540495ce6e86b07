#pragma once
// The Pellatine Services list: one card per organisation service, kept by service id, under the
// fixed title, with the loading view while the list is not ready and the error view after a
// failed fetch. Keeps the list fresh at the chosen refresh period while it is shown.

#include <map>
#include <optional>

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class AppRouterProvider;
class GlobalProvider;
class PageRefreshProvider;
class PellatineServiceProvider;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class ServiceCard;
struct QuorvaneTenantAccess;

namespace qv {
class ErrorView;
}

class PelServLeft : public QWidget {
    Q_OBJECT
public:
    PelServLeft(PellatineServiceProvider& services, GlobalProvider& global,
                PageRefreshProvider& periods, AppRouterProvider& router, QWidget* parent = nullptr);

private:
    void refresh();
    void syncCards();
    QCoro::Task<> fetchOnce();
    const QuorvaneTenantAccess* serviceOf(const QString& id) const;
    void connectService(const QString& id);
    void launchService(const QString& id);
    void showInfo(const QString& id);

    PellatineServiceProvider& services_;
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
    std::map<QString, ServiceCard*> cards_;
};
