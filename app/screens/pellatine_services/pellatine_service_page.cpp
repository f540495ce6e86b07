/*
 * Fills the page with one PelServLeft, which is given all the providers; the page keeps no
 * reference to them, and the zero margins let the list reach its edges.
 */
#include "app/screens/pellatine_services/pellatine_service_page.h"

#include <QVBoxLayout>

#include "app/screens/pellatine_services/pel_serv_left.h"

PellatineServicePage::PellatineServicePage(PellatineServiceProvider& services,
                                           GlobalProvider& global, PageRefreshProvider& periods,
                                           AppRouterProvider& router, QWidget* parent)
    : QWidget(parent), left_(new PelServLeft(services, global, periods, router, this)) {
    setObjectName(QStringLiteral("pellatineServicePage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(left_);
}
