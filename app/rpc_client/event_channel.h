#pragma once
// Turns event lines into a stream of payloads (the compact JSON of each event's "data"). The
// stream ends when the link ends. Payloads and the end reach listeners through the event queue,
// in the order of arrival, never inside the line dispatch.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>
#include <QString>

#include "runtime/rpc_transport.h"

class EventChannelDesktop {
public:
    using PayloadHandler = std::function<void(const QString& payload)>;
    using EndHandler = std::function<void()>;
    using ListenerId = std::uint64_t;

    // Registers for every line; the owner calls close() when the link ends.
    explicit EventChannelDesktop(RPCTransport& transport);
    ~EventChannelDesktop();
    EventChannelDesktop(const EventChannelDesktop&) = delete;
    EventChannelDesktop& operator=(const EventChannelDesktop&) = delete;

    // A listener added after the end receives the end at once (through the queue).
    ListenerId listen(PayloadHandler onPayload, EndHandler onEnd);
    void cancel(ListenerId id);

    // Ends the stream; later calls do nothing.
    void close();

private:
    struct Listener {
        ListenerId id;
        PayloadHandler onPayload;
        EndHandler onEnd;
    };

    void handleRawEvent(const QString& line);
    const Listener* find(ListenerId id) const;
    template <class Fn> void later(Fn fn);

    std::unique_ptr<QObject> context_;
    std::vector<Listener> listeners_;
    ListenerId lastId_ = 0;
    bool closed_ = false;
};
