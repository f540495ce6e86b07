/*
 * Switches launch at log-in on and off by writing or removing a desktop file in the user's
 * autostart folder, and reads that file back to tell the current state. init() must have stored
 * the application's name and executable path first. Writing quotes the path as an Exec argument
 * and then escapes it as a desktop-file string; reading undoes the two in reverse order and
 * compares the first argument with the stored path. The two pairs of helpers must therefore stay
 * inverse to each other.
 */
#include "app/desktop/run_on_boot.h"

#include <stdexcept>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include "config/config.h"

std::optional<RunOnBoot::Facility> RunOnBoot::facility_;

namespace {

// One of these characters in an Exec argument forces quotes around it.
bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

// The [Desktop Entry] group of a desktop file: first value of each unlocalised key, still escaped.
QHash<QString, QString> readEntryGroup(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            QStringLiteral("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    QHash<QString, QString> values;
    bool inEntry = false;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        if (trimmed.startsWith(QLatin1Char('['))) {
            // Any other group header, such as that of a desktop action, ends the entry group, so
            // an Exec line in there is not mistaken for the main one.
            inEntry = trimmed == QLatin1String("[Desktop Entry]");
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Skips lines outside the group, lines without an equals sign and lines with nothing
        // before it.
        if (!inEntry || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        // The first value wins. A localised key such as "Name[de]" is stored under its full text
        // and so does not displace "Name".
        if (!values.contains(key))
            values.insert(key, line.mid(eq + 1).trimmed());
    }
    return values;
}

// An absent key is neither true here nor false in isFalse, so an entry lacking both switches
// counts as switched on.
bool isTrue(const QHash<QString, QString>& values, const char* key) {
    return values.value(QLatin1String(key)).trimmed() == QLatin1String("true");
}

bool isFalse(const QHash<QString, QString>& values, const char* key) {
    return values.value(QLatin1String(key)).trimmed() == QLatin1String("false");
}

} // namespace

void RunOnBoot::init() {
    init(QLatin1String(Config::APP_NAME), QCoreApplication::applicationFilePath());
}

void RunOnBoot::init(const QString& appName, const QString& executablePath) {
    facility_ = Facility{appName, executablePath};
}

bool RunOnBoot::isInitialised() {
    return facility_.has_value();
}

const RunOnBoot::Facility& RunOnBoot::facility() {
    if (!facility_)
        throw std::logic_error("RunOnBoot used before init");
    return *facility_;
}

QString RunOnBoot::autostartFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/autostart/") + QLatin1String(FILE_NAME);
}

QCoro::Task<bool> RunOnBoot::isEnabled() {
    const Facility& f = facility();
    const QString path = autostartFilePath();
    if (!QFileInfo::exists(path))
        co_return false;
    const auto values = readEntryGroup(path);
    if (isTrue(values, "Hidden") || isFalse(values, "X-GNOME-Autostart-enabled"))
        co_return false;
    // The file's string escapes come off before the quoting is read, the reverse of how setEnabled
    // builds the line.
    const auto args = splitExec(unescapeValue(values.value(QStringLiteral("Exec"))));
    // The comparison is textual, so an entry that starts a copy of the program at another path
    // reads as not enabled.
    co_return args && !args->isEmpty() && args->first() == f.executablePath;
}

QCoro::Task<> RunOnBoot::setEnabled(bool enabled) {
    const Facility& f = facility();
    const QString path = autostartFilePath();
    if (!enabled) {
        // A missing entry already means disabled, so switching off twice is no error.
        if (QFileInfo::exists(path) && !QFile::remove(path))
            throw std::runtime_error(QStringLiteral("Cannot remove %1").arg(path).toStdString());
        co_return;
    }
    const QString dir = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(QStringLiteral("Cannot create %1").arg(dir).toStdString());
    // For /opt/a$b the quoting gives "/opt/a\$b" with its quotes, and the escaping doubles the
    // backslash to "/opt/a\\$b". Both values go in through one arg() call, so a percent sign in
    // the first is not taken for a placeholder.
    const QString content =
        QStringLiteral("[Desktop Entry]\n"
                       "Type=Application\n"
                       "Name=%1\n"
                       "Exec=%2\n"
                       "X-GNOME-Autostart-enabled=true\n")
            .arg(escapeValue(f.appName), escapeValue(quoteExecArgument(f.executablePath)));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failure midway
    // leaves an existing entry as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content.toUtf8()) < 0 || !file.commit())
        throw std::runtime_error(
            QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

QString RunOnBoot::quoteExecArgument(const QString& argument) {
    QString out;
    // An empty argument needs quotes too, or it would vanish from the command line.
    bool quote = argument.isEmpty();
    for (QChar c : argument) {
        quote = quote || isReserved(c);
        // These four are also in the reserved set, so a backslash is added only where the argument
        // ends up in quotes, the one place where splitExec treats it as an escape.
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        // Doubled because a single percent sign starts a field code. It needs no quotes: /opt/50%
        // becomes /opt/50%%.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    if (!quote)
        return out;
    return QLatin1Char('"') + out + QLatin1Char('"');
}

// Walks the value once with two flags. inArg records that an argument has begun even if it holds
// no characters yet, so "" yields an empty argument while a run of blanks yields none. For
// example, "/opt/my app" %u splits into /opt/my app and %u.
std::optional<QStringList> RunOnBoot::splitExec(const QString& exec) {
    QStringList args;
    QString current;
    bool inArg = false;
    bool inQuotes = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        // Tested before the quote state, so percent signs are handled alike inside and outside
        // quotes.
        if (c == QLatin1Char('%')) {
            // "%%" is a literal percent sign; a field code stays as written, so it never matches.
            if (i + 1 < exec.size() && exec[i + 1] == QLatin1Char('%'))
                ++i;
            current += c;
            inArg = true;
        } else if (inQuotes) {
            if (c == QLatin1Char('"')) {
                inQuotes = false;
            } else if (c == QLatin1Char('\\')) {
                // A backslash with nothing after it inside quotes makes the value malformed.
                if (i + 1 >= exec.size())
                    return std::nullopt;
                current += exec[++i];
            } else {
                current += c;
            }
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            inQuotes = true;
            inArg = true;
        } else {
            current += c;
            inArg = true;
        }
    }
    // The closing quote is missing.
    if (inQuotes)
        return std::nullopt;
    if (inArg)
        args << current;
    return args;
}

// A leading space is written as \s because readers trim the blanks after the equals sign, as
// readEntryGroup does. Later spaces stay as they are: " a b" becomes "\sa b".
QString RunOnBoot::escapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\'))
            out += QLatin1String("\\\\");
        else if (c == QLatin1Char('\n'))
            out += QLatin1String("\\n");
        else if (c == QLatin1Char('\t'))
            out += QLatin1String("\\t");
        else if (c == QLatin1Char('\r'))
            out += QLatin1String("\\r");
        else if (c == QLatin1Char(' ') && i == 0)
            out += QLatin1String("\\s");
        else
            out += c;
    }
    return out;
}

QString RunOnBoot::unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        // A lone backslash at the very end has nothing to escape and is kept.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        // Taking the second character here keeps an escaped backslash from pairing with what
        // follows it: \\n yields a backslash and the letter n, not a line break. An unknown pair
        // such as \x is kept whole.
        const QChar n = value[++i];
        if (n == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (n == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (n == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (n == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else if (n == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        else
            out += QLatin1Char('\\') + n;
    }
    return out;
}
