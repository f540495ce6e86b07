// The display helpers that read the text table, in every locale.
#include <gtest/gtest.h>

#include "app/desktop/error_texts.h"
#include "app/utils/alerts.h"
#include "app/utils/route_status_text.h"
#include "app/utils/shell_ports.h"
#include "i18n/locale_settings.h"
#include "i18n/translations.h"

namespace {

// Looks a key up in the current locale, so it must be called while the locale under test is still
// set. An unknown key fails the test and gives an empty string, which lets the remaining checks
// run.
QString text(const char* fullKey) {
    const auto found = t()[QString::fromLatin1(fullKey)];
    EXPECT_TRUE(found.has_value()) << fullKey;
    return found ? found->toString() : QString();
}

class EveryLocale : public ::testing::Test {
protected:
    // The locale is global, so it goes back to English even when a test stopped halfway in another
    // language.
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Sets each locale before calling check, and the trace names the language in any failure. The
    // list is written out by hand, so a new locale has to be added here to be covered.
    template <class Fn> void forEachLocale(Fn check) {
        for (AppLocale locale :
             {AppLocale::en, AppLocale::de, AppLocale::es, AppLocale::fr, AppLocale::it}) {
            SCOPED_TRACE(languageCode(locale).toStdString());
            LocaleSettings::instance().setLocale(locale);
            check(locale);
        }
    }
};

// Holds each text twice: the key checks the choice of text in all locales, and the English literal
// checks the content of the table itself.
struct StatusRow {
    UserRouteStatus status;
    const char* statusKey;
    const char* statusEn;
    const char* buttonKey;
    const char* buttonEn;
};

const StatusRow kStatusRows[] = {
    {UserRouteStatus::PENDING_START, "status.connecting", "Connecting...", "status.connecting",
     "Connecting..."},
    {UserRouteStatus::ROUTE_ACTIVE, "status.connected", "Connected", "common.disconnect",
     "Disconnect"},
    {UserRouteStatus::PENDING_STOP, "status.disconnecting", "Disconnecting...",
     "status.disconnecting", "Disconnecting..."},
    {UserRouteStatus::ROUTE_INACTIVE, "status.disconnected", "Disconnected", "common.connect",
     "Connect"},
    {UserRouteStatus::RECONNECTING, "status.reconnecting", "Reconnecting...", "status.reconnecting",
     "Reconnecting..."},
    {UserRouteStatus::RECONNECTING_WITH_KILLSW, "status.reconnecting", "Reconnecting...",
     "status.reconnecting", "Reconnecting..."},
    {UserRouteStatus::PENDING_RECONNECTION, "anonymisation_platform.retrying", "Retrying",
     "anonymisation_platform.retrying", "Retrying"},
    {UserRouteStatus::MAX_ATTEMPTS_REACHED, "status.max_reconnection_attempts_reached",
     "Max reconnection attempts reached", "common.cancel", "Cancel"},
};

TEST_F(EveryLocale, StatusTextsAndButtonLabelsForEveryRouteState) {
    // A new route state without a row stops the build here instead of going untested.
    static_assert(std::size(kStatusRows) == enumCount<UserRouteStatus>());
    forEachLocale([](AppLocale locale) {
        for (const StatusRow& row : kStatusRows) {
            SCOPED_TRACE(enumName(row.status));
            EXPECT_EQ(getCurrentStatusText(row.status), text(row.statusKey));
            EXPECT_EQ(getButtonLabel(row.status, false), text(row.buttonKey));
            // The waiting mark takes precedence over the state: even ROUTE_ACTIVE shows the
            // waiting text, not Disconnect.
            EXPECT_EQ(getButtonLabel(row.status, true), text("status.waiting"));
            // The comparisons above read both sides from the same table, so a wrong text there
            // would go unseen; the literals catch it in English.
            if (locale == AppLocale::en) {
                EXPECT_EQ(getCurrentStatusText(row.status), row.statusEn);
                EXPECT_EQ(getButtonLabel(row.status, false), row.buttonEn);
                EXPECT_EQ(getButtonLabel(row.status, true), "Waiting...");
            }
        }
    });
}

TEST_F(EveryLocale, HumanReadableErrorForEveryPlatformCode) {
    // Lists only the codes that have a text of their own; any other code is expected to show its
    // enumerator name.
    const std::map<QuorvaneAPIError, const char*> translated = {
        {QuorvaneAPIError::ERR_UNKNOWN, "error.unknown_error_please_try_again"},
        {QuorvaneAPIError::ERR_AUTH_REQUIRED, "error.session_expired_please_login_again"},
        {QuorvaneAPIError::ERR_USER_NOT_VERIFIED,
         "error.account_have_not_yet_verified_please_check_your_inbox"},
        {QuorvaneAPIError::ERR_USER_EMAIL_PASSWORD_INCORRECT, "error.incorrect_email_or_password"},
        {QuorvaneAPIError::ERR_NETWORK,
         "error.network_error_please_check_your_internet_connection"},
        {QuorvaneAPIError::ERR_NOT_ENOUGH_NODES,
         "error.there_are_not_enough_nodes_to_make_a_route"},
    };
    forEachLocale([&](AppLocale) {
        // Walks the codes by index, which relies on the enumerators being numbered from 0 without
        // gaps.
        for (std::size_t i = 0; i < enumCount<QuorvaneAPIError>(); ++i) {
            const auto code = static_cast<QuorvaneAPIError>(i);
            SCOPED_TRACE(enumName(code));
            const auto found = translated.find(code);
            const QString shown = getHumanReableError(code);
            EXPECT_FALSE(shown.isEmpty());
            // For ERR_NETWORK the expected value is the translated sentence, for ERR_MFA_INVALID
            // it is the name "ERR_MFA_INVALID", the same in every language.
            EXPECT_EQ(shown, found != translated.end() ? text(found->second) : enumQName(code));
        }
    });
    LocaleSettings::instance().setLocale(AppLocale::en);
    EXPECT_EQ(getHumanReableError(QuorvaneAPIError::ERR_NETWORK),
              "Network error, please check your internet connection.");
    EXPECT_EQ(getHumanReableError(QuorvaneAPIError::ERR_MFA_INVALID), "ERR_MFA_INVALID");
}

TEST_F(EveryLocale, PlatformErrorsWithoutMessageTakeTheTextOfTheirLocale) {
    // Needed before the exceptions are built, since they take their text from the installed
    // provider.
    installErrorTexts();
    LocaleSettings::instance().setLocale(AppLocale::de);
    // The message is fixed when the exception is built: it is compared below after the locale has
    // changed to English, and must still be German.
    const QuorvaneAPIException german(QuorvaneAPIError::ERR_AUTH_REQUIRED);
    LocaleSettings::instance().setLocale(AppLocale::en);
    const QuorvaneAPIException english(QuorvaneAPIError::ERR_AUTH_REQUIRED);
    // A message given by the caller wins over the provider's text.
    const QuorvaneAPIException own(QuorvaneAPIError::ERR_AUTH_REQUIRED, "from the platform");
    // The provider is global, so it is removed before the checks; the messages are already stored
    // in the three exceptions.
    QuorvaneAPIException::setMessageProvider(nullptr);

    EXPECT_EQ(english.message, "Session expired, please login again.");
    EXPECT_EQ(german.message,
              Translations::of(AppLocale::de).error.session_expired_please_login_again());
    // Guards against a German text that merely repeats the English one, which would make the two
    // checks above prove nothing.
    EXPECT_NE(german.message, english.message);
    EXPECT_EQ(own.message, "from the platform");
}

// Keeps only the latest notice and counts them all, so a test can tell a repeated notice from one
// that never came.
struct LastNotice {
    QString message, action;
    int count = 0;
    // The callback captures this object, so the object must stay in place and outlive the time its
    // port is installed.
    qv::shell_ports::Alerts port() {
        qv::shell_ports::Alerts alerts;
        alerts.showNotice = [this](const QString& m, const QString& a, std::function<void()>) {
            message = m;
            action = a;
            ++count;
        };
        return alerts;
    }
};

TEST_F(EveryLocale, AlertsGoToTheSinkWithAnOkAction) {
    LastNotice sink;
    qv::shell_ports::install(sink.port());
    showAlert("Error: boom");
    EXPECT_EQ(sink.message, "Error: boom");
    EXPECT_EQ(sink.action, "OK");
    LocaleSettings::instance().setLocale(AppLocale::de);
    // Takes its text from the locale set just before, so the message must arrive in German.
    showAlertCannotChangeData();
    // Done before the checks so that sink, a local variable, is detached from the global port well
    // before it goes away.
    qv::shell_ports::restoreDefaults();
    EXPECT_EQ(sink.count, 2);
    // The locale is still German here, so text() reads the same table as the alert did.
    EXPECT_EQ(sink.message, text("error.please_firstly_disconnect"));
    EXPECT_EQ(sink.action, "OK"); // a fixed English text
    showAlert("nobody listens");  // without a sink it is only logged
    // The count stays at two, which shows that the third alert no longer reached the sink.
    EXPECT_EQ(sink.count, 2);
}

} // namespace
