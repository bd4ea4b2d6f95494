/*
 * Checks a lone Strategy: that it draws its table from a uniform source, that its score moves by
 * one point per call, and that a long losing run takes it below zero.
 */
#include "model/strategy.h"

#include <gtest/gtest.h>

#include "random/glibc_random.h"

namespace {

using dramolex::model::Strategy;
using dramolex::random::GlibcRandom;

TEST(Strategy, NewStrategyTakesEightDrawsInIndexOrderAndScores100)
{
    GlibcRandom draws(2024), mirror(2024);
    // The one-argument form has 2^3 = 8 entries. Entry i is the parity of the i-th draw.
    const Strategy s(draws);
    EXPECT_EQ(s.getScore(), 100);
    for (int sti = 0; sti < 8; ++sti) EXPECT_EQ(s.getDecision(sti), mirror.rand() % 2) << "entry " << sti;
    EXPECT_EQ(draws.rand(), mirror.rand()) << "exactly eight draws";
}

TEST(Strategy, ScoringMovesByOneAgainstTheResult)
{
    // Bit i of the mask is the decision at index i, so 0b10100101 says 1 at index 0 and 0 at index
    // 1.
    const Strategy base(0b10100101, 100);
    Strategy s = base;
    s.updateScore(1, 0); // entry 0 is 1: right
    EXPECT_EQ(s.getScore(), 101);
    s.updateScore(1, 1); // entry 1 is 0: wrong
    EXPECT_EQ(s.getScore(), 100);
    s.updateScore(0, 3);
    s.updateScore(1, 3);
    EXPECT_EQ(s.getScore(), 100) << "one call with each result cancels out";
}

TEST(Strategy, WrongFor101RoundsReachesMinusOne)
{
    Strategy s(0b00000000, 100);
    // 100 − 101 = −1, with nothing to replace the strategy.
    for (int i = 0; i < 101; ++i) s.updateScore(1, 6);
    EXPECT_EQ(s.getScore(), -1);
}

} // namespace
