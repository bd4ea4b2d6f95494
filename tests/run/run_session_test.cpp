/*
 * Tests for playRun, RunSession and the run summary. playRun plays a RunConfig and returns a
 * RunSummary of optional observables, and can also fill in CSV text with one row per round.
 * Several tests recompute those observables from the CSV rows, or from a session stepped round by
 * round. RunSession is driven one `step` at a time and feeds an optional log, CSV text, a round
 * callback and a history. summaryJson turns a config and its summary into one JSON line with a
 * fixed key order. The last test checks that an automatically chosen burn-in gives the same
 * observables as that burn-in set by hand.
 */
#include "run/run_session.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

#include "run/round_csv.h"
#include "run/round_log.h"
#include "run/version.h"

namespace {

using dramolex::run::playRun;
using dramolex::run::RunConfig;
using dramolex::run::RunSession;
using dramolex::run::RunSummary;

// Fills the positional model parameters in the order agents, groupers, lifespan, groups, seed, and
// sets the rounds to play and how many first rounds are left unmeasured.
RunConfig config(int32_t agents, int32_t groupers, int32_t lifespan, int32_t groups, uint32_t seed, int64_t rounds,
                 int64_t burnIn)
{
    RunConfig c;
    c.parameters = {agents, groupers, lifespan, groups, seed, {}};
    c.rounds = rounds;
    c.burnIn = burnIn;
    return c;
}

TEST(PlayRun, OneAgentAlwaysLoses)
{
    // Alone, the agent is always the majority: nobody wins, it loses one unit
    // of capital a round, and A = +-1 so Var(A) = 1 - mean(A)^2.
    const RunSummary s = playRun(config(1, 0, -1, 1, 5, 50, 10));
    EXPECT_EQ(s.rounds_played, 50);
    // 50 rounds minus a burn-in of 10 leaves 40 measured rounds.
    EXPECT_EQ(s.rounds_measured, 40);
    EXPECT_DOUBLE_EQ(*s.alpha, 8.0);
    EXPECT_DOUBLE_EQ(*s.mean_winners, 0.0);
    EXPECT_DOUBLE_EQ(*s.mean_deaths, 0.0);
    EXPECT_FALSE(s.mean_age) << "no mortality";
    EXPECT_FALSE(s.mean_capital_groupers) << "nobody in a group";
    // Capital starts at 100 and falls by 1 in each of all 50 rounds, burn-in included, which
    // leaves 50.
    EXPECT_DOUBLE_EQ(*s.mean_capital_nongroupers, 100.0 - 50);
    // With N = 1, A = 2 × attendance − 1, so a mean attendance of 0.3 gives a mean A of −0.4.
    const double meanA = 2 * *s.mean_attendance - 1;
    EXPECT_NEAR(*s.sigma2_over_n, 1 - meanA * meanA, 1e-12);
    ASSERT_TRUE(s.frozen_fraction);
    // With one agent the fraction is all or nothing.
    EXPECT_TRUE(*s.frozen_fraction == 0.0 || *s.frozen_fraction == 1.0);
}

TEST(PlayRun, NoMeasuredRoundGivesNulls)
{
    // A burn-in equal to the number of rounds leaves nothing to measure.
    const RunSummary s = playRun(config(11, 0, -1, 1, 5, 20, 20));
    EXPECT_EQ(s.rounds_measured, 0);
    // alpha is still reported, because it does not depend on measured rounds.
    EXPECT_TRUE(s.alpha);
    EXPECT_FALSE(s.sigma2_over_n || s.h_over_n || s.frozen_fraction || s.mean_attendance || s.mean_winners);
    EXPECT_TRUE(s.mean_capital_nongroupers) << "the last round's capitals are still there";
}

// Each line becomes a row of doubles split at commas; std::stod throws on a cell that is not a
// number.
std::vector<std::vector<double>> parseCsv(const std::string& rows)
{
    std::vector<std::vector<double>> table;
    std::istringstream in(rows);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<double> fields;
        std::istringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ',')) fields.push_back(std::stod(cell));
        table.push_back(fields);
    }
    return table;
}

// sigma2 and h recomputed from the CSV rows, the history index rebuilt from
// the results column (most recent result worth 1, then 2, then 4), equal the
// summary; so do the plain means.
TEST(PlayRun, ObservablesEqualThoseRecomputedFromTheCsv)
{
    const int64_t burnIn = 150;
    const RunConfig c = config(301, 40, 25, 4, 77, 900, burnIn);
    std::string rows;
    const RunSummary s = playRun(c, &rows);
    const auto table = parseCsv(rows);
    // One CSV row per round played.
    ASSERT_EQ(table.size(), 900u);

    const int n = c.parameters.numAgents;
    std::array<int, 3> results{0, 0, 0}; // newest first
    double sumA = 0, sumA2 = 0, winners = 0, deaths = 0, attendance = 0;
    std::map<int, std::pair<double, double>> byMu; // count, sum of A
    for (const auto& row : table) {
        // Columns used here: 0 is the round, 2 the winners, 5 the deaths, 6 the attendance and 7
        // the result.
        ASSERT_EQ(row.size(), 8u);
        const auto round = static_cast<int64_t>(row[0]);
        // History index of the previous three results, newest first: results {1, 0, 1} give 1 + 0
        // + 4 = 5.
        const int mu = results[0] + 2 * results[1] + 4 * results[2];
        if (round >= burnIn) {
            // A = 2 × attendance − N, for example 160 of 301 gives 19.
            const double a = 2 * row[6] - n;
            sumA += a;
            sumA2 += a * a;
            winners += row[2];
            deaths += row[5];
            attendance += row[6];
            byMu[mu].first += 1;
            byMu[mu].second += a;
        }
        // The result is shifted in only after this round's index was taken, so mu describes the
        // history before the round.
        results = {static_cast<int>(row[7]), results[0], results[1]};
    }
    // 900 − 150 = 750 measured rounds.
    const double m = 900 - burnIn;
    EXPECT_EQ(s.rounds_measured, 750);
    // The variance of A over the measured rounds, divided by N.
    const double sigma2 = (sumA2 / m - (sumA / m) * (sumA / m)) / n;
    double h = 0;
    for (const auto& [mu, entry] : byMu) h += (entry.second / entry.first) * (entry.second / entry.first);
    // Averaged over all 8 histories; a history never seen adds 0 to the sum but still counts in
    // the 8.
    h = h / 8 / n;
    EXPECT_NEAR(*s.sigma2_over_n, sigma2, 1e-12 * sigma2);
    EXPECT_NEAR(*s.h_over_n, h, 1e-12 * h);
    EXPECT_GT(*s.sigma2_over_n, *s.h_over_n) << "h is the part of the variance the history predicts";
    EXPECT_DOUBLE_EQ(*s.mean_winners, winners / m);
    EXPECT_DOUBLE_EQ(*s.mean_deaths, deaths / m);
    EXPECT_DOUBLE_EQ(*s.mean_attendance, attendance / m);
    ASSERT_TRUE(s.mean_age);
    EXPECT_GT(*s.mean_age, 0);
    EXPECT_LT(*s.mean_age, 100);
    // Life spans end by age 100 and newborns join no group: no grouper is left.
    EXPECT_FALSE(s.mean_capital_groupers);
    EXPECT_TRUE(s.mean_capital_nongroupers);
}

// Every round moves each winner's capital up one and every other agent's down
// one, so with everybody in groups and nobody dying the groupers' mean capital
// is 100 + sum over rounds of (2 winners - N) / N.
TEST(PlayRun, CapitalMeansFollowTheWinners)
{
    // 100 groupers for 60 agents puts every agent in a group, and lifespan −1 means nobody dies.
    const RunConfig c = config(60, 100, -1, 3, 12, 250, 40);
    std::string rows;
    const RunSummary s = playRun(c, &rows);
    double expected = 100;
    // For example, 35 winners add (70 − 60) / 60 = 1/6 to the mean.
    for (const auto& row : parseCsv(rows)) expected += (2 * row[2] - 60) / 60;
    ASSERT_TRUE(s.mean_capital_groupers);
    EXPECT_DOUBLE_EQ(*s.mean_capital_groupers, expected);
    EXPECT_FALSE(s.mean_capital_nongroupers) << "nobody outside a group";
}

// The frozen fraction against a direct count: every agent's played strategy
// before each measured round, and every renewal of a slot after one.
TEST(PlayRun, FrozenFractionEqualsADirectCount)
{
    // Without mortality and with a life span of 12.
    for (const int32_t lifespan : {-1, 12}) {
        const RunConfig c = config(201, 30, lifespan, 2, 4, 80, 65);
        RunSession session(c);
        const auto& town = session.population();
        const int32_t n = town.getNumAgents();
        std::vector<int32_t> first(static_cast<size_t>(n));
        std::vector<bool> switched(static_cast<size_t>(n)), renewed(static_cast<size_t>(n));
        for (int64_t round = 0; round < c.rounds; ++round) {
            // Before each measured round: record each slot's strategy at the first measured round,
            // then mark any slot whose strategy later differs.
            for (int32_t slot = 0; round >= c.burnIn && slot < n; ++slot) {
                if (round == c.burnIn) first[slot] = town.playedStrategyOf(slot);
                if (town.playedStrategyOf(slot) != first[slot]) switched[slot] = true;
            }
            session.step();
            // After each step, age 0 means the slot now holds a new agent.
            for (int32_t slot = 0; round >= c.burnIn && slot < n; ++slot) {
                if (c.parameters.mortality() && town.ageOf(slot) == 0) renewed[slot] = true;
            }
        }
        // Alive means never renewed in the window; frozen means alive and never switched strategy.
        int alive = 0, frozen = 0;
        for (int32_t slot = 0; slot < n; ++slot) {
            alive += !renewed[slot];
            frozen += !renewed[slot] && !switched[slot];
        }
        ASSERT_GT(alive, 0);
        ASSERT_TRUE(session.summary().frozen_fraction);
        EXPECT_DOUBLE_EQ(*session.summary().frozen_fraction, static_cast<double>(frozen) / alive) << lifespan;
        EXPECT_GT(frozen, 0) << "a window short enough to leave some agents frozen";
        EXPECT_LT(frozen, alive);
        if (c.parameters.mortality()) {
            EXPECT_LT(alive, n) << "some agents died in the window";
        }
    }
}

TEST(RunSession, StepFeedsLogCsvCallbackAndHistory)
{
    // 0 rounds because the test drives `step` itself.
    RunSession session(config(41, 30, 15, 3, 9, 0, 0));
    // The history is kept only after `keepHistory` is called.
    EXPECT_FALSE(session.keepsHistory()) << "nothing draws charts yet";
    session.keepHistory();
    std::string log, csv;
    std::vector<int64_t> seen;
    session.setLogText(&log);
    session.setCsvText(&csv);
    session.setRoundCallback([&](int64_t round, const dramolex::model::pass_graph&) { seen.push_back(round); });

    std::string expectedLog, expectedCsv;
    for (int64_t round = 0; round < 1003; ++round) {
        const auto& t = session.step();
        // The expected text uses the same round_log and round_csv helpers, so the session must
        // call them once per round in order.
        dramolex::run::appendRoundHeader(expectedLog, round);
        dramolex::run::appendRoundBody(expectedLog, round, t);
        dramolex::run::appendCsvRow(expectedCsv, round, t);
        ASSERT_EQ(seen.back(), round);
        ASSERT_EQ(session.roundsPlayed(), round + 1);
    }
    EXPECT_EQ(log, expectedLog) << "every round, in order, 1000 and later with their second header";
    EXPECT_EQ(csv, expectedCsv);
    // History entry winnersStart + 999 equals the winners of the last round stepped.
    EXPECT_EQ(session.history().at(dramolex::run::History::winnersStart + 999),
              static_cast<double>(session.population().getReport().numWinners));
}

TEST(RunSession, AFailedWriteIsKeptAndTheOutputDropped)
{
    RunSession session(config(5, 0, -1, 1, 1, 0, 0));
    dramolex::run::OutputFile full;
    // Skips where /dev/full cannot be opened.
    if (!full.open("/dev/full")) GTEST_SKIP() << "no /dev/full";
    session.setLogFile(&full);
    session.step();
    EXPECT_EQ(session.logError(), "/dev/full: No space left on device");
    session.step();
    // The first failure's message stays after further steps.
    EXPECT_EQ(session.logError(), "/dev/full: No space left on device");
    session.setLogFile(nullptr);
    // Detaching the log file clears the stored error.
    EXPECT_EQ(session.logError(), "");
}

TEST(SummaryJson, FixedKeyOrderExactDoublesAndNulls)
{
    RunConfig c = config(101, 0, -1, 1, 3, 400, 100);
    const RunSummary s = playRun(c);
    const std::string text = dramolex::run::summaryJson(c, s);
    // The whole summary is a single line.
    EXPECT_EQ(text.find('\n'), std::string::npos);
    const nlohmann::ordered_json json = nlohmann::ordered_json::parse(text);

    std::vector<std::string> keys;
    for (const auto& item : json.items()) keys.push_back(item.key());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"program", "version", "git_commit", "parameters", "seed", "rounds", "burn_in",
                                        "rounds_played", "rounds_measured", "observables"}));
    EXPECT_EQ(json["version"], std::string(dramolex::run::programVersion()));
    EXPECT_EQ(json["parameters"]["agents"], 101);
    // Lifespan −1 is written as "off".
    EXPECT_EQ(json["parameters"]["lifespan"], "off");
    EXPECT_EQ(json["parameters"]["rule"], "record");
    EXPECT_EQ(json["seed"], 3);
    EXPECT_EQ(json["burn_in"], 100);
    // 400 rounds − 100 burn-in = 300 measured rounds.
    EXPECT_EQ(json["rounds_measured"], 300);

    std::vector<std::string> names;
    // Each observable must appear in the JSON in the order forEachObservable visits them, as the
    // exact double or as null when absent.
    dramolex::run::forEachObservable(s, [&](std::string_view name, std::optional<double> value) {
        names.emplace_back(name);
        const auto& written = json["observables"][std::string(name)];
        if (value) {
            EXPECT_EQ(written.get<double>(), *value) << name << ": written exactly";
        } else {
            EXPECT_TRUE(written.is_null()) << name;
        }
    });
    std::vector<std::string> written;
    for (const auto& item : json["observables"].items()) written.push_back(item.key());
    EXPECT_EQ(written, names);
    EXPECT_EQ(names.size(), 10u);
    // With no mortality there is no mean age, so it is written as null.
    EXPECT_TRUE(json["observables"]["mean_age"].is_null());
}

// burn_in = "auto" replays the rounds from the chosen burn-in: every
// observable equals, bit for bit, the one of the same run with that burn-in
// fixed. Herding and mortality give transients, so that the cut lands after
// round 0 and the frozen agents of the late window differ from round 0's.
TEST(PlayRun, AutoBurnInEqualsTheChosenFixedBurnIn)
{
    struct Case {
        int32_t agents, groupers, lifespan, groups, memory;
        uint32_t seed;
        int64_t rounds;
    };
    const Case cases[] = {
        {301, 0, -1, 1, 2, 4, 3000},
        {201, 30, 40, 4, 3, 9, 2000}, // mortality: only agents alive through the window count
        {101, 50, -1, 5, 3, 3, 3000}, // herding: a long transient (cut 1104)
        {301, 0, 30, 1, 3, 5, 3000},
        {7, 0, -1, 1, 1, 1, 3}, // shorter than two blocks: no cut
    };
    int withCut = 0;
    for (const Case& c : cases) {
        RunConfig automatic = config(c.agents, c.groupers, c.lifespan, c.groups, c.seed, c.rounds, 0);
        automatic.parameters.model.memory = c.memory;
        // Life spans from the run's own seed: the process-wide generator would
        // give the second run other agents.
        automatic.parameters.model.lifespans = dramolex::model::LifeSpans::seeded;
        // applySetting returns an empty string when the setting is accepted.
        ASSERT_EQ(dramolex::run::applySetting(automatic, "burn_in", std::string("auto")), "");
        const RunSummary a = playRun(automatic);
        ASSERT_TRUE(a.burn_in_chosen);
        const int64_t chosen = *a.burn_in_chosen;
        // The cut is a multiple of 2 << memory, for example memory 3 gives blocks of 16 rounds.
        EXPECT_EQ(chosen % (int64_t{2} << c.memory), 0) << "whole blocks of 2P rounds";
        // The cut never passes half the rounds.
        EXPECT_LE(chosen, c.rounds / 2);
        withCut += chosen > 0;

        RunConfig fixed = automatic;
        fixed.burnInAuto = false;
        fixed.burnIn = chosen;
        const RunSummary f = playRun(fixed);
        EXPECT_FALSE(f.burn_in_chosen);
        EXPECT_EQ(a.rounds_measured, f.rounds_measured);
        EXPECT_EQ(a.rounds_measured, c.rounds - chosen);
        // For each observable of the automatic run, find the one with the same name in the fixed
        // run and compare them, nulls included.
        dramolex::run::forEachObservable(a, [&](std::string_view name, std::optional<double> value) {
            std::optional<double> expected;
            dramolex::run::forEachObservable(f, [&](std::string_view n, std::optional<double> v) {
                if (n == name) expected = v;
            });
            EXPECT_EQ(value, expected) << name << " for " << c.agents << " agents, cut " << chosen;
        });

        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(dramolex::run::summaryJson(automatic, a));
        EXPECT_EQ(json["burn_in"], "auto");
        EXPECT_EQ(json["burn_in_chosen"], chosen);
        // burn_in_chosen is written directly after rounds_measured.
        EXPECT_EQ(std::next(json.find("rounds_measured")).key(), "burn_in_chosen");
    }
    // At least two cases must cut after round 0, or the comparison would only test a burn-in of 0.
    EXPECT_GE(withCut, 2) << "the comparison needs cuts after round 0";
}

} // namespace
