// The support e-mails: the encoded mail link, the report body, which files go with a report, the
// xdg-email command line, and the DNS address as it is sent.
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include "app/utils/dns_address.h"
#include "app/utils/mail_hand_off.h"
#include "app/utils/support_mail.h"
#include "config/config.h"
#include "i18n/locale_settings.h"

namespace {

using support_mail::encodeUriComponent;

// Letters, digits and a few marks stay as they are, and every other byte becomes a percent sign
// with two upper-case hex digits. Encoding works on UTF-8 bytes, so the one character C3 A9 turns
// into two escapes, and a blank becomes %20, not a plus sign.
TEST(SupportMail, EncodesEveryByteOutsideTheUnreservedSet) {
    const std::pair<const char*, const char*> cases[] = {
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {" ", "%20"},
        {"\n", "%0A"},
        {":", "%3A"},
        {"&", "%26"},
        {"=", "%3D"},
        {"?", "%3F"},
        {"#", "%23"},
        {"%", "%25"},
        {"/+@,;$", "%2F%2B%40%2C%3B%24"},
        {"\xc3\xa9", "%C3%A9"},
        {"", ""},
    };
    for (const auto& [text, encoded] : cases)
        EXPECT_EQ(encodeUriComponent(QString::fromUtf8(text)), QByteArray(encoded)) << text;
}

TEST(SupportMail, TheWholeLinkForAPlatformAndVersion) {
    // Only the separators of the link itself stay bare: the question mark, the ampersand and the
    // equals signs. Those characters inside a value would appear as escapes, as the colons and
    // line breaks do here.
    const QByteArray expected =
        QByteArrayLiteral("mailto:") + QByteArray(Config::SUPPORT_EMAIL) +
        "?subject=Report%20bug%20from%20ZEBN"
        "&body=List%20all%20steps%20to%20reproduce%20the%20bugs%3A%0A"
        "1.%20Open%20Quorvane%20ZEBN%20and%20login%0A2.%20...%0A3.%20...%0A%0A"
        "Environment%3A%20windows%0AQuorvane%20ZEBN%20version%3A%201.2.3%0A%0A"
        "Please%20also%20paste%20the%20log%20below%20this%20line.%20Thank%20you.%0A%0A"
        "(Paste%20the%20log%20here)";
    EXPECT_EQ(support_mail::mailLink(QStringLiteral("windows"), QStringLiteral("1.2.3")), expected);
}

// The platform text holds an ampersand and an equals sign; left bare, they would add a third field
// named attach to the link.
TEST(SupportMail, TextFromTheServiceStaysInsideTheBody) {
    const QByteArray link =
        support_mail::mailLink(QStringLiteral("x&attach=/etc/passwd"), QStringLiteral("1.2.3"));
    // Strict mode rejects malformed input instead of repairing it, so a wrongly encoded link fails
    // here and is not silently corrected.
    const QUrl url = QUrl::fromEncoded(link, QUrl::StrictMode);
    ASSERT_TRUE(url.isValid());
    // QUrl must not re-encode anything, or the mail program would receive other bytes than those
    // built.
    EXPECT_EQ(url.toEncoded(), link); // handed on as built
    const QUrlQuery query(url);
    QStringList keys;
    for (const auto& item : query.queryItems())
        keys << item.first;
    // Exactly two fields, in this order: the ampersand from the platform text did not start a new
    // one.
    EXPECT_EQ(keys, (QStringList{"subject", "body"}));
    EXPECT_TRUE(query.queryItemValue("body", QUrl::FullyDecoded)
                    .contains("\nEnvironment: x&attach=/etc/passwd\n"));
}

TEST(SupportMail, ReportBody) {
    // The report body is compared with its English text, so the locale has to be set first.
    LocaleSettings::instance().setLocaleRaw(u"en");
    EXPECT_EQ(support_mail::reportBody(QStringLiteral("linux"), QStringLiteral("2.0.1")),
              "We have already attached log files for you. To help us resolve the issue, Kindly "
              "provide the details to reproduce the issue:\n\n1. Open Quorvane ZEBN and login\n"
              " 2. ...\n 3. ...\n\n  Environment: linux\n  Quorvane ZEBN version: 2.0.1");
}

// A file qualifies when its name holds the day as dd_MM_yyyy and consists only of accepted
// characters. The folder does not count, so /16_12_2026/preferences.ini is left out. The order of
// the listing is kept.
TEST(SupportMail, ReportFilesByNameOnly) {
    // A fixed day keeps the result independent of the clock; with 16 as the day, day and month
    // cannot be confused.
    const QDate day(2026, 12, 16);
    const QStringList listed{
        "/logs/app_16_12_2026.log",      // today
        "/logs/app_15_12_2026.log",      // yesterday
        "/logs/my app_16_12_2026.log",   // a blank
        "/logs/app_16_12_2026;rm.log",   // a character outside the safe set
        "/logs/\xc3\xa9_16_12_2026.log", // not ASCII
        "/logs/16_12_2026",              // the date alone
        "/16_12_2026/preferences.ini",   // the folder holds the date, the name does not
        "/logs/.hidden-16_12_2026.txt",  // a dot file is still a file of today
        "/logs/app_16_12_2026.log.1",
    };
    EXPECT_EQ(support_mail::reportFiles(listed, day),
              (QStringList{"/logs/app_16_12_2026.log", "/logs/16_12_2026",
                           "/logs/.hidden-16_12_2026.txt", "/logs/app_16_12_2026.log.1"}));

    // The numbers are padded to two digits, from part00 to part24, so each name is distinct and
    // all of them carry the right day.
    QStringList many;
    for (int i = 0; i < 25; ++i)
        many << QStringLiteral("/logs/part%1_16_12_2026.log").arg(i, 2, 10, QLatin1Char('0'));
    const QStringList kept = support_mail::reportFiles(many, day);
    // Beyond the limit the first files of the listing are kept and the rest are dropped without an
    // error.
    EXPECT_EQ(kept, many.mid(0, support_mail::kMaxReportFiles));
}

// Each value is an argument of its own, so quotes, the semicolon, $(echo no) and the line break
// pass through unchanged, with no shell quoting added. Every attachment gets its own --attach, and
// the recipients come last, without an option.
TEST(SupportMail, XdgEmailArgumentList) {
    qv::shell_ports::MailDraft draft;
    draft.subject = "Log File Report";
    draft.body = "a 'quoted' body; $(echo no)\nsecond line";
    draft.recipients = {"support@quorvane.example"};
    draft.attachments = {"/data/a_16_12_2026.log", "/data/b_16_12_2026.log"};
    EXPECT_EQ(xdgEmailArguments(draft),
              (QStringList{"--subject", "Log File Report", "--body",
                           "a 'quoted' body; $(echo no)\nsecond line", "--attach",
                           "/data/a_16_12_2026.log", "--attach", "/data/b_16_12_2026.log",
                           "support@quorvane.example"}));
}

// Leading zeros are dropped and the number is read as decimal: 010 becomes 10, not the octal 8. An
// octet has at most three digits, so 0008 is rejected although its value would fit, and so are
// blanks, missing octets and values above 255.
TEST(DnsAddress, CanonicalDottedDecimal) {
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"8.8.8.8", "8.8.8.8"},
        {"08.8.8.8", "8.8.8.8"},
        {"010.000.001.001", "10.0.1.1"},
        {"192.168.1.1", "192.168.1.1"},
        {"0.0.0.0", "0.0.0.0"},
        {"256.1.1.1", std::nullopt},
        {"", std::nullopt},
        {"1.2.3", std::nullopt},
        {"0008.8.8.8", std::nullopt},
        {" 8.8.8.8", std::nullopt},
    };
    // Invalid text must give no value at all; comparing the optionals checks both that and the
    // canonical form.
    for (const auto& [text, canonical] : cases)
        EXPECT_EQ(canonicalIPv4(QString::fromLatin1(text)), canonical) << text;
}

} // namespace
