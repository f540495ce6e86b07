// Reading a long reply and making its debug line: the program's JSON reader against the JSON
// library's own parser on the same text, for 100,000 destination filters and 100,000 services,
// both timed the same way (the tree freed inside the timing, and freed after it); our reader on
// one thread against its largest list read in parts, warm and on fresh memory; and the two on
// shorter texts, to place the length from which parts pay. Prints the ratios.

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bench/long_lists.h"
#include "shared/json.h"
#include "shared/json_text.h"
#include "shared/masking.h"
#include "tools/service_sim/sim_engine.h"
#include "tools/service_sim/sim_scenarios.h"

namespace {

constexpr int kEntries = 100000;

std::string filtersText(int count) {
    Json filters = Json::array();
    for (int i = 0; i < count; ++i)
        filters.push_back(bench::destinationFilter(i));
    return json::dump(Json{
        {"reqId", "1"},
        {"type", "procedure"},
        {"data",
         {{"platformRouteConstraint", {{"1", {{"Id", 1}, {"destinationFilters", filters}}}}}}}});
}

std::string servicesText() {
    qv::sim::SimEngine engine;
    qv::sim::applyScenario(engine, QStringLiteral("signed-in"));
    qv::sim::fillServices(engine.state(), kEntries);
    return json::dump(
        Json{{"reqId", "1"}, {"type", "procedure"}, {"data", {{"list", engine.state().services}}}});
}

const std::string& text(int which) {
    static const std::string filters = filtersText(kEntries), services = servicesText();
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

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Our reader on one thread, or in parts as the program reads (one per CPU, at most four).
constexpr json::detail::ParallelRead kOneReader{std::size_t(-1), 1};
constexpr json::detail::ParallelRead kInParts{0, 0};

double ourParse(const std::string& t, json::detail::ParallelRead rules) {
    const auto before = json::detail::setParallelRead(rules);
    Json parsed;
    const double ms = msOf([&] { parsed = json::parse(std::string_view(t)); });
    json::detail::setParallelRead(before);
    return ms;
}

// Median of five, each side in turn. Freeing a tree costs about as much as reading it, so each
// side is timed with its tree freed inside the timing and with it freed after.
void compare(int which) {
    const std::string& t = text(which);
    std::vector<double> libraryFreed, oursFreed, library, ours, line, libraryText, ourText;
    for (int round = 0; round < 5; ++round) {
        libraryFreed.push_back(msOf([&] { benchmark::DoNotOptimize(Json::parse(t)); }));
        oursFreed.push_back(
            msOf([&] { benchmark::DoNotOptimize(json::parse(std::string_view(t))); }));
        {
            Json parsed;
            library.push_back(msOf([&] { parsed = Json::parse(t); }));
        }
        Json parsed;
        ours.push_back(msOf([&] { parsed = json::parse(std::string_view(t)); }));
        line.push_back(msOf([&] {
            masking::CutText cut(2000);
            masking::appendMaskedText(cut, parsed);
            benchmark::DoNotOptimize(cut.text(qsizetype(t.size())));
        }));
        // Records keep each item's compact text, so it is written item by item.
        const Json& list = parsed.at(Json::json_pointer(
            which == 0 ? "/data/platformRouteConstraint/1/destinationFilters" : "/data/list"));
        libraryText.push_back(msOf([&] {
            for (const Json& item : list)
                benchmark::DoNotOptimize(item.dump(-1, ' ', false, Json::error_handler_t::replace));
        }));
        ourText.push_back(msOf([&] {
            for (const Json& item : list)
                benchmark::DoNotOptimize(json::dump(item));
        }));
    }
    std::printf("%s (%.1f MB), ratio ours / library: tree freed inside the timing %.0f / %.0f ms "
                "= %.2f, freed after it %.0f / %.0f ms = %.2f; the masked debug line %.0f ms\n",
                name(which), double(t.size()) / 1e6, median(oursFreed), median(libraryFreed),
                median(oursFreed) / median(libraryFreed), median(ours), median(library),
                median(ours) / median(library), median(line));
    std::printf("  compact text of each item, ours / library: %.0f / %.0f ms = %.2f\n",
                median(ourText), median(libraryText), median(ourText) / median(libraryText));
    std::vector<double> one, parts;
    for (int round = 0; round < 5; ++round) {
        one.push_back(ourParse(t, kOneReader));
        parts.push_back(ourParse(t, kInParts));
    }
    std::printf("  warm: ours on one thread %.0f ms, in parts %.0f ms, ratio parts / one = %.2f\n",
                median(one), median(parts), median(parts) / median(one));
}

// A first read, as the program's worker meets a reply: on a thread of a child process whose heap
// has given its free memory back, so that every page the tree needs is new.
double firstRead(const std::string& t, json::detail::ParallelRead rules) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        malloc_trim(0);
        double ms = -1;
        std::thread worker([&] { ms = ourParse(t, rules); });
        worker.join();
        const ssize_t wrote = write(fds[1], &ms, sizeof ms);
        _exit(wrote == sizeof ms ? 0 : 1);
    }
    double ms = -1;
    if (child > 0) {
        if (read(fds[0], &ms, sizeof ms) != sizeof ms)
            ms = -1;
        waitpid(child, nullptr, 0);
    }
    close(fds[0]);
    close(fds[1]);
    return ms;
}

void freshMemory(int which) {
    const std::string& t = text(which);
    std::vector<double> one, parts;
    for (int round = 0; round < 5; ++round) {
        one.push_back(firstRead(t, kOneReader));
        parts.push_back(firstRead(t, kInParts));
    }
    std::printf("%s, first read, fresh memory: ours on one thread %.0f ms, in parts %.0f ms, "
                "ratio parts / one = %.2f\n",
                name(which), median(one), median(parts), median(parts) / median(one));
}

// Shorter lists of filters, warm and as a first read on a worker: where parts start to pay.
void byLength() {
    for (const int count : {100, 250, 500, 1000, 2000, 4000, 8000, 16000, 32000}) {
        const std::string t = filtersText(count);
        const int rounds = std::max(5, 400000 / count);
        std::vector<double> one, parts, firstOne, firstParts;
        for (int round = 0; round < rounds; ++round) {
            one.push_back(ourParse(t, kOneReader));
            parts.push_back(ourParse(t, kInParts));
        }
        for (int round = 0; round < 7; ++round) {
            firstOne.push_back(firstRead(t, kOneReader));
            firstParts.push_back(firstRead(t, kInParts));
        }
        std::printf("%6d filters (%7.0f KB): warm: one thread %8.3f ms, in parts %8.3f ms, ratio "
                    "%.2f; first read: %8.3f ms, %8.3f ms, ratio %.2f\n",
                    count, double(t.size()) / 1e3, median(one), median(parts),
                    median(parts) / median(one), median(firstOne), median(firstParts),
                    median(firstParts) / median(firstOne));
    }
}

void BM_Compare(benchmark::State& state) {
    for (auto _ : state)
        compare(int(state.range(0)));
}

void BM_FirstRead(benchmark::State& state) {
    for (auto _ : state)
        freshMemory(int(state.range(0)));
}

void BM_ByLength(benchmark::State& state) {
    for (auto _ : state)
        byLength();
}

} // namespace

BENCHMARK(BM_Compare)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstRead)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ByLength)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
