// Costs of the model: the standard game (two strategies, the best current
// score played, no replacement) over the population sizes of a phase-diagram
// sweep, the three heavier cases of the default model, construction, and a
// straightforward implementation of the standard game measured in the same run
// for the ratio. Per-round figures are CPU time per iteration.
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "model/fast_town.h"
#include "model/town.h"
#include "random/glibc_random.h"
#include "random/ziggurat.h"
#include "run/round_log.h"

namespace {

using dramolex::model::FastTown;
using dramolex::model::ModelOptions;
using dramolex::model::Town;
constexpr int largest = 16348;

ModelOptions standardGame(int memory)
{
    ModelOptions options;
    options.memory = memory;
    options.strategies = 2;
    options.rule = dramolex::model::Rule::best;
    options.replacement = false;
    return options;
}

template <class Population>
void playRounds(benchmark::State& state, Population& town, int agents, int strategies)
{
    for (auto _ : state) benchmark::DoNotOptimize(town.turn().numWinners);
    state.counters["ns/strategy update"] =
        benchmark::Counter(static_cast<double>(agents) * strategies * 1e-9,
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// W2: the standard game; arguments N and M.
template <class Population>
void BM_StandardGame(benchmark::State& state)
{
    const auto agents = static_cast<int32_t>(state.range(0));
    const auto options = standardGame(static_cast<int>(state.range(1)));
    Population town(agents, 0, -1, 1, 1, options);
    for (int i = 0; i < 200; ++i) town.turn();
    playRounds(state, town, agents, options.strategies);
}
void standardSizes(benchmark::internal::Benchmark* b)
{
    b->Args({101, 5})->Args({101, 10})->Args({101, 14})->Args({1001, 10})->Args({16347, 10})->Args({1000000, 10});
}
BENCHMARK(BM_StandardGame<FastTown>)->Apply(standardSizes)->Unit(benchmark::kMicrosecond);
// Ten million agents, with memory 5 to keep the side planes at 80 MB.
BENCHMARK(BM_StandardGame<FastTown>)->Args({10000000, 5})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StandardGame<Town>)->Args({101, 10})->Args({16347, 10})->Unit(benchmark::kMicrosecond);

// The standard game written straightforwardly for comparison: one object per
// strategy with one int per history index, the C library's rand() for ties.
struct NaiveAgent {
    std::vector<int> sides[2];
    int score[2] = {0, 0};
    int played = 0;
    int decision = 0;
    int capital = 0;
};
void BM_StraightforwardStandardGame(benchmark::State& state)
{
    const auto agents = static_cast<int>(state.range(0));
    const int indices = 1 << state.range(1);
    std::srand(1);
    std::vector<NaiveAgent> population(static_cast<size_t>(agents));
    for (auto& a : population) {
        for (auto& s : a.sides) {
            s.resize(static_cast<size_t>(indices));
            for (int& d : s) d = std::rand() % 2;
        }
    }
    int sti = 0;
    for (auto _ : state) {
        int ones = 0;
        for (auto& a : population) {
            a.decision = a.sides[a.played][static_cast<size_t>(sti)];
            ones += a.decision;
        }
        const int result = ones > agents / 2 ? 0 : 1;
        long sum = 0;
        for (auto& a : population) {
            a.capital += a.decision == result ? 1 : -1;
            for (int s = 0; s < 2; ++s) a.score[s] += a.sides[s][static_cast<size_t>(sti)] == result ? 1 : -1;
            if (a.score[0] == a.score[1]) {
                a.played = std::rand() % 2;
            } else {
                a.played = a.score[1] > a.score[0] ? 1 : 0;
            }
            sum += (a.score[0] + a.score[1]) / 2;
        }
        sti = ((sti << 1) | result) & (indices - 1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_StraightforwardStandardGame)->Apply(standardSizes)->Unit(benchmark::kMicrosecond);

// (A) the default model, N = 16348, ten strategies, memory 3.
template <class Population>
void BM_CaseA_PlainGame(benchmark::State& state)
{
    dramolex::random::Ziggurat normal;
    Population town(largest, 0, -1, 1, 1, normal);
    for (int i = 0; i < 50; ++i) town.turn();
    playRounds(state, town, largest, 10);
}
BENCHMARK(BM_CaseA_PlainGame<FastTown>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaseA_PlainGame<Town>)->Unit(benchmark::kMicrosecond);

// (B) everybody grouped into 10 groups, mortality at 50.
template <class Population>
void BM_CaseB_HerdingAndMortality(benchmark::State& state)
{
    dramolex::random::Ziggurat normal;
    Population town(largest, 100, 50, 10, 1, normal);
    for (int i = 0; i < 50; ++i) town.turn();
    playRounds(state, town, largest, 10);
}
BENCHMARK(BM_CaseB_HerdingAndMortality<FastTown>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaseB_HerdingAndMortality<Town>)->Unit(benchmark::kMicrosecond);

// (C) life span 1: every agent is reborn every round.
template <class Population>
void BM_CaseC_Newborns(benchmark::State& state)
{
    dramolex::random::Ziggurat normal;
    Population town(largest, 0, 1, 1, 1, normal);
    int64_t newborns = 0;
    for (auto _ : state) newborns += town.turn().numDeaths;
    state.counters["ns/newborn"] = benchmark::Counter(static_cast<double>(newborns) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CaseC_Newborns<FastTown>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CaseC_Newborns<Town>)->Unit(benchmark::kMicrosecond);

// Building the standard game's population: N = 16347, memory 14.
void BM_Construction(benchmark::State& state)
{
    const auto options = standardGame(static_cast<int>(state.range(1)));
    for (auto _ : state) {
        FastTown town(static_cast<int32_t>(state.range(0)), 0, -1, 1, 1, options);
        benchmark::DoNotOptimize(town.getNumAgents());
    }
}
BENCHMARK(BM_Construction)->Args({16347, 14})->Args({16347, 10})->Unit(benchmark::kMillisecond);

void BM_RandDraws(benchmark::State& state)
{
    dramolex::random::GlibcRandom ours(1);
    for (auto _ : state) benchmark::DoNotOptimize(ours.rand());
}
BENCHMARK(BM_RandDraws);

void BM_RandBlockDraws(benchmark::State& state)
{
    dramolex::random::GlibcRandom ours(1);
    std::vector<int32_t> block(4096);
    for (auto _ : state) {
        ours.take(block.data(), block.size());
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["ns/draw"] =
        benchmark::Counter(4096e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RandBlockDraws);

void BM_LibcRandDraws(benchmark::State& state)
{
    std::srand(1);
    for (auto _ : state) benchmark::DoNotOptimize(std::rand());
}
BENCHMARK(BM_LibcRandDraws);

// Formatting one round block of the log (past round 1000, with ages).
void BM_LogBlock(benchmark::State& state)
{
    dramolex::random::Ziggurat normal;
    Town town(largest, 30, 50, 4, 1, normal);
    const auto& report = town.turn();
    std::string text;
    text.reserve(2048);
    int64_t round = 1000;
    for (auto _ : state) {
        text.clear();
        dramolex::run::appendRoundHeader(text, round);
        dramolex::run::appendRoundBody(text, round, report);
        benchmark::DoNotOptimize(text.data());
        ++round;
    }
}
BENCHMARK(BM_LogBlock);

} // namespace

BENCHMARK_MAIN();
