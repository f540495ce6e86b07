#pragma once
// The frame of every remote procedure: a request record writes the "data" of its call, a reply
// record reads the "data" of the answer. Request records are plain values with a compile-time
// procedure; reply records share a small virtual base so that parseRPCResponse can hand any of
// them back.

#include <concepts>
#include <utility>

#include "shared/json.h"
#include "shared/rpc_procedure_name.h"

// A request record: static constexpr RPCProcedureName procedure, and the call's data object.
template <class R>
concept IProcedureRequest = requires(const R& request) {
    { R::procedure } -> std::convertible_to<RPCProcedureName>;
    { request.toJson() } -> std::convertible_to<Json>;
};

// The base of every reply record.
struct IProcedureResponse {
    // The reply's data object as received; empty for replies that carry nothing and for the two
    // single-sign-on replies.
    Json data = Json::object();

    IProcedureResponse() = default;
    IProcedureResponse(const IProcedureResponse&) = default;
    IProcedureResponse(IProcedureResponse&&) = default;
    IProcedureResponse& operator=(const IProcedureResponse&) = default;
    IProcedureResponse& operator=(IProcedureResponse&&) = default;
    virtual ~IProcedureResponse() = default;

    // The procedure this record answers.
    virtual RPCProcedureName name() const = 0;
    // The fields written back under the keys they are read from.
    virtual Json toJson() const = 0;
};

// A reply record of one procedure: Resp::procedure, Resp::fromJson(data).
template <class R>
concept ProcedureResponse = std::derived_from<R, IProcedureResponse> && requires(const Json& d) {
    { R::procedure } -> std::convertible_to<RPCProcedureName>;
    { R::fromJson(d) } -> std::same_as<R>;
};

// The common base of the reply records of one procedure.
template <RPCProcedureName P> struct ProcedureResponseOf : IProcedureResponse {
    static constexpr RPCProcedureName procedure = P;
    RPCProcedureName name() const override { return P; }
};

// A request that carries nothing: {}.
template <RPCProcedureName P> struct PEmptyRequest {
    static constexpr RPCProcedureName procedure = P;
    Json toJson() const { return Json::object(); }
};

// A reply that carries nothing; each procedure still has its own type.
template <RPCProcedureName P> struct PNoDataResponse : ProcedureResponseOf<P> {
    static PNoDataResponse fromJson(const Json&) { return {}; }
    Json toJson() const override { return Json::object(); }
};

namespace procedures {
// Fills the record's data with the reply's data object, moved in: a reply can be megabytes.
template <class R> R withData(R record, Json&& data) {
    record.data = std::move(data);
    return record;
}
} // namespace procedures
