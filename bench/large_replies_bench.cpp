// Replies with long lists, as a corrupting service can send them: a stored rule with 100,000
// destination filters, a serialisation of 100,000 lines, and 100,000 organisation services (also
// fetched a second time, as a refresh period does). For each, the page is opened in a 1200 x 720
// window and the run measures, until the page is quiet:
// - the longest turn of the event loop (the largest gap of a 1 ms timer, less its period);
// - when the page first shows its rows (the rule's destination text, the first service card);
// - the longest wait of a signal for the event loop, as SIGTERM's handler meets it (a signal is
//   raised every 50 ms from another thread; the shut-down sequence runs once the loop reads it).
// The simulated service runs on a thread of its own, so that its work is not counted. The goal:
// no turn above 100 ms, the first rows within a second, and no signal waiting for long.

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include "app/components/qv_modal.h"
#include "app/components/qv_notice_bar.h"
#include "app/components/theme.h"
#include "app/desktop/quorvane_preferences.h"
#include "app/providers/app_router_provider.h"
#include "app/providers/global_provider.h"
#include "app/providers/page_refresh_provider.h"
#include "app/providers/pellatine_access_provider.h"
#include "app/providers/pellatine_services_provider.h"
#include "app/providers/platform_access_provider.h"
#include "app/providers/support/registry.h"
#include "app/providers/token_validity_provider.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/pellatine_services/pellatine_services_panel.h"
#include "app/screens/platform_access/platform_access_page.h"
#include "bench/long_lists.h"
#include "config/config.h"
#include "runtime/async.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport_pipes.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"
#include "tools/service_sim/sim_socket_server.h"

namespace {

constexpr int kEntries = 100000;
constexpr int kQuietMs = 3000;   // the page is done when no turn has been long for this long
constexpr int kLimitMs = 120000; // and gives up after this

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// ---- signals: raised by a thread, read by the event loop -------------------------------------

int gSignalPipe[2] = {-1, -1};
std::atomic<std::int64_t> gRaisedAtNs{0};

std::int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

void onSignal(int) {
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(gSignalPipe[1], &c, 1);
}

class SignalProbe {
public:
    SignalProbe() : notifier_(gSignalPipe[0], QSocketNotifier::Read) {
        // A signal of the run before that was never read would count that run's end and this
        // one's setting up.
        gRaisedAtNs = 0;
        QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
            char c;
            [[maybe_unused]] const auto n = ::read(gSignalPipe[0], &c, 1);
            const std::int64_t raised = gRaisedAtNs.exchange(0);
            if (raised)
                longestMs_ = std::max(longestMs_, double(nowNs() - raised) / 1e6);
        });
        raiser_ = std::thread([this] {
            while (!stop_) {
                if (gRaisedAtNs.load() == 0) {
                    gRaisedAtNs = nowNs();
                    ::kill(::getpid(), SIGUSR1);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
    }
    ~SignalProbe() {
        stop_ = true;
        raiser_.join();
    }
    double longestMs() const { return longestMs_; }

private:
    QSocketNotifier notifier_;
    std::thread raiser_;
    std::atomic<bool> stop_{false};
    double longestMs_ = 0;
};

// ---- the simulated service on its own thread --------------------------------------------------

class ServiceThread : public QThread {
public:
    ServiceThread(QString base, std::function<void(qv::sim::SimEngine&)> setUp)
        : base_(std::move(base)), setUp_(std::move(setUp)) {}
    std::atomic<bool> listening{false};

protected:
    void run() override {
        qv::sim::SimEngine engine;
        qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
        setUp_(engine);
        qv::sim::SimSocketServer server(engine, base_);
        if (!server.listen()) {
            std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
            return;
        }
        listening = true;
        exec();
    }

private:
    QString base_;
    std::function<void(qv::sim::SimEngine&)> setUp_;
};

bool pumpUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

struct Figures {
    double longestTurnMs = 0;
    double firstRowsMs = -1;
    double signalWaitMs = 0;
    double totalMs = 0;
};

// Opens the page that `makePage` builds against a service set up by `setUp`, and measures until
// the page is quiet; `shown` tells when its first rows are on screen.
Figures measure(const std::function<void(qv::sim::SimEngine&)>& setUp, AppRoute route,
                const std::function<QWidget*()>& makePage,
                const std::function<bool(QWidget*)>& shown) {
    Figures f;
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("quorvaned"));
    qputenv(Config::RPC_PATH_ENV, base.toLocal8Bit());
    ServiceThread service(base, setUp);
    service.start();
    // Whatever way the run ends, the service's thread ends before it is destroyed.
    const auto stopService = qScopeGuard([&] {
        service.quit();
        service.wait();
    });
    if (!pumpUntil([&] { return service.listening.load(); }, 120000)) {
        std::fprintf(stderr, "the service did not start\n");
        return f;
    }

    qv::Registry::instance().reset();
    QuorvanePreferences::init(dir.filePath(QStringLiteral("preferences.ini")));
    bool linked = false;
    auto link = [](bool* done) -> QCoro::Task<> {
        co_await RPCClient::instance().start(std::make_unique<RPCTransportPipes>());
        *done = true;
    }(&linked);
    if (!pumpUntil([&] { return linked; }, 120000)) {
        std::fprintf(stderr, "no link to the service\n");
        return f;
    }
    qv::get<PageRefreshProvider>().updateSelectedRefreshPeriod(QStringLiteral("Off"));
    qv::get<AppRouterProvider>().navigateTo(route, /*forced=*/true);

    auto window = std::make_unique<QWidget>();
    auto* fill = new QVBoxLayout(window.get());
    fill->setContentsMargins(0, 0, 0, 0);
    new QVNoticeBar(window.get());
    new QVModalHost(window.get());
    window->resize(1200, 720);

    Clock::time_point last = Clock::now();
    Clock::time_point lastLong = last;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const Clock::time_point now = Clock::now();
        const double turn = std::chrono::duration<double, std::milli>(now - last).count() - 1;
        if (turn > f.longestTurnMs)
            f.longestTurnMs = turn;
        if (turn > 20)
            lastLong = now;
        last = now;
    });
    SignalProbe probe;
    const Clock::time_point start = Clock::now();
    ticker.start(1);
    last = Clock::now();
    QWidget* page = makePage();
    fill->addWidget(page);
    window->show();
    QElapsedTimer limit;
    limit.start();
    while (limit.elapsed() < kLimitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (f.firstRowsMs < 0 && shown(page)) {
            f.firstRowsMs = msSince(start);
            // The turn that showed them is measured too, by the ticker's next beat.
            lastLong = Clock::now();
        }
        if (f.firstRowsMs >= 0 &&
            std::chrono::duration<double, std::milli>(Clock::now() - lastLong).count() > kQuietMs)
            break;
    }
    f.totalMs = msSince(start);
    ticker.stop();
    f.signalWaitMs = probe.longestMs();

    window.reset();
    RPCClient::instance().reset();
    QCoreApplication::processEvents();
    qv::Registry::instance().reset();
    QuorvanePreferences::close();
    return f;
}

void report(benchmark::State& state, const char* name, const Figures& f) {
    state.counters["longest turn ms"] = f.longestTurnMs;
    state.counters["first rows ms"] = f.firstRowsMs;
    state.counters["signal wait ms"] = f.signalWaitMs;
    state.counters["until quiet ms"] = f.totalMs;
    std::printf("%s: longest turn %.0f ms, first rows after %.0f ms, longest signal wait %.0f "
                "ms, quiet after %.0f ms\n",
                name, f.longestTurnMs, f.firstRowsMs, f.signalWaitMs, f.totalMs - kQuietMs);
}

using bench::destinationFilter;

// One rule left, given its destination filters.
void oneRule(qv::sim::SimEngine& engine, Json filters) {
    Json& rules = engine.state().platformRouteConstraints;
    Json rule = rules["1"];
    rule["destinationFilters"] = std::move(filters);
    rules = Json::object();
    rules["1"] = rule;
}

bool destinationShown(QWidget* page) {
    auto* cell = page->findChild<QLabel*>(QStringLiteral("rule-1-destination"));
    return cell && !cell->text().isEmpty() && cell->isVisible();
}

QWidget* platformPage() {
    return new PlatformAccessPage(qv::get<PlatformAccessProvider>(), qv::get<GlobalProvider>(),
                                  qv::get<PellatineAccessProvider>(),
                                  qv::get<TokenValidityProvider>(), qv::get<PageRefreshProvider>(),
                                  qv::get<AppRouterProvider>());
}

void BM_RuleWith100000Filters(benchmark::State& state) {
    for (auto _ : state) {
        const Figures f = measure(
            [](qv::sim::SimEngine& engine) {
                Json filters = Json::array();
                for (int i = 0; i < kEntries; ++i)
                    filters.push_back(destinationFilter(i));
                oneRule(engine, std::move(filters));
            },
            AppRoute::platformAccess, platformPage, destinationShown);
        report(state, "a rule with 100,000 destination filters", f);
    }
}

void BM_SerialisationOf100000Lines(benchmark::State& state) {
    for (auto _ : state) {
        const Figures f = measure(
            [](qv::sim::SimEngine& engine) {
                oneRule(engine, Json::array({destinationFilter(1)}));
                engine.overrideHandler(QStringLiteral("do_serialise_dest_filter"),
                                       [](qv::sim::SimEngine&, const Json&) {
                                           Json list = Json::array();
                                           for (int i = 0; i < kEntries; ++i)
                                               list.push_back("tcp;10.0.0." + std::to_string(i) +
                                                              ";any");
                                           return qv::sim::SimReply::ok(Json{{"list", list}});
                                       });
            },
            AppRoute::platformAccess, platformPage, destinationShown);
        report(state, "a serialisation of 100,000 lines", f);
    }
}

// The services page with `count` services; with `refetched`, the list is fetched a second time
// once it has come, as a refresh period does, and the first list is let go (the rows then count
// as shown once the second list is there).
void servicesPage(benchmark::State& state, bool refetched) {
    const int count = int(state.range(0));
    for (auto _ : state) {
        const auto fetched = std::make_shared<bool>(false);
        const Figures f = measure(
            [count](qv::sim::SimEngine& engine) { qv::sim::fillServices(engine.state(), count); },
            AppRoute::pellatineServices,
            [refetched, fetched] {
                QWidget* page = new PellatineServicesPanel(
                    qv::get<PellatineServicesProvider>(), qv::get<GlobalProvider>(),
                    qv::get<PageRefreshProvider>(), qv::get<AppRouterProvider>());
                // The shell's boot makes the page's first fetch with refresh "Off"; here the page
                // is opened alone.
                qv::spawn(
                    [](bool again, std::shared_ptr<bool> done) -> QCoro::Task<> {
                        PellatineServicesProvider& services = qv::get<PellatineServicesProvider>();
                        co_await services.fetchData(true);
                        if (again)
                            co_await services.fetchData(false);
                        *done = true;
                    }(refetched, fetched),
                    QStringLiteral("the services' fetches"));
                return page;
            },
            [refetched, fetched](QWidget* page) {
                auto* name = page->findChild<QLabel*>(
                    QStringLiteral("service-65f0bb000000000000000000-name"));
                return (!refetched || *fetched) && name && name->isVisible();
            });
        const std::string name =
            std::to_string(count) + (refetched ? " services, fetched twice" : " services");
        report(state, name.c_str(), f);
    }
}

void BM_Services(benchmark::State& state) {
    servicesPage(state, false);
}

void BM_ServicesFetchedTwice(benchmark::State& state) {
    servicesPage(state, true);
}

BENCHMARK(BM_RuleWith100000Filters)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SerialisationOf100000Lines)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Services)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ServicesFetchedTwice)->Arg(kEntries)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::theme::registerFonts();
    // The run's own lines only; the program's log would be megabytes.
    logger().setSink([](const QString&) {});
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0)
        return 1;
    struct sigaction sa = {};
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &sa, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
