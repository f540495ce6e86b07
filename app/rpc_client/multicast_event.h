#pragma once
// A multicast event: subscribers are called synchronously, in subscription order, each on its
// own, so that one that throws does not keep the event from those after it.

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <QString>

#include "runtime/async.h"

namespace qv {

template <class T> class MulticastEvent {
public:
    using Handler = std::function<void(const T&)>;
    using Id = std::uint64_t;

    Id subscribe(Handler handler) {
        const Id id = ++lastId_;
        subscribers_.push_back({id, std::move(handler)});
        return id;
    }

    void unsubscribe(Id id) {
        std::erase_if(subscribers_, [id](const Subscriber& s) { return s.id == id; });
    }

    void clear() { subscribers_.clear(); }

    std::size_t subscriberCount() const { return subscribers_.size(); }

    void broadcast(const T& args) const {
        // A subscriber may subscribe or unsubscribe others while we are at it.
        const auto snapshot = subscribers_;
        for (const Subscriber& s : snapshot) {
            if (!subscribed(s.id))
                continue;
            try {
                s.handler(args);
            } catch (...) {
                reportUnhandled(QStringLiteral("event subscriber"), std::current_exception());
            }
        }
    }

private:
    struct Subscriber {
        Id id;
        Handler handler;
    };

    bool subscribed(Id id) const {
        for (const Subscriber& s : subscribers_)
            if (s.id == id)
                return true;
        return false;
    }

    std::vector<Subscriber> subscribers_;
    Id lastId_ = 0;
};

} // namespace qv
