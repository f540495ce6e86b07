#pragma once
// The interface's own choices, kept between runs in one INI file. Every key is stored with the
// prefix "quorvane_"; values are read at each call, never cached.

#include <memory>

#include <QSettings>
#include <QString>

class QuorvanePreferences {
public:
    static constexpr const char* PREFIX = "quorvane_";
    static constexpr const char* LANGUAGE = "language";
    static constexpr const char* KILL_SWITCH = "kill_switch";
    static constexpr const char* AUTO_RECONNECT = "auto_reconnect";
    static constexpr const char* SET_IPV6_MANUAL_MODE_PREF_KEY = "SET_IPV6_MANUAL_MODE_PREF_KEY";

    // Opens the store at filePath (created on first write). A second call reopens it elsewhere.
    static void init(const QString& filePath = defaultPath());
    // preferences.ini in the per-user configuration location.
    static QString defaultPath();
    static bool isInitialised();
    // Closes the store (tests, shut-down); pending writes are flushed.
    static void close();

    // The opened store; std::logic_error before init.
    static QSettings& prefs();

    // The stored code, else the language of the supported locale matching the system locale.
    static QString getLanguage();
    static void setLanguage(const QString& code);
    static bool getKillSwitch();
    static void setKillSwitch(bool value);
    static bool getAutoReconnect();
    static void setAutoReconnect(bool value);
    // Whether IPv6 is switched off at boot and on again at close; absent counts as true.
    static bool getIpv6ManualMode();
    static void setIpv6ManualMode(bool value);

    // Raw access by unprefixed key, for the few places that read the store directly.
    static bool contains(const QString& key);
    static bool getBool(const QString& key, bool fallback);
    static void setBool(const QString& key, bool value);
    static QString getText(const QString& key, const QString& fallback);
    static void setText(const QString& key, const QString& value);

private:
    static QString deviceLanguage();
    static QString storedKey(const QString& key) { return QLatin1String(PREFIX) + key; }
    static void write(const QString& key, const QVariant& value);
    static std::unique_ptr<QSettings> store_;
};
