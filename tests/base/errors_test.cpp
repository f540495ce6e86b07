/*
 * Checks how the error classes are built from JSON, how they print, and that enumerators agree
 * with their codes and wire names. A table drives the construction cases: build picks the class by
 * Kind, and the parameterized test compares its text or expects a type error. The remaining tests
 * cover JSON forms, code round trips, the replaceable message provider and the procedure names.
 */
#include <gtest/gtest.h>

#include <optional>
#include <variant>

#include "shared/errors.h"
#include "shared/rpc_procedure_name.h"

namespace {

enum class Kind { sdk, api, service };

// One case of the table. The name becomes part of the generated test's name, so it must be unique
// and hold only letters, digits and underscores.
struct ErrorRow {
    const char* name;
    Kind kind;
    const char* data;
    // Empty when construction must fail with a type error.
    std::optional<std::string> text;
};

class ErrorFromData : public ::testing::TestWithParam<ErrorRow> {};

// Brings the three classes to one text form so that a single test body serves them; exceptions
// from fromData pass through to the caller.
std::string build(Kind kind, const Json& data) {
    switch (kind) {
    case Kind::sdk:
        return QuorvaneSDKException::fromData(data).toString().toStdString();
    case Kind::api:
        return QuorvaneAPIException::fromData(data).toString().toStdString();
    case Kind::service:
        return QuorvaneServiceError::fromData(data).toString().toStdString();
    }
    // Reached only for a value outside the three kinds, which no row has.
    return {};
}

} // namespace

TEST_P(ErrorFromData, TextFormOrTypeError) {
    const ErrorRow& row = GetParam();
    // Parsed before any expectation, so a malformed row fails the test instead of passing as the
    // expected type error. The string_view selects the reading of UTF-8 bytes, since json::parse
    // also takes a QString.
    const Json data = json::parse(std::string_view(row.data));
    if (!row.text) {
        EXPECT_THROW(build(row.kind, data), JsonTypeError);
        return;
    }
    EXPECT_EQ(build(row.kind, data), *row.text);
}

// The rows pin down the fallbacks. An SDK code must be a whole number: 9999 is unknown and becomes
// no_error with its message kept, while "1040", 1040.0 and a missing code are type errors. For the
// API class a platform_code that is not null wins even when unusable, so 42 gives ERR_UNKNOWN
// although code says ERR_NETWORK; null lets code decide. An empty API message is replaced by the
// code's name. Service errors fill in null or absent fields, but a number is refused.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorFromData,
    ::testing::Values(
        ErrorRow{"sdk_known_code", Kind::sdk, R"({"code":1021})",
                 "{code: os_permission_error, message: os_permission_error}"},
        ErrorRow{"sdk_unknown_code", Kind::sdk, R"({"code":9999,"message":"x"})",
                 "{code: no_error, message: x}"},
        ErrorRow{"sdk_null_message", Kind::sdk, R"({"code":1040,"message":null})",
                 "{code: connectivity_error, message: connectivity_error}"},
        ErrorRow{"sdk_code_text", Kind::sdk, R"({"code":"1040"})", std::nullopt},
        ErrorRow{"sdk_code_fraction", Kind::sdk, R"({"code":1040.0})", std::nullopt},
        ErrorRow{"sdk_message_number", Kind::sdk, R"({"code":1040,"message":5})", std::nullopt},
        ErrorRow{"sdk_empty", Kind::sdk, R"({})", std::nullopt},
        ErrorRow{"api_empty_message", Kind::api, R"({"platform_code":"ERR_NETWORK","message":""})",
                 "{platform_code: ERR_NETWORK, message: ERR_NETWORK}"},
        ErrorRow{"api_only_code", Kind::api, R"({"code":"ERR_MFA_INVALID"})",
                 "{platform_code: ERR_MFA_INVALID, message: ERR_MFA_INVALID}"},
        ErrorRow{"api_platform_code_wins", Kind::api,
                 R"({"platform_code":42,"code":"ERR_NETWORK","message":"m"})",
                 "{platform_code: ERR_UNKNOWN, message: m}"},
        ErrorRow{"api_null_platform_code", Kind::api,
                 R"({"platform_code":null,"code":"ERR_NETWORK","message":"no net"})",
                 "{platform_code: ERR_NETWORK, message: no net}"},
        ErrorRow{"api_code_not_text", Kind::api, R"({"code":13})",
                 "{platform_code: ERR_UNKNOWN, message: ERR_UNKNOWN}"},
        ErrorRow{"api_message_number", Kind::api, R"({"message":5})", std::nullopt},
        ErrorRow{"api_empty", Kind::api, R"({})",
                 "{platform_code: ERR_UNKNOWN, message: ERR_UNKNOWN}"},
        ErrorRow{"service_only_error", Kind::service, R"({"error":"boom"})",
                 "{error: boom, stack: Unknown stack trace}"},
        ErrorRow{"service_nulls", Kind::service, R"({"error":null,"stack":"s"})",
                 "{error: Unknown error, stack: s}"},
        ErrorRow{"service_error_number", Kind::service, R"({"error":1})", std::nullopt},
        ErrorRow{"service_empty", Kind::service, R"({})",
                 "{error: Unknown error, stack: Unknown stack trace}"},
        ErrorRow{"data_not_object", Kind::service, R"([])", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Errors, JsonFormsWhatAndCodes) {
    // Built without a message, so the code's name has to appear as the message in both forms
    // below.
    const QuorvaneSDKException sdk(QuorvaneSDKError::os_permission_error);
    EXPECT_EQ(json::dump(sdk.toJson()), R"({"code":1021,"message":"os_permission_error"})");
    EXPECT_STREQ(sdk.what(), "{code: os_permission_error, message: os_permission_error}");

    const QuorvaneAPIException api(QuorvaneAPIError::ERR_NETWORK, "down");
    EXPECT_EQ(json::dump(api.toJson()), R"({"platform_code":"ERR_NETWORK","message":"down"})");
    EXPECT_STREQ(api.what(), "{platform_code: ERR_NETWORK, message: down}");

    EXPECT_STREQ(QuorvaneServiceError().what(),
                 "{error: Unknown error, stack: Unknown stack trace}");
    EXPECT_STREQ(GeneralError("Invalid state").what(), "Invalid state");

    // Every kind's code maps back to the kind.
    for (std::size_t i = 0; i < enumCount<QuorvaneSDKError>(); ++i) {
        // The enumerators are walked by index, which needs them numbered from 0 without gaps. Two
        // kinds sharing a code would fail here, since the code could map back to only one of them.
        const auto kind = static_cast<QuorvaneSDKError>(i);
        EXPECT_EQ(sdkErrorFromCode(sdkErrorCode(kind)), kind) << enumName(kind);
    }
    // The counts are fixed on purpose: adding or removing an enumerator fails here until the
    // number is updated with it.
    EXPECT_EQ(enumCount<QuorvaneSDKError>(), 15u);
    EXPECT_EQ(enumCount<QuorvaneAPIError>(), 17u);
    EXPECT_EQ(sdkErrorCode(QuorvaneSDKError::platform_responded_error), 3030);
}

// The provider is static and outlives a test, so it is taken out again before the checks. That
// order also proves the point: withText keeps "translated ERR_NETWORK" after the provider is gone,
// while an exception built afterwards falls back to the plain name.
TEST(Errors, MessageProviderIsReadAtConstruction) {
    QuorvaneAPIException::setMessageProvider(
        [](QuorvaneAPIError e) { return QStringLiteral("translated ") + enumQName(e); });
    const auto withText = QuorvaneAPIException::fromData(
        json::parse(std::string_view(R"({"platform_code":"ERR_NETWORK"})")));
    QuorvaneAPIException::setMessageProvider(nullptr);
    EXPECT_EQ(withText.message, "translated ERR_NETWORK");
    EXPECT_EQ(QuorvaneAPIException(QuorvaneAPIError::ERR_NETWORK).message, "ERR_NETWORK");
}

// Fixes the names that identify procedures on the wire, including one with mixed case, where a
// change of spelling would go unnoticed by the compiler.
TEST(ProcedureNames, WireNamesAndTextForm) {
    EXPECT_EQ(enumCount<RPCProcedureName>(), 81u);
    EXPECT_EQ(enumName(RPCProcedureName::get_service_info), "get_service_info");
    EXPECT_EQ(enumName(RPCProcedureName::set_ipv6), "set_ipv6");
    EXPECT_EQ(enumName(RPCProcedureName::do_lumivoss_mode_start_with_dataSources),
              "do_lumivoss_mode_start_with_dataSources");
    EXPECT_EQ(rpcProcedureText(RPCProcedureName::get_all_routes),
              "RPCProcedureName.get_all_routes");
    // Every name matches its enumerator: the two lists cannot drift apart unnoticed.
    for (std::size_t i = 0; i < enumCount<RPCProcedureName>(); ++i)
        EXPECT_EQ(enumFromName<RPCProcedureName>(EnumNames<RPCProcedureName>::names[i]),
                  static_cast<RPCProcedureName>(i));
}
