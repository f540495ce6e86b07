/*
 * Carries text lines between an RPC client and an engine session in the same process. start()
 * attaches the session, whose callbacks queue their work on context_, and send() queues lines the
 * other way under that session's id. Whether the engine or stop() ends the link, linkEnded()
 * passes the news on once. Both callbacks need to be registered before start(), because a failed
 * start reports the disconnect before it throws.
 */
#include "tools/service_sim/sim_transport.h"

#include <QMetaObject>

#include "runtime/async.h"
#include "runtime/logger.h"

namespace qv::sim {

SimTransport::SimTransport(SimEngine& engine) : engine_(&engine), context_(new QObject) {}

SimTransport::~SimTransport() {
    if (engine_ && session_)
        engine_->detach(session_);
}

void SimTransport::onReceive(LineCallback callback) {
    receivers_.push_back(std::move(callback));
}

void SimTransport::onDisconnectFromServer(std::function<void()> callback) {
    disconnect_ = std::move(callback);
}

QCoro::Task<> SimTransport::start() {
    // A transport starts once: a second call throws even after stop(), so each new attempt needs a
    // new object.
    if (started_ || !engine_)
        throw RPCTransportConnectError();
    started_ = true;
    QObject* ctx = context_.get();
    session_ = engine_->attach(
        [this, ctx](const QString& line) {
            QMetaObject::invokeMethod(
                ctx,
                [this, line] {
                    if (ended_ || stopped_)
                        return;
                    if (receivers_.empty())
                        logger().error(QStringLiteral("SimTransport: onReceive is not yet called"));
                    // Iterates over a copy because a receiver may call stop(), which clears
                    // receivers_ in the middle of the loop.
                    const auto receivers = receivers_;
                    for (const auto& fn : receivers)
                        qv::guard(QStringLiteral("SimTransport: received line"), [&] { fn(line); });
                },
                Qt::QueuedConnection);
        },
        [this, ctx] {
            // Cleared at once, so send() already refuses lines while the notification is still
            // queued.
            session_ = 0;
            QMetaObject::invokeMethod(
                ctx, [this] { linkEnded(); }, Qt::QueuedConnection);
        });
    if (!session_) {
        // like a pipe that is missing: the disconnect notification runs, then the start fails
        ended_ = true;
        if (disconnect_)
            qv::guard(QStringLiteral("SimTransport: disconnect"), disconnect_);
        throw RPCTransportConnectError();
    }
    co_return;
}

bool SimTransport::send(const QString& line) {
    if (!session_ || ended_ || !engine_) {
        logger().debug(QStringLiteral("SimTransport: not connected, ignoring send"));
        return false;
    }
    QPointer<SimEngine> engine = engine_;
    // The id is copied because stop() may zero session_ before the queued call runs.
    const SimEngine::SessionId session = session_;
    QMetaObject::invokeMethod(
        context_.get(),
        [engine, session, line] {
            if (engine)
                qv::guard(QStringLiteral("sim: request"),
                          [&] { engine->receiveLine(session, line); });
        },
        Qt::QueuedConnection);
    // True means the line was queued, not that the engine has handled it.
    return true;
}

void SimTransport::stop() {
    receivers_.clear();
    stopped_ = true;
    // Without a start there was no link, so no disconnect is reported.
    if (ended_ || !started_)
        return;
    if (engine_ && session_)
        engine_->detach(session_);
    session_ = 0;
    QMetaObject::invokeMethod(
        context_.get(), [this] { linkEnded(); }, Qt::QueuedConnection);
}

void SimTransport::linkEnded() {
    // The engine's end callback and stop() can both queue this call; the second one finds ended_
    // set.
    if (ended_)
        return;
    ended_ = true;
    session_ = 0;
    receivers_.clear();
    if (!disconnect_) {
        logger().error(QStringLiteral("SimTransport: onDisconnectFromServer is not yet called"));
        return;
    }
    qv::guard(QStringLiteral("SimTransport: disconnect"), disconnect_);
}

RPCTransportFactory SimTransport::factory(SimEngine& engine) {
    QPointer<SimEngine> e = &engine;
    return [e]() -> std::unique_ptr<RPCTransport> {
        if (!e)
            throw RPCTransportConnectError();
        return std::make_unique<SimTransport>(*e);
    };
}

} // namespace qv::sim
