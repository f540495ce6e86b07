#pragma once
// The errors a caller of the service can meet. The service's three error classes each become an
// exception type; GeneralError carries local failures. RPCTransportConnectError lives with the
// transport (runtime/rpc_transport.h), LinkLostError in shared/link_lost_error.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include <QString>

#include "shared/enum_names.h"
#include "shared/json.h"

// The kinds of error that the service itself reports, each with a numeric code.
enum class QuorvaneSDKError {
    no_error,
    system_error,
    internal_error,
    os_error,
    os_permission_error,
    io_error,
    tcp_error,
    connectivity_error,
    protocol_error,
    bad_response,
    no_response,
    platform_error,
    platform_internal_error,
    permission_error,
    platform_responded_error,
};

template <> struct EnumNames<QuorvaneSDKError> {
    static constexpr std::array<std::string_view, 15> names{
        "no_error",
        "system_error",
        "internal_error",
        "os_error",
        "os_permission_error",
        "io_error",
        "tcp_error",
        "connectivity_error",
        "protocol_error",
        "bad_response",
        "no_response",
        "platform_error",
        "platform_internal_error",
        "permission_error",
        "platform_responded_error",
    };
};

// The numeric code of a kind.
int sdkErrorCode(QuorvaneSDKError error);
// The first kind with that code, in index order; no_error when none has it.
QuorvaneSDKError sdkErrorFromCode(std::int64_t code);

// The error codes of the remote platform, matched by name.
enum class QuorvaneAPIError {
    ERR_UNKNOWN,
    ERR_VALIDATION,
    ERR_EDIT_FORBIDDEN_FIELD,
    ERR_USER_NOT_PERMITTED,
    ERR_AUTH_REQUIRED,
    ERR_MFA_INVALID,
    ERR_MFA_EXPIRED,
    ERR_NODE_NOT_FOUND,
    ERR_USER_NOT_FOUND,
    ERR_USER_ALREADY_EXIST,
    ERR_USER_NOT_VERIFIED,
    ERR_USER_EMAIL_PASSWORD_INCORRECT,
    ERR_USER_NOT_ACCEPTED_TERMS,
    ERR_NETWORK,
    ERR_NOT_ENOUGH_NODES,
    ERR_SSO_NOT_CONFIGURED,
    ERR_SSO_SESSION_INVALID,
};

template <> struct EnumNames<QuorvaneAPIError> {
    static constexpr std::array<std::string_view, 17> names{
        "ERR_UNKNOWN",
        "ERR_VALIDATION",
        "ERR_EDIT_FORBIDDEN_FIELD",
        "ERR_USER_NOT_PERMITTED",
        "ERR_AUTH_REQUIRED",
        "ERR_MFA_INVALID",
        "ERR_MFA_EXPIRED",
        "ERR_NODE_NOT_FOUND",
        "ERR_USER_NOT_FOUND",
        "ERR_USER_ALREADY_EXIST",
        "ERR_USER_NOT_VERIFIED",
        "ERR_USER_EMAIL_PASSWORD_INCORRECT",
        "ERR_USER_NOT_ACCEPTED_TERMS",
        "ERR_NETWORK",
        "ERR_NOT_ENOUGH_NODES",
        "ERR_SSO_NOT_CONFIGURED",
        "ERR_SSO_SESSION_INVALID",
    };
};

// An error of class "sdk". what() is the text form.
class QuorvaneSDKException : public std::exception {
public:
    // The message defaults to the kind's name.
    explicit QuorvaneSDKException(QuorvaneSDKError error);
    QuorvaneSDKException(QuorvaneSDKError error, QString message);

    // From a reply's data object: "code" must be an integer; "message" text or absent.
    static QuorvaneSDKException fromData(const Json& data);

    Json toJson() const;
    // {code: <kind name>, message: <message>}
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

    QuorvaneSDKError error;
    QString message;

private:
    std::string what_;
};

// An error of class "platform". what() is the text form.
class QuorvaneAPIException : public std::exception {
public:
    using MessageProvider = std::function<QString(QuorvaneAPIError)>;

    // An empty message is replaced by the provider's text for the code, taken now.
    explicit QuorvaneAPIException(QuorvaneAPIError error, QString message = {});

    // From a reply's data object (or a map of the caller's own).
    static QuorvaneAPIException fromData(const Json& data);

    // Where the translated messages come from; nullptr restores the default (the code's name).
    static void setMessageProvider(MessageProvider provider);
    static QString translatedMessage(QuorvaneAPIError error);

    Json toJson() const;
    // {platform_code: <name>, message: <message>}
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

    QuorvaneAPIError error;
    QString message;

private:
    std::string what_;
};

// An error of class "generic" (and of any class the client does not know).
class QuorvaneServiceError : public std::exception {
public:
    explicit QuorvaneServiceError(QString error = QStringLiteral("Unknown error"),
                                  QString stack = QStringLiteral("Unknown stack trace"));

    // "error" and "stack": text, or absent/null for the defaults.
    static QuorvaneServiceError fromData(const Json& data);

    Json toJson() const;
    // {error: <error>, stack: <stack>}
    QString toString() const;
    const char* what() const noexcept override { return what_.c_str(); }

    QString error;
    QString stack;

private:
    std::string what_;
};

// A local failure with a message: an impossible state or a malformed reply.
class GeneralError : public std::exception {
public:
    explicit GeneralError(QString message);
    const char* what() const noexcept override { return what_.c_str(); }

    QString message;

private:
    std::string what_;
};
