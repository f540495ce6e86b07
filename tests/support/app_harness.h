#pragma once
// The application's pieces in a test: the world every such test starts from (AppWorld, shared by
// the in-process and the over-sockets fixtures), and AppTest, the state holders against the
// simulated service over its in-process front end, on a virtual clock, with the notices and log
// lines recorded.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <QDBusConnection>
#include <QStringList>

#include "app/desktop/push_notification.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/support/registry.h"
#include "app/quorvane_application.h"
#include "app/rpc_client/lines_waiting.h"
#include "app/rpc_client/rpc_client.h"
#include "app/utils/shell_ports.h"
#include "config/config.h"
#include "runtime/logger.h"
#include "tests/support/app_fakes.h"
#include "tests/support/log_capture.h"
#include "tests/support/run_task.h"
#include "tests/support/temp_dir.h"
#include "tests/support/virtual_scheduler.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_transport.h"

namespace qvtest {

// Counts a holder's change notifications while it lives.
class ChangeCount {
public:
    template <class Holder> explicit ChangeCount(Holder* holder) {
        connection_ = QObject::connect(holder, &Holder::changed, [this] { ++count_; });
    }
    ~ChangeCount() { QObject::disconnect(connection_); }
    int count() const { return count_; }

private:
    QMetaObject::Connection connection_;
    int count_ = 0;
};

// What the process keeps from one test to the next, made fresh: no holder, no link, every port at
// its default but the notices (recorded), the preferences in the test's own folder, the log
// recorded. Tests derive from it beside ::testing::Test.
class AppWorld {
protected:
    void setUpWorld() {
        qv::Registry::instance().reset();
        RPCClient::instance().reset();
        qv::shell_ports::restoreDefaults();
        qv::shell_ports::install(alerts.port());
        QuorvanePreferences::init(dir.file(QStringLiteral("preferences.ini")));
        log = std::make_unique<LogCapture>();
    }

    // Ends the link, runs linkEnded (the over-sockets tests wait there for the service to see the
    // end), then drops every holder and puts the rest back.
    void tearDownWorld(const std::function<void()>& linkEnded = {}) {
        RPCClient::instance().reset();
        if (linkEnded)
            linkEnded();
        pumpEvents();
        qv::Registry::instance().reset();
        pumpEvents();
        qv::shell_ports::restoreDefaults();
        log.reset();
        QuorvanePreferences::close();
        PushNotification().setBus(std::nullopt);
    }

    bool logged(const QString& part) const { return log->contains(part); }

    VirtualScheduler clock;
    TempDir dir;
    RecordingAlerts alerts;
    std::unique_ptr<LogCapture> log;
    QObject context;
};

class AppTest : public ::testing::Test, protected AppWorld {
protected:
    void SetUp() override {
        setUpWorld();
        // Notifications go nowhere here; the over-sockets tests watch them on a private bus.
        PushNotification().setBus(QDBusConnection::connectToBus(
            QStringLiteral("unix:path=/nonexistent/qvtest-bus"), QStringLiteral("qvtest-none")));
        engine = std::make_unique<qv::sim::SimEngine>();
        QuorvaneApplication::instance().setTransportFactory(
            qv::sim::SimTransport::factory(*engine));
    }

    void TearDown() override {
        tearDownWorld();
        engine.reset();
    }

    // Links the client to the service without booting.
    void link() {
        const auto started =
            runTask(RPCClient::instance().start(qv::sim::SimTransport::factory(*engine)()));
        ASSERT_TRUE(started.ok()) << started.errorText();
    }

    // Boots with a context and waits until the boot has ended (a navigation, an error text).
    void bootToEnd() {
        const auto booted = runTask(QuorvaneApplication::instance().boot(&context));
        ASSERT_TRUE(booted.ok()) << booted.errorText();
    }

    // Runs the task to its end on the event loop (the virtual clock does not move).
    template <class T> Outcome<T> run(QCoro::Task<T> task) { return runTask(std::move(task)); }

    // Pumps until the service has no reply or event left on its way to us.
    void drain() {
        // A long reply is read on a thread of its own: its answer, and what that sets off, too.
        for (int round = 0; round < 20; ++round) {
            qvtest::pumpUntil([] { return !qv::rpcLinesWaiting(); });
            clock.settle();
            pumpEvents();
            clock.settle();
            if (!qv::rpcLinesWaiting())
                break;
        }
    }

    // The procedures the service received, in order (optionally since a mark).
    QStringList requests(std::size_t from = 0) const {
        QStringList out;
        const auto& received = engine->received();
        for (std::size_t i = from; i < received.size(); ++i)
            out.append(received[i].procedure);
        return out;
    }
    int count(const QString& procedure) const { return receivedCount(*engine, procedure); }

    std::unique_ptr<qv::sim::SimEngine> engine;
};

// A reachable service with only its id.
inline QuorvaneTenantAccess serviceAccess(const char* id) {
    QuorvaneTenantAccess access;
    access.id = QString::fromLatin1(id);
    return access;
}

} // namespace qvtest
