/*
 * Shows a label beside a drop-down of refresh periods and passes the user's pick to
 * PageRefreshProvider. The provider holds the selected label, and refresh() copies it into the box
 * when the provider or the locale changes, so the widget keeps no selection of its own. The first
 * show starts a coroutine that reads the saved label and hands it to the provider, from where it
 * reaches the box by the same path.
 */
#include "app/screens/settings/refresh_menu.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>

#include "app/components/qv_dropdown.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/providers/page_refresh_provider.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/refresh_on_change.h"
#include "i18n/translations.h"
#include "runtime/async.h"
#include "runtime/logger.h"

using namespace qv::theme;

namespace {
constexpr int kMenuHeight = 150;
} // namespace

RefreshMenu::RefreshMenu(PageRefreshProvider& pageRefresh, QWidget* parent)
    : QWidget(parent), pageRefresh_(pageRefresh), label_(qv::styledLabel(manropeStyle(14), this)),
      box_(new QVDropdown([this](const QString& label) { choose(label); }, this)) {
    setObjectName(QStringLiteral("refreshMenu"));
    label_->setObjectName(QStringLiteral("refreshMenuLabel"));
    box_->setObjectName(QStringLiteral("refreshPeriodBox"));
    box_->setMaxMenuHeight(kMenuHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(label_, 1);
    row->addWidget(box_, 0, Qt::AlignVCenter);
    (new qv::RefreshOnChange(this, [this] { refresh(); }))->watch(pageRefresh_).watchLocale();
    refresh();
}

const QStringList& RefreshMenu::periodLabels() {
    static const QStringList labels{QStringLiteral("Off"), QStringLiteral("Auto"),
                                    QStringLiteral("10s"), QStringLiteral("30s"),
                                    QStringLiteral("1m"),  QStringLiteral("5m"),
                                    QStringLiteral("10m"), QStringLiteral("20m")};
    return labels;
}

void RefreshMenu::refresh() {
    const QString text = t().app.refresh_nodesservices();
    label_->setText(text);
    setToolTip(text);
    // A label the service kept that the menu does not list is shown as one more entry.
    const QString& current = pageRefresh_.selectedRefreshPeriod();
    // This is a copy, so an extra label never enters the shared static list: with "45s" selected
    // the box gets nine entries while periodLabels() still has eight.
    QStringList items = periodLabels();
    if (!current.isEmpty() && !items.contains(current))
        items.append(current);
    box_->setItems(items);
    box_->setCurrent(current);
    // Heard as what it sets and to what, as the eye reads the row.
    label_->setBuddy(box_);
    qv::nameControl(
        box_, t().accessibility.labelled_value({.label = text, .value = box_->currentText()}));
}

void RefreshMenu::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag is set by the same call that tests it, so hiding and showing the row again does not
    // start a second read.
    if (std::exchange(loadStarted_, true))
        return;
    qv::spawn(loadSavedRefreshPeriod(), QStringLiteral("refresh period load"));
}

QCoro::Task<> RefreshMenu::loadSavedRefreshPeriod() {
    // The row can be destroyed while the read is pending, so members are used after the wait only
    // once this pointer has been checked.
    const QPointer<RefreshMenu> self(this);
    QString label;
    try {
        auto asking = pageRefresh_.getSavedRefreshPeriod();
        label = co_await std::move(asking);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("Reading the refresh period failed: ") +
                         QString::fromUtf8(e.what()));
        // A failed read leaves the provider's label, and so the box, as it was.
        co_return;
    }
    // An answer for a menu that is gone (or closing) does not reach the holder.
    if (!self || !self->isVisible())
        co_return;
    pageRefresh_.updateSelectedRefreshPeriod(label);
}

void RefreshMenu::choose(const QString& label) {
    // An empty label stands for no choice and is not passed on.
    if (label.isEmpty())
        return;
    qv::spawn(pageRefresh_.chooseRefreshPeriod(label), QStringLiteral("refresh period"));
}
