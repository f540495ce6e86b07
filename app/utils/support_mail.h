#pragma once
// The two e-mails to the support address: the mail link of the log viewer (every byte outside
// the unreserved set percent-encoded, so no text can add a field to it) and the report e-mail
// with today's log files; and the interface's version they both carry.

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace support_mail {

// At most this many log files go with one report.
inline constexpr int kMaxReportFiles = 20;

// The UTF-8 bytes of the text; ASCII letters, digits and - _ . ! ~ * ' ( ) stay, every other
// byte becomes %XX (upper-case hexadecimal).
QByteArray encodeUriComponent(const QString& text);

// The mail link's subject and body, encoded.
QByteArray emailSubject();
QByteArray emailBody(const QString& environment, const QString& version);
// "mailto:" + the support address + "?subject=" + subject + "&body=" + body, fully encoded.
QByteArray mailLink(const QString& environment, const QString& version);
// Hands the encoded link to the desktop as it stands (strict parsing, nothing re-encoded);
// false when nothing took it.
QCoro::Task<bool> openMailLink(QByteArray link);

// The report e-mail's body (the mail client gets it as plain text), in the current language.
QString reportBody(const QString& osName, const QString& version);
// Of the listed files, those that may go with the report of `day`: a file name (not path) that
// holds the day as dd_MM_yyyy and consists of [A-Za-z0-9._-] only; at most kMaxReportFiles, in
// the order given. The caller lists regular files only.
QStringList reportFiles(const QStringList& paths, const QDate& day);

// The interface's own version, read again at every call and kept as the last one read.
QCoro::Task<QString> fetchCurrentVersion();
QString currentVersion();

} // namespace support_mail
