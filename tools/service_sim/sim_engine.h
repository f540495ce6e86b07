#pragma once
// The simulated service: reads request envelopes, answers them from its in-memory state, sends
// the three real-time events, and can be scripted by tests and scenarios. It speaks raw JSON only,
// with the keys spelled as the wire has them. Front ends (the in-process transport, the socket
// server) attach one link at a time and hand it every received line.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "runtime/scheduler.h"
#include "shared/json.h"
#include "tools/service_sim/sim_state.h"
#include "tools/service_sim/sim_view_texts.h"

namespace qv::sim {

using namespace std::chrono_literals;

// What a handler answers: the data object, and the error class when it is an error reply.
struct SimReply {
    Json data = Json::object();
    std::optional<std::string> errorClass;
    // Run once the reply has been sent (or delayed), a held one's when it is released: events
    // that follow the answer.
    std::vector<std::function<void()>> after;
    // Data of one key whose value is read from the state as it is sent, not copied: a scenario's
    // long list is megabytes. The reply is written at once, so the state cannot change first.
    // Its text is kept until the value changes.
    std::string viewKey;
    const Json* view = nullptr;
    // Or the value's text, made for this reply.
    std::shared_ptr<const QString> viewText;

    static SimReply ok(Json data = Json::object());
    static SimReply okView(std::string key, const Json& value);
    static SimReply okView(std::string key, const Json&& value) = delete;
    static SimReply okText(std::string key, std::shared_ptr<const QString> text);
    // A refusal of the platform: {"platform_code": code} and a message when given.
    static SimReply platform(const char* code, const QString& message = {});
    // An error of the service itself with its numeric code.
    static SimReply sdk(int code, const QString& message);
    static SimReply generic(const QString& error, const QString& stack = {});
};

// Numeric codes of the service's own errors.
namespace sdk_code {
constexpr int internal_error = 1010;
constexpr int connectivity_error = 1040;
constexpr int protocol_error = 2000;
constexpr int permission_error = 3020;
} // namespace sdk_code

// A line as it goes out: its text is head, then the kept text body (when there is one), then
// tail. A long list's kept text goes to the link as it is, not copied into each reply.
struct SimLine {
    QString head;
    std::shared_ptr<const QString> body;
    QString tail;

    QString joined() const;
};

// One request as the interface sent it.
struct SimRequest {
    QString reqId;
    QString procedure;
    Json data;
};

class SimEngine : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<SimReply(SimEngine&, const Json& data)>;
    using LineSink = std::function<void(const QString& line)>;
    using PiecesSink = std::function<void(const SimLine& line)>;
    using CloseFn = std::function<void()>;
    using SessionId = std::uint64_t;

    explicit SimEngine(QObject* parent = nullptr);
    ~SimEngine() override;

    SimState& state() { return state_; }
    const SimState& state() const { return state_; }

    // Every procedure the service answers, in the vocabulary's order.
    static const QStringList& procedureNames();
    // The procedures the interface sends (the others have a reply but no request).
    static const QStringList& sentProcedureNames();

    // --- the link ------------------------------------------------------------------------------
    // A front end attaches the link it has just opened; the previous one, if any, is closed.
    // Returns 0 (and attaches nothing) while connections are refused. A front end that gives
    // a pieces sink gets every line through it instead, in its pieces.
    SessionId attach(LineSink sink, CloseFn close, PiecesSink pieces = {});
    // The front end's link went away (idempotent; stale ids are ignored).
    void detach(SessionId session);
    bool connected() const { return session_.id != 0; }
    SessionId currentSession() const { return session_.id; }
    // One line received on the link of the given session.
    void receiveLine(SessionId session, const QString& line);
    // True while connections are refused; front ends watch it through onRefusingChanged.
    bool refusing() const { return refusing_; }
    void onRefusingChanged(std::function<void(bool refusing)> fn);

    // --- what the interface sent (tests) -------------------------------------------------------
    const std::vector<SimRequest>& received() const { return received_; }
    std::vector<SimRequest> receivedFor(const QString& procedure) const;
    void clearReceived() { received_.clear(); }
    void onRequest(std::function<void(const SimRequest&)> fn) {
        requestObservers_.push_back(std::move(fn));
    }
    // Number of lines that could not be read as a request (malformed JSON, no "reqId", ...).
    int rejectedLines() const { return rejectedLines_; }

    // --- scripting
    // --------------------------------------------------------------------------------- Replies to
    // the procedure ("" = every procedure) are kept back until released.
    void hold(const QString& procedure = {});
    // Sends the kept-back replies of the procedure ("" = all) and stops holding it.
    void release(const QString& procedure = {});
    std::size_t heldCount() const { return held_.size(); }
    // The next `times` requests of the procedure (-1 = every one) get this error reply instead
    // of their answer; errorClass may be any text, even one the interface does not know.
    void failWith(const QString& procedure, const QString& errorClass, Json data, int times = -1);
    // Replies to the procedure ("" = default for all) leave after this delay.
    void setReplyDelay(qv::Millis delay, const QString& procedure = {});
    // Replaces the answer of a procedure entirely.
    void overrideHandler(const QString& procedure, Handler handler);

    void pushEvent(const Json& data);
    void pushRouteStatus(std::int64_t routeId, const QString& status);
    void pushTokenStatus(bool valid);
    void pushDataConsumption(const QString& threshold, double monthlyPercent, double dailyPercent,
                             const QString& message, bool isDaily);
    // Sends a line exactly as given (no envelope).
    void sendRawLine(const QString& line);
    void sendMalformedLine();
    // An event line of about this many code units, of a type the interface does not know.
    void sendOverlongLine(qsizetype codeUnits);
    // Ends the current link, as a crashing or restarting service would.
    void closeLink();
    // Refuses new links for this long (the current one is left alone); zero stops refusing.
    void refuseConnections(qv::Millis duration);

    // Build identifier answered by get_service_info.
    void setBuildId(const QString& id) { state_.buildId = id; }
    // How long a route takes for each step (pending start to active, pending stop to inactive).
    void setRouteDelay(qv::Millis delay) { routeDelay_ = delay; }
    qv::Millis routeDelay() const { return routeDelay_; }
    // Manual: routes started or stopped from now on stay pending until setRouteStatus moves
    // them, so a test sees every step for as long as it likes.
    void setManualRouteSteps(bool manual) { manualRouteSteps_ = manual; }
    // Run at every new link (scenarios use it to act some time after the interface connects).
    void onConnected(std::function<void(SimEngine&)> fn) { connectHooks_.push_back(std::move(fn)); }

    // --- route life (handlers and scripts) ---------------------------------------------------
    // Adds a route in PENDING_START (event after the reply) that becomes active after the delay.
    std::int64_t startRoute(Json route, SimReply& reply, const QString& feature);
    // Adds a route that is already active (scenarios).
    std::int64_t addActiveRoute(Json route);
    // PENDING_STOP now, ROUTE_INACTIVE after the delay.
    void stopRoute(std::int64_t id, SimReply& reply);
    void restartRoute(std::int64_t id, SimReply& reply);
    // Sets the status, records it, and sends the event.
    void setRouteStatus(std::int64_t id, const QString& status);
    // The route loses its link and reconnects: `attempts` waits of `delay`, then active again
    // (or MAX_ATTEMPTS_REACHED when `recovers` is false).
    void startReconnection(std::int64_t id, int attempts, qv::Millis delay, bool recovers = true);
    // The route is reconnecting, its last attempt at `lastAttemptAt` and the next one `delay`
    // after it, and stays so until setRouteStatus moves it on.
    void holdReconnection(std::int64_t id, qv::Millis delay, const QString& lastAttemptAt);
    // The wire object of get_auto_reconnect_status for a route.
    Json reconnectStatus(std::int64_t id) const;
    // Nodes for the hops of a constraint (a tunnel route has no exit hop); an error reply when
    // one cannot be met.
    std::optional<SimReply> pickNodes(const Json& constraint, Json& route);

    // Runs fn after delay on the scheduler; cancelled when the engine goes.
    qv::TimerId after(qv::Millis delay, std::function<void()> fn);
    void cancel(qv::TimerId id);

    void appendActionLog(const char* action, const char* level, const char* status,
                         const Json& route, const char* mode);

    // Makes the texts of the state's lists ahead of their first request (a service keeps its
    // data ready); the lists must not change meanwhile.
    void prepareListTexts();

private:
    struct Session {
        SessionId id = 0;
        LineSink sink;
        CloseFn close;
        PiecesSink pieces;
    };
    struct HeldReply {
        SessionId session;
        QString procedure;
        SimLine line;
        // The events that follow the answer follow it when it is released.
        std::vector<std::function<void()>> after;
    };
    struct Failure {
        QString errorClass;
        Json data;
        int times;
    };
    struct Reconnect {
        int attempts = 0;
        int current = 0;
        qv::Millis delay{0};
        bool recovers = true;
        QString lastAttemptAt;
    };

    void handleRequest(SessionId session, const Json& envelope);
    void reply(SessionId session, const QString& reqId, const QString& procedure, SimReply r);
    void send(SessionId session, const SimLine& line);
    void send(SessionId session, const QString& line) { send(session, SimLine{line, {}, {}}); }
    void reconnectStep(std::int64_t id);
    void cancelRouteTimer(std::int64_t id);
    void logRejected(const QString& why, const QString& line);
    void registerHandlers();

    SimState state_;
    ViewTexts viewTexts_;
    std::map<QString, Handler> handlers_;
    Session session_;
    SessionId nextSession_ = 0;
    bool refusing_ = false;
    qv::TimerId refuseTimer_ = 0;
    std::vector<std::function<void(bool)>> refusingObservers_;
    std::vector<SimRequest> received_;
    std::vector<std::function<void(const SimRequest&)>> requestObservers_;
    std::vector<std::function<void(SimEngine&)>> connectHooks_;
    int rejectedLines_ = 0;

    std::set<QString> holding_;
    bool holdingAll_ = false;
    std::deque<HeldReply> held_;
    std::map<QString, Failure> failures_;
    std::map<QString, qv::Millis> replyDelays_;
    qv::Millis defaultReplyDelay_{0};
    qv::Millis routeDelay_{1500};
    bool manualRouteSteps_ = false;

    std::map<std::int64_t, qv::TimerId> routeTimers_;
    std::map<std::int64_t, Reconnect> reconnects_;
    std::set<qv::TimerId> timers_;
    qv::Scheduler* timerScheduler_ = nullptr;
    int autoPick_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Handler tables of the procedure families (handlers_*.cpp).
void registerRouteHandlers(std::map<QString, SimEngine::Handler>& table);
void registerAuthHandlers(std::map<QString, SimEngine::Handler>& table);
void registerSettingsHandlers(std::map<QString, SimEngine::Handler>& table);
void registerRuleHandlers(std::map<QString, SimEngine::Handler>& table);

} // namespace qv::sim
