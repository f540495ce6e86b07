// The log viewer on the service's log, the simulated service on a thread of its own over real
// sockets, in one run:
// - a 5 MiB log: from asking until the viewer holds and shows the whole text, against its floor,
//   the same reply through the link alone plus a bare QPlainTextEdit given the same text; prints
//   viewer / (link + bare view);
// - the longest log the link takes (its line is at most 64 MiB): the longest turn of the event
//   loop until the reply is read, and from then until the viewer holds it all; and when the
//   first screen of it was painted after the reply.
// Goals: at most 1.2x the floor; no turn over 100 ms and the first screen within 1 s.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

#include "app/components/theme.h"
#include "app/providers/logs_provider.h"
#include "app/providers/support/registry.h"
#include "app/rpc_client/rpc_client.h"
#include "app/screens/logs/log_viewer_dialog.h"
#include "bench/bench_reporter.h"
#include "runtime/logger.h"
#include "runtime/rpc_transport_pipes.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_socket_server.h"

namespace {

constexpr qsizetype kLogChars = 5 * 1024 * 1024;
// With its escaped line ends and the envelope, about 62 MiB of UTF-16 on the link.
constexpr qsizetype kLongestLogChars = 32000000;

std::atomic<qsizetype> gLogChars{kLogChars};

bool pumpUntil(const std::function<bool()>& done, int limitMs = 60000) {
    QDeadlineTimer deadline(limitMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// The simulated service on a thread of its own: its work is not the viewer's.
class ServiceThread : public QThread {
public:
    explicit ServiceThread(QString base) : base_(std::move(base)) {}
    std::atomic<bool> listening{false};

protected:
    void run() override {
        qv::sim::SimEngine engine;
        engine.state().serviceLogSize = gLogChars;
        // The log the reply carries follows the size asked for at the time.
        engine.overrideHandler(QStringLiteral("get_log"), [](qv::sim::SimEngine& e, const Json&) {
            e.state().serviceLogSize = gLogChars;
            return qv::sim::SimReply::ok(Json{{"content", toStd(e.state().serviceLog())},
                                              {"platform", toStd(e.state().platformName)}});
        });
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
};

QCoro::Task<> fetchLog(bool* done, QString* text) {
    auto asking = RPCClient::instance().getServiceLog();
    ServiceLog log = co_await std::move(asking);
    *text = std::move(log.content);
    *done = true;
}

QCoro::Task<> link(bool* done) {
    QCoro::Task<> starting = RPCClient::instance().start(std::make_unique<RPCTransportPipes>());
    co_await std::move(starting);
    *done = true;
}

QString fetchedLog() {
    bool done = false;
    QString text;
    QCoro::Task<> task = fetchLog(&done, &text);
    pumpUntil([&] { return done; });
    return text;
}

void BM_LinkAlone(benchmark::State& state) {
    for (auto _ : state) {
        bool done = false;
        QString text;
        QCoro::Task<> task = fetchLog(&done, &text);
        if (!pumpUntil([&] { return done; })) {
            state.SkipWithError("no reply");
            return;
        }
        benchmark::DoNotOptimize(text.size());
    }
}

// The same text given to a bare QPlainTextEdit of the viewer's size, until it is painted.
void BM_BareView(benchmark::State& state) {
    const QString text = fetchedLog();
    for (auto _ : state) {
        auto* view = new QPlainTextEdit;
        view->resize(336, 300);
        view->show();
        view->setPlainText(text);
        view->repaint();
        benchmark::DoNotOptimize(view->document()->characterCount());
        delete view;
    }
}

void BM_Viewer(benchmark::State& state) {
    for (auto _ : state) {
        auto* viewer = new LogViewerDialog(qv::get<LogsProvider>());
        viewer->show(); // the first show starts the load
        if (!pumpUntil(
                [&] { return viewer->state() == LogsState::loaded && viewer->showsWholeLog(); })) {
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
BENCHMARK(BM_BareView)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Viewer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Marks the first paint of the viewer's text once it holds some.
class FirstScreen : public QObject {
public:
    explicit FirstScreen(QPlainTextEdit* view) : view_(view) {
        view->viewport()->installEventFilter(this);
    }
    double ms = -1;
    QElapsedTimer clock;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (ms < 0 && event->type() == QEvent::Paint && view_ &&
            view_->document()->characterCount() > 1)
            ms = double(clock.nsecsElapsed()) / 1e6;
        return false;
    }

private:
    QPointer<QPlainTextEdit> view_;
};

// The longest log: the longest turns of the link and of the viewer, and its first screen.
void measureLongestLog() {
    gLogChars = kLongestLogChars;
    const QString text = fetchedLog(); // the service builds its log once
    if (text.size() != kLongestLogChars) {
        std::fprintf(stderr, "no log of %lld characters\n",
                     static_cast<long long>(kLongestLogChars));
        return;
    }
    // The turns until the reply is read are the link's; those after it the viewer's.
    double longestLink = 0;
    double longestViewer = 0;
    double replyMs = -1;
    qint64 last = 0;
    QElapsedTimer clock;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    LogViewerDialog* viewer = nullptr;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        const double turn = double(now - last) / 1e6 - 1;
        last = now;
        // The turn that read the reply also put its first piece in the view: the viewer's.
        if (replyMs < 0 && viewer->state() == LogsState::loaded)
            replyMs = double(now) / 1e6 - turn;
        double& longest = replyMs < 0 ? longestLink : longestViewer;
        longest = std::max(longest, turn);
    });
    viewer = new LogViewerDialog(qv::get<LogsProvider>());
    FirstScreen first(viewer->logView());
    clock.start();
    first.clock = clock;
    ticker.start(1);
    viewer->show();
    const bool whole = pumpUntil(
        [&] { return viewer->state() == LogsState::loaded && viewer->showsWholeLog(); }, 120000);
    viewer->repaint();
    const double wholeMs = double(clock.nsecsElapsed()) / 1e6;
    // The ticker sees the turn that held it all, and the scroll to the end.
    QDeadlineTimer settled(1000);
    while (!settled.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();
    std::printf("a log of %lld characters: the reply read after %.0f ms (its longest turn %.0f "
                "ms); then the first screen after %.0f ms, the whole log after %.0f ms%s, the "
                "viewer's longest turn %.0f ms (goals: first screen <= 1000 ms, turn <= 100 ms)\n",
                static_cast<long long>(kLongestLogChars), replyMs, longestLink, first.ms - replyMs,
                wholeMs - replyMs, whole ? "" : " (not all of it)", longestViewer);
    delete viewer;
    gLogChars = kLogChars;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qv::theme::registerFonts();
    // The link's debug lines would be megabytes.
    logger().setSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);

    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("quorvaned"));
    qputenv(Config::RPC_PATH_ENV, base.toLocal8Bit());
    ServiceThread service(base);
    service.start();
    const auto stopService = qScopeGuard([&] {
        service.quit();
        service.wait();
    });
    if (!pumpUntil([&] { return service.listening.load(); })) {
        std::fprintf(stderr, "the simulated service did not start\n");
        return 1;
    }
    bool linked = false;
    QCoro::Task<> linking = link(&linked);
    if (!pumpUntil([&] { return linked; })) {
        std::fprintf(stderr, "no link to the simulated service\n");
        return 1;
    }

    // One reply first: the service builds its log once, and the first read warms every cache.
    if (fetchedLog().size() != kLogChars) {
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
    const double bare = timeOf("BM_BareView");
    const double viewer = timeOf("BM_Viewer");
    if (alone > 0 && bare > 0 && viewer > 0) {
        std::printf("service log of %lld characters: shown whole by the viewer %.1f ms; through "
                    "the link alone %.1f ms, in a bare text view %.1f ms; viewer / (link + bare "
                    "view) = %.2fx (goal <= 1.2x)\n",
                    static_cast<long long>(kLogChars), viewer, alone, bare,
                    viewer / (alone + bare));
    }
    measureLongestLog();
    RPCClient::instance().reset();
    benchmark::Shutdown();
    return 0;
}
