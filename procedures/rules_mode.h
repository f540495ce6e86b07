/*
 * Declares the calls that read and change the stored route rules, switch the application mode,
 * carry the retry flags and convert destination filters between text and records. Rule collections
 * are vectors of pairs, so entries keep the order in which they were read, at the price of a
 * linear search by key. Get and set calls for one kind of rule share the rule type, but a get
 * reply covers the stored rules while a set request changes one at a time. The retry calls come
 * from two templates, and the aliases only choose the procedure, which still makes each a type of
 * its own.
 */
#pragma once
// Procedures of the route rules, the application mode, the retry flags and the destination
// filters.

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QString>
#include <QStringList>

#include "models/route.h"
#include "models/rules.h"
#include "models/service_settings.h"
#include "procedures/procedure.h"

// The two retry flags of one feature's routes.
struct AutoRetryParams {
    // Both flags start as false, which is also what a reply that omits them gives.
    bool autoRetry = false;
    bool killSwitch = false;
    static AutoRetryParams fromJson(const Json& json);
    Json toJson() const;
    // Compares both flags, so a caller can tell whether a setting has changed.
    bool operator==(const AutoRetryParams&) const = default;
};

// Which of the two flags of a set request the service is to take.
enum class AutoRetrySettingType { autoRetryOnly, killSwitchOnly, setBoth };
template <> struct EnumNames<AutoRetrySettingType> {
    // The names stand in the order of the enumerators and are what is sent as "settingType". A new
    // enumerator needs its name here and a larger array.
    static constexpr std::array<std::string_view, 3> names{"autoRetryOnly", "killSwitchOnly",
                                                           "setBoth"};
};
// "AutoRetrySettingType.<name>"
QString autoRetrySettingTypeText(AutoRetrySettingType type);

// get_access_route_constraint
using PGetAccessRouteRequest = PEmptyRequest<RPCProcedureName::get_access_route_constraint>;
struct PGetAccessRouteResponse
    : ProcedureResponseOf<RPCProcedureName::get_access_route_constraint> {
    // Empty when the reply holds no rule object, and then written back as null.
    std::optional<QuorvaneRouteConstraint> routeConstraint;
    static PGetAccessRouteResponse fromJson(Json data);
    Json toJson() const override;
};

// do_set_access_route_constraint
struct PSetAccessRouteRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_set_access_route_constraint;
    // May be left empty; the request then sends null next to the command.
    std::optional<QuorvaneRouteConstraint> routeConstraint;
    // Sent by name. A request left as built adds.
    SetPlatformConstraintCommand command = SetPlatformConstraintCommand::add;
    Json toJson() const;
};
using PSetAccessRouteResponse = PNoDataResponse<RPCProcedureName::do_set_access_route_constraint>;

// Service key -> service rule, in the order the service wrote them.
using APServiceRouteMap = std::vector<std::pair<QString, QuorvaneAnonServiceConstraint>>;

// get_ap_service_route_constraint
using PGetAPServiceRoutesRequest = PEmptyRequest<RPCProcedureName::get_ap_service_route_constraint>;
struct PGetAPServiceRoutesResponse
    : ProcedureResponseOf<RPCProcedureName::get_ap_service_route_constraint> {
    // Holds each key once. If keys coincide after conversion, the entry keeps the first place and
    // the last value.
    APServiceRouteMap apServiceRouteConstraint;
    // Parses the rules on several cores when there are many, so the rule's own reader must not
    // rely on shared state that changes.
    static PGetAPServiceRoutesResponse fromJson(Json data);
    Json toJson() const override;
};

// do_set_ap_service_route_constraint
struct PSetAPServiceRoutesRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_set_ap_service_route_constraint;
    // One rule per request, although the reply of the get procedure uses the same key for a whole
    // map.
    std::optional<QuorvaneAnonServiceConstraint> apServiceRouteConstraint;
    // Names the rule the command is about. It is separate from the rule because the rule record is
    // sent without it.
    std::optional<QString> key;
    SetPlatformConstraintCommand command = SetPlatformConstraintCommand::add;
    Json toJson() const;
};
using PSetAPServiceRoutesResponse =
    PNoDataResponse<RPCProcedureName::do_set_ap_service_route_constraint>;

// Rule key -> platform rule, in the order the service wrote them.
using PlatformRouteMap = std::vector<std::pair<std::int64_t, QuorvanePlatformRouteConstraint>>;

// get_platform_route_constraint: the rule keys travel as decimal text.
using PGetPlatformRoutesRequest = PEmptyRequest<RPCProcedureName::get_platform_route_constraint>;
struct PGetPlatformRoutesResponse
    : ProcedureResponseOf<RPCProcedureName::get_platform_route_constraint> {
    // Holds each number once, even if the reply spells it in two ways, such as "7" and "+7".
    PlatformRouteMap platformRouteConstraint;
    // Keeps the full reply in data beside the parsed rules, so a large rule set is held in memory
    // twice. A key that is not a decimal integer throws.
    static PGetPlatformRoutesResponse fromJson(Json data);
    // The same, each rule's filters moved out of data, which is not kept.
    static PGetPlatformRoutesResponse consume(Json data);
    Json toJson() const override;
};

// do_set_platform_route_constraint, modifying one rule. The service spells the rule's key
// "platformrouteConstraint" here, and takes the rule key as a number.
struct ModifyPlatformRouteRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_set_platform_route_constraint;
    // A number here, while the get reply carries the same key as text.
    std::int64_t key = 0;
    // The complete rule, not only its changed parts; it has no optional form, so a modify request
    // without a rule cannot be built.
    QuorvanePlatformRouteConstraint platformrouteConstraint;
    Json toJson() const;
};
// do_set_platform_route_constraint, deleting one rule.
struct DeletePlatformRouteRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_set_platform_route_constraint;
    // The key alone picks the rule to delete.
    std::int64_t key = 0;
    Json toJson() const;
};
// Either form, as the caller built it.
struct PSetPlatformRoutesRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_set_platform_route_constraint;
    // Holds exactly one form, so a request cannot mix a deletion with a rule.
    std::variant<ModifyPlatformRouteRequest, DeletePlatformRouteRequest> form;
    // Not explicit, so either form can be passed directly where this request is expected. With
    // only these two constructors there is no default request: the caller must choose a form.
    PSetPlatformRoutesRequest(ModifyPlatformRouteRequest modify) : form(std::move(modify)) {}
    PSetPlatformRoutesRequest(DeletePlatformRouteRequest remove) : form(std::move(remove)) {}
    Json toJson() const;
};
using PSetPlatformRoutesResponse =
    PNoDataResponse<RPCProcedureName::do_set_platform_route_constraint>;

// get_lumivoss_route_constraint
using PGetLumivossRoutesRequest = PEmptyRequest<RPCProcedureName::get_lumivoss_route_constraint>;
struct PGetLumivossRoutesResponse
    : ProcedureResponseOf<RPCProcedureName::get_lumivoss_route_constraint> {
    // A single rule, not a map: there is no key to merge or to look up.
    std::optional<LumivossRouteConstraint> lumivossRouteConstraint;
    static PGetLumivossRoutesResponse fromJson(Json data);
    Json toJson() const override;
};

// do_set_lumivoss_route_constraint: the gateway rule is only ever added.
struct PSetLumivossRoutesRequest {
    static constexpr RPCProcedureName procedure =
        RPCProcedureName::do_set_lumivoss_route_constraint;
    std::optional<LumivossRouteConstraint> lumivossRouteConstraint;
    // Written by name like the other commands, so it must stay at add for the request to do what
    // is said above.
    SetPlatformConstraintCommand command = SetPlatformConstraintCommand::add;
    Json toJson() const;
};
using PSetLumivossRoutesResponse =
    PNoDataResponse<RPCProcedureName::do_set_lumivoss_route_constraint>;

// save_application_mode
struct PSaveApplicationModeRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::save_application_mode;
    // The same default as in the reply below, so an unset mode means the same on both sides.
    ApplicationMode applicationMode = ApplicationMode::pellatineAccess;
    Json toJson() const;
};
using PSaveApplicationModeResponse = PNoDataResponse<RPCProcedureName::save_application_mode>;

// get_application_mode
using PGetApplicationModeRequest = PEmptyRequest<RPCProcedureName::get_application_mode>;
struct PGetApplicationModeResponse : ProcedureResponseOf<RPCProcedureName::get_application_mode> {
    // Also the result when the reply names no mode. Callers cannot tell that case from a reply
    // that names this mode, except by looking in data.
    ApplicationMode applicationMode = ApplicationMode::pellatineAccess;
    static PGetApplicationModeResponse fromJson(Json data);
    Json toJson() const override;
};

// The retry flags: one set and one get procedure per feature, all of the same shape.
template <RPCProcedureName P> struct PSetRetryParamsRequestOf {
    static constexpr RPCProcedureName procedure = P;
    // Both flags are written whatever settingType says, so the one that is not meant to change
    // still travels with its current value here.
    AutoRetryParams autoRetryParams;
    // With autoRetryOnly, for example, killSwitch is sent but not meant to be taken.
    AutoRetrySettingType settingType = AutoRetrySettingType::setBoth;
    Json toJson() const {
        Json j = Json::object();
        j["settingType"] = std::string(enumName(settingType));
        j["autoRetryParams"] = autoRetryParams.toJson();
        return j;
    }
};
template <RPCProcedureName P> struct PGetRetryParamsResponseOf : ProcedureResponseOf<P> {
    AutoRetryParams autoRetryParams;
    static PGetRetryParamsResponseOf fromJson(Json data) {
        PGetRetryParamsResponseOf r;
        // The object itself is required, unlike the flags inside it: an empty object gives two
        // false flags, but a reply without "autoRetryParams" is an error.
        r.autoRetryParams = AutoRetryParams::fromJson(json::reqObject(data, "autoRetryParams"));
        // Moved only after the flags are read, since they are read out of data.
        r.data = std::move(data);
        return r;
    }
    Json toJson() const override { return Json{{"autoRetryParams", autoRetryParams.toJson()}}; }
};

// platform rules
using PSetAutoRetryParamsRequest =
    PSetRetryParamsRequestOf<RPCProcedureName::set_auto_retry_params>;
using PSetAutoRetryParamsResponse = PNoDataResponse<RPCProcedureName::set_auto_retry_params>;
using PGetAutoRetryParamsRequest = PEmptyRequest<RPCProcedureName::get_auto_retry_params>;
using PGetAutoRetryParamsResponse =
    PGetRetryParamsResponseOf<RPCProcedureName::get_auto_retry_params>;
// platform service rules
using PSetAPServiceAutoRetryParamsRequest =
    PSetRetryParamsRequestOf<RPCProcedureName::set_ap_service_auto_retry_params>;
using PSetAPServiceAutoRetryParamsResponse =
    PNoDataResponse<RPCProcedureName::set_ap_service_auto_retry_params>;
using PGetAPServiceAutoRetryParamsRequest =
    PEmptyRequest<RPCProcedureName::get_ap_service_auto_retry_params>;
using PGetAPServiceAutoRetryParamsResponse =
    PGetRetryParamsResponseOf<RPCProcedureName::get_ap_service_auto_retry_params>;
// access route
using PSetPelAccessAutoRetryParamsRequest =
    PSetRetryParamsRequestOf<RPCProcedureName::set_pel_access_auto_retry>;
using PSetPelAccessAutoRetryParamsResponse =
    PNoDataResponse<RPCProcedureName::set_pel_access_auto_retry>;
using PGetPelAccessAutoRetryParamsRequest =
    PEmptyRequest<RPCProcedureName::get_pel_access_auto_retry>;
using PGetPelAccessAutoRetryParamsResponse =
    PGetRetryParamsResponseOf<RPCProcedureName::get_pel_access_auto_retry>;

// get_parse_dest_filter: the only snake-case keys of the vocabulary.
struct PGetParseDestFilterRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::get_parse_dest_filter;
    // The caller must set this to the number of filters in the list below; nothing here keeps the
    // two in step.
    std::int64_t destinationFiltersSize = 0;
    QStringList destinationFilters;
    Json toJson() const;
};
struct PGetParseDestFilterResponse : ProcedureResponseOf<RPCProcedureName::get_parse_dest_filter> {
    // One record for each element of the reply's "list".
    std::vector<QuorvanePlatformDestinationConstraints> list;
    static PGetParseDestFilterResponse fromJson(Json data);
    Json toJson() const override;
};

// do_serialise_dest_filter: "protocols" holds the whole filters.
struct PGetSerialiseDestFilterRequest {
    static constexpr RPCProcedureName procedure = RPCProcedureName::do_serialise_dest_filter;
    // The key says protocols, but the elements are complete filter records, each written by its
    // own toJson.
    DestinationFilterList protocols;
    Json toJson() const { return Json{{"protocols", json::writeAll(protocols)}}; }
};
struct PGetSerialiseDestFilterResponse
    : ProcedureResponseOf<RPCProcedureName::do_serialise_dest_filter> {
    // The filters as text, the form that PGetParseDestFilterRequest takes in its
    // destinationFilters.
    QStringList list;
    static PGetSerialiseDestFilterResponse fromJson(Json data);
    Json toJson() const override { return Json{{"list", json::fromTexts(list)}}; }
};
