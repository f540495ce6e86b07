#pragma once
// An in-process transport whose other end is the test: it sees every line sent, hands lines to
// the receivers as the real line dispatch does, and ends the link on demand.

#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringList>

#include "runtime/completer.h"
#include "runtime/rpc_transport.h"
#include "shared/json.h"
#include "shared/link_lost_error.h"

namespace qvtest {

struct LinkProbe {
    QStringList sent;
    std::vector<RPCTransport::LineCallback> receivers;
    std::function<void()> disconnect;
    bool failStart = false;
    // The start waits for finishStart() (the link comes up when the test says so).
    bool deferStart = false;
    qv::Completer<bool> startGate;
    bool connected = false;
    bool stopped = false;
    int disconnects = 0;

    void deliver(const QString& line) {
        const auto copy = receivers;
        for (const auto& r : copy) {
            try {
                r(line);
            } catch (...) {
                ++deliveryErrors;
            }
        }
    }
    void deliver(const Json& envelope) { deliver(toQ(json::dump(envelope))); }
    // The service ends the link.
    void end() {
        connected = false;
        if (disconnects++ == 0 && disconnect)
            disconnect();
    }
    // The deferred start completes; its waiter resumes from the event queue.
    void finishStart() { startGate.complete(true); }
    Json sentEnvelope(int i) const { return json::parse(sent.at(i)); }
    QString reqId(int i) const { return toQ(sentEnvelope(i)["reqId"].get<std::string>()); }
    void reply(int i, const Json& data, const Json& errorClass = Json()) {
        Json e{{"reqId", reqId(i).toStdString()}, {"type", "procedure"}, {"data", data}};
        if (!errorClass.is_null())
            e["errorClass"] = errorClass;
        deliver(e);
    }
    void event(const Json& data) {
        deliver(Json{{"reqId", "e"}, {"type", "event"}, {"data", data}});
    }

    int deliveryErrors = 0;
};

class FakeTransport final : public RPCTransport {
public:
    explicit FakeTransport(std::shared_ptr<LinkProbe> probe) : probe_(std::move(probe)) {}
    ~FakeTransport() override {
        probe_->receivers.clear();
        probe_->disconnect = nullptr;
        // Like the real one: a start still waiting ends with the transport.
        probe_->startGate.fail(std::make_exception_ptr(LinkLostError()));
    }
    void onReceive(LineCallback callback) override { probe_->receivers.push_back(callback); }
    void onDisconnectFromServer(std::function<void()> callback) override {
        probe_->disconnect = std::move(callback);
    }
    QCoro::Task<> start() override {
        // The probe, not this, after the wait: the transport may be gone by then.
        std::shared_ptr<LinkProbe> probe = probe_;
        if (probe->failStart) {
            probe->end();
            throw RPCTransportConnectError();
        }
        if (probe->deferStart)
            co_await probe->startGate.wait();
        probe->connected = true;
    }
    bool send(const QString& line) override {
        if (!probe_->connected)
            return false;
        probe_->sent << line;
        return true;
    }
    void stop() override {
        probe_->receivers.clear();
        probe_->stopped = true;
        // Like the real one, the end follows from the event loop.
        std::weak_ptr<LinkProbe> weak = probe_;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak] {
                if (auto p = weak.lock())
                    p->end();
            },
            Qt::QueuedConnection);
    }

private:
    std::shared_ptr<LinkProbe> probe_;
};

} // namespace qvtest
