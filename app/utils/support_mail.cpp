/*
 * Builds the texts for mails to support and remembers the interface's version. mailLink joins the
 * address with the encoded subject and body, and openMailLink passes such a link to the links
 * port. reportBody and reportFiles only prepare the report's parts; sending is left to the caller.
 * fetchCurrentVersion fills a process-wide string that currentVersion reads without waiting, so
 * currentVersion is empty until a first fetch has finished.
 */
#include "app/utils/support_mail.h"

#include <string_view>

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include "app/utils/shell_ports.h"
#include "config/config.h"
#include "i18n/translations.h"
#include "models/version.h"
#include "runtime/logger.h"

namespace support_mail {
namespace {

QString& storedVersion() {
    static QString version;
    return version;
}

} // namespace

QByteArray encodeUriComponent(const QString& text) {
    // Letters, digits and "-_.~" are kept by default; these are kept as a browser's
    // encodeURIComponent keeps them.
    return text.toUtf8().toPercentEncoding(QByteArrayLiteral("!~*'()"));
}

QByteArray emailSubject() {
    static const QByteArray subject = encodeUriComponent(QStringLiteral("Report bug from ZEBN"));
    return subject;
}

QByteArray emailBody(const QString& environment, const QString& version) {
    const QString body = QStringLiteral("List all steps to reproduce the bugs:\n"
                                        "1. Open Quorvane ZEBN and login\n"
                                        "2. ...\n"
                                        "3. ...\n"
                                        "\n"
                                        "Environment: ") +
                         environment + QStringLiteral("\nQuorvane ZEBN version: ") + version +
                         QStringLiteral("\n"
                                        "\n"
                                        "Please also paste the log below this line. Thank you.\n"
                                        "\n"
                                        "(Paste the log here)\n");
    // Trimming has to come before encoding: afterwards the final line break would be %0A and no
    // longer count as white space.
    return encodeUriComponent(body.trimmed());
}

QByteArray mailLink(const QString& environment, const QString& version) {
    // Only the values are encoded, because the ? and & between the fields must stay raw. An &
    // inside the environment text becomes %26 and remains part of the body.
    return QByteArrayLiteral("mailto:") + QByteArray(Config::SUPPORT_EMAIL) +
           QByteArrayLiteral("?subject=") + emailSubject() + QByteArrayLiteral("&body=") +
           emailBody(environment, version);
}

QCoro::Task<bool> openMailLink(QByteArray link) {
    const QUrl url = QUrl::fromEncoded(link, QUrl::StrictMode);
    if (!url.isValid()) {
        logger().warning(QStringLiteral("The support mail link is not a valid address"));
        co_return false;
    }
    // An exception from the port, whether thrown at the call or while awaiting, is logged and
    // becomes false, the same answer as for a link nobody took.
    try {
        QCoro::Task<bool> opening = qv::shell_ports::links().open(url);
        co_return co_await std::move(opening);
    } catch (const std::exception& e) {
        logger().warning(QStringLiteral("Opening the support mail link failed: ") +
                         QString::fromUtf8(e.what()));
        co_return false;
    }
}

QString reportBody(const QString& osName, const QString& version) {
    const auto& r = t().report_a_bug;
    const QString body =
        QStringLiteral(" ") + r.we_have_already_attached_log_files_for_you_to_help_us_r() +
        QStringLiteral("\n 2. ...\n 3. ...\n\n  ") + r.environment() + QStringLiteral(": ") +
        osName + QStringLiteral("\n  Quorvane ZEBN version: ") + version + QStringLiteral(" ");
    return body.trimmed();
}

QStringList reportFiles(const QStringList& paths, const QDate& day) {
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9._-]+$"));
    const QString date = day.toString(QStringLiteral("dd_MM_yyyy"));
    QStringList out;
    for (const QString& path : paths) {
        const QString name = QFileInfo(path).fileName();
        // Only the file name is tested, so a space in the folder does not matter, while a space in
        // the name leaves the file out even if it holds the day.
        if (!name.contains(date) || !safeName.match(name).hasMatch())
            continue;
        out.append(path);
        // Only accepted files count toward the limit; the check after the append keeps the 20th
        // and stops before looking at another.
        if (out.size() == kMaxReportFiles)
            break;
    }
    return out;
}

QCoro::Task<QString> fetchCurrentVersion() {
    const QuorvaneVersion version = co_await QuorvaneVersion::currentAppVersion();
    // Stored only once the read has finished, so a read that throws leaves the earlier version in
    // place.
    storedVersion() = version.tag;
    co_return version.tag;
}

QString currentVersion() {
    return storedVersion();
}

} // namespace support_mail
