#pragma once
// Build-time constants: the service sockets, the version, the feature switches.

#include <chrono>

#include <QString>

// Build-time settings. Only the values below have behaviour: the other value of a flag is not
// supported anywhere in the program.
struct Config {
    // Base of the service's two sockets: BASE_tx (service to us) and BASE_rx (us to service).
    static constexpr const char* RPC_PATH = "/run/quorvaned/quorvaned";
    // The environment variable that moves the sockets (tests, the simulated service).
    static constexpr const char* RPC_PATH_ENV = "QUORVANE_RPC_PATH";

    // Defined beside the generated build information, so that a new revision recompiles one file.
    static const char* const CI_COMMIT_SHA;
    static const char* const APP_VERSION;
    // The revision the program was built from.
    static const char* const BUILD_IDENTIFIER;
    // The maker's web console (https, without a trailing slash) and the support address; CMake
    // settings QV_WEB_CONSOLE_URL and QV_SUPPORT_EMAIL.
    static const char* const WEB_CONSOLE_URL;
    static const char* const SUPPORT_EMAIL;
    static constexpr const char* APP_NAME = "Quorvane ZEBN";
    // Reverse-DNS: the name on the session bus and the software centres' id.
    static const char* const APP_ID;
    // The desktop entry's file name without ".desktop", which is also the program's.
    static constexpr const char* DESKTOP_FILE_NAME = "quorvane-zebn";

    static constexpr std::chrono::milliseconds TIMEOUT_FOR_WAITING_STATUS{10000};

    // The longest line the service may send, in bytes on the wire (UTF-16LE): far above its
    // largest reply (megabytes of logs), far below what would exhaust our memory. A longer line
    // ends the link.
    static constexpr qsizetype MAX_LINE_BYTES = qsizetype(64) << 20;

    static constexpr bool MOBILE_VIEW = false;
    static constexpr bool USE_METHOD_CHANNEL = false;
    static constexpr bool IS_ANONYMISATION_PLATFORM_SUPPORT = false;
    static constexpr bool IS_TOKEN_CHECK_SUPPORT = true;
    static constexpr bool IS_LOG_DATETIME_SUPPORTED = true;
    static constexpr bool IS_DNS_SERVER_SETTINGS_SUPPORTED = true;
    static constexpr bool ENABLE_LOGIN_WITH_TOKEN = true;
    static constexpr bool IS_LOCAL_DNS_SUPPORTED = true;
    static constexpr bool IS_MULTISERVICE_SUPPORTED = true;

    // Token prefixes of the platform that issues the tokens (shared with the simulated service).
    static constexpr const char* USER_TOKEN_PREFIX = "qvu";
    static constexpr const char* DEVICE_TOKEN_PREFIX = "qvd";

    // RPC_PATH, or the environment's replacement when set and not empty.
    static QString rpcPath();
    static QString readPipePath() { return rpcPath() + QStringLiteral("_tx"); }
    static QString writePipePath() { return rpcPath() + QStringLiteral("_rx"); }
};
