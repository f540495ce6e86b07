// The operations of the route rules, the application mode, the retry flags and the destination
// filters.

#include "app/rpc_client/rpc_client.h"

// Reads and writes the route rules, application mode, retry flags and destination filters, one
// request per call, with nothing cached in between: a getter asks the service afresh and a setter
// completes once its reply has been read. The operations that may carry many destination filters
// first measure the list and pass the result on as longList, which moves the making of the request
// off the main loop. That measuring has to come before the request is moved away.
QCoro::Task<std::optional<QuorvaneRouteConstraint>> RPCClient::getAccessRoute() {
    return ask<PGetAccessRouteResponse>(PGetAccessRouteRequest{},
                                        &PGetAccessRouteResponse::routeConstraint);
}

// The command and the optional constraint are passed on as they are; whether they fit together is
// not checked here.
QCoro::Task<> RPCClient::setAccessRoute(SetPlatformConstraintCommand command,
                                        std::optional<QuorvaneRouteConstraint> routeConstraint) {
    return send<PSetAccessRouteResponse>(
        PSetAccessRouteRequest{.routeConstraint = std::move(routeConstraint), .command = command});
}

QCoro::Task<APServiceRouteMap> RPCClient::getAPServiceRoute() {
    return ask<PGetAPServiceRoutesResponse>(PGetAPServiceRoutesRequest{},
                                            &PGetAPServiceRoutesResponse::apServiceRouteConstraint);
}

// With both defaults, only the command carries a value. The fields are named in the record's order
// of declaration, as the language demands, which is why command comes last here though it is the
// first parameter.
QCoro::Task<> RPCClient::setAPServiceRoute(SetPlatformConstraintCommand command,
                                           std::optional<QuorvaneAnonServiceConstraint> constraint,
                                           std::optional<QString> key) {
    return send<PSetAPServiceRoutesResponse>(
        PSetAPServiceRoutesRequest{.apServiceRouteConstraint = std::move(constraint),
                                   .key = std::move(key),
                                   .command = command});
}

QCoro::Task<PlatformRouteMap> RPCClient::getPlatformRoute() {
    return ask<PGetPlatformRoutesResponse>(PGetPlatformRoutesRequest{},
                                           &PGetPlatformRoutesResponse::platformRouteConstraint);
}

QCoro::Task<> RPCClient::setPlatformRoute(PSetPlatformRoutesRequest request) {
    // Only the modify form is measured for its filters. For any other form get_if yields null, the
    // && below stops there, and longList is false. The pointer looks into request, so it must not
    // be used once request has been moved.
    const auto* modify = std::get_if<ModifyPlatformRouteRequest>(&request.form);
    const bool longList =
        modify &&
        std::size_t(modify->platformrouteConstraint.destinationFilters.size()) >= kLongList;
    return send<PSetPlatformRoutesResponse>(std::move(request), longList);
}

QCoro::Task<std::optional<LumivossRouteConstraint>> RPCClient::getLumivossRoute() {
    return ask<PGetLumivossRoutesResponse>(PGetLumivossRoutesRequest{},
                                           &PGetLumivossRoutesResponse::lumivossRouteConstraint);
}

QCoro::Task<> RPCClient::setLumivossRoute(LumivossRouteConstraint rule) {
    return send<PSetLumivossRoutesResponse>(
        PSetLumivossRoutesRequest{.lumivossRouteConstraint = std::move(rule)});
}

QCoro::Task<> RPCClient::saveApplicationMode(ApplicationMode mode) {
    return send<PSaveApplicationModeResponse>(PSaveApplicationModeRequest{.applicationMode = mode});
}

QCoro::Task<ApplicationMode> RPCClient::getApplicationMode() {
    return ask<PGetApplicationModeResponse>(PGetApplicationModeRequest{},
                                            &PGetApplicationModeResponse::applicationMode);
}

// The three retry setters take the same types and differ only in the procedure they send, so a
// mix-up between them would compile. The setting type goes out with the flags, while the matching
// getters hand back the flags alone.
QCoro::Task<> RPCClient::setAutoRetryParams(AutoRetryParams params,
                                            AutoRetrySettingType settingType) {
    return send<PSetAutoRetryParamsResponse>(
        PSetAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getAutoRetryParams() {
    return ask<PGetAutoRetryParamsResponse>(PGetAutoRetryParamsRequest{},
                                            &PGetAutoRetryParamsResponse::autoRetryParams);
}

QCoro::Task<> RPCClient::setAPServiceAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    return send<PSetAPServiceAutoRetryParamsResponse>(
        PSetAPServiceAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getAPServiceAutoRetryParams() {
    return ask<PGetAPServiceAutoRetryParamsResponse>(
        PGetAPServiceAutoRetryParamsRequest{},
        &PGetAPServiceAutoRetryParamsResponse::autoRetryParams);
}

QCoro::Task<> RPCClient::setPelAccessAutoRetryParams(AutoRetryParams params,
                                                     AutoRetrySettingType settingType) {
    return send<PSetPelAccessAutoRetryParamsResponse>(
        PSetPelAccessAutoRetryParamsRequest{.autoRetryParams = params, .settingType = settingType});
}

QCoro::Task<AutoRetryParams> RPCClient::getPelAccessAutoRetryParams() {
    return ask<PGetPelAccessAutoRetryParamsResponse>(
        PGetPelAccessAutoRetryParamsRequest{},
        &PGetPelAccessAutoRetryParamsResponse::autoRetryParams);
}

// The count is sent as given and not compared with the list; what decides where the request is
// made is the list's real length.
QCoro::Task<std::vector<QuorvanePlatformDestinationConstraints>>
RPCClient::parseDestinationFilter(std::int64_t count, QStringList filters) {
    // Kept in a local rather than written inside the call: the order in which arguments are
    // evaluated is not fixed, and a size taken after the move could read 0 for a list of 5000. The
    // cast brings Qt's signed size to the unsigned type of kLongList.
    const bool longList = std::size_t(filters.size()) >= kLongList;
    return ask<PGetParseDestFilterResponse>(
        PGetParseDestFilterRequest{.destinationFiltersSize = count,
                                   .destinationFilters = std::move(filters)},
        &PGetParseDestFilterResponse::list, longList);
}

// The opposite direction of parseDestinationFilter: structured filters go out and strings come
// back. No separate count is passed here.
QCoro::Task<QStringList> RPCClient::serialiseDestinationFilters(DestinationFilterList filters) {
    // The same threshold on the typed list. From 1000 entries on, the request owns the moved list
    // and is turned into JSON on another thread, so it must not refer to anything of the caller's.
    const bool longList = std::size_t(filters.size()) >= kLongList;
    return ask<PGetSerialiseDestFilterResponse>(
        PGetSerialiseDestFilterRequest{.protocols = std::move(filters)},
        &PGetSerialiseDestFilterResponse::list, longList);
}
