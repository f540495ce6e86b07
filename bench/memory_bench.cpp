// Resident memory of the program settled on the Pellatine Access page with its map shown (window
// 1200 x 720, 300 nodes from the simulated service), against the minimal Qt Widgets program after
// its first paint. Both are started as processes the same way, five runs each, alternating; the
// medians, their ratio and the program's absolute figure are printed.
//   bench_memory_bench            the measurement
//   bench_memory_bench --where    where the resident memory of one run of each goes, by mapping
//                                 (heap, the program and our libraries, Qt, other libraries,
//                                 files), with the program's largest pixel buffers and, file by
//                                 file, what differs by 64 KiB or more
// The program measured is bench_memory_probe (bench/memory/probe.cpp), the main window linked as
// quorvane-zebn is; run it alone (with the service's socket in QUORVANE_RPC_PATH) to look at it
// with heaptrack or massif.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "bench/program_run.h"

namespace {

constexpr int kRuns = 5;

struct Mappings {
    std::map<std::string, long> byKind; // KiB
    std::map<std::string, long> byFile; // KiB, by file name ("[heap]", "anonymous" for the rest)
};

// Where a process's resident memory goes, in KiB by kind of mapping and by file.
Mappings residentByMapping(qint64 pid, const QString& program) {
    QFile smaps(QStringLiteral("/proc/%1/smaps").arg(pid));
    Mappings out;
    std::map<std::string, long>& kib = out.byKind;
    if (!smaps.open(QIODevice::ReadOnly))
        return out;
    std::string kind = "other";
    std::string file = "other";
    for (const QByteArray& line : smaps.readAll().split('\n')) {
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.isEmpty() || words[0].isEmpty())
            continue;
        if (words[0].contains('-') && !words[0].endsWith(':')) {
            // A mapping's header: address range, permissions, offset, device, inode, path.
            const QByteArray path = words.size() > 5 ? words[5] : QByteArray();
            // The program and the minimal one are told apart by kind, not by name.
            file = path.isEmpty()                            ? std::string("anonymous")
                   : QString::fromLocal8Bit(path) == program ? std::string("(the program)")
                                                             : path.split('/').last().toStdString();
            if (path.isEmpty() || path == "[heap]")
                kind = "heap and anonymous";
            else if (path == "[stack]")
                kind = "main stack";
            else if (QString::fromLocal8Bit(path) == program)
                kind = "the program";
            else if (path.contains("/libqv_"))
                kind = "our libraries";
            else if (path.contains("libQt6"))
                kind = "Qt libraries";
            else if (path.contains(".so"))
                kind = "other libraries";
            else if (path.startsWith('/'))
                kind = "files (fonts, caches)";
            else
                kind = "other";
        } else if (words[0] == "Rss:" && words.size() > 1) {
            kib[kind] += words[1].toLong();
            out.byFile[file] += words[1].toLong();
        }
    }
    return out;
}

struct Reading {
    long kib = -1;
    Mappings byMapping;
    std::map<std::string, long> buffers; // bytes, as the process said
};

// The resident size once the process has said the word, or -1.
Reading residentWhen(const QString& program, const QStringList& arguments, const char* word,
                     const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProgram(program);
    process.setArguments(arguments);
    process.start();
    QByteArray out;
    Reading reading;
    const QDeadlineTimer limit(60000);
    while (!limit.hasExpired() && process.waitForReadyRead(int(limit.remainingTime()))) {
        out += process.readAllStandardOutput();
        if (out.contains(word)) {
            reading.kib = qvbench::residentKiB(process.processId());
            reading.byMapping = residentByMapping(process.processId(), program);
            break;
        }
    }
    for (const QByteArray& line : out.split('\n'))
        if (line.startsWith("buffer ")) {
            const QList<QByteArray> words = line.split(' ');
            reading.buffers[words.value(1).toStdString()] = words.value(2).toLong();
        }
    process.kill();
    process.waitForFinished(5000);
    return reading;
}

int measure(int argc, char** argv, bool where) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(QStringLiteral("/tmp/qv-memory-XXXXXX"));
    const QString base = dir.filePath(QStringLiteral("quorvaned"));

    QProcess service;
    if (!qvbench::startService(service, base,
                               {QStringLiteral("--scenario"), QStringLiteral("many-nodes")}))
        return 1;

    const QProcessEnvironment environment = qvbench::programEnvironment(dir, base);

    std::vector<long> program, minimal;
    Reading last[2];
    for (int i = 0; i < (where ? 1 : kRuns); ++i) {
        last[0] = residentWhen(QStringLiteral(QV_MEMORY_PROBE), {}, "settled ", environment);
        last[1] = residentWhen(QStringLiteral(QV_MINIMAL_PROGRAM), {QStringLiteral("--stay")},
                               "painted\n", environment);
        const long a = last[0].kib, b = last[1].kib;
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
    if (where) {
        const auto table = [](const std::map<std::string, long>& mine,
                              const std::map<std::string, long>& theirs, long least) {
            std::map<std::string, long> rows = mine;
            for (const auto& [name, kib] : theirs)
                rows.try_emplace(name, 0);
            for (const auto& [name, kib] : rows) {
                const long other = theirs.count(name) ? theirs.at(name) : 0;
                if (std::abs(kib - other) >= least)
                    std::printf("%-32s %10ld %10ld %+10ld\n", name.c_str(), kib, other,
                                kib - other);
            }
        };
        std::printf("%-32s %10s %10s %10s\n", "resident, KiB", "program", "minimal", "more");
        table(last[0].byMapping.byKind, last[1].byMapping.byKind, 0);
        std::printf("%-32s %10ld %10ld %+10ld\n", "total", last[0].kib, last[1].kib,
                    last[0].kib - last[1].kib);
        for (const auto& [name, bytes] : last[0].buffers)
            std::printf("of the heap: %-16s %7ld KiB\n", name.c_str(), bytes / 1024);
        std::printf("\n%-32s %10s %10s %10s\n", "by file, KiB (64 KiB apart or more)", "program",
                    "minimal", "more");
        table(last[0].byMapping.byFile, last[1].byMapping.byFile, 64);
        return 0;
    }
    const long p = qvbench::median(program), m = qvbench::median(minimal);
    std::printf("resident memory on the Access page with the map (300 nodes): median %.1f MiB; "
                "minimal Qt window: median %.1f MiB\n",
                p / 1024.0, m / 1024.0);
    std::printf("ratio memory program / minimal = %.2f\n", double(p) / double(m));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return measure(argc, argv, argc > 1 && std::strcmp(argv[1], "--where") == 0);
}
