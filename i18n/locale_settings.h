#pragma once
// The current language of the interface, and the signals of its change.

#include <QObject>
#include <QStringView>

#include "i18n/app_locale.h"
#include "i18n/app_locale_utils.h"
#include "i18n/translations.h"

// The current locale. Storing the user's choice is the preferences' business: they hand back the
// raw code given to setLocaleRaw.
class LocaleSettings : public QObject {
    Q_OBJECT
public:
    explicit LocaleSettings(const AppLocaleUtils& utils = AppLocaleUtils::instance(),
                            QObject* parent = nullptr);

    static LocaleSettings& instance();

    const AppLocaleUtils& utils() const { return utils_; }
    // en until a locale is set.
    AppLocale currentLocale() const { return current_; }
    const Translations& translations() const { return translationsOf(current_); }
    const Translations& translationsOf(AppLocale locale) const;

    // Makes the locale a raw text names ("de", "fr-Latn"; en for anything else) current.
    AppLocale setLocaleRaw(QStringView raw);
    void setLocale(AppLocale locale);

signals:
    // Only when the current locale really changes.
    void localeChanged(AppLocale locale);
    // After every set, the same locale again included: whatever shows texts reads them anew.
    void localeApplied(AppLocale locale);

private:
    const AppLocaleUtils& utils_;
    AppLocale current_ = AppLocale::en;
    // Only the process-wide settings choose the locale of t().
    bool drivesTexts_ = false;
};
