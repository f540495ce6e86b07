// The traffic log screen's own work on a large reply (grouping, totals and the cell texts of
// 100,000 entries) against reading that reply (JSON parse and decode), in one run.
#include <cstdio>
#include <string>

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include "app/utils/traffic_log_text.h"
#include "bench/bench_reporter.h"
#include "procedures/settings_logs.h"
#include "shared/json.h"

namespace {

constexpr int kEntries = 100'000;
constexpr int kRoutes = 500;

// A reply as the service writes it: entries of 500 routes interleaved, one to three visited
// services each out of twenty.
const std::string& replyText() {
    // Built once, on the first call, and the same on every run, as each value follows from i
    // alone.
    static const std::string text = [] {
        Json entries = Json::array();
        for (int i = 0; i < kEntries; ++i) {
            // 7919 and 500 share no factor, so every 500 entries in a row visit each route once in
            // scattered order: 0, 419, 338 and so on. That makes 200 entries a route. The largest
            // product, 99,999 * 7919, still fits an int.
            const int route = (i * 7919) % kRoutes;
            Json visited = Json::array();
            // Entry 5 has 5 % 3 = 2, so three services: 5, 12 and 19. Steps of 7 below 20 never
            // name the same service twice in one entry.
            for (int k = 0; k <= i % 3; ++k)
                visited.push_back(
                    Json{{"service", "service-" + std::to_string((i + k * 7) % 20) + ".internal"},
                         {"count", 1 + (i + k) % 40}});
            // Widened before multiplying, as 99,999 * 36,000 overflows an int. Entries of one
            // route are 500 apart, so they start 18,000,000 apart and, lasting 3,600,000, never
            // overlap.
            const std::int64_t start = 1'770'000'000'000LL + std::int64_t(i) * 36'000;
            entries.push_back(Json{
                {"route_uuid", "7c1e" + std::to_string(route) + "-0000-4000-8000-000000001111"},
                {"route_id", route},
                {"vantrel", "203.0.113." + std::to_string(route % 250)},
                {"visited", visited},
                {"consumption",
                 {{"down_bytes", double(1024 * (i % 50'000))},
                  {"up_bytes", double(256 * (i % 20'000))}}},
                {"timestamp_start", start},
                {"timestamp_end", start + 3'600'000}});
        }
        Json reply{{"trafficLogs",
                    {{"timestamp_start", 0}, {"timestamp_end", 1}, {"route_entries", entries}}}};
        return json::dump(reply);
    }();
    return text;
}

// Decoded once and kept for the whole run, so the grouping benchmark can point into it without
// paying for the reading.
const TrafficLog& decoded() {
    static const TrafficLog log =
        PGetTrafficLogsResponse::fromJson(json::parse(replyText())).trafficLogs;
    return log;
}

void BM_ReadReply(benchmark::State& state) {
    const std::string& text = replyText();
    // Each pass parses and decodes afresh, and freeing the decoded log is part of its time.
    for (auto _ : state) {
        TrafficLog log = PGetTrafficLogsResponse::fromJson(json::parse(text)).trafficLogs;
        benchmark::DoNotOptimize(log.routeEntries.data());
    }
}

void BM_GroupTotalsAndTexts(benchmark::State& state) {
    const TrafficLog& log = decoded();
    for (auto _ : state) {
        const auto groups = traffic_log::groupRoutesByUuid(&log);
        QString totals = traffic_log::formatBytes(traffic_log::totalDownload(&log)) +
                         traffic_log::formatBytes(traffic_log::totalUpload(&log));
        // Adding up the lengths makes every text count towards a result, which DoNotOptimize then
        // keeps from being dropped.
        qsizetype chars = totals.size();
        for (const GroupedRouteEntry& g : groups) {
            chars += traffic_log::formatTimestamp(g.startTime).size() +
                     traffic_log::formatTimestamp(g.endTime).size() +
                     traffic_log::formatDuration(g.endTime - g.startTime).size() +
                     traffic_log::formatBytes(g.totalDownload).size() +
                     traffic_log::formatBytes(g.totalUpload).size() +
                     traffic_log::formatBytes(g.totalDownload + g.totalUpload).size() +
                     traffic_log::visitedSummary(g).names.size();
        }
        benchmark::DoNotOptimize(chars);
    }
}

BENCHMARK(BM_ReadReply)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GroupTotalsAndTexts)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Builds the text and the decoded log before any benchmark runs; otherwise the first to ask
    // for them would carry that cost.
    replyText();
    decoded();
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& ms = reporter.ms;
    // The ratio needs both figures from the same run: 30 ms of grouping against 60 ms of reading
    // gives 0.50x.
    if (ms.count("BM_ReadReply") && ms.count("BM_GroupTotalsAndTexts"))
        std::printf("traffic log of %d entries: grouping, totals and texts %.2f ms, reading the "
                    "reply %.2f ms, ratio %.2fx (goal <= 1x)\n",
                    kEntries, ms["BM_GroupTotalsAndTexts"], ms["BM_ReadReply"],
                    ms["BM_GroupTotalsAndTexts"] / ms["BM_ReadReply"]);
    benchmark::Shutdown();
    return 0;
}
