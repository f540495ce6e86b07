/*
 * Plays the service end of a line-based JSON link and answers procedure calls from in-memory
 * state. A line enters through receiveLine(), handleRequest() finds its handler or a scripted
 * failure, and reply() builds the envelope that send() passes to the link. One session is current
 * at a time, and its id travels with each answer, so that late answers to an earlier link are
 * dropped. Tests can hold, delay or replace answers and push events of their own. Routes change
 * status through timers set with after(), which are tied to the engine's lifetime.
 */
#include "tools/service_sim/sim_engine.h"

#include <thread>

#include <QUuid>

#include "runtime/async.h"
#include "runtime/logger.h"
#include "tools/service_sim/sim_json_text.h"
#include "tools/service_sim/sim_request.h"

namespace qv::sim {
namespace {

QString newId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Keeps log entries short. A line of 161 code units is logged as its first 160 followed by the
// full length, 161. Only the suffix goes through arg(), so percent signs in the line itself are
// left alone.
QString shortText(const QString& line) {
    constexpr qsizetype limit = 160;
    return line.size() <= limit
               ? line
               : line.left(limit) + QStringLiteral("… (%1 chars)").arg(line.size());
}

// Names the node list a hop is picked from. Only ps1 and pr have lists of their own; pu1, pu2 and
// also ps2 share "pu", which is why pickNodes() has to keep track of addresses already used.
const char* hopPool(const std::string& hop) {
    if (hop == "ps1")
        return "master";
    if (hop == "pr")
        return "vantrel";
    return "pu";
}

// Reads the scheduler's clock rather than the system's, so that timestamps agree with the timers
// that drive the routes.
QString isoNow() {
    return qv::scheduler().now().toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Builds the whole line for sinks that take a single string. Without a body the text is just head
// and tail; with one, the reserve makes room for all three parts up front, since the body can be a
// large list.
QString SimLine::joined() const {
    if (!body)
        return head + tail;
    QString line;
    line.reserve(head.size() + body->size() + tail.size());
    line += head;
    line += *body;
    line += tail;
    return line;
}

SimReply SimReply::ok(Json data) {
    SimReply r;
    r.data = std::move(data);
    return r;
}

// Stores only the address of the value, so the value must stay alive and in place until reply()
// has turned it into text. After that the line holds the text and no longer needs the value.
SimReply SimReply::okView(std::string key, const Json& value) {
    SimReply r;
    r.viewKey = std::move(key);
    r.view = &value;
    return r;
}

// Like okView(), but for text that is already serialised: reply() puts it into the envelope as it
// is, so it must be valid JSON.
SimReply SimReply::okText(std::string key, std::shared_ptr<const QString> text) {
    SimReply r;
    r.viewKey = std::move(key);
    r.viewText = std::move(text);
    return r;
}

// Error replies differ in the shape of their data as well as in errorClass. Here an empty message
// leaves the "message" key out altogether instead of sending an empty string.
SimReply SimReply::platform(const char* code, const QString& message) {
    SimReply r;
    r.data = Json{{"platform_code", code}};
    if (!message.isEmpty())
        r.data["message"] = toStd(message);
    r.errorClass = "platform";
    return r;
}

SimReply SimReply::sdk(int code, const QString& message) {
    SimReply r;
    r.data = Json{{"code", code}, {"message", toStd(message)}};
    r.errorClass = "sdk";
    return r;
}

SimReply SimReply::generic(const QString& error, const QString& stack) {
    SimReply r;
    r.data = Json{{"error", toStd(error)}};
    if (!stack.isEmpty())
        r.data["stack"] = toStd(stack);
    r.errorClass = "generic";
    return r;
}

// The list of procedures that must have a handler; registerHandlers() logs an error for each name
// that has none. It is built on the first call and then shared, so callers may keep the reference.
const QStringList& SimEngine::procedureNames() {
    static const QStringList names = {"get_service_info",
                                      "get_nodes_list",
                                      "get_nodes_country",
                                      "get_connection_settings",
                                      "do_set_connection_settings",
                                      "get_sdk_config",
                                      "do_set_sdk_config",
                                      "get_all_routes",
                                      "get_route",
                                      "do_route_start",
                                      "do_route_stop",
                                      "get_log",
                                      "do_restart_service",
                                      "get_data_source",
                                      "do_lumivoss_mode_start",
                                      "do_lumivoss_mode_start_with_dataSources",
                                      "do_lumivoss_mode_stop",
                                      "do_enable_log",
                                      "do_set_user_route_from_config",
                                      "get_platform_route_constraint",
                                      "do_set_platform_route_constraint",
                                      "restart_service_route",
                                      "get_access_route_constraint",
                                      "do_set_access_route_constraint",
                                      "do_set_ap_service_route_constraint",
                                      "get_ap_service_route_constraint",
                                      "clear_inactive_routes",
                                      "clear_tunnel_route_constraint",
                                      "restart_route",
                                      "stop_vpn_tunnel",
                                      "get_lumivoss_route_constraint",
                                      "do_set_lumivoss_route_constraint",
                                      "save_application_mode",
                                      "get_application_mode",
                                      "do_verify_user_token",
                                      "set_auto_retry_params",
                                      "get_auto_retry_params",
                                      "get_parse_dest_filter",
                                      "do_serialise_dest_filter",
                                      "get_latest_version",
                                      "do_platform_user_login",
                                      "do_platform_user_response_mfa",
                                      "do_platform_user_logout",
                                      "do_platform_user_sso_login",
                                      "do_platform_user_sso_get_token",
                                      "get_platform_user_info",
                                      "get_platform_latest_version",
                                      "get_user_services_accesses",
                                      "do_platform_user_signup",
                                      "set_token",
                                      "get_token",
                                      "get_device_current",
                                      "set_max_auto_reconnection",
                                      "get_max_auto_reconnection",
                                      "set_ap_service_auto_retry_params",
                                      "get_ap_service_auto_retry_params",
                                      "set_pel_access_auto_retry",
                                      "get_pel_access_auto_retry",
                                      "get_dns_server",
                                      "set_dns_server",
                                      "get_action_log",
                                      "get_action_log_file_path",
                                      "set_action_log_file_path",
                                      "get_current_auth_user",
                                      "get_all_auth_user",
                                      "change_current_auth_user_password",
                                      "delete_auth_user",
                                      "add_auth_user",
                                      "enable_traffic_logs",
                                      "disable_traffic_logs",
                                      "set_traffic_logs_folder",
                                      "get_traffic_logs_folder",
                                      "get_traffic_logs",
                                      "get_node_refresh_period",
                                      "set_node_refresh_period",
                                      "get_auto_reconnect_status",
                                      "get_release_version_info",
                                      "get_private_dns_enabled",
                                      "shutdown",
                                      "set_ipv6_manual_mode",
                                      "set_ipv6"};
    return names;
}

// Derives its list by taking names out of procedureNames(), keeping their order. The names left
// out still need handlers, because registerHandlers() checks the full list.
const QStringList& SimEngine::sentProcedureNames() {
    static const QStringList sent = [] {
        const QStringList never = {"get_nodes_country",
                                   "get_connection_settings",
                                   "do_lumivoss_mode_start",
                                   "do_enable_log",
                                   "clear_tunnel_route_constraint",
                                   "stop_vpn_tunnel",
                                   "do_verify_user_token",
                                   "get_latest_version",
                                   "get_platform_latest_version",
                                   "do_platform_user_signup",
                                   "set_max_auto_reconnection",
                                   "get_current_auth_user",
                                   "enable_traffic_logs",
                                   "disable_traffic_logs",
                                   "get_private_dns_enabled",
                                   "shutdown"};
        QStringList out;
        for (const QString& n : procedureNames())
            if (!never.contains(n))
                out << n;
        return out;
    }();
    return sent;
}

SimEngine::SimEngine(QObject* parent) : QObject(parent) {
    registerHandlers();
}

// The flag goes down first, so a timer callback that still runs afterwards returns before it
// touches the engine. Pending timers are cancelled only when the current scheduler is the one
// after() last used.
SimEngine::~SimEngine() {
    *alive_ = false;
    // Ids are only meaningful to the scheduler that issued them.
    if (timerScheduler_ == &qv::scheduler())
        for (qv::TimerId id : timers_)
            qv::scheduler().cancel(id);
}

void SimEngine::registerHandlers() {
    registerRouteHandlers(handlers_);
    registerAuthHandlers(handlers_);
    registerSettingsHandlers(handlers_);
    registerRuleHandlers(handlers_);
    // A missing handler is only logged here. A call to it is later answered with the "Unknown
    // procedure" error.
    for (const QString& name : procedureNames())
        if (!handlers_.count(name))
            logger().error(QStringLiteral("sim: no handler for ") + name);
}

// --- the link ------------------------------------------------------------------------------------

SimEngine::SessionId SimEngine::attach(LineSink sink, CloseFn close, PiecesSink pieces) {
    if (refusing_) {
        logger().info(QStringLiteral("sim: connection refused"));
        return 0;
    }
    if (session_.id)
        closeLink();
    // Ids count up and are not reused, so an answer meant for link 1 can't reach link 2.
    session_ = Session{++nextSession_, std::move(sink), std::move(close), std::move(pieces)};
    logger().info(QStringLiteral("sim: interface connected (link %1)").arg(session_.id));
    const SessionId id = session_.id;
    for (auto& hook : connectHooks_)
        hook(*this);
    // A hook may have closed or replaced the link, in which case the caller must not go on with
    // this id.
    return session_.id == id ? id : 0;
}

// For a link that has gone away by itself; the close callback is not called. An id that is no
// longer current is ignored, so a late detach of an old link can't drop its successor.
void SimEngine::detach(SessionId session) {
    if (session == 0 || session != session_.id)
        return;
    session_ = Session{};
    logger().info(QStringLiteral("sim: interface disconnected (link %1)").arg(session));
}

void SimEngine::onRefusingChanged(std::function<void(bool)> fn) {
    refusingObservers_.push_back(std::move(fn));
}

void SimEngine::closeLink() {
    if (!session_.id)
        return;
    // The session is cleared before its callback runs. If that callback leads back to detach() or
    // closeLink(), they find no matching session and return.
    Session s = std::exchange(session_, Session{});
    logger().info(QStringLiteral("sim: closing the link (link %1)").arg(s.id));
    if (s.close)
        s.close();
}

// Turns new links away for the given time; zero or less ends the refusal at once. A repeated call
// restarts the period: 5000 ms, then 2000 ms called one second later, ends three seconds after the
// first call. The link that is already attached stays.
void SimEngine::refuseConnections(qv::Millis duration) {
    if (refuseTimer_) {
        cancel(refuseTimer_);
        refuseTimer_ = 0;
    }
    const bool now = duration.count() > 0;
    if (now) {
        refuseTimer_ = after(duration, [this] {
            // This timer has already fired, so its id is cleared before the nested call, which
            // would otherwise try to cancel it.
            refuseTimer_ = 0;
            refuseConnections(0ms);
        });
    }
    // Extending a running refusal replaces the timer but doesn't notify observers, who hear only
    // of real changes.
    if (now == refusing_)
        return;
    refusing_ = now;
    logger().info(now ? QStringLiteral("sim: refusing connections for %1 ms").arg(duration.count())
                      : QStringLiteral("sim: accepting connections again"));
    // Iterates over a copy, because an observer may register another one and so reallocate the
    // original vector.
    auto observers = refusingObservers_;
    for (auto& fn : observers)
        fn(refusing_);
}

// For lines that get no answer: without a readable "reqId" there is nothing to address a reply to.
// They are counted and logged in shortened form.
void SimEngine::logRejected(const QString& why, const QString& line) {
    ++rejectedLines_;
    logger().warning(QStringLiteral("sim: ") + why + QStringLiteral(": ") + shortText(line));
}

void SimEngine::receiveLine(SessionId session, const QString& line) {
    // The test for 0 matters on its own: with no link attached the current id is 0 too, and the
    // comparison alone would let such a line through.
    if (session == 0 || session != session_.id) {
        logger().debug(QStringLiteral("sim: line of a closed link dropped"));
        return;
    }
    Json envelope;
    try {
        envelope = json::parse(line);
    } catch (const JsonFormatError&) {
        logRejected(QStringLiteral("malformed JSON from the interface"), line);
        return;
    }
    if (!envelope.is_object()) {
        logRejected(QStringLiteral("envelope is not an object"), line);
        return;
    }
    auto reqId = envelope.find("reqId");
    if (reqId == envelope.end() || !reqId->is_string()) {
        logRejected(QStringLiteral("envelope without a text \"reqId\""), line);
        return;
    }
    handleRequest(session, envelope);
}

// Relies on receiveLine() having checked that "reqId" is a string. Each path from here ends in
// exactly one reply(), errors included, so the caller is not left waiting for an answer that never
// comes.
void SimEngine::handleRequest(SessionId session, const Json& envelope) {
    const QString reqId = toQ(envelope["reqId"].get<std::string>());
    // A missing "type" becomes null and fails the comparison, so the answer reads "Unexpected
    // envelope type: null".
    const Json type = envelope.value("type", Json());
    if (type != "procedure") {
        ++rejectedLines_;
        logger().warning(QStringLiteral("sim: envelope of type ") + toQ(json::dump(type)) +
                         QStringLiteral(" answered with an error"));
        reply(session, reqId, QString(),
              SimReply::generic(QStringLiteral("Unexpected envelope type: ") +
                                toQ(json::dump(type))));
        return;
    }
    const Json procedureValue = envelope.value("procedure", Json());
    const QString procedure =
        procedureValue.is_string() ? toQ(procedureValue.get<std::string>()) : QString();
    auto handler = handlers_.find(procedure);
    if (handler == handlers_.end()) {
        ++rejectedLines_;
        // A "procedure" that isn't a string is looked up as an empty name, but reported as its
        // JSON text: 42 gives "Unknown procedure: 42".
        const QString name =
            procedureValue.is_string() ? procedure : toQ(json::dump(procedureValue));
        logger().warning(QStringLiteral("sim: unknown procedure ") + name);
        reply(session, reqId, procedure,
              SimReply::generic(QStringLiteral("Unknown procedure: ") + name));
        return;
    }
    const Json data = envelope.value("data", Json());
    // Recorded before the data is checked, so received_ also holds calls that are then answered
    // with an error. Calls to unknown procedures have returned by now and are not recorded.
    received_.push_back(SimRequest{reqId, procedure, data});
    {
        // Copied for the same reason as in refuseConnections(): an observer may add observers
        // while this loop runs.
        auto observers = requestObservers_;
        for (auto& fn : observers)
            fn(received_.back());
    }
    if (!data.is_object()) {
        ++rejectedLines_;
        logger().warning(QStringLiteral("sim: ") + procedure + QStringLiteral(" with data ") +
                         toQ(json::typeName(data)));
        reply(session, reqId, procedure,
              SimReply::sdk(sdk_code::protocol_error, QStringLiteral("The data of ") + procedure +
                                                          QStringLiteral(" must be an object")));
        return;
    }
    // Scripted failures come before the handler, which therefore doesn't run and leaves the state
    // untouched.
    auto failure = failures_.find(procedure);
    if (failure != failures_.end()) {
        SimReply r;
        r.data = failure->second.data;
        r.errorClass = toStd(failure->second.errorClass);
        // A positive count runs down to removal: with 2, two calls fail and the third reaches the
        // handler. A negative count is never decremented, so the failure stays until failWith()
        // replaces it. The reply data was copied above, because erasing destroys the entry.
        if (failure->second.times > 0 && --failure->second.times == 0)
            failures_.erase(failure);
        logger().info(QStringLiteral("sim: scripted error for ") + procedure);
        reply(session, reqId, procedure, std::move(r));
        return;
    }
    // Shared by the two catch clauses that blame the request: it counts the line as rejected and
    // answers with a protocol error.
    const auto badRequest = [&](const std::exception& e) {
        ++rejectedLines_;
        const QString text = procedure + QStringLiteral(": ") + QString::fromUtf8(e.what());
        logger().warning(QStringLiteral("sim: bad request ") + text);
        return SimReply::sdk(sdk_code::protocol_error, QStringLiteral("Invalid request ") + text);
    };
    SimReply r;
    // Catch clauses are tried in order, so the request errors must come before std::exception.
    // What falls through to that last one is treated as a failure of the handler: it is logged as
    // an error, answered with internal_error and not counted as a rejected line.
    try {
        r = handler->second(*this, data);
    } catch (const BadRequest& e) {
        r = badRequest(e);
    } catch (const JsonTypeError& e) {
        r = badRequest(e);
    } catch (const std::exception& e) {
        logger().error(QStringLiteral("sim: handler of ") + procedure +
                       QStringLiteral(" failed: ") + QString::fromUtf8(e.what()));
        r = SimReply::sdk(sdk_code::internal_error, QString::fromUtf8(e.what()));
    }
    reply(session, reqId, procedure, std::move(r));
}

// Turns a reply into a line, then holds, delays or sends it. The text is fixed here, so later
// changes to the state don't alter an answer that is still held or delayed.
void SimEngine::reply(SessionId session, const QString& reqId, const QString& procedure,
                      SimReply r) {
    // A successful reply still carries the "errorClass" key, with null as its value.
    const Json errorClass = r.errorClass ? Json(*r.errorClass) : Json();
    SimLine line;
    // Large values skip the envelope object: head ends right after the key's colon, body is the
    // value's text, and tail closes the data object and adds the error class. The body can thus be
    // shared between replies instead of being copied into each.
    if (r.view || r.viewText) {
        // The same envelope, its data {"key": value} around the value's text.
        line.head = toQ("{\"reqId\":" + json::dump(Json(toStd(reqId))) +
                        ",\"type\":\"procedure\",\"data\":{" + json::dump(Json(r.viewKey)) + ':');
        line.body = r.viewText ? r.viewText : viewTexts_.textOf(*r.view);
        line.tail = toQ("},\"errorClass\":" + json::dump(errorClass) + '}');
    } else {
        Json envelope{{"reqId", toStd(reqId)}, {"type", "procedure"}, {"data", std::move(r.data)}};
        envelope["errorClass"] = errorClass;
        line.head = toQ(json::dump(envelope));
    }
    // Holding wins over delaying. The follow-up functions are stored with the line, so that the
    // events they push wait for release() too.
    if (holdingAll_ || holding_.count(procedure)) {
        held_.push_back(HeldReply{session, procedure, line, std::move(r.after)});
        return;
    }
    // A delay set for the procedure replaces the default even when it is zero: with a default of
    // 500 ms and 0 for one procedure, that one is answered at once.
    auto d = replyDelays_.find(procedure);
    const qv::Millis delay = d != replyDelays_.end() ? d->second : defaultReplyDelay_;
    // The timer keeps the session id along with the line, and send() compares it when the delay is
    // over. If the interface has reconnected by then, the line is dropped.
    if (delay.count() > 0)
        after(delay, [this, session, line] { send(session, line); });
    else
        send(session, line);
    for (auto& fn : r.after)
        fn();
}

void SimEngine::send(SessionId session, const SimLine& line) {
    if (session == 0 || session != session_.id || !(session_.sink || session_.pieces)) {
        logger().debug(QStringLiteral("sim: no link, line dropped"));
        return;
    }
    // A link that takes pieces gets the line unjoined, which spares copying a large body. Others
    // get one string.
    if (session_.pieces)
        session_.pieces(line);
    else
        session_.sink(line.joined());
}

// Returns copies in order of arrival, so the result stays valid while further requests come in.
std::vector<SimRequest> SimEngine::receivedFor(const QString& procedure) const {
    std::vector<SimRequest> out;
    for (const SimRequest& r : received_)
        if (r.procedure == procedure)
            out.push_back(r);
    return out;
}

// --- scripting -----------------------------------------------------------------------------------

void SimEngine::hold(const QString& procedure) {
    // An empty name stands for every procedure, here as in release() and setReplyDelay().
    if (procedure.isEmpty())
        holdingAll_ = true;
    else
        holding_.insert(procedure);
}

// Sends held replies in the order they were queued. An empty name also lifts the holds on single
// procedures. Naming one procedure while everything is held lets its waiting replies go, but later
// ones are held again, because holdingAll_ stays set.
void SimEngine::release(const QString& procedure) {
    if (procedure.isEmpty()) {
        holdingAll_ = false;
        holding_.clear();
    } else {
        holding_.erase(procedure);
    }
    std::deque<HeldReply> keep;
    std::vector<HeldReply> go;
    for (HeldReply& h : held_) {
        if (procedure.isEmpty() || h.procedure == procedure)
            go.push_back(std::move(h));
        else
            keep.push_back(std::move(h));
    }
    // The queue is settled before anything is sent. Sinks and follow-up functions may cause new
    // replies to be held, and those must not land in a list that is being walked.
    held_ = std::move(keep);
    for (HeldReply& h : go) {
        // Released lines go straight to send(), so no reply delay is added on top.
        send(h.session, h.line);
        for (auto& fn : h.after)
            fn();
    }
}

// Scripts errors for coming calls of a procedure, replacing an earlier script for it. A count of 0
// changes nothing, so it does not clear a failure that is already set.
void SimEngine::failWith(const QString& procedure, const QString& errorClass, Json data,
                         int times) {
    if (times == 0)
        return;
    failures_[procedure] = Failure{errorClass, std::move(data), times};
}

void SimEngine::setReplyDelay(qv::Millis delay, const QString& procedure) {
    if (procedure.isEmpty())
        defaultReplyDelay_ = delay;
    else
        replyDelays_[procedure] = delay;
}

// Replaces a built-in handler or adds one under a new name; handleRequest() looks only at this map
// and not at procedureNames().
void SimEngine::overrideHandler(const QString& procedure, Handler handler) {
    handlers_[procedure] = std::move(handler);
}

void SimEngine::pushEvent(const Json& data) {
    if (!session_.id) {
        logger().debug(QStringLiteral("sim: no link, event dropped: ") + toQ(json::dump(data)));
        return;
    }
    // An event answers no request, so it gets a fresh id of its own.
    const Json envelope{{"reqId", toStd(newId())}, {"type", "event"}, {"data", data}};
    send(session_.id, toQ(json::dump(envelope)));
}

void SimEngine::pushRouteStatus(std::int64_t routeId, const QString& status) {
    pushEvent(Json{{"type", "UserRouteStatus"}, {"routeId", routeId}, {"status", toStd(status)}});
}

void SimEngine::pushTokenStatus(bool valid) {
    pushEvent(Json{{"type", "UserTokenStatus"}, {"isTokenValid", valid}});
}

void SimEngine::pushDataConsumption(const QString& threshold, double monthlyPercent,
                                    double dailyPercent, const QString& message, bool isDaily) {
    pushEvent(Json{{"type", "UserDataConsumptionStatus"},
                   {"threshold", toStd(threshold)},
                   {"monthlyPercentUsed", monthlyPercent},
                   {"dailyPercentUsed", dailyPercent},
                   {"message", toStd(message)},
                   {"isDaily", isDaily}});
}

// Sends text as it stands, without any check of its JSON. With no link the id is 0 and send()
// drops the line.
void SimEngine::sendRawLine(const QString& line) {
    send(session_.id, line);
}

// The line breaks off after the "type" key, so it can't be parsed although its "reqId" is intact.
void SimEngine::sendMalformedLine() {
    send(session_.id, QStringLiteral("{\"reqId\":\"") + newId() + QStringLiteral("\",\"type\":"));
}

// Pads a valid event to the exact length asked for. The fixed parts take 105 code units, 102 in
// head and 3 in tail, so 1000 gives 895 padding characters. Anything below 105 gives a line of 105
// with empty padding.
void SimEngine::sendOverlongLine(qsizetype codeUnits) {
    const QString head =
        QStringLiteral("{\"reqId\":\"") + newId() +
        QStringLiteral("\",\"type\":\"event\",\"data\":{\"type\":\"SimPadding\",\"padding\":\"");
    const QString tail = QStringLiteral("\"}}");
    const qsizetype fill = std::max<qsizetype>(0, codeUnits - head.size() - tail.size());
    send(session_.id, head + QString(fill, QLatin1Char('x')) + tail);
}

// Starts a timer that can't outlive the engine's use of it. Its id is kept in timers_ until it
// fires or is cancelled, which lets the destructor cancel what is left.
qv::TimerId SimEngine::after(qv::Millis delay, std::function<void()> fn) {
    // The callback must remove its own id, but the id exists only once singleShot() has returned.
    // The shared cell is captured first and filled in afterwards.
    auto idCell = std::make_shared<qv::TimerId>(0);
    std::weak_ptr<bool> alive = alive_;
    timerScheduler_ = &qv::scheduler();
    const qv::TimerId id =
        qv::scheduler().singleShot(delay, [this, alive, idCell, fn = std::move(fn)] {
            // Checked before any member is used, since this may already point to a destroyed
            // engine.
            if (alive.expired() || !*alive.lock())
                return;
            timers_.erase(*idCell);
            qv::guard(QStringLiteral("sim timer"), fn);
        });
    *idCell = id;
    timers_.insert(id);
    return id;
}

void SimEngine::cancel(qv::TimerId id) {
    // Only ids still listed are passed on, so cancelling a timer that has fired, or cancelling
    // twice, does nothing.
    if (timers_.erase(id))
        qv::scheduler().cancel(id);
}

// Prepares the texts of the large lists ahead of the first request for them. The daily traffic is
// prepared on a second thread meanwhile, and the jthread joins when it goes out of scope, so both
// are finished on return.
void SimEngine::prepareListTexts() {
    std::vector<const Json*> lists = {&state_.services,
                                      &state_.webUsers,
                                      &state_.apServiceRouteConstraints,
                                      &state_.platformRouteConstraints,
                                      &state_.actionLogs,
                                      &state_.dataSourcesJson()};
    for (const auto& [kind, nodes] : state_.nodeLists)
        lists.push_back(&nodes);
    std::jthread traffic([this] { state_.prepareDailyTraffic(); });
    viewTexts_.prepare(lists);
}

// --- route life ----------------------------------------------------------------------------------

void SimEngine::cancelRouteTimer(std::int64_t id) {
    auto it = routeTimers_.find(id);
    if (it != routeTimers_.end()) {
        cancel(it->second);
        routeTimers_.erase(it);
    }
}

// Writes the status and pushes the event together, so the interface sees what the state holds. A
// route that has since been removed produces no event, which lets timers call this without
// checking first.
void SimEngine::setRouteStatus(std::int64_t id, const QString& status) {
    Json* route = state_.findRoute(id);
    if (!route)
        return;
    (*route)["status"] = toStd(status);
    pushRouteStatus(id, status);
}

void SimEngine::appendActionLog(const char* action, const char* level, const char* status,
                                const Json& route, const char* mode) {
    // A route without an id is logged as -1. The entry embeds a copy of the route as it is now, so
    // later status changes don't rewrite the log.
    const std::int64_t id = route.value("id", Json(-1)).get<std::int64_t>();
    Json snapshot{{"id", id},
                  {"name", toStd(QStringLiteral("Route %1").arg(id))},
                  {"data_source", "local_traffic_capture"},
                  {"data_source_filter", ""},
                  {"route", route},
                  {"refresh_period", "Off"},
                  {"start_on_boot", false}};
    state_.actionLogs.push_back(Json{{"timestamp", toStd(isoNow())},
                                     {"level", level},
                                     {"action", action},
                                     {"route", std::move(snapshot)},
                                     {"user", "demo@quorvane.example"},
                                     {"status", status},
                                     {"connection_mode", mode}});
}

// Adds the route as PENDING_START and returns its new id, which replaces any id the caller put in.
// The handler passes its reply so that the first status event can be queued on it.
std::int64_t SimEngine::startRoute(Json route, SimReply& reply, const QString& feature) {
    const std::int64_t id = state_.nextRouteId++;
    route["id"] = id;
    route["status"] = "PENDING_START";
    // Copied rather than moved, because the log entry below still needs the route.
    state_.routes.push_back(route);
    const char* mode = route["mode"] == "tunnel" ? "services" : "access";
    appendActionLog("ROUTE_STARTED", "INFO", "SUCCESS", route, mode);
    logger().info(QStringLiteral("sim: %1 route %2 starting").arg(feature).arg(id));
    // Not pushed directly, because the handler is still running and its reply has not been built.
    // reply() runs this function, or release() does if the reply was held.
    reply.after.push_back([this, id] { pushRouteStatus(id, QStringLiteral("PENDING_START")); });
    // In manual mode no timer is set, and the route stays pending until something else changes its
    // status.
    if (manualRouteSteps_)
        return id;
    // The timer captures mode as a pointer, which is fine because it points to a string literal.
    // The route is looked up again by id, as it may be gone or moved within the list by then.
    routeTimers_[id] = after(routeDelay_, [this, id, mode] {
        routeTimers_.erase(id);
        setRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
        if (const Json* r = state_.findRoute(id))
            appendActionLog("ROUTE_CONNECTED", "INFO", "SUCCESS", *r, mode);
    });
    return id;
}

// Puts a route in place as already active, with no event, log entry or timer, as suits preparing a
// starting state.
std::int64_t SimEngine::addActiveRoute(Json route) {
    const std::int64_t id = state_.nextRouteId++;
    route["id"] = id;
    route["status"] = "ROUTE_ACTIVE";
    state_.routes.push_back(std::move(route));
    return id;
}

void SimEngine::stopRoute(std::int64_t id, SimReply& reply) {
    Json* route = state_.findRoute(id);
    if (!route) {
        logger().info(QStringLiteral("sim: stop of unknown route %1 ignored").arg(id));
        return;
    }
    // Stopping a stopped route is a no-op: no event is queued and no second log entry follows.
    if ((*route)["status"] == "ROUTE_INACTIVE")
        return;
    // A start or reconnection still under way must end here. Its timer would otherwise set the
    // route to ROUTE_ACTIVE or RECONNECTING after the stop.
    cancelRouteTimer(id);
    reconnects_.erase(id);
    (*route)["status"] = "PENDING_STOP";
    reply.after.push_back([this, id] { pushRouteStatus(id, QStringLiteral("PENDING_STOP")); });
    if (manualRouteSteps_)
        return;
    routeTimers_[id] = after(routeDelay_, [this, id] {
        routeTimers_.erase(id);
        setRouteStatus(id, QStringLiteral("ROUTE_INACTIVE"));
        if (const Json* r = state_.findRoute(id))
            appendActionLog("ROUTE_STOPPED", "INFO", "SUCCESS", *r,
                            (*r)["mode"] == "tunnel" ? "services" : "access");
    });
}

// Takes the route back through PENDING_START to ROUTE_ACTIVE under the same id. Unlike
// startRoute() it writes nothing to the action log, and it works from any status, ROUTE_INACTIVE
// included.
void SimEngine::restartRoute(std::int64_t id, SimReply& reply) {
    Json* route = state_.findRoute(id);
    if (!route)
        return;
    cancelRouteTimer(id);
    reconnects_.erase(id);
    (*route)["status"] = "PENDING_START";
    reply.after.push_back([this, id] { pushRouteStatus(id, QStringLiteral("PENDING_START")); });
    if (manualRouteSteps_)
        return;
    routeTimers_[id] = after(routeDelay_, [this, id] {
        routeTimers_.erase(id);
        setRouteStatus(id, QStringLiteral("ROUTE_ACTIVE"));
    });
}

// Begins a chain of timers that reconnectStep() carries on. At least one attempt is made, even if
// 0 or less is asked for. With 2 attempts the route goes RECONNECTING, then twice through
// PENDING_RECONNECTION and back, and ends as ROUTE_ACTIVE or MAX_ATTEMPTS_REACHED depending on
// recovers.
void SimEngine::startReconnection(std::int64_t id, int attempts, qv::Millis delay, bool recovers) {
    if (!state_.findRoute(id))
        return;
    cancelRouteTimer(id);
    reconnects_[id] = Reconnect{std::max(1, attempts), 0, delay, recovers, isoNow()};
    setRouteStatus(id, state_.killSwitch ? QStringLiteral("RECONNECTING_WITH_KILLSW")
                                         : QStringLiteral("RECONNECTING"));
    routeTimers_[id] = after(routeDelay_, [this, id] { reconnectStep(id); });
}

// Freezes a route in the middle of a reconnection, at attempt 1 with the given time. No timer is
// set, so it stays there until another call, such as a stop or restart, moves it on.
void SimEngine::holdReconnection(std::int64_t id, qv::Millis delay, const QString& lastAttemptAt) {
    if (!state_.findRoute(id))
        return;
    cancelRouteTimer(id);
    reconnects_[id] = Reconnect{int(state_.maxAutoReconnect), 1, delay, true, lastAttemptAt};
    setRouteStatus(id, state_.killSwitch ? QStringLiteral("RECONNECTING_WITH_KILLSW")
                                         : QStringLiteral("RECONNECTING"));
}

// Runs once per attempt and once more to finish. The entry in reconnects_ carries the progress
// between timers; when it is gone the chain ends.
void SimEngine::reconnectStep(std::int64_t id) {
    routeTimers_.erase(id);
    auto it = reconnects_.find(id);
    if (it == reconnects_.end())
        return;
    Reconnect& rc = it->second;
    // With 2 attempts, current is 0 and 1 on the first two runs, which count it up, and 2 on the
    // third, which closes the chain.
    if (rc.current >= rc.attempts) {
        // Copied out first, because rc refers to the entry that the next line erases.
        const bool recovers = rc.recovers;
        reconnects_.erase(it);
        setRouteStatus(id, recovers ? QStringLiteral("ROUTE_ACTIVE")
                                    : QStringLiteral("MAX_ATTEMPTS_REACHED"));
        return;
    }
    ++rc.current;
    rc.lastAttemptAt = isoNow();
    setRouteStatus(id, QStringLiteral("PENDING_RECONNECTION"));
    // The attempt lasts rc.delay, then the route waits another routeDelay_ before the next step.
    // Each new timer takes the place of the fired one in routeTimers_, so cancelRouteTimer() can
    // stop the chain at either stage.
    routeTimers_[id] = after(rc.delay, [this, id] {
        setRouteStatus(id, state_.killSwitch ? QStringLiteral("RECONNECTING_WITH_KILLSW")
                                             : QStringLiteral("RECONNECTING"));
        routeTimers_[id] = after(routeDelay_, [this, id] { reconnectStep(id); });
    });
}

Json SimEngine::reconnectStatus(std::int64_t id) const {
    auto it = reconnects_.find(id);
    // A route that isn't reconnecting still gets a full answer: the configured maximum, attempt 0
    // and the current time.
    if (it == reconnects_.end())
        return Json{{"max_attempts", state_.maxAutoReconnect},
                    {"current_attempt", 0},
                    {"time_of_last_attempt", toStd(isoNow())},
                    {"current_delay_ms", 0}};
    return Json{{"max_attempts", it->second.attempts},
                {"current_attempt", it->second.current},
                {"time_of_last_attempt", toStd(it->second.lastAttemptAt)},
                {"current_delay_ms", static_cast<std::int64_t>(it->second.delay.count())}};
}

// Fills in a node address for each hop, in the order of the list below. Returns nothing on success
// and an error reply when a hop can't be filled; hops before that one are then already written to
// route.
std::optional<SimReply> SimEngine::pickNodes(const Json& constraint, Json& route) {
    std::set<std::string> used;
    // A tunnel ends at the service itself: it has no exit relay.
    const bool tunnel = route.value("mode", Json()) == "tunnel";
    for (const char* hop : {"pu1", "pu2", "ps1", "ps2", "pr"}) {
        if (tunnel && std::string_view(hop) == "pr")
            continue;
        const Json& pool = state_.nodeLists[QString::fromLatin1(hopPool(hop))];
        const Json wish = constraint.is_object() ? constraint.value(hop, Json()) : Json();
        // A missing key, or one whose value isn't a string, counts as no wish.
        auto textOf = [&](const char* key) {
            return wish.is_object() && wish.value(key, Json()).is_string()
                       ? wish[key].get<std::string>()
                       : std::string();
        };
        const std::string ip = textOf("ip"), country = textOf("country"),
                          continent = textOf("continent");
        const Json* chosen = nullptr;
        // A requested address wins over country and continent, and is taken even if the node is
        // inactive or already used by an earlier hop.
        if (!ip.empty()) {
            for (const Json& n : pool)
                if (n["address"] == ip)
                    chosen = &n;
            if (!chosen)
                return SimReply::platform("ERR_NODE_NOT_FOUND",
                                          QStringLiteral("No %1 node with the address %2")
                                              .arg(QString::fromLatin1(hop), toQ(ip)));
        } else {
            const std::size_t n = pool.size();
            // The starting point moves on with each automatic pick, so successive routes get
            // different nodes. With 5 nodes and autoPick_ at 7 the search starts at index 2 and
            // tries 2, 3, 4, 0, 1. An empty pool skips the division and ends in the error below.
            const std::size_t start = n ? static_cast<std::size_t>(autoPick_++) % n : 0;
            for (std::size_t k = 0; k < n && !chosen; ++k) {
                const Json& node = pool[(start + k) % n];
                if (!node["status"]["active"].get<bool>() || used.count(node["address"]))
                    continue;
                if (!country.empty() && node["location"]["country"] != country)
                    continue;
                if (!continent.empty() && node["location"]["continent"] != continent)
                    continue;
                chosen = &node;
            }
            if (!chosen)
                return SimReply::platform(
                    "ERR_NOT_ENOUGH_NODES",
                    QStringLiteral("No active node for hop %1").arg(QString::fromLatin1(hop)));
        }
        // Requested addresses are recorded too, so that later automatic picks avoid them.
        used.insert((*chosen)["address"].get<std::string>());
        route[hop] = (*chosen)["address"];
    }
    return std::nullopt;
}

} // namespace qv::sim
