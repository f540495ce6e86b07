// Feeds arbitrary JSON to every record reader. A reader may refuse its input with one of our
// decode errors; it must never crash, and never let a JSON library error through (that would be
// a reader touching a value without checking its type). A record that was read must write itself
// and read back to the same JSON.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "models/action_log.h"
#include "models/identity.h"
#include "models/node.h"
#include "models/route.h"
#include "models/rules.h"
#include "models/service_settings.h"
#include "models/tenant_access.h"
#include "models/traffic_log.h"
#include "models/version.h"
#include "runtime/logger.h"

namespace {
// Reads, writes, reads the written form again and checks that it writes the same.
template <class Read, class Write> void stable(const Json& input, Read read, Write write) {
    const Json first = write(read(input));
    const Json second = write(read(first));
    if (first != second) {
        std::fprintf(stderr, "unstable record:\n%s\n%s\n", json::dump(first).c_str(),
                     json::dump(second).c_str());
        std::abort();
    }
}

void tryReader(const std::function<void()>& reader) {
    try {
        reader();
    } catch (const Json::exception& e) {
        std::fprintf(stderr, "JSON library error escaped a reader: %s\n", e.what());
        std::abort();
    } catch (const JsonTypeError&) {
    } catch (const NoElementError&) {
    } catch (const JsonFormatError&) {
    } catch (const std::out_of_range&) { // an empty "localURIs"
    }
}

template <class R> Json plain(const R& r) {
    return r.toJson();
}

void readAll(const Json& j) {
    tryReader([&] { stable(j, SDKConfig::fromJson, plain<SDKConfig>); });
    tryReader(
        [&] { stable(j, QuorvaneSDKConnSettings::fromJson, plain<QuorvaneSDKConnSettings>); });
    tryReader([&] { stable(j, AutoReconnectStatus::fromJson, plain<AutoReconnectStatus>); });
    tryReader([&] { stable(j, RouteStartResponse::fromJson, plain<RouteStartResponse>); });
    tryReader([&] {
        const auto r = QuorvaneRoute::fromJson(j);
        (void)r.toString();
        stable(j, QuorvaneRoute::fromJson, plain<QuorvaneRoute>);
    });
    tryReader([&] { (void)QuorvaneNodeConstraint::fromJson(j).toDisplayString(); });
    tryReader([&] {
        const auto c = QuorvaneRouteConstraint::fromJson(j);
        (void)c.hasDuplicatedNodes();
        (void)c.clone().toString();
        stable(j, QuorvaneRouteConstraint::fromJson,
               [](const QuorvaneRouteConstraint& c) { return c.toJson(true); });
    });
    tryReader([&] {
        (void)QuorvanePlatformRouteConstraint::fromJson(j, true).toString();
        // Exported with the route, imported without it.
        stable(
            j, [](const Json& x) { return QuorvanePlatformRouteConstraint::fromJson(x); },
            [](const QuorvanePlatformRouteConstraint& r) { return r.toJson(true); });
    });
    tryReader([&] {
        const auto r = QuorvaneAnonServiceConstraint::fromJson(j);
        (void)r.toString();
        stable(j, QuorvaneAnonServiceConstraint::fromJson,
               [](const QuorvaneAnonServiceConstraint& r) { return r.toJson(true); });
    });
    tryReader([&] {
        (void)LumivossRouteConstraint::fromJson(j).toString();
        stable(j, LumivossRouteConstraint::fromJson,
               [](const LumivossRouteConstraint& r) { return r.toJson(true); });
    });
    tryReader([&] {
        const auto n = QuorvaneNode::fromJson(j);
        (void)n.toString();
        if (n.toJson() != j)
            std::abort();
    });
    tryReader([&] {
        const auto a = QuorvaneTenantAccess::fromJson(j);
        (void)a.toString();
        if (a.toJson() != j)
            std::abort();
    });
    tryReader([&] { (void)QuorvaneVersion::fromJson(j).toJson(); });
    tryReader([&] { (void)QuorvaneUser::fromJson(j).toString(); });
    tryReader([&] { (void)QuorvaneDeviceInfo::fromJson(j).toJson(); });
    tryReader([&] { (void)WebAuthCredentials::fromJson(j).toString(); });
    tryReader([&] {
        const auto a = ActionLog::fromJson(j);
        if (a.changes)
            for (const auto& [field, change] : *a.changes)
                (void)change.toString();
        stable(j, ActionLog::fromJson, plain<ActionLog>);
    });
    tryReader([&] { stable(j, TrafficLog::fromJson, plain<TrafficLog>); });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        logger().setSink([](const QString&) {});
        return true;
    }();
    (void)quiet;
    Json input;
    try {
        input = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const JsonFormatError&) {
        return 0;
    }
    readAll(input);
    // Records are mostly nested: give every member of an object or list its own turn.
    if (input.is_structured())
        for (const Json& member : input)
            readAll(member);
    return 0;
}
