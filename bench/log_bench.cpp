// The log viewer on a 5 MB service log: from the simulated service over real sockets until the
// viewer shows the text, against the same reply through the link alone, in one run. Prints the
// ratio at the end.
#include <benchmark/benchmark.h>

#include <cstdio>

#include <QApplication>
#include <QDeadlineTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>

#include "app/components/theme.h"
#include "app/providers/logs_provider.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "bench/bench_reporter.h"
#include "runtime/rpc_transport_pipes.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_socket_server.h"

namespace {

constexpr qsizetype kLogChars = 5 * 1024 * 1024;

bool pumpUntil(const std::function<bool()>& done, int limitMs = 30000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

QCoro::Task<> fetchLog(bool* done, qsizetype* chars) {
    auto asking = RPCClient::instance().getServiceLog();
    const ServiceLog log = co_await std::move(asking);
    *chars = log.content.size();
    *done = true;
}

QCoro::Task<> link(bool* done) {
    QCoro::Task<> starting = RPCClient::instance().start(std::make_unique<RPCTransportPipes>());
    co_await std::move(starting);
    *done = true;
}

void BM_LinkAlone(benchmark::State& state) {
    for (auto _ : state) {
        bool done = false;
        qsizetype chars = 0;
        QCoro::Task<> task = fetchLog(&done, &chars);
        if (!pumpUntil([&] { return done; })) {
            state.SkipWithError("no reply");
            return;
        }
        benchmark::DoNotOptimize(chars);
    }
}

void BM_Viewer(benchmark::State& state) {
    for (auto _ : state) {
        auto* viewer = new LogViewerDialog(qv::get<LogsProvider>());
        viewer->show(); // the first show starts the load
        if (!pumpUntil([&] { return viewer->state() == LogsState::loaded; })) {
            state.SkipWithError("not loaded");
            delete viewer;
            return;
        }
        viewer->repaint();
        benchmark::DoNotOptimize(viewer->logView()->document()->characterCount());
        delete viewer;
    }
}

BENCHMARK(BM_LinkAlone)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Viewer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::theme::registerFonts();
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("quorvaned"));
    qputenv(Config::RPC_PATH_ENV, base.toLocal8Bit());
    qv::sim::SimEngine engine;
    engine.state().serviceLogSize = kLogChars;
    qv::sim::SimSocketServer server(engine, base);
    if (!server.listen()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    bool linked = false;
    QCoro::Task<> linking = link(&linked);
    if (!pumpUntil([&] { return linked; })) {
        std::fprintf(stderr, "no link to the simulated service\n");
        return 1;
    }

    // One reply first: the service builds its log once, and the first read warms every cache.
    bool warm = false;
    qsizetype chars = 0;
    QCoro::Task<> warming = fetchLog(&warm, &chars);
    if (!pumpUntil([&] { return warm; }) || chars != kLogChars) {
        std::fprintf(stderr, "no log from the simulated service\n");
        return 1;
    }

    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto timeOf = [&](const std::string& name) {
        for (const auto& [key, value] : reporter.ms)
            if (key.rfind(name, 0) == 0)
                return value;
        return 0.0;
    };
    const double alone = timeOf("BM_LinkAlone");
    const double viewer = timeOf("BM_Viewer");
    if (alone > 0 && viewer > 0) {
        std::printf("service log of %lld characters: shown by the viewer %.1f ms, through the "
                    "link alone %.1f ms, ratio %.2fx (goal <= 1.5x)\n",
                    static_cast<long long>(kLogChars), viewer, alone, viewer / alone);
    }
    RPCClient::instance().reset();
    benchmark::Shutdown();
    return 0;
}
