// Reading the audit logs' long replies into their records: 100,000 action log entries and the
// traffic of 100,000 routes, as the simulated service writes them, against the JSON parse of the
// same text in the same run. Prints reader / parse for each.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include <QCoreApplication>

#include "app/components/qv_table.h"
#include "app/utils/action_log_text.h"
#include "app/utils/traffic_log_text.h"
#include "bench/bench_reporter.h"
#include "procedures/settings_logs.h"
#include "shared/json.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"

namespace {

// The data of the reply to one request, as the simulated service answers it.
Json replyData(const char* scenario, const char* procedure, const Json& data) {
    qv::sim::SimEngine engine;
    qv::sim::applyScenario(engine, QString::fromLatin1(scenario));
    QString reply;
    // The callback writes into the local reply, so the engine has to be used up within this
    // function; a later line would replace an earlier one.
    const auto session = engine.attach([&](const QString& line) { reply = line; }, [] {});
    const Json request{
        {"reqId", "1"}, {"type", "procedure"}, {"procedure", procedure}, {"data", data}};
    engine.receiveLine(session, toQ(json::dump(request)));
    // The answer may need the event loop, so events are pumped until a line arrives. Each round
    // lasts 10 ms at most and returns sooner when nothing is pending, so the limit is 1000 rounds,
    // not a set time.
    for (int i = 0; i < 1000 && reply.isEmpty(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (reply.isEmpty()) {
        std::fprintf(stderr, "no reply to %s\n", procedure);
        std::exit(1);
    }
    return json::parse(reply)["data"];
}

// Both texts are built on the first call, whichever is asked for, and then stay for the whole run,
// so the references remain valid. 0 picks the actions, any other value the traffic.
const std::string& text(int which) {
    static const std::string actions =
        json::dump(replyData("long-action-log", "get_action_log", Json::object()));
    static const std::string traffic = [] {
        // The window is the last 24 hours in milliseconds: 24 * 3600 * 1000 = 86,400,000, which
        // still fits an int.
        const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
        return json::dump(
            replyData("long-traffic-log", "get_traffic_logs",
                      Json{{"timestampStart", now - 24 * 3600 * 1000}, {"timestampEnd", now}}));
    }();
    return which == 0 ? actions : traffic;
}

// The baseline of the ratios: the same text read into a plain JSON tree.
void parse(benchmark::State& state) {
    const std::string& t = text(int(state.range(0)));
    for (auto _ : state) {
        Json parsed = json::parse(std::string_view(t));
        benchmark::DoNotOptimize(parsed);
        state.PauseTiming();
        // Frees the tree while the clock is stopped, so that only building it is measured.
        parsed = Json();
        state.ResumeTiming();
    }
}

// The reader as the link runs it: the reply's data moved in, the records kept past the timing.
template <class Response> void read(benchmark::State& state) {
    const Json data = json::parse(std::string_view(text(int(state.range(0)))));
    for (auto _ : state) {
        state.PauseTiming();
        // fromJson consumes its argument, so each iteration needs its own copy, made off the
        // clock.
        Json copy = data;
        state.ResumeTiming();
        Response r = Response::fromJson(std::move(copy));
        benchmark::DoNotOptimize(r);
        state.PauseTiming();
        // Dropping the records is left out of the time, as the tree's release is in parse, which
        // keeps the two comparable.
        r = Response();
        state.ResumeTiming();
    }
}

// A plain function per record type gives the benchmark the name that main looks up.
void readActions(benchmark::State& state) {
    read<PGetActionLogResponse>(state);
}
void readTraffic(benchmark::State& state) {
    read<PGetTrafficLogsResponse>(state);
}

// Parsed once and shared by the benchmarks that start from finished records.
const std::vector<ActionLog>& actionLogs() {
    static const std::vector<ActionLog> logs =
        PGetActionLogResponse::fromJson(json::parse(std::string_view(text(0)))).actionLogs;
    return logs;
}

const TrafficLog& trafficLog() {
    static const TrafficLog log =
        PGetTrafficLogsResponse::fromJson(json::parse(std::string_view(text(1)))).trafficLogs;
    return log;
}

// What the screens make of the records before their first rows: the action log's order by time
// and its row keys, the traffic log's groups and theirs.
void sortActions(benchmark::State& state) {
    // Fetched ahead of the loop, so that the first call's parsing isn't timed.
    const auto& logs = actionLogs();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            action_log::sortedOrder(logs, SortColumn::timestamp, false, std::nullopt));
}

void actionKeys(benchmark::State& state) {
    // The order is worked out once beforehand; the loop times just the key strings and the table's
    // key object made from them.
    const auto order = action_log::sortedOrder(actionLogs(), SortColumn::timestamp, false, {});
    for (auto _ : state) {
        QStringList keys;
        keys.reserve(qsizetype(order.size()));
        for (int i : order)
            keys.append(QString::number(i));
        benchmark::DoNotOptimize(QVTableKeys(keys));
    }
}

void groupTraffic(benchmark::State& state) {
    const TrafficLog& log = trafficLog();
    for (auto _ : state) {
        auto groups = traffic_log::groupRoutesByUuid(&log);
        benchmark::DoNotOptimize(groups);
        // The page keeps the groups: freed outside the timing.
        state.PauseTiming();
        groups = {};
        state.ResumeTiming();
    }
}

void trafficKeys(benchmark::State& state) {
    // Grouping happens before the loop. It gives one group per UUID, so the keys are distinct.
    const auto groups = traffic_log::groupRoutesByUuid(&trafficLog());
    for (auto _ : state) {
        QStringList keys;
        keys.reserve(qsizetype(groups.size()));
        for (const auto& g : groups)
            keys.append(g.routeUuid);
        benchmark::DoNotOptimize(QVTableKeys(keys));
    }
}

BENCHMARK(sortActions)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(actionKeys)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(groupTraffic)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(trafficKeys)->Unit(benchmark::kMillisecond)->Iterations(5);
// Arg selects the text, so parse covers both while each reader below gets the one that matches its
// record type. The fixed iteration count becomes part of the benchmark's reported name.
BENCHMARK(parse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(readActions)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(readTraffic)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    // Has to exist before the first text() call, since replyData pumps its event loop.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // These calls also build both texts before any benchmark starts.
    std::printf("action log: %zu characters, traffic log: %zu characters\n", text(0).size(),
                text(1).size());
    qvbench::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Prints nothing when either time is absent, for instance after a run filtered to other
    // benchmarks. A reader at 30 ms against a parse at 20 ms prints 1.50.
    const auto ratio = [&](const char* reader, const char* parsed) {
        const auto r = reporter.ms.find(reader), p = reporter.ms.find(parsed);
        if (r == reporter.ms.end() || p == reporter.ms.end())
            return;
        std::printf("%s: %.1f ms, %.2f of the parse (%.1f ms)\n", reader, r->second,
                    r->second / p->second, p->second);
    };
    // The keys spell out function, argument and iteration count as the library reports them.
    // Changing Arg or Iterations in a registration means changing them here too, or the ratio line
    // silently disappears.
    ratio("readActions/0/iterations:10", "parse/0/iterations:10");
    ratio("readTraffic/1/iterations:10", "parse/1/iterations:10");
    return 0;
}
