// From process start to the first painted frame of the sign-in card: the program (started the way
// main() starts it, its claim to be the session's one included) against the simulated service with
// nobody signed in, against a minimal Qt Widgets program that shows a 600 x 720 window with one
// label. Both are started as processes the same way, ten runs each, alternating; the medians and
// their ratio are printed.
//   bench_startup_bench            the measurement
//   bench_startup_bench --phases   where the program's time goes: the medians of its steps
//   bench_startup_bench --probe    the program, ending after its sign-in card's first paint
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>

#include "app/desktop/single_instance.h"
#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"
#include "bench/minimal/first_paint.h"
#include "bench/program_run.h"

namespace {

constexpr int kRuns = 10;

// Marks the window's first showing, and the first paint of any widget: the loading screen's.
class AnyFirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!shown_ && event->type() == QEvent::Show && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow()) {
            shown_ = true;
            phase("window-shown");
        }
        if (!seen_ && event->type() == QEvent::Paint) {
            seen_ = true;
            phase("first-paint-of-any-widget");
            // Once the whole first frame has been painted.
            QMetaObject::invokeMethod(
                qApp, [] { phase("first-frame-painted"); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool shown_ = false;
    bool seen_ = false;
};

int runProbe(int argc, char** argv) {
    phase("main");
    qv::startBeforeApplication();
    SingleInstance instance;
    QApplication app(argc, argv);
    phase("application-made");
    if (!instance.claim())
        return 0;
    phase("instance-claimed");
    qv::prepareApplication();
    phase("application-prepared");
    FirstPaint probe([](const QObject* o) { return o->objectName() == QLatin1String("authCard"); });
    app.installEventFilter(&probe);
    AnyFirstPaint any;
    app.installEventFilter(&any);
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    phase("window-opened");
    return app.exec();
}

// Milliseconds from the start of the process to its "painted", or a negative number.
double timeToFirstPaint(const QString& program, const QStringList& arguments,
                        const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer timer;
    timer.start();
    process.start();
    QByteArray out;
    double ms = -1;
    while (process.waitForReadyRead(30000)) {
        out += process.readAllStandardOutput();
        if (out.contains("painted\n")) {
            ms = double(timer.nsecsElapsed()) / 1e6;
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return ms;
}

// Milliseconds from the start of the process to each of its phases and of the log lines that mark
// the boot, keyed by name; empty when it never painted.
std::map<std::string, double> phasesOf(const QString& program, const QStringList& arguments,
                                       QProcessEnvironment environment) {
    environment.insert(QStringLiteral("QV_STARTUP_PHASES"), QStringLiteral("1"));
    static const std::pair<const char*, const char*> kMarks[] = {
        {"RPCTransportWindows: Started", "link-opened"},
        {"RPCTransportWindows: Ready", "link-ready"},
        {"get_sdk_config ==>", "first-answer"},
        {"Screen: AppRoute.signin", "sign-in-shown"},
        {"painted", "painted"}};
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    std::map<std::string, double> at;
    const qint64 start = monotonicNs();
    process.start();
    QByteArray pending;
    while (!at.count("painted") && process.waitForReadyRead(30000)) {
        const qint64 now = monotonicNs();
        pending += process.readAllStandardOutput();
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (line.startsWith("phase ")) {
                const QList<QByteArray> words = line.split(' ');
                at[words.value(1).toStdString()] =
                    double(words.value(2).toLongLong() - start) / 1e6;
                continue;
            }
            for (const auto& [text, name] : kMarks)
                if (line.contains(text) && !at.count(name))
                    at[name] = double(now - start) / 1e6;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    if (!at.count("painted"))
        at.clear();
    return at;
}

int measure(int argc, char** argv, bool phases) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/tmp/qv-startup-XXXXXX"));
    const QString base = dir.filePath(QStringLiteral("quorvaned"));

    QProcess service;
    if (!qvbench::startService(service, base,
                               {QStringLiteral("--scenario"), QStringLiteral("no-token")}))
        return 1;

    const QProcessEnvironment environment = qvbench::programEnvironment(dir, base);

    const QString self = QCoreApplication::applicationFilePath();
    if (phases) {
        std::map<std::string, std::vector<double>> series[2];
        for (int i = 0; i <= kRuns; ++i) {
            const std::map<std::string, double> at[2] = {
                phasesOf(self, {QStringLiteral("--probe")}, environment),
                phasesOf(QStringLiteral(QV_MINIMAL_PROGRAM), {}, environment)};
            if (at[0].empty() || at[1].empty()) {
                std::fprintf(stderr, "run %d: no first paint\n", i);
                return 1;
            }
            if (i == 0) // unmeasured, as below
                continue;
            for (int k = 0; k < 2; ++k)
                for (const auto& [name, ms] : at[k])
                    series[k][name].push_back(ms);
        }
        std::vector<std::pair<double, std::string>> order;
        for (auto& [name, values] : series[0])
            order.emplace_back(qvbench::median(values), name);
        std::sort(order.begin(), order.end());
        std::printf("medians from process start   program   minimal\n");
        for (const auto& [ms, name] : order) {
            const auto other = series[1].find(name);
            if (other != series[1].end())
                std::printf("%-28s %7.1f ms %7.1f ms\n", name.c_str(), ms,
                            qvbench::median(other->second));
            else
                std::printf("%-28s %7.1f ms\n", name.c_str(), ms);
        }
        service.terminate();
        service.waitForFinished(3000);
        return 0;
    }
    std::vector<double> program, minimal;
    // One of each first, unmeasured: the files are in the page cache for both alike.
    timeToFirstPaint(self, {QStringLiteral("--probe")}, environment);
    timeToFirstPaint(QStringLiteral(QV_MINIMAL_PROGRAM), {}, environment);
    for (int i = 0; i < kRuns; ++i) {
        const double a = timeToFirstPaint(self, {QStringLiteral("--probe")}, environment);
        const double b = timeToFirstPaint(QStringLiteral(QV_MINIMAL_PROGRAM), {}, environment);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "run %d: no first paint (program %.1f, minimal %.1f)\n", i, a, b);
            return 1;
        }
        program.push_back(a);
        minimal.push_back(b);
        std::printf("run %2d: program %7.1f ms, minimal %7.1f ms\n", i + 1, a, b);
    }
    service.terminate();
    service.waitForFinished(3000);
    const double p = qvbench::median(program), m = qvbench::median(minimal);
    std::printf(
        "first paint of the sign-in card: median %.1f ms; minimal Qt window: median %.1f ms\n", p,
        m);
    std::printf("ratio startup program / minimal = %.2f\n", p / m);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return runProbe(argc, argv);
    return measure(argc, argv, argc > 1 && std::strcmp(argv[1], "--phases") == 0);
}
