#include "run/warm_up.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using dramolex::run::mserCut;

// A level of 1000 with normal noise of sd `sd` (rounded to whole numbers),
// plus `amplitude` x exp(-t / tau) and a square wave of period `period`.
std::vector<int32_t> series(uint32_t seed, int64_t length, double amplitude, double tau, double sd = 10,
                            int64_t period = 0, double wave = 0)
{
    std::mt19937 engine(seed);
    std::normal_distribution<double> noise(0.0, sd);
    std::vector<int32_t> out(static_cast<size_t>(length));
    for (int64_t t = 0; t < length; ++t) {
        double y = 1000 + noise(engine);
        if (tau > 0) y += amplitude * std::exp(-static_cast<double>(t) / tau);
        if (period > 0) y += (t % period < period / 2) ? wave : -wave;
        out[static_cast<size_t>(t)] = static_cast<int32_t>(std::lround(y));
    }
    return out;
}

TEST(WarmUp, HandBuiltBlocks)
{
    // Block means 10, 0, 0, 0, 0 (blocks of 2): cutting the first block leaves
    // no spread, so d = 1 block = 2 values. A trailing part block is ignored.
    const std::vector<int32_t> s{10, 10, 0, 0, 0, 0, 0, 0, 0, 0, 99};
    EXPECT_EQ(mserCut(s, 2), 2);
    // Constant: every cut scores 0 and the earliest wins.
    EXPECT_EQ(mserCut(std::vector<int32_t>(40, 7), 4), 0);
    // Too short for two blocks, or no block length.
    EXPECT_EQ(mserCut(std::vector<int32_t>{5, 1, 1}, 2), 0);
    EXPECT_EQ(mserCut(s, 0), 0);
    // The cut never passes half the blocks: a step up in the last block is
    // left for the noise it looks like. Block means 0 x 9, 50.
    std::vector<int32_t> late(20, 0);
    late[18] = late[19] = 50;
    EXPECT_LE(mserCut(late, 2), 10);
}

TEST(WarmUp, CutLandsAfterAnExponentialTransient)
{
    // A transient of 20 sd decaying with tau = 500 rounds, 40000 rounds, blocks
    // of 16. Prediction: the cut is where the remaining bias stops paying for
    // the noise it removes, after the transient has fallen below one sd
    // (tau ln 20 = 1498 rounds) and before it has fallen below 1/100 sd
    // (tau ln 2000 = 3800 rounds). Checked on 30 seeds, all must hold.
    const double tau = 500;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        const int64_t cut = mserCut(series(seed, 40000, 200, tau), 16);
        EXPECT_GE(cut, static_cast<int64_t>(tau * std::log(20.0)) - 16) << "seed " << seed;
        EXPECT_LE(cut, static_cast<int64_t>(tau * std::log(2000.0))) << "seed " << seed;
        EXPECT_EQ(cut % 16, 0) << "a whole number of blocks";
    }
}

TEST(WarmUp, StationarySeriesIsBarelyCut)
{
    // Pure noise, 40000 rounds in 2500 blocks of 16. Prediction: MSER's
    // minimum sits near d = 0; a cut beyond 5% of the series would throw away
    // data for nothing. Checked on 30 seeds; the median cut is below 1%.
    std::vector<int64_t> cuts;
    for (uint32_t seed = 1; seed <= 30; ++seed) {
        const int64_t cut = mserCut(series(seed, 40000, 0, 0), 16);
        EXPECT_LE(cut, 2000) << "seed " << seed;
        cuts.push_back(cut);
    }
    std::sort(cuts.begin(), cuts.end());
    EXPECT_LE(cuts[cuts.size() / 2], 400);
}

TEST(WarmUp, BlocksOfOnePeriodHideThePeriod)
{
    // A square wave of period 16 and amplitude 30 sd with no transient: blocks
    // of one period average it away and the series looks stationary, so the
    // cut stays small (as above).
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        const auto s = series(seed, 40000, 0, 0, 10, 16, 300);
        EXPECT_LE(mserCut(s, 16), 2000) << "seed " << seed;
    }
    // With the transient on top, the period does not move the cut out of the
    // window of the transient test.
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        std::vector<int32_t> s = series(seed, 40000, 200, 500, 10, 16, 300);
        const int64_t cut = mserCut(s, 16);
        EXPECT_GE(cut, static_cast<int64_t>(500 * std::log(20.0)) - 16) << "seed " << seed;
        EXPECT_LE(cut, static_cast<int64_t>(500 * std::log(2000.0))) << "seed " << seed;
    }
}

} // namespace
