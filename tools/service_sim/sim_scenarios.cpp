#include "tools/service_sim/sim_scenarios.h"

#include <algorithm>
#include <cmath>

#include "config/config.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_handlers.h"

namespace qv::sim {
namespace {

void signIn(SimEngine& e) {
    SimState& s = e.state();
    s.token = s.accounts.front().token;
    s.tokenValid = true;
}

// The stored access chain: exit in Germany, the rest automatic; and its route running.
std::int64_t activeAccessRoute(SimEngine& e) {
    signIn(e);
    SimState& s = e.state();
    const Json automatic{{"country", nullptr}, {"ip", nullptr}, {"continent", nullptr}};
    Json chain{{"pu1", automatic},
               {"pu2", automatic},
               {"ps1", automatic},
               {"ps2", automatic},
               {"pr", {{"country", "Germany"}, {"ip", nullptr}, {"continent", nullptr}}},
               {"start_on_boot", false}};
    s.accessRouteConstraint = chain;
    s.applicationMode = QStringLiteral("pellatineAccess");
    for (const Json& r : s.routes)
        if (r["status"] == "ROUTE_ACTIVE" && r["mode"] == "privacy")
            return r["id"].get<std::int64_t>();
    Json route = routeSkeleton("privacy");
    e.pickNodes(chain, route);
    return e.addActiveRoute(std::move(route));
}

Json actionLogEntry(const char* timestamp, const char* level, const char* action, int id,
                    const char* name, const char* mode) {
    return Json{{"timestamp", timestamp},
                {"level", level},
                {"action", action},
                {"route", {{"id", id}, {"name", name}, {"data_source", "network_interface_eth0"}}},
                {"user", "demo@quorvane.example"},
                {"status", "SUCCESS"},
                {"connection_mode", mode}};
}

// In the order the service keeps them; newest first they read Backup, Office, Wiki, Git.
Json actionLogs() {
    Json wiki =
        actionLogEntry("2026-03-14T07:00:00Z", "INFO", "ROUTE_EDITED", 4, "Wiki", "services");
    wiki["changes"] = {{"refresh_period", {{"old", "Off"}, {"new", "1h"}}}};
    Json backup =
        actionLogEntry("2026-03-14T09:00:00Z", "ERROR", "ROUTE_FAILED", 2, "Backup", "services");
    backup["user"] = "system";
    backup["error"] = "Exit node did not answer";
    return Json::array(
        {actionLogEntry("2026-03-14T08:00:00Z", "INFO", "ROUTE_CREATED", 1, "Office", "access"),
         backup,
         actionLogEntry("2026-03-13T09:00:00+02:00", "WARNING", "ROUTE_RECONNECTING", 3, "Git",
                        "access"),
         wiki});
}

// 300 nodes in all: the lists are cycled through, each copy a little beside its original, with
// addresses from the benchmarking range so that nothing real is named.
void manyNodes(SimState& s) {
    constexpr int kTotal = 300;
    std::map<QString, std::size_t> originals;
    int total = 0;
    for (const auto& [kind, list] : s.nodeLists) {
        originals[kind] = list.size();
        total += int(list.size());
    }
    int serial = 0;
    for (int round = 1; total < kTotal && total > 0; ++round) {
        for (auto& [kind, list] : s.nodeLists) {
            for (std::size_t i = 0; i < originals[kind] && total < kTotal; ++i) {
                Json copy = list[i];
                copy["_id"] =
                    toStd(QStringLiteral("65f0ffff%1").arg(serial, 16, 16, QLatin1Char('0')));
                copy["address"] =
                    toStd(QStringLiteral("198.18.%1.%2").arg(serial / 250).arg(serial % 250 + 1));
                copy["location"]["lat"] = copy["location"]["lat"].get<double>() + 0.3 * round;
                copy["location"]["lng"] = copy["location"]["lng"].get<double>() + 0.3 * round;
                list.push_back(std::move(copy));
                ++total;
                ++serial;
            }
        }
    }
}

} // namespace

const std::vector<std::pair<QString, QString>>& scenarios() {
    static const std::vector<std::pair<QString, QString>> list = {
        {"must-upgrade", "this version is end of life: the upgrade notice cannot be skipped"},
        {"may-upgrade", "a newer version exists: the upgrade notice can be skipped"},
        {"build-mismatch", "the service answers another build identifier"},
        {"no-token", "nobody is signed in (the default)"},
        {"signed-in", "the demo user is signed in"},
        {"route-active", "signed in, with an access route already connected"},
        {"token-expires", "signed in; the token is reported invalid 20 s after each connection"},
        {"reconnecting", "a connected access route loses its link 5 s after each connection and "
                         "reconnects after three attempts"},
        {"flaky-link", "the link drops 15 s after each connection; connections are refused for "
                       "3 s afterwards"},
        {"many-nodes", "signed in, with 300 nodes in all"},
        {"slow", "every reply takes 800 ms"},
        {"big-log", "the service log is 4 MB"},
        {"pre-boot-error", "the service reports an error it met before it could boot"},
        {"action-logs", "signed in, with four entries in the action log (one failure, one "
                        "warning)"},
    };
    return list;
}

bool applyScenario(SimEngine& e, const QString& name, double timeScale) {
    SimState& s = e.state();
    const auto scaled = [timeScale](qv::Millis delay) {
        return qv::Millis(std::max<qv::Millis::rep>(1, std::llround(delay.count() * timeScale)));
    };
    const QString version = QString::fromLatin1(Config::APP_VERSION);
    if (name == QLatin1String("must-upgrade") || name == QLatin1String("may-upgrade")) {
        s.releases = SimState::releasesFor(version, name);
    } else if (name == QLatin1String("build-mismatch")) {
        const QString ours = QString::fromLatin1(Config::CI_COMMIT_SHA);
        e.setBuildId(ours == QLatin1String("ffffff") ? QStringLiteral("000000")
                                                     : QStringLiteral("ffffff"));
    } else if (name == QLatin1String("no-token")) {
        s.token.reset();
    } else if (name == QLatin1String("signed-in")) {
        signIn(e);
    } else if (name == QLatin1String("route-active")) {
        activeAccessRoute(e);
    } else if (name == QLatin1String("token-expires")) {
        signIn(e);
        e.onConnected([scaled](SimEngine& engine) {
            engine.after(scaled(20s), [&engine] {
                if (!engine.state().token)
                    return;
                engine.state().tokenValid = false;
                engine.pushTokenStatus(false);
            });
        });
    } else if (name == QLatin1String("reconnecting")) {
        const std::int64_t id = activeAccessRoute(e);
        e.onConnected([id, scaled](SimEngine& engine) {
            engine.after(scaled(5s), [&engine, id, scaled] {
                const Json* r = engine.state().findRoute(id);
                if (r && (*r)["status"] == "ROUTE_ACTIVE")
                    engine.startReconnection(id, 3, scaled(4s));
            });
        });
    } else if (name == QLatin1String("flaky-link")) {
        e.onConnected([scaled](SimEngine& engine) {
            const auto session = engine.currentSession();
            engine.after(scaled(15s), [&engine, session, scaled] {
                if (engine.currentSession() != session)
                    return;
                engine.closeLink();
                engine.refuseConnections(scaled(3s));
            });
        });
    } else if (name == QLatin1String("many-nodes")) {
        signIn(e);
        manyNodes(s);
    } else if (name == QLatin1String("slow")) {
        e.setReplyDelay(scaled(800ms));
    } else if (name == QLatin1String("big-log")) {
        s.serviceLogSize = 4 * 1024 * 1024;
    } else if (name == QLatin1String("action-logs")) {
        signIn(e);
        s.actionLogs = actionLogs();
    } else if (name == QLatin1String("pre-boot-error")) {
        s.preBootError = QStringLiteral("The network driver could not be loaded");
    } else {
        return false;
    }
    return true;
}

QStringList demoSignInDetails(const SimEngine& e) {
    const SimState& s = e.state();
    QStringList out;
    for (const SimAccount& a : s.accounts) {
        if (a.sso)
            out << QStringLiteral("single sign-on:   %1 (the token comes after %2 polls)")
                       .arg(a.email)
                       .arg(s.ssoPollsBeforeToken);
        else if (a.needsCode)
            out << QStringLiteral("one-time code:    %1 / %2, then the code %3")
                       .arg(a.email, a.password, s.mfaCode);
        else
            out << QStringLiteral("e-mail, password: %1 / %2").arg(a.email, a.password);
    }
    out << QStringLiteral("user token:       ") + s.accounts.front().token;
    out << QStringLiteral("device token:     ") + s.device.token;
    return out;
}

} // namespace qv::sim
