/*
 * Opens a modal whose body keeps itself up to date. showServiceInfoDialog() finds the window's
 * dialog host, wraps a ServiceInfoBody in a QVModal and hands it over. The body rewrites its four
 * lines, and the title of the modal around it, when the services holder or the language changes.
 */
#include "app/screens/pellatine_services/service_info_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_modal.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/screens/common/column_parts.h"
#include "app/screens/common/refresh_on_change.h"
#include "i18n/translations.h"
#include "runtime/logger.h"

namespace {

constexpr int kWidth = 350;
constexpr int kSide = 16;

class ServiceInfoBody : public QWidget {
public:
    ServiceInfoBody(PellatineServicesProvider& services, QuorvaneTenantAccess access)
        : services_(services), access_(std::move(access)) {
        setFixedWidth(kWidth);
        auto* column = new QVBoxLayout(this);
        // The lines line up under the title's text, not at the dialog's edge.
        column->setContentsMargins(kSide, 15, kSide, 15);
        column->setSpacing(0);
        // Makes one selectable line, adds it to the column and returns it, so the order of the
        // calls is the order on screen.
        const auto line = [&](const char* name) {
            QLabel* label = qv::styledLabel(qv::theme::manropeStyle(14), this);
            label->setObjectName(QLatin1String(name));
            qv::selectableByMouse(label);
            column->addWidget(label);
            return label;
        };
        name_ = line("serviceInfoName");
        organization_ = line("serviceInfoOrganization");
        status_ = line("serviceInfoStatus");
        localUri_ = line("serviceInfoLocalUri");
        column->addSpacing(20);
        (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(services_).watchLocale();
        // This first pass runs before the body has a parent, so it fills the lines but finds no
        // modal; the first title comes from showServiceInfoDialog().
        refresh();
    }

private:
    void refresh() {
        // The entry as the holder has it now; the last one seen once it has gone from the list.
        for (const QuorvaneTenantAccess& s : services_.services())
            if (s.id == access_.id)
                access_ = s;
        const auto& tr = t().pellatine_services;
        name_->setText(tr.name_name(access_.nickname));
        organization_->setText(tr.organization_name(access_.tenantName));
        status_->setText(tr.status_status(access_.active ? tr.online() : tr.offline()));
        localUri_->setText(tr.local_uri_uri(access_.localURI.toString()));
        // Climbs to the nearest QVModal, however many widgets lie between, so that the title
        // changes language together with the lines.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* modal = qobject_cast<QVModal*>(w)) {
                modal->setTitle(tr.service_info());
                break;
            }
    }

    PellatineServicesProvider& services_;
    // A copy rather than a reference into the holder's list, so there is still something to show
    // after the entry is removed.
    QuorvaneTenantAccess access_;
    QLabel* name_;
    QLabel* organization_;
    QLabel* status_;
    QLabel* localUri_;
};

} // namespace

QVModal* showServiceInfoDialog(QWidget* parent, PellatineServicesProvider& services,
                               QuorvaneTenantAccess access) {
    QVModalHost* host = QVModalHost::of(parent);
    // Checked before the body and the modal are made, so the early return leaves no widgets
    // behind.
    if (!host) {
        logger().warning(QStringLiteral("The service info was asked for outside the main window"));
        return nullptr;
    }
    auto* modal =
        new QVModal(t().pellatine_services.service_info(), new ServiceInfoBody(services, access));
    modal->setObjectName(QStringLiteral("serviceInfoDialog"));
    host->open(modal);
    return modal;
}
