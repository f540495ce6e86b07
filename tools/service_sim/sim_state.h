#pragma once
// What the simulated service knows, held in memory as the wire shows it. Built from the fixtures
// of sim_fixtures.cpp; the handlers read and change it.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

#include "shared/json.h"

namespace qv::sim {

// A signed-in identity the platform knows.
struct SimAccount {
    QString email;
    QString password;       // empty for single sign-on accounts
    bool needsCode = false; // asks for a one-time code after the password
    bool sso = false;
    QString token;
    Json user; // the get_platform_user_info object
};

struct SimDevice {
    QString token;
    Json deviceInfo; // {"_id", "name", "tenant"}
};

struct SimMfaChallenge {
    QString email;
    std::int64_t expiresAtMs = 0;
};

struct SimSsoSession {
    QString email;
    int pollsLeft = 0;
};

struct SimState {
    SimState();

    // Identity and build.
    QString buildId; // "ciCommitSHA", compared on 6 characters by the interface
    std::optional<QString> preBootError;
    QString platformName = QStringLiteral("linux");

    // Nodes by kind ("vantrel", "master", "pu"), in the order the service lists them.
    std::map<QString, Json> nodeLists;

    // The organisation's services.
    Json services = Json::array();

    // Platform identities.
    std::vector<SimAccount> accounts;
    SimDevice device;
    QString mfaCode = QStringLiteral("123456");
    int ssoPollsBeforeToken = 2;
    std::optional<QString> token; // what the service keeps
    bool tokenValid = true;
    std::map<QString, SimMfaChallenge> mfaChallenges;
    std::map<QString, SimSsoSession> ssoSessions;

    // Release lists {"latest", "current", "future", "eol"}.
    Json releases = Json::object();

    // Settings.
    Json sdkConfig = Json::object();
    bool autoReconnect = true;
    bool killSwitch = false;
    std::int64_t maxAutoReconnect = 5;
    QString dnsServer = QStringLiteral("9.9.9.9");
    bool ipv6Enabled = true;
    bool ipv6ManualMode = false;
    QString refreshPeriod = QStringLiteral("Auto");
    std::optional<QString> applicationMode;

    // Rules.
    std::optional<Json> accessRouteConstraint; // with "start_on_boot"
    Json apServiceRouteConstraints = Json::object();
    Json platformRouteConstraints = Json::object(); // keys are decimal texts
    std::optional<Json> lumivossRouteConstraint;
    Json platformRetry = Json{{"autoRetry", false}, {"killSwitch", false}};
    Json apServiceRetry = Json{{"autoRetry", false}, {"killSwitch", false}};
    Json pelAccessRetry = Json{{"autoRetry", true}, {"killSwitch", false}};

    // Routes, in creation order; each the route's wire object.
    std::vector<Json> routes;
    int nextRouteId = 1;

    // Gateway mode.
    QStringList dataSources;
    bool lumivossRunning = false;
    QStringList lumivossSources;

    // Web-mode users {"username", "isAdmin", "hashedPassword"}.
    Json webUsers = Json::array();

    // Logs.
    qsizetype serviceLogSize = 64 * 1024;
    QString actionLogFilePath = QStringLiteral("/var/log/quorvaned/actions");
    QString trafficLogFolder = QStringLiteral("/var/log/quorvaned/traffic");
    Json actionLogs = Json::array();
    bool trafficLogsEnabled = true;
    // Routes of the traffic log, each with an entry of its own in the last day; 0: the default
    // log of a few routes, hour by hour over the last week.
    int dailyTrafficRoutes = 0;

    // Kept by the handlers, made again when what they come from changes: the entries of the
    // daily routes as text up to their times, and the data sources as a list.
    struct DailyTraffic;
    mutable std::shared_ptr<const DailyTraffic> dailyTraffic;
    mutable QStringList dataSourceListOf;
    mutable Json dataSourceList = Json::array();

    // Helpers.
    Json* findRoute(std::int64_t id);
    const Json* findNode(const QString& address) const;
    const SimAccount* accountByEmail(const QString& email) const;
    const SimAccount* accountByToken(const QString& token) const;
    bool isUserToken() const;
    bool isDeviceToken() const;
    QString serviceLog() const;
    // The data sources as the wire lists them.
    const Json& dataSourcesJson() const;
    // Makes the texts of the traffic log's daily routes ahead of its first request.
    void prepareDailyTraffic() const;

    // The release lists for a build of the given version: "current" (up to date), "may-upgrade"
    // (a newer release exists) or "must-upgrade" (this version is end of life).
    static Json releasesFor(const QString& version, const QString& situation);
    // Hex SHA-256 of a password, as the web mode stores it.
    static QString hashPassword(const QString& password);
    // The n-th entry of the action log's pattern of actions, levels and users, about one of
    // `routes` routes. A lean entry's route has only its id and name, so that 100,000 entries
    // fit the link's longest line.
    static Json actionLogEntry(int n, int routes, const std::string& timestamp, bool lean);

private:
    mutable QString serviceLog_;
    mutable qsizetype serviceLogBuiltFor_ = -1;
};

} // namespace qv::sim
