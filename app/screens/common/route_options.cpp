#include "app/screens/common/route_options.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/components/qv_checkbox.h"
#include "app/components/theme.h"
#include "app/components/widget_util.h"
#include "app/screens/common/accessible_names.h"
#include "app/screens/common/column_parts.h"
#include "app/utils/alerts.h"
#include "i18n/translations.h"

namespace qv {

RouteOptions::RouteOptions(RouteOptionsParams params, QWidget* parent)
    : QWidget(parent), params_(std::move(params)) {
    const theme::TextStyle small = theme::bodySmall();
    const auto box = [this](const char* name, std::function<void(bool)> onChanged) {
        auto* b = new QVCheckbox(false, std::move(onChanged), true, this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    autoRetry_ = box("autoRetryBox", [this](bool v) { ask(params_.setAutoRetry, v, false); });
    autoRetryText_ = styledLabel(small, this);
    killSwitch_ = box("killSwitchBox", [this](bool v) { ask(params_.setKillSwitch, v, true); });
    killSwitchText_ = styledLabel(small, this);
    startOnBoot_ = box("startOnBootBox", [this](bool v) { ask(params_.setStartOnBoot, v, false); });
    startOnBootText_ = styledLabel(small, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(optionRow(this, autoRetry_, autoRetryText_));
    column->addWidget(optionRow(this, killSwitch_, killSwitchText_));
    column->addWidget(optionRow(this, startOnBoot_, startOnBootText_));
}

void RouteOptions::refresh() {
    const Translations& tr = t();
    // A refused tap shows the holder's value again.
    autoRetry_->setValue(params_.autoRetry());
    killSwitch_->setValue(params_.killSwitch());
    startOnBoot_->setValue(params_.startOnBoot());
    autoRetryText_->setText(
        tr.pellatine_access.auto_retry_on_connection_lost_preserve_connectivity());
    killSwitchText_->setText(tr.pellatine_access.kill_switch_mode_preserve_anonymity());
    startOnBootText_->setText(tr.common.start_on_app_open());
    nameAfter(autoRetry_, autoRetryText_);
    nameAfter(killSwitch_, killSwitchText_);
    nameAfter(startOnBoot_, startOnBootText_);
}

void RouteOptions::ask(const std::function<void(bool)>& set, bool value, bool needsAutoRetry) {
    if (params_.locked()) {
        showAlertCannotChangeData();
        return;
    }
    if (needsAutoRetry && !params_.autoRetry()) {
        showAlert(t().pellatine_access.kill_switch_requires_auto_reconnect_to_be_enabled());
        return;
    }
    set(value);
}

} // namespace qv
