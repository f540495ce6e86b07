// Resident memory of the program settled on the Pellatine Access page with its map shown (window
// 1200 x 720, 300 nodes from the simulated service), against the minimal Qt Widgets program after
// its first paint. Both are started as processes the same way, five runs each, alternating; the
// medians, their ratio and the program's absolute figure are printed.
//   bench_memory_bench            the measurement
//   bench_memory_bench --probe    the program, saying "settled" once the map has been shown
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "app/main_app_on_desktop.h"
#include "app/main_app_start.h"
#include "bench/program_run.h"

namespace {

constexpr int kRuns = 5;
// What "settled" means: this long with the map shown, so that its tiles and markers are drawn.
constexpr int kSettleMs = 1500;

QWidget* shownChild(QWidget* top, const char* name) {
    for (QWidget* w : top->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisible())
            return w;
    return nullptr;
}

void press(QWidget* w) {
    const QPointF at = QRectF(w->rect()).center();
    QMouseEvent down(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QMouseEvent up(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                   Qt::NoModifier);
    QCoreApplication::sendEvent(w, &down);
    QCoreApplication::sendEvent(w, &up);
}

int runProbe(int argc, char** argv) {
    QApplication app(argc, argv);
    qv::prepareApplication();
    const std::unique_ptr<MainAppOnDesktop> window = qv::openMainWindow();
    enum { onPage, mapAsked, settling } stage = onPage;
    QTimer poll;
    QElapsedTimer since;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (stage == onPage) {
            if (QWidget* toggle = shownChild(window.get(), "mapToggleButton")) {
                press(toggle);
                stage = mapAsked;
            }
        } else if (stage == mapAsked) {
            if (shownChild(window.get(), "accessMap") && window->width() >= 1200) {
                stage = settling;
                since.start();
            }
        } else if (since.elapsed() >= kSettleMs) {
            poll.stop();
            std::printf("settled %dx%d\n", window->width(), window->height());
            std::fflush(stdout);
        }
    });
    poll.start(20);
    return app.exec();
}

// The resident size once the process has said the word, or -1.
long residentWhen(const QString& program, const QStringList& arguments, const char* word,
                  const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    QByteArray out;
    long kib = -1;
    const QDeadlineTimer limit(60000);
    while (!limit.hasExpired() && process.waitForReadyRead(int(limit.remainingTime()))) {
        out += process.readAllStandardOutput();
        if (out.contains(word)) {
            kib = qvbench::residentKiB(process.processId());
            break;
        }
    }
    process.kill();
    process.waitForFinished(5000);
    return kib;
}

int measure(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/tmp/qv-memory-XXXXXX"));
    const QString base = dir.filePath(QStringLiteral("quorvaned"));

    QProcess service;
    if (!qvbench::startService(service, base,
                               {QStringLiteral("--scenario"), QStringLiteral("many-nodes")}))
        return 1;

    const QProcessEnvironment environment = qvbench::programEnvironment(dir, base);

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<long> program, minimal;
    for (int i = 0; i < kRuns; ++i) {
        const long a = residentWhen(self, {QStringLiteral("--probe")}, "settled ", environment);
        const long b = residentWhen(QStringLiteral(QV_MINIMAL_PROGRAM), {QStringLiteral("--stay")},
                                    "painted\n", environment);
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "run %d: no figure (program %ld KiB, minimal %ld KiB)\n", i, a, b);
            return 1;
        }
        program.push_back(a);
        minimal.push_back(b);
        std::printf("run %d: program %ld KiB, minimal %ld KiB\n", i + 1, a, b);
    }
    service.terminate();
    service.waitForFinished(3000);
    const long p = qvbench::median(program), m = qvbench::median(minimal);
    std::printf("resident memory on the Access page with the map (300 nodes): median %.1f MiB; "
                "minimal Qt window: median %.1f MiB\n",
                p / 1024.0, m / 1024.0);
    std::printf("ratio memory program / minimal = %.2f\n", double(p) / double(m));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--probe") == 0)
        return runProbe(argc, argv);
    return measure(argc, argv);
}
