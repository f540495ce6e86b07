#pragma once
// A raw link to the engine: lines in and out as the wire carries them, no transport in between.

#include <vector>

#include <QString>
#include <QUuid>

#include "shared/json.h"
#include "tools/service_sim/sim_engine.h"

namespace qvtest {

class RawLink {
public:
    explicit RawLink(qv::sim::SimEngine& engine) : engine_(engine) {
        session_ = engine.attach([this](const QString& line) { lines.push_back(line); },
                                 [this] { ++closes; });
    }

    // Sends one request; returns the id it went with.
    QString send(const QString& procedure, const Json& data) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Json envelope{{"reqId", toStd(id)},
                            {"type", "procedure"},
                            {"procedure", toStd(procedure)},
                            {"data", data}};
        sendLine(toQ(json::dump(envelope)));
        return id;
    }
    void sendLine(const QString& line) { engine_.receiveLine(session_, line); }

    // The reply envelope for a request id, or null when none came.
    Json replyTo(const QString& id) const {
        for (const QString& l : lines) {
            Json j = json::parse(l); // not const: returned without a copy of a long list
            if (j.value("type", "") == "procedure" && j.value("reqId", "") == toStd(id))
                return j;
        }
        return Json();
    }
    // Sends and returns the reply envelope (the engine answers at once unless scripted).
    Json call(const QString& procedure, const Json& data = Json::object()) {
        return replyTo(send(procedure, data));
    }
    std::vector<Json> events() const {
        std::vector<Json> out;
        for (const QString& l : lines) {
            const Json j = json::parse(l);
            if (j.value("type", "") == "event")
                out.push_back(j["data"]);
        }
        return out;
    }
    // The statuses of the route events in arrival order.
    std::vector<std::string> routeStatuses(std::int64_t routeId) const {
        std::vector<std::string> out;
        for (const Json& e : events())
            if (e.value("type", "") == "UserRouteStatus" && e.value("routeId", -1) == routeId)
                out.push_back(e["status"].get<std::string>());
        return out;
    }

    qv::sim::SimEngine::SessionId session() const { return session_; }
    std::vector<QString> lines;
    int closes = 0;

private:
    qv::sim::SimEngine& engine_;
    qv::sim::SimEngine::SessionId session_ = 0;
};

} // namespace qvtest
