#pragma once
// A small HTTP server on the loopback address for the web mode's back end: it answers each path
// with what the test set (or holds the answers until released), one request per connection, and
// keeps every request and the number of connections it saw. Users link Qt6::Network themselves
// (the product code does not) and point WebHttp::setModuleFolder at the build folder.

#include <map>
#include <optional>
#include <vector>

#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace qvtest {

struct HttpRequest {
    QByteArray method;
    QByteArray path;
    QMap<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
};

// The request once the buffer holds all of it (its head and Content-Length bytes of body).
inline std::optional<HttpRequest> wholeHttpRequest(const QByteArray& buffer) {
    const qsizetype end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return std::nullopt;
    HttpRequest request;
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> first = lines.front().trimmed().split(' ');
    request.method = first.value(0);
    request.path = first.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] =
                lines[i].mid(colon + 1).trimmed();
    }
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    if (buffer.size() < end + 4 + length)
        return std::nullopt;
    request.body = buffer.mid(end + 4, length);
    return request;
}

class LoopbackHttpServer : public QObject {
public:
    using Request = HttpRequest;
    struct Response {
        int status = 200;
        QByteArray body = "{}";
    };

    LoopbackHttpServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    // The address the pages are served from.
    QUrl url() const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server_.serverPort()));
    }
    // The answer to every later request for the path.
    void answer(const QByteArray& path, int status, const QByteArray& body) {
        answers_[path] = Response{status, body};
    }
    // Requests are kept unanswered until release().
    void hold() { holding_ = true; }
    void release() {
        holding_ = false;
        const auto waiting = std::move(waiting_);
        waiting_.clear();
        for (const auto& [socket, path] : waiting)
            if (socket)
                reply(socket, path);
    }
    std::vector<QByteArray> paths() const {
        std::vector<QByteArray> out;
        for (const Request& r : received)
            out.push_back(r.path);
        return out;
    }

    std::vector<Request> received;
    int connections = 0;

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers_[socket];
        buffer += socket->readAll();
        const std::optional<Request> request = wholeHttpRequest(buffer);
        if (!request)
            return;
        buffers_.remove(socket);
        received.push_back(*request);
        if (holding_)
            waiting_.emplace_back(QPointer<QTcpSocket>(socket), request->path);
        else
            reply(socket, request->path);
    }

    void reply(QTcpSocket* socket, const QByteArray& path) {
        const auto found = answers_.find(path);
        const Response response = found != answers_.end() ? found->second : Response{404, "{}"};
        socket->write("HTTP/1.1 " + QByteArray::number(response.status) +
                      " X\r\nContent-Type: application/json\r\nConnection: close\r\n"
                      "Content-Length: " +
                      QByteArray::number(response.body.size()) + "\r\n\r\n" + response.body);
        socket->disconnectFromHost();
    }

    QTcpServer server_;
    QMap<QTcpSocket*, QByteArray> buffers_;
    std::map<QByteArray, Response> answers_;
    bool holding_ = false;
    std::vector<std::pair<QPointer<QTcpSocket>, QByteArray>> waiting_;
};

} // namespace qvtest
