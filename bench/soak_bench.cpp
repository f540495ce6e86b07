// The program against a link that keeps dropping: the simulated service with an access route
// connected drops the link soon after every connection and refuses connections for a moment; the
// program shows the lost connection, reboots and comes back to the Access page, 200 times.
// After each return its resident memory, open descriptors and threads are sampled; the series'
// first and last values are printed, and whether descriptors and threads came back to their
// first value every time and memory grew less than 2 MiB. Not run in CI: it takes minutes.
//   bench_soak_bench [reboots [time-scale]]
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include "bench/program_run.h"

namespace {

// After the page has come back, this long before sampling: the boot's last answers are in.
constexpr int kSampleDelayMs = 500;
// No return to the page for this long ends the run: the program is stuck.
constexpr int kStuckMs = 60000;
constexpr long kGrowthLimitKiB = 2 * 1024;
const QByteArray kOnPage = "Screen: AppRoute.pellatineAccess ";

// Qt's global pool threads (started by large image conversions and scalings, ended after 30 s
// idle) come and go with the drawing, each with its wake-up descriptor: counted apart.
struct Sample {
    long residentKiB;
    int descriptors;
    int threads;
    int poolThreads;
    int ownDescriptors() const { return descriptors - poolThreads; }
    int ownThreads() const { return threads - poolThreads; }
};

int entries(const QString& folder) {
    return int(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

int poolThreads(qint64 pid) {
    int n = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks + QLatin1Char('/') + task + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == "Thread (pooled)")
            ++n;
    }
    return n;
}

Sample sample(qint64 pid) {
    return {qvbench::residentKiB(pid), entries(QStringLiteral("/proc/%1/fd").arg(pid)),
            entries(QStringLiteral("/proc/%1/task").arg(pid)), poolThreads(pid)};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int reboots = argc > 1 ? std::atoi(argv[1]) : 200;
    const QString timeScale = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QStringLiteral("0.1");
    if (reboots < 1) {
        std::fprintf(stderr, "usage: %s [reboots [time-scale]]\n", argv[0]);
        return 2;
    }
    QTemporaryDir dir(QStringLiteral("/tmp/qv-soak-XXXXXX"));
    const QString base = dir.filePath(QStringLiteral("quorvaned"));

    QProcess service;
    if (!qvbench::startService(service, base,
                               {QStringLiteral("--scenario"), QStringLiteral("route-active"),
                                QStringLiteral("--scenario"), QStringLiteral("flaky-link"),
                                QStringLiteral("--time-scale"), timeScale},
                               /*quiet=*/true))
        return 1;

    const QProcessEnvironment environment = qvbench::programEnvironment(dir, base);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProgram(QStringLiteral(QV_PROGRAM));
    program.setStandardErrorFile(QProcess::nullDevice());

    std::vector<Sample> samples; // [0]: the first arrival, before any drop
    QByteArray pending;
    QTimer stuck;
    stuck.setSingleShot(true);
    stuck.setInterval(kStuckMs);
    int status = 0;
    QObject::connect(&stuck, &QTimer::timeout, [&] {
        std::fprintf(stderr, "no return to the Access page within %d s after reboot %zu\n",
                     kStuckMs / 1000, samples.size());
        status = 1;
        QCoreApplication::quit();
    });
    QObject::connect(&program, &QProcess::readyReadStandardOutput, [&] {
        pending += program.readAllStandardOutput();
        const qsizetype end = pending.lastIndexOf('\n');
        if (end < 0)
            return;
        const qsizetype arrivals = pending.left(end).count(kOnPage);
        pending.remove(0, end + 1);
        for (qsizetype i = 0; i < arrivals; ++i) {
            stuck.start();
            QTimer::singleShot(kSampleDelayMs, [&] {
                samples.push_back(sample(program.processId()));
                const Sample& s = samples.back();
                if (reboots <= 20 || samples.size() % 20 == 1)
                    std::printf("reboot %3zu: %ld KiB, %d descriptors, %d threads (%d of Qt's "
                                "pool)\n",
                                samples.size() - 1, s.residentKiB, s.descriptors, s.threads,
                                s.poolThreads);
                std::fflush(stdout);
                if (int(samples.size()) > reboots)
                    QCoreApplication::quit();
            });
        }
    });
    QObject::connect(&program, &QProcess::finished, [&] {
        std::fprintf(stderr, "the program ended by itself after reboot %zu\n", samples.size());
        status = 1;
        QCoreApplication::quit();
    });
    program.start();
    stuck.start();
    app.exec();
    QObject::disconnect(&program, nullptr, nullptr, nullptr);
    program.terminate();
    if (!program.waitForFinished(5000))
        program.kill();
    service.terminate();
    service.waitForFinished(3000);
    if (samples.size() < 2)
        return 1;

    // The first arrival is before any drop; the series is what each reboot left.
    const Sample& first = samples[1];
    const Sample& last = samples.back();
    std::vector<std::size_t> descriptorsOff, threadsOff;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        if (samples[i].ownDescriptors() != first.ownDescriptors())
            descriptorsOff.push_back(i);
        if (samples[i].ownThreads() != first.ownThreads())
            threadsOff.push_back(i);
    }
    const auto list = [](const std::vector<std::size_t>& off) {
        QString text;
        for (std::size_t i = 0; i < off.size() && i < 10; ++i)
            text += QStringLiteral(" %1").arg(off[i]);
        return off.size() > 10 ? text + QStringLiteral(" ...") : text;
    };
    const long growth = last.residentKiB - first.residentKiB;
    std::printf("%zu reboots (time scale %s)\n", samples.size() - 1, qPrintable(timeScale));
    std::printf("resident memory: first %.1f MiB, last %.1f MiB, growth %+ld KiB: %s\n",
                first.residentKiB / 1024.0, last.residentKiB / 1024.0, growth,
                growth < kGrowthLimitKiB ? "under 2 MiB" : "2 MiB or more");
    std::printf("open descriptors: first %d, last %d (%d and %d without Qt's pool threads'); back "
                "to the first every time: %s%s\n",
                first.descriptors, last.descriptors, first.ownDescriptors(), last.ownDescriptors(),
                descriptorsOff.empty() ? "yes" : "no, after", qPrintable(list(descriptorsOff)));
    std::printf("threads: first %d, last %d (%d and %d without Qt's pool); back to the first "
                "every time: %s%s\n",
                first.threads, last.threads, first.ownThreads(), last.ownThreads(),
                threadsOff.empty() ? "yes" : "no, after", qPrintable(list(threadsOff)));
    return status;
}
