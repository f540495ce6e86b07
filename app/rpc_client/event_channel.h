#pragma once
// The stream of event payloads (each event's "data", as JSON) that the client hands in. The
// stream ends when the link ends. Payloads and the end reach listeners through the event queue,
// in the order of arrival, never inside the line dispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "shared/json.h"

class EventChannel {
public:
    using PayloadHandler = std::function<void(const Json& payload)>;
    using EndHandler = std::function<void()>;
    using ListenerId = std::uint64_t;

    // Open until the owner calls close() at the end of the link.
    EventChannel();
    ~EventChannel();
    EventChannel(const EventChannel&) = delete;
    EventChannel& operator=(const EventChannel&) = delete;

    // A listener added after the end receives the end at once (through the queue).
    ListenerId listen(PayloadHandler onPayload, EndHandler onEnd);
    void cancel(ListenerId id);

    // One event's payload for every listener; nothing once the stream has ended.
    void add(Json payload);

    // Ends the stream; later calls do nothing.
    void close();

private:
    struct Listener {
        ListenerId id;
        PayloadHandler onPayload;
        EndHandler onEnd;
    };

    const Listener* find(ListenerId id) const;
    template <class Fn> void later(Fn fn);

    std::unique_ptr<QObject> context_;
    std::vector<Listener> listeners_;
    ListenerId lastId_ = 0;
    bool closed_ = false;
};
