#pragma once
// The web-mode pages' tests: the screen fixture with the web back end served from a loopback
// HTTP server through the holder's base address, the requests made by the build's web module.

#include <QNetworkProxyFactory>

#include "app/providers/support/web_http.h"
#include "app/providers/web_authentication_provider.h"
#include "tests/support/loopback_http_server.h"
#include "tests/support/screen_fixture.h"

namespace qvtest {

class WebPageTest : public ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        QNetworkProxyFactory::setUseSystemConfiguration(false);
        WebHttp::setModuleFolder(QStringLiteral(QV_BINARY_DIR));
        ASSERT_TRUE(WebAuthenticationProvider::setBaseUrl(backEnd.url()));
    }
    void TearDown() override {
        WebAuthenticationProvider::setBaseUrl(std::nullopt);
        ScreenTest::TearDown();
    }
    WebAuthenticationProvider& web() { return get<WebAuthenticationProvider>(); }
    // Until every request the back end heard is answered and the holder is done.
    bool waitForBackEnd(std::size_t requests) {
        return waitUntil([&] { return backEnd.received.size() >= requests && !web().isLoading(); });
    }

    LoopbackHttpServer backEnd;
};

} // namespace qvtest
