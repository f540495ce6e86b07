#pragma once
// Launch at log-in through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/quorvane-zebn.desktop. Enabled means the entry exists, starts this
// executable and is not switched off (Hidden=true or X-GNOME-Autostart-enabled=false).

#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class RunOnBoot {
public:
    static constexpr const char* FILE_NAME = "quorvane-zebn.desktop";

    // Prepares the facility with the application's name and the running executable.
    static void init();
    static void init(const QString& appName, const QString& executablePath);
    static bool isInitialised();

    // std::logic_error before init; file errors as std::runtime_error.
    static QCoro::Task<bool> isEnabled();
    static QCoro::Task<> setEnabled(bool enabled);

    // The entry's path under the current XDG configuration directory.
    static QString autostartFilePath();

    // Desktop Entry quoting of one Exec argument, and the reverse split of an Exec value into
    // arguments (nullopt when it is malformed).
    static QString quoteExecArgument(const QString& argument);
    static std::optional<QStringList> splitExec(const QString& exec);
    // The string-value escaping of a desktop file (\s \n \t \r \\).
    static QString escapeValue(const QString& value);
    static QString unescapeValue(const QString& value);

private:
    struct Facility {
        QString appName;
        QString executablePath;
    };
    static const Facility& facility();
    static std::optional<Facility> facility_;
};
