/*
 * Fans event payloads out to listeners from jobs posted to the Qt event queue. Adding a payload or
 * closing notes the ids of the listeners present at that moment; the posted job looks each id up
 * again, so a listener cancelled in between is skipped and one added in between does not get that
 * payload. Jobs run in posting order, so the end follows the payloads added before it.
 */
#include "app/rpc_client/event_channel.h"

#include <QMetaObject>

#include "runtime/async.h"

EventChannel::EventChannel() : context_(std::make_unique<QObject>()) {}

EventChannel::~EventChannel() = default;

template <class Fn> void EventChannel::later(Fn fn) {
    // Posted to our own context: a channel that is gone delivers nothing more.
    QMetaObject::invokeMethod(
        context_.get(),
        [fn = std::move(fn)]() { qv::guard(QStringLiteral("EventChannelDesktop"), fn); },
        Qt::QueuedConnection);
}

EventChannel::ListenerId EventChannel::listen(PayloadHandler onPayload, EndHandler onEnd) {
    const ListenerId id = ++lastId_;
    // The closing job may have fixed its ids already, so a late listener gets an end of its own.
    // It is not stored, so cancel() does not hold that end back.
    if (closed_) {
        later([onEnd] {
            if (onEnd)
                onEnd();
        });
        return id;
    }
    listeners_.push_back({id, std::move(onPayload), std::move(onEnd)});
    return id;
}

void EventChannel::cancel(ListenerId id) {
    std::erase_if(listeners_, [id](const Listener& l) { return l.id == id; });
}

const EventChannel::Listener* EventChannel::find(ListenerId id) const {
    for (const Listener& l : listeners_)
        if (l.id == id)
            return &l;
    return nullptr;
}

void EventChannel::close() {
    // Set before the job runs: add() drops payloads from here on, while those already queued still
    // go out.
    if (std::exchange(closed_, true))
        return;
    std::vector<ListenerId> ids;
    for (const Listener& l : listeners_)
        ids.push_back(l.id);
    later([this, ids] {
        for (ListenerId id : ids) {
            // Copied: the handler may cancel itself.
            const Listener* l = find(id);
            if (!l || !l->onEnd)
                continue;
            auto onEnd = l->onEnd;
            qv::guard(QStringLiteral("EventChannelDesktop end"), onEnd);
        }
        listeners_.clear();
    });
}

void EventChannel::add(Json payload) {
    if (closed_ || listeners_.empty())
        return;
    std::vector<ListenerId> ids;
    for (const Listener& l : listeners_)
        ids.push_back(l.id);
    later([this, ids, payload = std::move(payload)] {
        for (ListenerId id : ids) {
            const Listener* l = find(id);
            if (!l || !l->onPayload)
                continue;
            auto onPayload = l->onPayload;
            qv::guard(QStringLiteral("EventChannelDesktop event"), [&] { onPayload(payload); });
        }
    });
}
