// The refresh period of the pages, the one-off refresh, and the web-mode sign-in over HTTP.
#include <gtest/gtest.h>

#include <QNetworkProxyFactory>
#include <QTcpServer>
#include <QTcpSocket>

#include "app/providers/app_router_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/support/web_http.h"
#include "app/providers/web_authentication_provider.h"
#include "tests/support/app_harness.h"
#include "tests/support/fake_feature_holders.h"
#include "tests/support/log_capture.h"
#include "tests/support/loopback_http_server.h"

using namespace std::chrono_literals;

namespace {

TEST(PageRefresh, PeriodOfALabel) {
    struct Row {
        const char* label;
        std::chrono::milliseconds period;
    };
    const Row rows[] = {
        {"Off", 0ms},
        {"Auto", 30s},
        {"10s", 10s},
        {"30s", 30s},
        {"1m", 60s},
        {"20m", 20min},
        {"1h", 0ms},
        {"ss", 0ms},
        {"", 0ms},
        {"abc", 0ms},
        {"-5s", 0ms},
        {"0s", 0ms},
        {"s1s", 1s},
        {"auto", 0ms},
        {"99999999m", PageRefreshProvider::MAX_PERIOD},
        {"99999999999999999999s", 0ms},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PageRefreshProvider::periodOf(QString::fromLatin1(row.label)), row.period)
            << row.label;
}

class Refresh : public qvtest::AppTest {};

TEST_F(Refresh, LabelChangeNotifiesAndOneOffFetchFollowsThePage) {
    PageRefreshProvider& refresh = qv::get<PageRefreshProvider>();
    EXPECT_EQ(refresh.selectedRefreshPeriod(), QStringLiteral("Auto"));
    EXPECT_EQ(refresh.refreshPeriod(), 30s);
    qvtest::ChangeCount spy(&refresh);
    refresh.updateSelectedRefreshPeriod(QStringLiteral("5m"));
    EXPECT_EQ(refresh.refreshPeriod(), 5min);
    EXPECT_EQ(spy.count(), 1);

    qvtest::FakeFeatures fakes;
    qv::get<AppRouterProvider>().navigateTo(AppRoute::lumivoss, true);
    run(refresh.handleDurationZeroCase());
    EXPECT_EQ(fakes.of(ApplicationMode::lumivoss).refreshes, 1);
    qv::get<AppRouterProvider>().navigateTo(AppRoute::signin, true);
    run(refresh.handleDurationZeroCase());
    EXPECT_EQ(fakes.of(ApplicationMode::lumivoss).refreshes, 1);

    // The access page's fetch fails without a link: only logged.
    qv::get<AppRouterProvider>().navigateTo(AppRoute::pellatineAccess, true);
    link();
    engine->failWith("get_nodes_list", "generic", Json{{"error", "no lists"}});
    const auto out = run(refresh.handleDurationZeroCase());
    EXPECT_TRUE(out.ok());
    EXPECT_TRUE(logged("Exception on updating node list "));
}

// --- web mode ------------------------------------------------------------------------------------

// A one-request-per-connection HTTP server on the loopback address.
class TinyHttpServer : public QObject {
public:
    using Request = qvtest::HttpRequest;
    struct Response {
        int status = 200;
        QByteArray body;
    };

    TinyHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/app/index.html").arg(server_.serverPort()));
    }

    Response next;
    QByteArray nextLocation; // a Location header when not empty
    std::vector<Request> received;

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const std::optional<Request> request = qvtest::wholeHttpRequest(buffer);
        if (!request)
            return;
        buffers_.remove(socket);
        received.push_back(*request);
        QByteArray reply =
            "HTTP/1.1 " + QByteArray::number(next.status) +
            " X\r\nContent-Type: application/json\r\nConnection: close\r\n" +
            (nextLocation.isEmpty() ? QByteArray() : "Location: " + nextLocation + "\r\n") +
            "Content-Length: " + QByteArray::number(next.body.size()) + "\r\n\r\n" + next.body;
        socket->write(reply);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
};

class WebMode : public qvtest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        WebHttp::setModuleFolder(QStringLiteral(QV_BINARY_DIR));
        ASSERT_TRUE(WebAuthenticationProvider::setBaseUrl(server.url()));
    }
    void TearDown() override {
        WebAuthenticationProvider::setBaseUrl(std::nullopt);
        AppTest::TearDown();
    }
    WebAuthenticationProvider& web() { return qv::get<WebAuthenticationProvider>(); }
    LoginResult login(const char* name = "admin") {
        const auto out = run(web().login(QString::fromLatin1(name), QStringLiteral("pa\"ss wörd")));
        EXPECT_TRUE(out.ok());
        return out.value.value_or(LoginResult{});
    }

    TinyHttpServer server;
};

TEST_F(WebMode, LoginAnswers) {
    struct Row {
        int status;
        QByteArray body;
        bool success;
        const char* message;
    };
    const Row rows[] = {
        {401, R"({"message":"Account locked"})", false, "Account locked"},
        {401, "{}", false, "Invalid username or password"},
        {500, "<html>oops</html>", false, "Connection error. Please try again."},
        // Nested beyond the limit, before another key: refused before it is built.
        {401, R"({"a":)" + QByteArray(100000, '[') + QByteArray(100000, ']') + R"(,"message":"x"})",
         false, "Connection error. Please try again."},
        {200, "{}", true, nullptr},
    };
    for (const Row& row : rows) {
        server.next = {row.status, row.body};
        qvtest::ChangeCount spy(&web());
        bool loadingSeen = false;
        auto probe = QObject::connect(&web(), &WebAuthenticationProvider::changed, &web(),
                                      [&] { loadingSeen = loadingSeen || web().isLoading(); });
        const LoginResult result = login();
        QObject::disconnect(probe);
        EXPECT_EQ(result.success, row.success) << row.status;
        EXPECT_EQ(result.message,
                  row.message ? std::optional(QString::fromUtf8(row.message)) : std::nullopt);
        EXPECT_EQ(spy.count(), 2);
        EXPECT_TRUE(loadingSeen);
        EXPECT_FALSE(web().isLoading());
        EXPECT_EQ(web().isAuthenticated(), row.success);
    }
    EXPECT_EQ(web().username(), QStringLiteral("admin"));
    const auto& request = server.received.back();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/login");
    EXPECT_EQ(request.headers.value("content-type"), "application/json");
    EXPECT_EQ(json::parse(QString::fromUtf8(request.body)),
              (Json{{"username", "admin"}, {"password", "pa\"ss wörd"}}));

    // A failed sign-in leaves the signed-in state as it was.
    server.next = {401, "{}"};
    login("someone-else");
    EXPECT_TRUE(web().isAuthenticated());
    EXPECT_EQ(web().username(), QStringLiteral("admin"));
}

TEST_F(WebMode, ARedirectIsAFailedSignInAndTheOtherServerHearsNothing) {
    TinyHttpServer elsewhere;
    for (int status : {301, 302, 307, 308}) {
        SCOPED_TRACE(status);
        server.next = {status, "{}"};
        server.nextLocation = elsewhere.url().resolved(QUrl("/collect")).toEncoded();
        const LoginResult result = login();
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.message, QStringLiteral("Connection error. Please try again."));
        EXPECT_FALSE(web().isAuthenticated());
    }
    EXPECT_EQ(server.received.size(), 4u);
    EXPECT_TRUE(elsewhere.received.empty());
}

TEST_F(WebMode, CurrentUserAndSignOut) {
    link();
    run(web().getAuthUserList());
    ASSERT_EQ(web().users().size(), 2u);
    server.next = {200, R"({"username":"operator"})"};
    run(web().getCurrentAuthUser());
    EXPECT_TRUE(web().isAuthenticated());
    EXPECT_EQ(web().currentUser()->username, QStringLiteral("operator"));
    EXPECT_EQ(server.received.back().path, "/api/me");
    EXPECT_EQ(server.received.back().headers.value("accept"), "application/json");

    server.next = {200, R"({"username":"nobody"})"};
    run(web().getCurrentAuthUser());
    EXPECT_TRUE(web().isAuthenticated());
    EXPECT_FALSE(web().currentUser());

    server.next = {500, "{}"};
    run(web().getCurrentAuthUser());
    EXPECT_FALSE(web().isAuthenticated());
    EXPECT_FALSE(web().username());

    server.next = {200, "{}"};
    run(web().getCurrentAuthUser());
    run(web().logout());
    EXPECT_EQ(server.received.back().path, "/api/logout");
    EXPECT_FALSE(web().isAuthenticated());
    EXPECT_FALSE(web().username());
}

TEST_F(WebMode, NoAddressNoRequest) {
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
    EXPECT_EQ(login().message, QStringLiteral("Connection error. Please try again."));
    run(web().getCurrentAuthUser());
    EXPECT_FALSE(web().isAuthenticated());
    run(web().logout());
    EXPECT_TRUE(server.received.empty());
}

TEST(WebModeAddress, OnlyHttpsOrLoopback) {
    EXPECT_TRUE(WebAuthenticationProvider::setBaseUrl(QUrl("https://zebn.example/")));
    EXPECT_TRUE(WebAuthenticationProvider::setBaseUrl(QUrl("http://localhost:8080/")));
    EXPECT_TRUE(WebAuthenticationProvider::setBaseUrl(QUrl("http://[::1]:8080/")));
    EXPECT_FALSE(WebAuthenticationProvider::setBaseUrl(QUrl("http://192.168.1.20/")));
    EXPECT_FALSE(WebAuthenticationProvider::baseUrl());
    EXPECT_FALSE(WebAuthenticationProvider::setBaseUrl(QUrl("file:///tmp/x")));
    // The refusal is logged without the user's name and password.
    qvtest::LogCapture log;
    EXPECT_FALSE(WebAuthenticationProvider::setBaseUrl(QUrl("http://alice:S3CRET@192.168.1.20/")));
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_TRUE(log.lines[0].contains("http://192.168.1.20/")) << log.lines[0].toStdString();
    EXPECT_FALSE(log.lines[0].contains("S3CRET"));
    EXPECT_FALSE(log.lines[0].contains("alice"));
    WebAuthenticationProvider::setBaseUrl(std::nullopt);
}

} // namespace
