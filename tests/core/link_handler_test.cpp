/*
 * Checks how links are opened: which addresses reach the opener, which are turned away before it,
 * when the fallback is tried, and what the user and the log are told. The Links fixture installs a
 * scripted opener and a notice recorder as shell ports, so LinkHandler's tasks run against them
 * and no real application is started. A test sets the opener's answers, runs a task to its end,
 * then compares the result with the addresses asked, the notices or the captured log lines. The
 * last test covers fetchClientLaunch, which yields the address and fallback pair that such an
 * opening takes.
 */
#include <gtest/gtest.h>

#include <QMap>

#include "app/utils/client_launch.h"
#include "app/utils/link_handler.h"
#include "app/utils/shell_ports.h"
#include "runtime/logger.h"
#include "tests/support/link_openers.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"

namespace {

// Answers per address; an address not listed is refused. Records what it was asked.
struct FakeOpener {
    // Looked up by url.toString(), so a key must be spelled the way QUrl prints the address back.
    QMap<QString, bool> answers;
    bool throws = false;
    QStringList asked;

    LinkOpener opener() {
        // The lambda holds a pointer to this object, so the fake has to stay in place for as long
        // as the port is installed. As a fixture member it outlives TearDown, which restores the
        // default ports.
        return qvtest::answering([this](const QUrl& url) {
            // Recorded before the throw and before the answer, so a failed attempt still shows up
            // in the list.
            asked << url.toString();
            if (throws)
                throw std::runtime_error("platform exploded");
            return answers.value(url.toString(), false);
        });
    }
};

struct RecordingSink {
    struct Notice {
        QString message;
        QString action;
        // Stored and never run here; the tests only check whether a notice came with one.
        std::function<void()> onAction;
    };
    QList<Notice> notices;
    qv::shell_ports::Alerts port() {
        qv::shell_ports::Alerts alerts;
        alerts.showNotice = [this](const QString& m, const QString& a, std::function<void()> f) {
            notices.append({m, a, std::move(f)});
        };
        return alerts;
    }
};

class Links : public ::testing::Test {
protected:
    void SetUp() override {
        qv::shell_ports::install(qv::shell_ports::Links{fake.opener()});
        qv::shell_ports::install(sink.port());
        log = std::make_unique<qvtest::LogCapture>();
    }
    void TearDown() override {
        // Ends the capture before the ports are restored rather than at the fixture's destruction.
        log.reset();
        qv::shell_ports::restoreDefaults();
    }
    // A refusal is expected to come back as a result, not as an exception, so a task that fails is
    // itself a test failure. The empty result returned then avoids reading a value that does not
    // exist.
    LinkOpenResult open(const QString& url, std::optional<QString> fallback = std::nullopt) {
        auto out = qvtest::runTask(LinkHandler::openLink(url, fallback));
        EXPECT_TRUE(out.ok()) << out.errorText();
        return out.ok() ? *out.value : LinkOpenResult{};
    }

    FakeOpener fake;
    RecordingSink sink;
    std::unique_ptr<qvtest::LogCapture> log;
};

// One row: the address and fallback, the opener's script, and the expected outcome. The order of
// asked matters, and an empty list demands that the opener was not called at all.
struct LinkCase {
    const char* name;
    QString url;
    std::optional<QString> fallback;
    QMap<QString, bool> answers;
    bool success;
    std::optional<LinkErrorType> type;
    QStringList asked;
};

TEST_F(Links, OpenLinkCases) {
    using E = LinkErrorType;
    const QString native = "zoommtg://meet/42";
    const QString local = "https://service.local:8443/";
    // For "fallback taken" the opener finds no answer for the native address and refuses it, then
    // finds true for the local one, so asked holds both in that order and no error remains. An
    // address without a scheme fails at once, even with a fallback that would open. A fallback
    // without a scheme is not tried and leaves noAppInstalled standing, while a refused scheme in
    // the fallback changes the error to launchFailed.
    const std::vector<LinkCase> cases = {
        {"bare word", "portal", std::nullopt, {}, false, E::emptyScheme, {}},
        {"host without scheme",
         "service.local/x",
         local,
         {{local, true}},
         false,
         E::emptyScheme,
         {}},
        {"opened", local, std::nullopt, {{local, true}}, true, std::nullopt, {local}},
        {"no application", native, std::nullopt, {}, false, E::noAppInstalled, {native}},
        {"fallback taken", native, local, {{local, true}}, true, std::nullopt, {native, local}},
        {"fallback refused too", native, local, {}, false, E::noAppInstalled, {native, local}},
        {"fallback without scheme",
         native,
         QString("service.local"),
         {},
         false,
         E::noAppInstalled,
         {native}},
        {"file refused", "file:///etc/passwd", std::nullopt, {}, false, E::launchFailed, {}},
        {"data refused",
         "data:text/html,<script>x</script>",
         std::nullopt,
         {},
         false,
         E::launchFailed,
         {}},
        {"javascript refused", "JavaScript:alert(1)", std::nullopt, {}, false, E::launchFailed, {}},
        {"file fallback refused",
         native,
         QString("file:///home/u/.ssh/id_rsa"),
         {},
         false,
         E::launchFailed,
         {native}},
        {"not an address", "http://[::1", std::nullopt, {}, false, E::unknown, {}},
        {"view-source refused",
         "view-source:file:///etc/passwd",
         std::nullopt,
         {},
         false,
         E::launchFailed,
         {}},
        {"vbscript refused", "VBScript:msgbox(1)", std::nullopt, {}, false, E::launchFailed, {}},
        {"about refused", "about:blank", std::nullopt, {}, false, E::launchFailed, {}},
        {"jar refused", "jar:https://x/y.jar!/a", std::nullopt, {}, false, E::launchFailed, {}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one fixture, so the script is replaced and the record emptied; otherwise
        // the addresses of earlier rows would be compared too.
        fake.answers = c.answers;
        fake.asked.clear();
        const LinkOpenResult r = open(c.url, c.fallback);
        EXPECT_EQ(r.success, c.success);
        EXPECT_EQ(r.errorType, c.type);
        EXPECT_EQ(fake.asked, c.asked);
        // A message is present exactly when the opening failed.
        EXPECT_EQ(r.message.has_value(), !c.success);
    }
}

TEST_F(Links, RefusalsAreLoggedWithoutTheAddress) {
    open("file:///etc/secret-token");
    ASSERT_EQ(log->lines.size(), 1);
    // The quoted scheme is the one part of the address the log line may carry; the path can hold
    // private data.
    EXPECT_TRUE(log->lines[0].contains("\"file\"")) << log->lines[0].toStdString();
    EXPECT_FALSE(log->lines[0].contains("secret-token"));

    // Qt's message for an invalid address quotes it, credentials and all.
    log->lines.clear();
    // The opening bracket is never closed, so the host cannot be parsed and the address is invalid
    // as a whole.
    const LinkOpenResult bad = open("https://alice:S3CRET-TOKEN@[bad/path");
    EXPECT_EQ(bad.errorType, LinkErrorType::unknown);
    ASSERT_EQ(log->lines.size(), 1);
    // Compared in full, because a contains check would miss details appended to the sentence.
    EXPECT_EQ(log->lines[0], "[W]  Link not opened: the address is not valid");
    EXPECT_FALSE(bad.userFriendlyMessage().contains("S3CRET"));
}

// Unknown schemes pass as long as they are well formed: a letter first, then letters, digits,
// plus, minus or dot. That is why "x.y+z" is accepted while a leading digit or minus, a space, a
// line break, a letter outside ASCII and an empty scheme are refused.
TEST(LinkSchemes, NativeClientsPassMalformedSchemesDoNot) {
    for (const char* scheme : {"https", "zoommtg", "ms-teams", "x.y+z"})
        EXPECT_FALSE(LinkHandler::isRefusedScheme(scheme)) << scheme;
    for (const char* scheme : {"", "1x", "ja vascript", "java\nscript", "sch\u00e9me", "-x"})
        EXPECT_TRUE(LinkHandler::isRefusedScheme(QString::fromUtf8(scheme))) << scheme;
}

// The exception must not leave the task, since open() fails the test if it does. The caller sees
// the same error type as for an opener that answered false.
TEST_F(Links, APlatformErrorCountsAsNotOpened) {
    fake.throws = true;
    const LinkOpenResult r = open("zoommtg://x");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.errorType, LinkErrorType::noAppInstalled);
}

// The error type decides the text, and the result's own message counts only when the type is
// unknown or absent. Without a message those two cases fall back to "Failed to open link".
TEST(LinkOpenResult, UserFriendlyMessageByType) {
    using E = LinkErrorType;
    const struct {
        std::optional<E> type;
        std::optional<QString> message;
        QString shown;
    } cases[] = {
        {E::noAppInstalled, "x", "No app installed to handle this link"},
        {E::platformError, "x", "Could not open link"},
        {E::emptyScheme, std::nullopt, "Invalid URL scheme"},
        {E::launchFailed, "own text", "Failed to open link"},
        {E::unknown, "own text", "own text"},
        {E::unknown, std::nullopt, "Failed to open link"},
        {std::nullopt, "own text", "own text"},
        {std::nullopt, std::nullopt, "Failed to open link"},
    };
    for (const auto& c : cases) {
        // The fields are initialised in the order success, message, type, whereas the table lists
        // the type first.
        const LinkOpenResult r{false, c.message, c.type};
        EXPECT_EQ(r.userFriendlyMessage(), c.shown);
    }
    EXPECT_EQ(toString(E::emptyScheme), "LinkErrorType.emptyScheme");
}

TEST_F(Links, FeedbackShowsTheReasonAndOffersToCopyTheFallback) {
    QObject page;
    // The notices are not cleared between calls, so the expected count climbs from 1 to 3. An
    // ASSERT in the lambda leaves only the lambda, not the test.
    auto run = [&](const QString& url, std::optional<QString> fallback) {
        const auto out = qvtest::runTask(LinkHandler::openWithFeedback(&page, url, fallback));
        ASSERT_TRUE(out.ok()) << out.errorText();
    };
    run("portal", std::nullopt);
    ASSERT_EQ(sink.notices.size(), 1);
    EXPECT_EQ(sink.notices[0].message, "Invalid URL scheme");
    // Without a fallback there is nothing to copy, so the notice offers no action.
    EXPECT_TRUE(sink.notices[0].action.isEmpty());

    run("zoommtg://x", QString("https://service.local/"));
    ASSERT_EQ(sink.notices.size(), 2);
    EXPECT_EQ(sink.notices[1].message, "No app installed to handle this link");
    EXPECT_EQ(sink.notices[1].action, "Copy Link");
    EXPECT_TRUE(sink.notices[1].onAction);

    run("zoommtg://x", std::nullopt);
    ASSERT_EQ(sink.notices.size(), 3);
    EXPECT_TRUE(sink.notices[2].action.isEmpty());

    // The fallback now opens, so the count staying at 3 shows that a success brings no notice.
    fake.answers = {{"https://service.local/", true}};
    run("zoommtg://x", QString("https://service.local/"));
    EXPECT_EQ(sink.notices.size(), 3);
}

TEST_F(Links, FeedbackForAPageThatIsGoneShowsNothing) {
    auto* page = new QObject();
    // QPointer turns null when its object is deleted, so the call receives a context that is
    // already gone. The address "portal" brings a notice when the page exists, as the test above
    // shows, so the empty list is due to the missing page.
    QPointer<QObject> context(page);
    delete page;
    const auto out = qvtest::runTask(LinkHandler::openWithFeedback(context, "portal"));
    ASSERT_TRUE(out.ok());
    EXPECT_TRUE(sink.notices.isEmpty());
}

// The native address is used only when the method is "os" and the address is not empty; the local
// one then becomes the fallback. In the other cases the local address comes first and has no
// fallback, as it would only repeat itself.
TEST(ClientLaunch, NativeClientFirstWithTheLocalAddressAsFallback) {
    const QString local = "https://10.1.2.3:8443/app";
    const struct {
        const char* name;
        std::optional<ClientLaunch> launch;
        ServiceLink expected;
    } cases[] = {
        {"native client", ClientLaunch{"os", "zoommtg://join?x=1"}, {"zoommtg://join?x=1", local}},
        {"empty native address", ClientLaunch{"os", ""}, {local, std::nullopt}},
        {"no native address", ClientLaunch{"os", std::nullopt}, {local, std::nullopt}},
        {"other method", ClientLaunch{"web", "zoommtg://join"}, {local, std::nullopt}},
        {"no client launch", std::nullopt, {local, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QuorvaneTenantAccess access;
        access.localURI.uri = QUrl(local).toString();
        access.clientLaunch = c.launch;
        const auto out = qvtest::runTask(fetchClientLaunch(access));
        ASSERT_TRUE(out.ok()) << out.errorText();
        EXPECT_EQ(out.value->url, c.expected.url);
        EXPECT_EQ(out.value->fallbackUrl, c.expected.fallbackUrl);
    }
}

} // namespace
