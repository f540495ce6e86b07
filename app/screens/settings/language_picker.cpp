/*
 * Lets the user pick the app's language from the supported locales, then applies and stores the
 * choice. Redrawing the caller's views is put off by a short delay and done by scheduling the
 * refreshers below the caller, not by making widgets anew.
 */
#include "app/screens/settings/language_picker.h"

#include <chrono>

#include <QLocale>
#include <QPointer>

#include "app/components/qv_modal.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/screens/common/refresh_on_change.h"
#include "app/screens/common/select_dialog.h"
#include "i18n/locale_settings.h"
#include "runtime/async.h"
#include "runtime/scheduler.h"

namespace {

// The picker closes itself right after the choice; the views are redrawn a moment later.
constexpr std::chrono::milliseconds kRebuildDelay{50};

// The region is dropped: en_US and en_GB both give "en".
QString codeOf(const QLocale& locale) {
    return QLocale::languageToCode(locale.language());
}

} // namespace

QVModal* showChangeLanguageDialog(QWidget* caller) {
    const QList<QLocale> locales = AppLocaleUtils::instance().supportedLocales();
    const QString current = languageCode(LocaleSettings::instance().currentLocale());
    QStringList names;
    QStringList codes;
    int selected = -1;
    for (const QLocale& locale : locales) {
        const QString code = codeOf(locale);
        // The size before the append is this locale's index, so a match at the third place gives
        // 2. The first match wins when codes repeat, and -1 stays when none fits.
        if (selected < 0 && code == current)
            selected = int(codes.size());
        codes.append(code);
        names.append(AppLocaleUtils::languageName(code));
    }
    // The caller may be destroyed during the delay, so it is held weakly and checked again.
    const QPointer<QWidget> position(caller);
    QVModal* modal = showSelectDialog(
        caller,
        [codes, position](int index) {
            const QString code = codes.value(index);
            LocaleSettings::instance().setLocaleRaw(code);
            QuorvanePreferences::setLanguage(code);
            qv::scheduler().singleShot(kRebuildDelay, [position] {
                if (position)
                    qv::guard(QStringLiteral("language rebuild"),
                              [&] { rebuildAllChildren(position); });
            });
        },
        names, t().common.change_language(), selected);
    if (modal)
        modal->setObjectName(QStringLiteral("languagePicker"));
    return modal;
}

void rebuildAllChildren(QWidget* position) {
    if (!position)
        return;
    // The search covers the whole subtree and can return the caller's own refresher too, which is
    // left out; without one, all are scheduled.
    const qv::RefreshOnChange* own = qv::RefreshOnChange::of(position);
    for (qv::RefreshOnChange* refresh : position->findChildren<qv::RefreshOnChange*>())
        if (refresh != own)
            refresh->schedule();
}
