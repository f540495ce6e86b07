// Reading a long reply and making its debug line: the program's JSON reader against the JSON
// library's own parser on the same text, for 100,000 destination filters and 100,000 services.
// Prints the ratios.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

#include "bench/long_lists.h"
#include "shared/json.h"
#include "shared/masking.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"

namespace {

constexpr int kEntries = 100000;

std::string filtersText() {
    Json filters = Json::array();
    for (int i = 0; i < kEntries; ++i)
        filters.push_back(bench::destinationFilter(i));
    return json::dump(Json{{"reqId", "1"}, {"type", "procedure"},
                           {"data", {{"platformRouteConstraint",
                                      {{"1", {{"Id", 1}, {"destinationFilters", filters}}}}}}}});
}

std::string servicesText() {
    qv::sim::SimEngine engine;
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    qv::sim::fillServices(engine.state(), kEntries);
    return json::dump(Json{{"reqId", "1"},
                           {"type", "procedure"},
                           {"data", {{"list", engine.state().services}}}});
}

const std::string& text(int which) {
    static const std::string filters = filtersText(), services = servicesText();
    return which == 0 ? filters : services;
}

const char* name(int which) {
    return which == 0 ? "100,000 destination filters" : "100,000 services";
}

double msOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Median of five, each side in turn.
void compare(int which) {
    const std::string& t = text(which);
    std::vector<double> library, ours, line;
    for (int round = 0; round < 5; ++round) {
        library.push_back(msOf([&] { benchmark::DoNotOptimize(Json::parse(t)); }));
        Json parsed;
        ours.push_back(msOf([&] { parsed = json::parse(std::string_view(t)); }));
        line.push_back(msOf([&] {
            masking::CutText cut(2000);
            masking::appendMaskedText(cut, parsed);
            benchmark::DoNotOptimize(cut.text());
        }));
    }
    for (auto* v : {&library, &ours, &line})
        std::sort(v->begin(), v->end());
    std::printf("%s (%.1f MB): the library's parse %.0f ms, ours %.0f ms, ratio ours / library = "
                "%.2f; the masked debug line %.0f ms\n",
                name(which), double(t.size()) / 1e6, library[2], ours[2], ours[2] / library[2],
                line[2]);
}

void BM_Compare(benchmark::State& state) {
    for (auto _ : state)
        compare(int(state.range(0)));
}

} // namespace

BENCHMARK(BM_Compare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
