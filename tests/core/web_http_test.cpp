// The web mode's HTTP module: the build's module loaded and talking to a loopback server, and
// sign-in failing as a lost connection does when the module cannot be loaded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QNetworkProxyFactory>
#include <QThread>

#include "app/providers/support/web_http.h"
#include "app/providers/web_authentication_provider.h"
#include "tests/support/app_harness.h"
#include "tests/support/loopback_http_server.h"

namespace {

// Each test has its own loopback server. The module folder, the working directory and the
// provider's base URL belong to the whole process and not to the fixture, so TearDown puts all
// three back before another test runs.
class WebHttpModule : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // With the system's proxy settings in force, a request to the loopback server could go
        // through a proxy, and the result would depend on the machine.
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        WebHttp::setModuleFolder(QStringLiteral(QV_BINARY_DIR));
    }
    void TearDown() override {
        // A test may have moved into a temporary folder whose object is destroyed by now, so the
        // process must not stay there.
        QDir::setCurrent(startDir);
        WebHttp::setModuleFolder(QStringLiteral(QV_BINARY_DIR));
        WebAuthenticationProvider::setBaseUrl(std::nullopt);
        AppTest::TearDown();
    }

    // The answer the callback was given; the test fails when it was not called in time.
    static std::optional<WebHttpAnswer> exchange(WebHttp& http, WebHttpRequest request) {
        bool called = false;
        bool onMainThread = false;
        std::optional<WebHttpAnswer> answer;
        http.send(request, [&](std::optional<WebHttpAnswer> a) {
            called = true;
            // The thread that owns the application object counts as the main thread; callers rely
            // on being called back there.
            onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
            answer = std::move(a);
        });
        // A null answer can mean a failed exchange or a callback that never ran. This check tells
        // the two apart, so callers may read null as a failed exchange.
        EXPECT_TRUE(qvtest::pumpUntil([&] { return called; }));
        EXPECT_TRUE(onMainThread);
        return answer;
    }

    qvtest::LoopbackHttpServer backEnd;
    // Read while the fixture is constructed, before a test body can change the directory.
    const QString startDir = QDir::currentPath();
};

TEST_F(WebHttpModule, GetAndPostReachTheServer) {
    const std::unique_ptr<WebHttp> http = WebHttp::load();
    ASSERT_TRUE(http);
    using Method = WebHttpRequest::Method;
    // The second row's 401 shows that an error status is still an answer with a body, not a failed
    // exchange. Fields left empty are checked too: a default Accept header added to the post would
    // fail its row.
    const struct {
        Method method;
        const char* path;
        QByteArray body;
        QByteArray contentType;
        QByteArray accept;
        int status;
        QByteArray answer;
        const char* heardMethod;
    } rows[] = {
        {Method::get, "/api/me", {}, {}, "application/json", 200, R"({"username":"admin"})", "GET"},
        {Method::post,
         "/api/login",
         R"({"username":"admin"})",
         "application/json",
         {},
         401,
         R"({"message":"no"})",
         "POST"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path);
        backEnd.answer(row.path, row.status, row.answer);
        // The row's path starts with a slash, so resolving it keeps the server's scheme, host and
        // port and replaces just the path.
        const WebHttpRequest request{row.method,
                                     backEnd.url().resolved(QUrl(QString::fromLatin1(row.path))),
                                     row.body, row.contentType, row.accept};
        const std::optional<WebHttpAnswer> answer = exchange(*http, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        EXPECT_EQ(answer->body, row.answer);
        ASSERT_FALSE(backEnd.received.empty());
        const qvtest::HttpRequest& heard = backEnd.received.back();
        EXPECT_EQ(heard.method, row.heardMethod);
        EXPECT_EQ(heard.path, row.path);
        EXPECT_EQ(heard.body, row.body);
        EXPECT_EQ(heard.headers.value("content-type"), row.contentType);
        EXPECT_EQ(heard.headers.value("accept"), row.accept);
    }
    // One request per row: a retry or an extra request would make the count larger than two.
    EXPECT_EQ(backEnd.received.size(), std::size(rows));
}

TEST_F(WebHttpModule, NoServerIsNoAnswer) {
    const std::unique_ptr<WebHttp> http = WebHttp::load();
    ASSERT_TRUE(http);
    QUrl closed;
    {
        // The inner scope ends this server while its URL is kept, which leaves an address that was
        // valid a moment ago and has no listener now.
        qvtest::LoopbackHttpServer gone;
        closed = gone.url();
    }
    WebHttpRequest get;
    get.url = closed;
    EXPECT_FALSE(exchange(*http, get));
}

TEST_F(WebHttpModule, NoCallbackOnceItIsGone) {
    std::unique_ptr<WebHttp> http = WebHttp::load();
    ASSERT_TRUE(http);
    // The answer is held back so that the request is still open when the object is destroyed.
    backEnd.hold();
    WebHttpRequest get;
    get.url = backEnd.url().resolved(QUrl(QStringLiteral("/api/me")));
    bool called = false;
    http->send(get, [&](std::optional<WebHttpAnswer>) { called = true; });
    // Without this wait the object could go before the request was sent, and the test would no
    // longer cover a request under way.
    ASSERT_TRUE(qvtest::pumpUntil([&] { return backEnd.received.size() == 1; }));
    http.reset();
    // Released only after the reset, and the events are then worked off, so a late answer gets its
    // chance to reach the callback.
    backEnd.release();
    qvtest::pumpUntilIdle();
    EXPECT_FALSE(called);
}

// Whatever keeps the module from loading, sign-in reads as a lost connection, the other requests
// as today, one error line says why for each place looked in, and the server hears nothing. The
// places are the set folder and two beside the program; the working directory is never one.
TEST_F(WebHttpModule, UnloadableModuleIsAConnectionError) {
    const QString module = QString::fromLatin1(WEB_HTTP_MODULE);
    const QString built = QStringLiteral(QV_BINARY_DIR "/") + module;
    const struct {
        const char* name;
        // Puts the unusable file at the path the loader will try; the first row leaves the folder
        // empty. The reason is a fragment of the logged text: the dynamic linker's wording in two
        // rows, the name of the symbol not found in the third.
        std::function<void(const QString& path)> make;
        const char* why;
    } rows[] = {
        {"missing", [](const QString&) {}, "No such file"},
        {"not a library",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(4096, 'x'));
         },
         "invalid ELF header"},
        {"a library without the factory",
         [](const QString& path) {
             // A real shared library, so opening it works and the failure comes from looking up
             // the factory.
             ASSERT_TRUE(QFile::link(QStringLiteral(QV_BINARY_DIR "/libqv_base.so"), path));
         },
         "quorvane_web_http_create"},
    };
    const QString bin = QCoreApplication::applicationDirPath();
    // Spelled as the log is expected to spell them: cleanPath folds the "..", so a program in
    // /a/bin gives /a/lib/quorvane-zebn/ and the module's name.
    const QStringList besideProgram = {
        QDir::cleanPath(bin + QStringLiteral("/../lib/quorvane-zebn/") + module),
        bin + QLatin1Char('/') + module};
    ASSERT_TRUE(QFile::exists(built));
    qvtest::TempDir cwd;
    // A working module lies in the working directory as bait. If the search looked there, sign-in
    // would reach the server and the final check would fail.
    ASSERT_TRUE(QFile::link(built, cwd.file(module)));
    ASSERT_TRUE(QDir::setCurrent(cwd.path()));
    ASSERT_TRUE(WebAuthenticationProvider::setBaseUrl(backEnd.url()));
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        qvtest::TempDir folder;
        row.make(folder.file(module));
        WebHttp::setModuleFolder(folder.path());
        WebAuthenticationProvider& web = qv::get<WebAuthenticationProvider>();
        // Cleared for each row, so that the count below covers this row's calls alone.
        log->lines.clear();

        const auto login = run(web.login(QStringLiteral("admin"), QStringLiteral("secret")));
        ASSERT_TRUE(login.ok()) << login.errorText();
        EXPECT_FALSE(login.value->success);
        EXPECT_EQ(login.value->message, QStringLiteral("Connection error. Please try again."));
        EXPECT_TRUE(run(web.getCurrentAuthUser()).ok());
        EXPECT_TRUE(run(web.logout()).ok());
        EXPECT_FALSE(web.isAuthenticated());
        EXPECT_FALSE(web.isLoading());

        const QStringList errors = log->startingWith(QStringLiteral("[E]"));
        // Three calls, three lines: login, the user query and logout each report the failed load.
        // It is an ASSERT because the first line is indexed next.
        ASSERT_EQ(errors.size(), 3) << log->lines.join(u'\n').toStdString();
        EXPECT_TRUE(
            errors[0].contains(QStringLiteral("The web sign-in module could not be loaded")));
        EXPECT_TRUE(errors[0].contains(folder.file(module))) << errors[0].toStdString();
        EXPECT_TRUE(errors[0].contains(QString::fromLatin1(row.why))) << errors[0].toStdString();
        for (const QString& place : besideProgram)
            EXPECT_TRUE(errors[0].contains(place + QStringLiteral(": "))) << place.toStdString();
        EXPECT_FALSE(errors[0].contains(cwd.path())) << errors[0].toStdString();
    }
    EXPECT_TRUE(backEnd.received.empty());
}

} // namespace
