/*
 * Puts a painted title bar above a stack of two log pages and keeps the tab bar and the stack on
 * one index. The title and tab labels are filled by refresh(), at the end of the constructor and
 * again when the locale changes. showAuditLogDialog() builds this widget first and the modal
 * around it second, so the back arrow reaches the modal through a shared pointer that is set once
 * both exist.
 */
#include "app/screens/logs/audit_logs_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/components/qv_icon.h"
#include "app/components/qv_icon_button.h"
#include "app/components/qv_modal.h"
#include "app/components/qv_tab_bar.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/logs_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/web_authentication_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/logs/action_log_table.h"
#include "app/screens/logs/traffic_log_page.h"
#include "i18n/translations.h"

using namespace qv::theme;

namespace {

// The dark blue bar with the title and the tabs.
class TitleBar : public QWidget {
public:
    explicit TitleBar(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(kTopbarGradientStart));
    }
};

} // namespace

AuditLogsDialog::AuditLogsDialog(LogsProvider& logs, WebAuthenticationProvider& web,
                                 std::function<void()> onBack, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("auditLogsScreen"));
    auto* bar = new TitleBar(this);
    auto* back = new QVIconButton(MaterialIcon::arrowBack, 22, Qt::white, std::move(onBack), bar,
                                  kTitleBarHeight);
    back->setObjectName(QStringLiteral("auditLogsBack"));
    qv::nameControl(back, t().common.back());
    title_ = new QLabel(bar);
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(manrope(20, 700));
    qv::setTextColor(title_, Qt::white);
    // The order is shared by three places: tab 0 is the page added to stack_ first, tab 1 the
    // second, and refresh() passes the labels in the same order. The labels stay empty until then.
    tabs_ = new QVTabBar(
        {{MaterialIcon::eventNote, QString()}, {MaterialIcon::swapHoriz, QString()}},
        [this](int index) { selectTab(index); }, bar);
    tabs_->setObjectName(QStringLiteral("auditLogsTabs"));

    auto* titleRow = new QHBoxLayout();
    titleRow->setContentsMargins(4, 0, 16, 0);
    titleRow->setSpacing(8);
    titleRow->addWidget(back);
    titleRow->addWidget(title_, 1);
    auto* barCol = new QVBoxLayout(bar);
    barCol->setContentsMargins(0, 0, 0, 0);
    barCol->setSpacing(0);
    auto* titleBox = new QWidget(bar);
    titleBox->setFixedHeight(kTitleBarHeight);
    titleBox->setLayout(titleRow);
    barCol->addWidget(titleBox);
    barCol->addWidget(tabs_);

    stack_ = new QStackedWidget(this);
    actions_ = new ActionLogTable(logs, web, stack_);
    traffic_ = new TrafficLogPage(logs, stack_);
    stack_->addWidget(actions_);
    stack_->addWidget(traffic_);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(bar);
    col->addWidget(stack_, 1);

    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watchLocale();
    // The title and the tabs have no text before this first call.
    refresh();
}

void AuditLogsDialog::selectTab(int index) {
    // With two pages only 0 and 1 pass. Any other index leaves both the tab bar and the page as
    // they were.
    if (index < 0 || index >= stack_->count())
        return;
    tabs_->setCurrentIndex(index);
    stack_->setCurrentIndex(index);
}

void AuditLogsDialog::refresh() {
    const auto& a = t().audit_log;
    title_->setText(a.audit_logs());
    tabs_->setLabels({a.actions_logs(), a.traffic_logs()});
    qv::nameControl(tabs_, a.audit_logs());
}

QVModal* showAuditLogDialog(QWidget* caller) {
    // Looked up before anything is built, so a caller without a host gets null and no widget is
    // left without an owner.
    QVModalHost* host = QVModalHost::of(caller);
    if (!host)
        return nullptr;
    // Null while the body is being built, set below, and null again once the modal is deleted. A
    // back press at either of those times does nothing.
    auto self = std::make_shared<QPointer<QVModal>>();
    auto* body =
        new AuditLogsDialog(qv::get<LogsProvider>(), qv::get<WebAuthenticationProvider>(), [self] {
            if (*self)
                (*self)->closeModal();
        });
    auto* modal = new QVModal(QString(), body);
    modal->setObjectName(QStringLiteral("auditLogsModal"));
    modal->setFillsWindow(true);
    *self = modal;
    return host->open(modal);
}
