// Which addresses of a service reach the desktop and in which order, and what the user is told
// when none may.
#include <gtest/gtest.h>

#include <QMap>

#include "app/utils/service_open.h"
#include "app/utils/shell_ports.h"
#include "i18n/locale_settings.h"
#include "tests/support/link_openers.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

// A native address that passes comes first, with the local one as its fallback if that is a web
// address. A native address that does not pass goes to the refused list and the local one takes
// its place. Blank addresses are skipped without counting as refused, so the row "nothing" yields
// neither a link nor a refusal.
TEST(ServiceOpen, NativeFirstLocalOnlyOverTheWeb) {
    const QString web = "https://wiki.example.internal/x";
    const struct Row {
        const char* name;
        std::optional<QString> native;
        QString local;
        // The address expected first; no value means that the plan must hold no link.
        std::optional<QString> url;
        std::optional<QString> fallback;
        // Compared in order, native before local, as the row "both refused" shows. An address can
        // be listed here although the plan has a link: the ssh row opens its native address and
        // refuses its local one.
        QStringList refused;
    } rows[] = {
        {"local alone", std::nullopt, web, web, std::nullopt, {}},
        {"http local",
         std::nullopt,
         "http://10.0.0.12:8080/wiki",
         "http://10.0.0.12:8080/wiki",
         std::nullopt,
         {}},
        {"native with local fallback",
         "rdp://10.0.0.30:3389",
         web,
         "rdp://10.0.0.30:3389",
         web,
         {}},
        {"empty native", QString(""), web, web, std::nullopt, {}},
        {"blank native", QString("  "), web, web, std::nullopt, {}},
        {"native whose local is not web",
         "ssh://ops@10.0.0.40",
         "ssh://10.0.0.40:22",
         "ssh://ops@10.0.0.40",
         std::nullopt,
         {"ssh://10.0.0.40:22"}},
        {"local not web",
         std::nullopt,
         "rdp://10.0.0.30:3389",
         std::nullopt,
         std::nullopt,
         {"rdp://10.0.0.30:3389"}},
        {"local without host",
         std::nullopt,
         "https:///path",
         std::nullopt,
         std::nullopt,
         {"https:///path"}},
        {"local file",
         std::nullopt,
         "file:///etc/passwd",
         std::nullopt,
         std::nullopt,
         {"file:///etc/passwd"}},
        {"native file", "file:///etc/passwd", web, web, std::nullopt, {"file:///etc/passwd"}},
        {"native data",
         "data:text/html,<b>x</b>",
         web,
         web,
         std::nullopt,
         {"data:text/html,<b>x</b>"}},
        {"native javascript",
         "JavaScript:alert(1)",
         web,
         web,
         std::nullopt,
         {"JavaScript:alert(1)"}},
        {"native vbscript", "vbscript:msgbox(1)", web, web, std::nullopt, {"vbscript:msgbox(1)"}},
        {"native about", "about:blank", web, web, std::nullopt, {"about:blank"}},
        {"native without scheme",
         "wiki.example.internal",
         web,
         web,
         std::nullopt,
         {"wiki.example.internal"}},
        {"both refused",
         "javascript:x",
         "javascript:y",
         std::nullopt,
         std::nullopt,
         {"javascript:x", "javascript:y"}},
        {"nothing", std::nullopt, "", std::nullopt, std::nullopt, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const ServiceOpenPlan plan = planServiceOpen(r.native, r.local);
        EXPECT_EQ(plan.link.has_value(), r.url.has_value());
        // The presence check above does not stop the test, so this guard keeps a missing link from
        // being dereferenced. When both sides have a value, r.url is set too.
        if (plan.link) {
            EXPECT_EQ(plan.link->url, *r.url);
            EXPECT_EQ(plan.link->fallbackUrl, r.fallback);
        }
        EXPECT_EQ(plan.refused, r.refused);
    }
    // As the client-launch record gives it: with a fallback, the first address is the native one.
    EXPECT_EQ(planServiceOpen(ServiceLink{"javascript:x", web}).link->url, web);
    // A record without a fallback has its only address judged by the stricter local rule: rdp is
    // refused here, though it passes as a native address in the table.
    EXPECT_EQ(planServiceOpen(ServiceLink{"rdp://h", std::nullopt}).refused,
              QStringList{"rdp://h"});
}

// Replaces the link opener and the notice bar with recorders, so a test can see which addresses
// were tried, in which order, and what the user was told.
class OpeningAService : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocaleRaw(u"en");
        qv::shell_ports::Links links;
        // The address is noted before the answer is looked up, so failed attempts show in asked as
        // well.
        links.open = qvtest::answering([this](const QUrl& url) {
            asked << url.toString();
            // An address without an entry in answers counts as one that the desktop could not
            // open.
            return answers.value(url.toString(), false);
        });
        qv::shell_ports::install(links);
        qv::shell_ports::Alerts alerts;
        alerts.showNotice = [this](const QString& m, const QString&, std::function<void()>) {
            notices << m;
        };
        qv::shell_ports::install(alerts);
    }
    // The installed callbacks capture this fixture, so they have to be removed before it is
    // destroyed.
    void TearDown() override { qv::shell_ports::restoreDefaults(); }
    // Runs the task to its end, so asked and notices can be read as soon as this returns.
    void open(ServiceLink link, QObject* context) {
        ASSERT_TRUE(qvtest::runTask(openService(context, std::move(link))).ok());
    }

    qvtest::LogCapture log;
    // Stands for the page that asked for the opening; passing nullptr instead plays a page that no
    // longer exists.
    QObject page;
    QMap<QString, bool> answers;
    QStringList asked;
    QStringList notices;
};

TEST_F(OpeningAService, TheNativeClientFallsBackToTheLocalAddress) {
    const QString web = "https://wiki.example.internal/";
    // Only the web address is answered with true, so the rdp attempt fails and the fallback gets
    // its turn.
    answers[web] = true;
    open(ServiceLink{"rdp://10.0.0.30", web}, &page);
    EXPECT_EQ(asked, (QStringList{"rdp://10.0.0.30", web}));
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(OpeningAService, NothingOpenableIsToldWithTheAddressAndNeverHandedOn) {
    open(ServiceLink{"javascript:alert(1)", std::nullopt}, &page);
    // A refused address never reaches the opener, so an empty list means more than a failed
    // attempt would.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(notices, QStringList{"Failed to open link: javascript:alert(1)"});
    // The user sees the full address in the notice, but the log must not repeat it.
    EXPECT_FALSE(log.contains(QStringLiteral("javascript:alert(1)")))
        << "the address may carry credentials";

    notices.clear();
    // With no context the refusal is still worked out, but there is nobody to tell.
    open(ServiceLink{"file:///etc/passwd", std::nullopt}, nullptr);
    EXPECT_TRUE(notices.isEmpty()) << "no notice for a page that has gone";
}

} // namespace
