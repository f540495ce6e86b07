/*
 * Keeps the interface's settings in an INI file behind static accessors that share one QSettings
 * object. init() has to come before any read or write, since access goes through prefs(), which
 * throws without a store. The named getters and setters add a key and a default to the generic
 * ones, and the setters end in write(), which puts the value on disk before it returns.
 */
#include "app/desktop/quorvane_preferences.h"

#include <stdexcept>

#include <QLocale>
#include <QStandardPaths>

#include "i18n/app_locale_utils.h"
#include "runtime/logger.h"

std::unique_ptr<QSettings> QuorvanePreferences::store_;

void QuorvanePreferences::init(const QString& filePath) {
    // Flushes and releases a store that is already open before another takes its place.
    close();
    store_ = std::make_unique<QSettings>(filePath, QSettings::IniFormat);
}

QString QuorvanePreferences::defaultPath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/preferences.ini");
}

QString QuorvanePreferences::deviceLanguage() {
    return languageCode(AppLocaleUtils::instance().findDeviceLocale(QLocale::system()));
}

bool QuorvanePreferences::isInitialised() {
    return store_ != nullptr;
}

void QuorvanePreferences::close() {
    if (store_)
        store_->sync();
    store_.reset();
}

// The reference is valid until close() or the next init(), both of which destroy the object behind
// it.
QSettings& QuorvanePreferences::prefs() {
    if (!store_)
        throw std::logic_error("QuorvanePreferences used before init");
    return *store_;
}

QString QuorvanePreferences::getLanguage() {
    const QString stored = getText(QLatin1String(LANGUAGE), QString());
    // An empty stored code counts as no choice, so setLanguage with an empty string returns to the
    // system's language.
    return stored.isEmpty() ? deviceLanguage() : stored;
}

void QuorvanePreferences::setLanguage(const QString& code) {
    setText(QLatin1String(LANGUAGE), code);
}

bool QuorvanePreferences::getKillSwitch() {
    return getBool(QLatin1String(KILL_SWITCH), false);
}

void QuorvanePreferences::setKillSwitch(bool value) {
    setBool(QLatin1String(KILL_SWITCH), value);
}

bool QuorvanePreferences::getAutoReconnect() {
    return getBool(QLatin1String(AUTO_RECONNECT), false);
}

void QuorvanePreferences::setAutoReconnect(bool value) {
    setBool(QLatin1String(AUTO_RECONNECT), value);
}

bool QuorvanePreferences::getIpv6ManualMode() {
    return getBool(QLatin1String(SET_IPV6_MANUAL_MODE_PREF_KEY), true);
}

void QuorvanePreferences::setIpv6ManualMode(bool value) {
    setBool(QLatin1String(SET_IPV6_MANUAL_MODE_PREF_KEY), value);
}

bool QuorvanePreferences::contains(const QString& key) {
    return prefs().contains(storedKey(key));
}

bool QuorvanePreferences::getBool(const QString& key, bool fallback) {
    // Read without a default, so that a missing key (an invalid QVariant) can be told from a
    // stored value.
    const QVariant v = prefs().value(storedKey(key));
    if (!v.isValid())
        return fallback;
    // A value set since the store was opened can still be a real boolean, while one loaded from
    // the file is text.
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // The INI form keeps booleans as text; anything else was not written by us.
    const QString text = v.toString().trimmed().toLower();
    // Case and surrounding spaces are ignored: " True " gives true, while "yes" matches neither
    // list and ends in the warning and the fallback.
    if (text == QLatin1String("true") || text == QLatin1String("1"))
        return true;
    if (text == QLatin1String("false") || text == QLatin1String("0"))
        return false;
    logger().warning(QStringLiteral("Preference %1 holds no boolean (\"%2\"); using %3")
                         .arg(key, v.toString(), fallback ? "true" : "false"));
    return fallback;
}

void QuorvanePreferences::setBool(const QString& key, bool value) {
    write(key, value);
}

QString QuorvanePreferences::getText(const QString& key, const QString& fallback) {
    const QVariant v = prefs().value(storedKey(key));
    return v.isValid() ? v.toString() : fallback;
}

void QuorvanePreferences::setText(const QString& key, const QString& value) {
    write(key, value);
}

void QuorvanePreferences::write(const QString& key, const QVariant& value) {
    QSettings& s = prefs();
    s.setValue(storedKey(key), value);
    // Written through at once, so that a crash loses no choice; the file is a few lines.
    s.sync();
    // sync() returns nothing, so a failed write shows only in the status afterwards. The setters
    // pass this exception on to their callers.
    if (s.status() != QSettings::NoError)
        throw std::runtime_error(
            QStringLiteral("Cannot write the preference file %1").arg(s.fileName()).toStdString());
}
