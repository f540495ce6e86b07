// The web mode's HTTP requests on QtNetwork, built as the module that WebHttp::load() finds.
// It sees only app/providers/support/web_http.h of the program.

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "app/providers/support/web_http.h"

namespace {

class QtWebHttp final : public WebHttp {
public:
    void send(const WebHttpRequest& request, Callback done) override {
        QNetworkRequest out(request.url);
        // The password goes only to the address that was accepted: a redirect is not followed.
        out.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
        if (!request.contentType.isEmpty())
            out.setHeader(QNetworkRequest::ContentTypeHeader,
                          QString::fromLatin1(request.contentType));
        if (!request.accept.isEmpty())
            out.setRawHeader("Accept", request.accept);
        QNetworkReply* reply = request.method == WebHttpRequest::Method::post
                                   ? network_.post(out, request.body)
                                   : network_.get(out);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply, done = std::move(done)] {
            reply->deleteLater();
            const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (status.isValid())
                done(WebHttpAnswer{status.toInt(), reply->readAll()});
            else
                done(std::nullopt);
        });
    }

private:
    // Deletes the replies still open when it goes, without their finished(): no callback then.
    QNetworkAccessManager network_;
};

} // namespace

extern "C" Q_DECL_EXPORT WebHttp* quorvane_web_http_create() {
    return new QtWebHttp;
}
