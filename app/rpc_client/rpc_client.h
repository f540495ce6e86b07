#pragma once
// The one object through which the interface talks to the service: start on a transport, stop,
// reset, the request path every procedure goes through, and the three real-time events.

#include <any>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <variant>

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "app/rpc_client/event_args.h"
#include "app/rpc_client/event_channel.h"
#include "app/rpc_client/link_opener.h"
#include "app/rpc_client/method_channel.h"
#include "app/rpc_client/multicast_event.h"
#include "procedures/procedures.h"
#include "runtime/rpc_transport.h"
#include "runtime/work_queue.h"
#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

class RPCClient {
public:
    // The process-wide client, created on first use and never destroyed.
    static RPCClient& instance();

    // Tests build their own.
    RPCClient();
    ~RPCClient();
    RPCClient(const RPCClient&) = delete;
    RPCClient& operator=(const RPCClient&) = delete;

    // Connects on a new transport (a client still connected first lets go of its old link).
    // Fails with RPCTransportConnectError when the transport cannot open its pipes.
    QCoro::Task<> start(std::unique_ptr<RPCTransport> transport);
    // Ends the event subscription and the link; never counts as a lost service.
    QCoro::Task<> stop();
    // The same without waiting, and every event subscriber is dropped.
    void reset();
    // At the program's end, once the event loop has stopped: lines and requests still being read or
    // made off the main loop are dropped or waited for, so that no thread is inside a library while
    // the process takes its statics down.
    void finish();

    // Run when the link ends without being asked to (the crash handling), before reset().
    void setLinkLostHandler(std::function<void()> handler);

    // Typed form: Req has `static constexpr RPCProcedureName procedure` and `Json toJson() const`,
    // Resp has `static Resp fromJson(Json data)` (the data is moved in).
    template <class Resp, class Req> QCoro::Task<Resp> call(Req req) {
        Payload payload = req.toJson();
        std::any read = co_await request(Req::procedure, std::move(payload), [](Json data) {
            return std::any(Resp::fromJson(std::move(data)));
        });
        co_return std::any_cast<Resp>(std::move(read));
    }

    qv::MulticastEvent<UserRouteEventArgs> userRouteEvent;
    qv::MulticastEvent<TokenManagerEventArgs> tokenManagerEvent;
    qv::MulticastEvent<DataConsumptionEventArgs> dataConsumptionEvent;

    // ---- Procedure operations ------------------------------------------------------------------
    // One method per procedure, by family, declared here and defined in rpc_client_<family>.cpp.

    // Service, nodes, connection settings and routes.
    QCoro::Task<ServiceInfo> getServiceInfo();
    QCoro::Task<std::vector<QuorvaneNode>> getVantrelNodes();
    QCoro::Task<std::vector<QuorvaneNode>> getMasterNodes();
    QCoro::Task<std::vector<QuorvaneNode>> getPuNodes();
    QCoro::Task<> setConnectionSettings(QuorvaneSDKConnSettings settings);
    QCoro::Task<std::vector<QuorvaneRoute>> getAllRoutes();
    QCoro::Task<std::optional<QuorvaneRoute>> getRoute(std::int64_t routeId);
    QCoro::Task<RouteStartResponse> startPrivacyRoute(QuorvaneRouteConstraint routeConstraint);
    QCoro::Task<RouteStartResponse>
    startTunnelRouteWithConstraints(QuorvaneAnonServiceConstraint serviceConstraints);
    QCoro::Task<RouteStartResponse> startTunnelRoute(QuorvaneTenantAccess service);
    QCoro::Task<RouteStartResponse>
    startPrivacyRouteFromConfig(QuorvanePlatformRouteConstraint rule);
    QCoro::Task<> stopRoute(std::int64_t routeId);
    QCoro::Task<> stopRoutes(std::int64_t routeId);
    // Every route the service knows, all stops on their way at once; fails with the first
    // failure to arrive, once every stop has ended.
    QCoro::Task<> stopAllRoutes();
    QCoro::Task<> restartRoute(std::int64_t routeId);
    QCoro::Task<> restartApServiceRoute(std::int64_t routeId);
    QCoro::Task<> clearInactiveRoutes();
    QCoro::Task<AutoReconnectStatus> getAutoReconnectStatus(std::int64_t routeId);

    // Sign-in, accounts, tokens, versions and the web mode's users.
    QCoro::Task<PlatformSigninResponse> userSignin(QString email, QString password);
    QCoro::Task<PlatformSigninResponse> userResponseMFA(QString mfaId, QString code);
    QCoro::Task<SSOSession> userSSOLogin(QString email);
    QCoro::Task<SSOGetTokenResponse> userSSOGetToken(QString sessionId);
    QCoro::Task<> setToken(QString token);
    QCoro::Task<std::optional<QString>> getToken();
    QCoro::Task<> userSignout();
    // Opens the web console's sign-up page through the installed link opener; sends nothing to
    // the service, and completes once the opener has answered, whatever the answer.
    QCoro::Task<> userSignup();
    QCoro::Task<QuorvaneUser> getCurrentUser();
    QCoro::Task<QuorvaneDeviceInfo> getCurrentDevice();
    QCoro::Task<std::vector<QuorvaneTenantAccess>> getUserPellatineServices();
    QCoro::Task<ReleaseVersions> getAllReleaseVersion();
    QCoro::Task<std::vector<WebAuthCredentials>> getAllAuthUser();
    QCoro::Task<> addAuthUser(WebAuthCredentials user);
    QCoro::Task<> changeAuthUserPassword(QString username, QString oldPasswordHash,
                                         QString newPasswordHash);
    QCoro::Task<> deleteAuthUser(QString username);
    // How userSignup opens its page: the application core installs its link handler. Unset,
    // userSignup logs a warning and opens nothing.
    static void setLinkOpener(LinkOpener opener);

    // Service settings, DNS, IPv6, refresh period, logs and the gateway mode.
    QCoro::Task<SDKConfig> getSDKConfig();
    QCoro::Task<> setSDKConfig(SDKConfig config);
    QCoro::Task<> restartService();
    QCoro::Task<std::int64_t> getMaxAutoReconnect();
    QCoro::Task<QStringList> getDnsServers();
    // Sends the first server; an empty list fails with std::out_of_range, sending nothing.
    QCoro::Task<> setDnsServers(QStringList servers);
    QCoro::Task<> setIpv6ManualMode(bool enabled);
    QCoro::Task<> setIpv6(bool enabled);
    QCoro::Task<QString> getRefreshPeriod();
    QCoro::Task<> setRefreshPeriod(QString refreshPeriod);
    QCoro::Task<ServiceLog> getServiceLog();
    QCoro::Task<std::vector<ActionLog>> getActionLogs();
    QCoro::Task<QString> getActionLogFilePath();
    QCoro::Task<> setActionLogFilePath(QString path);
    QCoro::Task<QString> getTrafficLogFolder();
    QCoro::Task<> setTrafficLogFolder(QString folder);
    QCoro::Task<TrafficLog> getTrafficLogs(std::int64_t timestampStart, std::int64_t timestampEnd);
    QCoro::Task<QStringList> getDataSources();
    QCoro::Task<bool> setStartLumivossWithDataSources(std::int64_t count, QStringList dataSources);
    QCoro::Task<bool> setStopLumivossMode();

    // Route rules, application mode, retry flags and destination filters.
    QCoro::Task<std::optional<QuorvaneRouteConstraint>> getAccessRoute();
    QCoro::Task<> setAccessRoute(SetPlatformConstraintCommand command,
                                 std::optional<QuorvaneRouteConstraint> routeConstraint);
    QCoro::Task<APServiceRouteMap> getAPServiceRoute();
    QCoro::Task<> setAPServiceRoute(SetPlatformConstraintCommand command,
                                    std::optional<QuorvaneAnonServiceConstraint> constraint = {},
                                    std::optional<QString> key = {});
    QCoro::Task<PlatformRouteMap> getPlatformRoute();
    QCoro::Task<> setPlatformRoute(PSetPlatformRoutesRequest request);
    QCoro::Task<std::optional<LumivossRouteConstraint>> getLumivossRoute();
    QCoro::Task<> setLumivossRoute(LumivossRouteConstraint rule);
    QCoro::Task<> saveApplicationMode(ApplicationMode mode);
    QCoro::Task<ApplicationMode> getApplicationMode();
    QCoro::Task<> setAutoRetryParams(AutoRetryParams params, AutoRetrySettingType settingType);
    QCoro::Task<AutoRetryParams> getAutoRetryParams();
    QCoro::Task<> setAPServiceAutoRetryParams(AutoRetryParams params,
                                              AutoRetrySettingType settingType);
    QCoro::Task<AutoRetryParams> getAPServiceAutoRetryParams();
    QCoro::Task<> setPelAccessAutoRetryParams(AutoRetryParams params,
                                              AutoRetrySettingType settingType);
    QCoro::Task<AutoRetryParams> getPelAccessAutoRetryParams();
    QCoro::Task<std::vector<QuorvanePlatformDestinationConstraints>>
    parseDestinationFilter(std::int64_t count, QStringList filters);
    QCoro::Task<QStringList> serialiseDestinationFilters(DestinationFilterList filters);

    // ---- end of procedure operations -----------------------------------------------------------

private:
    friend QCoro::Task<Json> rawRequest(RPCClient& client, RPCProcedureName procedure, Json data);

    // What a call makes of its reply's data. For a long reply it runs off the main loop, so it
    // uses nothing but its argument.
    using Convert = std::function<std::any(Json data)>;
    // A request's data, or how to make it: a request that carries a long list is made, and its
    // line written, off the main loop (the maker uses nothing but what it holds).
    using Payload = std::variant<Json, std::function<Json()>>;
    // A list this long makes its request's data off the main loop.
    static constexpr std::size_t kLongList = 1000;
    // The request path under both forms: the reply's data as `convert` makes it. Lines go out in
    // the order of the calls, a long one made elsewhere holding back those behind it.
    QCoro::Task<std::any> request(RPCProcedureName procedure, Payload payload, Convert convert);
    template <class Req> static Payload payloadOf(Req req, bool longList) {
        if (longList)
            return std::function<Json()>([req = std::move(req)] { return req.toJson(); });
        return req.toJson();
    }

    // The procedure operations go through these two; the reply record must be that of the
    // request's procedure. The record is made and dropped where the reply is read, so that a
    // long one never costs the main loop more than what is handed back.
    // `longList`: the request carries a list of kLongList entries or more.
    template <ProcedureResponse Resp, IProcedureRequest Req>
    QCoro::Task<> send(Req req, bool longList = false) {
        static_assert(Resp::procedure == Req::procedure, "the reply record of another procedure");
        Payload payload = payloadOf(std::move(req), longList);
        co_await request(Req::procedure, std::move(payload), [](Json data) {
            // Read for its checks only.
            Resp read = Resp::fromJson(std::move(data));
            dropLater(std::move(read.data));
            return std::any();
        });
    }
    // Hands back one field of the reply record.
    template <ProcedureResponse Resp, IProcedureRequest Req, class F>
    QCoro::Task<F> ask(Req req, F Resp::*field, bool longList = false) {
        static_assert(Resp::procedure == Req::procedure, "the reply record of another procedure");
        Payload payload = payloadOf(std::move(req), longList);
        std::any read = co_await request(Req::procedure, std::move(payload), [field](Json data) {
            // A record that can be read by taking the reply apart is: only the field is kept.
            Resp r = [&] {
                if constexpr (requires { Resp::consume(std::move(data)); })
                    return Resp::consume(std::move(data));
                else
                    return Resp::fromJson(std::move(data));
            }();
            std::any out(std::move(r.*field));
            dropLater(std::move(r.data));
            return out;
        });
        co_return std::any_cast<F>(std::move(read));
    }
    QCoro::Task<std::vector<QuorvaneNode>> getNodeList(QuorvaneNodeCompat type);
    // A converter's leftover reply. Read off the main loop, it is freed once its call has what it
    // needs, since freeing a tree of a million values takes a tenth of a second; otherwise now.
    static void dropLater(Json data);

    void cancelSubscription();
    // The one receiver of the transport: each line is read once, a reply goes to its call and
    // an event's payload to the event stream. A long line is read off the main loop, and the
    // lines after it, and the end of the link, wait for it: they are taken in the order they came.
    void onLine(const QString& line);
    // Reads a line here; what cannot be read throws.
    void readLine(const QString& line);
    void deliver(RPCResponseWrapper envelope);
    struct Incoming;
    QCoro::Task<> readElsewhere(std::shared_ptr<Incoming> entry, QString line);
    // Takes the waiting lines, in order, as far as they have been read.
    void takeWaitingLines();
    void endOfLink();
    void dispatchEvent(const Json& payload);
    void onStreamEnd(std::uint64_t generation);
    struct Outgoing;
    // Makes a long request's line off the main loop.
    QCoro::Task<> writeElsewhere(std::shared_ptr<Outgoing> entry, RPCRequestWrapper request,
                                 std::function<Json()> make);
    // Sends the waiting requests, in order, as far as their lines are made.
    void sendWaitingRequests();

    std::function<void()> linkLostHandler_;
    std::unique_ptr<MethodChannel> channelMethod_;
    std::unique_ptr<EventChannel> channelEvent_;
    std::optional<EventChannel::ListenerId> eventSubscription_;
    std::uint64_t generation_ = 0;
    bool linkUp_ = false;
    // Lines behind a long one still being read, in order of arrival.
    std::deque<std::shared_ptr<Incoming>> incoming_;
    // Goes with the client, after the reading threads have ended: a job awaited past the
    // client's end finds it gone and touches nothing.
    std::unique_ptr<QObject> readReports_;
    // What the reading jobs leave over is freed here, after their calls have what they need;
    // before the reading queues, so that it outlives them.
    qv::WorkQueue leftovers_;
    // Long lines are read side by side (a page asking for three long lists has them all at
    // once); each goes to the next queue in turn, and they are taken in order of arrival.
    std::array<qv::WorkQueue, 3> longLines_;
    std::size_t nextLongLines_ = 0;
    // Requests behind a long one whose line is still being made, in call order; made on a thread
    // of their own, so that a long reply being read does not hold them back.
    std::deque<std::shared_ptr<Outgoing>> outgoing_;
    qv::WorkQueue longRequests_;
    // Last, so that it goes first: its workers end before the channels it calls into.
    std::unique_ptr<RPCTransport> transport_;
};

// Any procedure with a hand-made request, answered with the reply's bare "data" object: for the
// tests, benches and fuzzers that speak past the typed operations. A reply with an error class
// raises QuorvaneAPIException ("platform"), QuorvaneSDKException ("sdk") or QuorvaneServiceError
// (any other); "data" that is not an object raises JsonTypeError; a call without a link, or still
// waiting when the link ends, raises LinkLostError.
QCoro::Task<Json> rawRequest(RPCClient& client, RPCProcedureName procedure, Json data);
