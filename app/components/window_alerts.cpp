/*
 * Passes notices and dialog closing on to the window's widgets, and puts a notice still on display
 * into a newly applied language. Showing a notice records its language. A locale change then
 * searches that language's table backwards, from text to key, and reads the same key in the new
 * language. The widgets are held by guarded pointers and tested before use, so a call may come
 * after they are gone.
 */
#include "app/components/window_alerts.h"

#include <optional>

#include "app/components/qv_topbar.h"
#include "i18n/locale_settings.h"
#include "i18n/text_table.h"
#include "runtime/logger.h"

namespace {

// The same fixed text in another language: the first key without parameters whose text in
// `from` is exactly `text`. Texts built with values (and words of no key) have none.
std::optional<QString> translated(const QString& text, AppLocale from, AppLocale to) {
    // A notice without an action has an empty label, which must not match a key whose text happens
    // to be empty.
    if (text.isEmpty())
        return std::nullopt;
    for (int key = 0; key < qv::i18n::keyCount(); ++key)
        if (qv::i18n::parameterNames(key).isEmpty() && qv::i18n::plainText(from, key) == text)
            return qv::i18n::plainText(to, key);
    return std::nullopt;
}

} // namespace

WindowAlerts::WindowAlerts(QVNoticeBar* bar, QVModalHost* host)
    : bar_(bar), host_(host), localeWatch_(std::make_unique<QObject>()), installed_(port()) {
    // The watch object is the connection's context, as this class is no QObject: destroying it
    // ends the calls into `this`.
    QObject::connect(&LocaleSettings::instance(), &LocaleSettings::localeApplied,
                     localeWatch_.get(), [this](AppLocale now) { retranslate(now); });
}

qv::shell_ports::Alerts WindowAlerts::port() {
    qv::shell_ports::Alerts alerts;
    alerts.showNotice = [this](const QString& message, const QString& actionLabel,
                               std::function<void()> onAction) {
        showNotice(message, actionLabel, std::move(onAction));
    };
    alerts.closeAllDialogs = [this] { closeAllDialogs(); };
    return alerts;
}

void WindowAlerts::showNotice(const QString& message, const QString& actionLabel,
                              std::function<void()> onAction) {
    if (!bar_) {
        // With no bar the message only reaches the log, and its action is dropped.
        logger().info(QStringLiteral("Notice (no window): ") + message);
        return;
    }
    QVNotice n;
    n.message = message;
    n.actionLabel = actionLabel;
    n.onAction = std::move(onAction);
    shownIn_ = LocaleSettings::instance().currentLocale();
    bar_->showNotice(std::move(n));
}

void WindowAlerts::closeAllDialogs() {
    if (!host_)
        return;
    host_->closeAll();
    QVTopbarMenu::dismissIn(host_);
}

void WindowAlerts::retranslate(AppLocale now) {
    if (!bar_ || !bar_->isShowing() || now == shownIn_)
        return;
    const QString message = bar_->message();
    const QString action = bar_->actionLabel();
    // Each text falls back separately: a message built with values keeps its wording while a fixed
    // action label still changes.
    bar_->setTexts(translated(message, shownIn_, now).value_or(message),
                   translated(action, shownIn_, now).value_or(action));
    shownIn_ = now;
}
