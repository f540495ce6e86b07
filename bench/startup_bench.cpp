// From process start to the first painted frame of the sign-in card: the program (started the way
// main() starts it) against the simulated service with nobody signed in, against a minimal Qt
// Widgets program that shows a 600 x 720 window with one label. Both are started as processes the
// same way, ten runs each, alternating; the medians and their ratio are printed.
//   bench_startup_bench            the measurement
//   bench_startup_bench --probe    the program, ending after its sign-in card's first paint
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"
#include "bench/minimal/first_paint.h"

namespace {

constexpr int kRuns = 10;

int runProbe(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::prepareApplication();
    FirstPaint probe([](const QObject* o) { return o->objectName() == QLatin1String("authCard"); });
    app.installEventFilter(&probe);
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int measure(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/tmp/qv-startup-XXXXXX"));
    const QString base = dir.filePath(QStringLiteral("quorvaned"));

    QProcess service;
    service.setProgram(QStringLiteral(QV_SIM_PROGRAM));
    service.setArguments({QStringLiteral("--rpc-path"), base, QStringLiteral("--scenario"),
                          QStringLiteral("no-token")});
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    service.setStandardOutputFile(QProcess::nullDevice());
    service.start();
    for (int i = 0; i < 200 && !QFileInfo::exists(base + QStringLiteral("_rx")); ++i)
        QThread::msleep(25);
    if (!QFileInfo::exists(base + QStringLiteral("_rx"))) {
        std::fprintf(stderr, "the simulated service did not start\n");
        return 1;
    }

    // A home of its own: the preferences and the run-at-log-in entry stay out of the user's.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("QUORVANE_RPC_PATH"), base);
    if (!environment.contains(QStringLiteral("DISPLAY")) &&
        !environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString self = QCoreApplication::applicationFilePath();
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
    const double p = median(program), m = median(minimal);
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
    return measure(argc, argv);
}
