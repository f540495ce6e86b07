#pragma once
// The web mode's HTTP requests. They are made on QtNetwork by a module of their own
// (app/web_http/), loaded on the first request, so that the program does not load QtNetwork and
// its libraries at every start for a mode that is rarely used. This header is all the module
// sees of the program: declarations and inline code only.

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QString>
#include <QUrl>

struct WebHttpRequest {
    enum class Method { get, post };
    Method method = Method::get;
    QUrl url;
    QByteArray body;        // sent with a post
    QByteArray contentType; // none when empty
    QByteArray accept;      // none when empty
};

struct WebHttpAnswer {
    int status = 0;
    QByteArray body;
};

class WebHttp {
public:
    // Runs on the main thread with the answer, or with none when no HTTP answer came (no
    // connection, no status line). Redirects are not followed. Never runs once this is gone.
    using Callback = std::function<void(std::optional<WebHttpAnswer>)>;

    virtual ~WebHttp() = default;
    virtual void send(const WebHttpRequest& request, Callback done) = 0;

    // The module's implementation, or nullptr (with one error log line) when it cannot be loaded.
    // It is looked for only beside the program: <bin>/../lib/quorvane-zebn/ when installed,
    // <bin>/ in the build tree, and the folder of setModuleFolder().
    static std::unique_ptr<WebHttp> load();
    // Tests: a folder looked in first; the module is then looked for again.
    static void setModuleFolder(std::optional<QString> folder);
};

// The module's file and the one function it exports.
inline constexpr char WEB_HTTP_MODULE[] = "web-http.so";
inline constexpr char WEB_HTTP_FACTORY[] = "quorvane_web_http_create";
using WebHttpFactory = WebHttp* (*)();
