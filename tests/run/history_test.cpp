/*
 * Tests History, which takes one pass_graph per round through record() and lays the results out in
 * one flat buffer. Five statistics each own 1000 positions at k × 1000, filled by round number up
 * to round 999 and shifted one place per round after that. The last round's ages and a running sum
 * of venue 0 follow them.
 */
#include "run/history.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using dramolex::model::pass_graph;
using dramolex::run::History;

// Every field is a plain function of the round, so each stored position can be worked out by hand:
// round 10 gives avgStratScore 102.5 and numDeaths 3.
pass_graph roundReport(int64_t round, int winners)
{
    pass_graph t;
    t.capitalGap = static_cast<int>(-round);
    t.numWinners = winners;
    t.avgStratScore = 100.0 + static_cast<double>(round) / 4;
    t.bestStratScore = 200.0 + static_cast<double>(round);
    t.numDeaths = static_cast<int>(round % 7);
    for (int a = 0; a < 101; ++a) t.ageDist[a] = static_cast<int>(round + a);
    t.barDist[0] = 3;
    return t;
}

TEST(History, RoundsBeforeThousandFillTheirPositionAndLeaveTheRestZero)
{
    History h;
    // Winners run from 1 to 50 and are never zero here; round 10 stores 10 % 50 + 1 = 11.
    for (int64_t r = 0; r < 400; ++r) h.record(r, roundReport(r, static_cast<int>(r % 50) + 1));
    EXPECT_EQ(h.at(History::capitalGapStart + 0), 0.0);
    EXPECT_EQ(h.at(History::capitalGapStart + 399), -399.0);
    EXPECT_EQ(h.at(History::winnersStart + 10), 11.0);
    EXPECT_EQ(h.at(History::avgScoreStart + 2), 100.5);
    EXPECT_EQ(h.at(History::bestScoreStart + 399), 599.0);
    EXPECT_EQ(h.at(History::deathsStart + 8), 1.0);
    for (int k = 0; k < 5; ++k) {
        for (int p = 400; p < 1000; ++p) ASSERT_EQ(h.at(k * 1000 + p), 0.0) << k << " " << p;
    }
    EXPECT_EQ(h.at(History::ageStart + 0), 399.0);
    EXPECT_EQ(h.at(History::ageStart + 99), 498.0);
    EXPECT_EQ(h.at(History::ageStart + 100), 0.0) << "entry 100 of the ages is not recorded";
    // Each of the 400 reports adds barDist[0] = 3, so 3 × 400 = 1200.
    EXPECT_EQ(h.at(History::barStart), 1200.0) << "running sum of venue 0";
    EXPECT_EQ(h.at(History::barStart + 1), 0.0) << "only entries 0 to numbars";
}

TEST(History, ZeroWinnersRepeatThePreviousValueUntilRoundThousand)
{
    History h;
    h.record(0, roundReport(0, 0));
    EXPECT_EQ(h.at(History::winnersStart), 0.0);
    h.record(1, roundReport(1, 17));
    // Rounds 2 and 3 report zero winners, so both positions copy the 17 stored for round 1.
    h.record(2, roundReport(2, 0));
    h.record(3, roundReport(3, 0));
    EXPECT_EQ(h.at(History::winnersStart + 2), 17.0);
    EXPECT_EQ(h.at(History::winnersStart + 3), 17.0);
    for (int64_t r = 4; r < 1000; ++r) h.record(r, roundReport(r, 5));
    h.record(1000, roundReport(1000, 0));
    EXPECT_EQ(h.at(History::winnersStart + 999), 0.0) << "stored unchanged from round 1000";
}

TEST(History, FromRoundThousandTheWindowsShift)
{
    History h;
    for (int64_t r = 0; r <= 1000; ++r) h.record(r, roundReport(r, 1));
    EXPECT_EQ(h.at(History::capitalGapStart + 0), -1.0) << "position 0 holds round 1";
    EXPECT_EQ(h.at(History::capitalGapStart + 999), -1000.0) << "position 999 holds round 1000";
    EXPECT_EQ(h.at(History::bestScoreStart + 998), 1199.0);
    for (int64_t r = 1001; r < 2500; ++r) h.record(r, roundReport(r, 1));
    // After round 2499, position 0 holds round 2499 − 999 = 1500, whose capitalGap is −1500.
    EXPECT_EQ(h.at(History::capitalGapStart + 0), -1500.0);
    EXPECT_EQ(h.at(History::deathsStart + 999), static_cast<double>(2499 % 7));
}

// The rings read back exactly as windows shifted by one position per round
// from round 1000 on (the layout the chart views draw), at every length
// around the wrap and several laps later.
TEST(History, TheRingsReadAsShiftedWindows)
{
    History h;
    // A reference copy of the buffer, built by literally copying each window down one place, to
    // compare with what History gives back.
    std::vector<double> shifted(History::totalLength, 0.0);
    for (int64_t r = 0; r < 3003; ++r) {
        const auto t = roundReport(r, r % 5 == 0 ? 0 : static_cast<int32_t>(r % 13));
        h.record(r, t);
        for (int32_t i = 0; i < History::ageLength; ++i) shifted[History::ageStart + i] = t.ageDist[i];
        shifted[History::barStart] += t.barDist[0];
        for (const auto* s : dramolex::run::statisticsTable) {
            double* w = shifted.data() + s->firstIndex;
            double value = s->value(t);
            if (r < 1000) {
                if (s->firstIndex == History::winnersStart && t.numWinners == 0) value = r > 0 ? w[r - 1] : 0.0;
                w[r] = value;
            } else {
                std::copy(w + 1, w + 1000, w);
                w[999] = value;
            }
        }
        // Compares after every round from 990 on, across the switch at 1000 and the later laps,
        // and before that only every 97th round to keep the test short.
        if (r < 990 && r % 97 != 0) continue;
        const auto graph = h.buffer();
        ASSERT_TRUE(std::equal(graph.begin(), graph.end(), shifted.begin())) << "after round " << r;
    }
}

} // namespace
