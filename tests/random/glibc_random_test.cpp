/*
 * Checks GlibcRandom against the C library's rand() across edge seeds, including 0, 2^31 − 1, 2^31
 * and 2^32 − 1. It also checks every compiled block-generation target, chosen at run time,
 * including the packed parity runs.
 */
#include "random/glibc_random.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

#include "random/targets.h"
#include "support/targets.h"

namespace {

using dramolex::random::GlibcRandom;
using dramolex::random::Target;

class GlibcRandomMatchesLibc : public ::testing::TestWithParam<unsigned> {};

TEST_P(GlibcRandomMatchesLibc, MillionDrawsEqualTheCLibrarysRand)
{
    const unsigned seed = GetParam();
    std::srand(seed);
    GlibcRandom ours(seed);
    for (int i = 0; i < 1'000'000; ++i) {
        const int expected = std::rand();
        ASSERT_EQ(ours.rand(), expected) << "seed " << seed << ", draw " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, GlibcRandomMatchesLibc,
                         ::testing::Values(0u, 1u, 2u, 42u, 127773u, 2147483647u, 2147483648u, 3000000000u, 4294967295u,
                                           1765456789u));

TEST(GlibcRandom, ReseedingRestartsTheSequence)
{
    GlibcRandom r(7);
    const int first = r.rand();
    r.rand();
    r.srand(7);
    EXPECT_EQ(r.rand(), first);
}

TEST(GlibcRandom, BelowReducesWithTheRemainder)
{
    GlibcRandom a(99), b(99);
    // below(k) must equal rand() % k from a source with the same seed.
    for (int k : {2, 10, 100, 7}) EXPECT_EQ(a.below(k), b.rand() % k);
}

// The block generator of every compiled instruction-set target against the C
// library, over several blocks, including the packed parities.
class GlibcRandomOnTarget : public ::testing::TestWithParam<Target> {
protected:
    void SetUp() override
    {
        // Targets this processor cannot run are skipped. Otherwise the generator is forced onto
        // the parameter target. TearDown returns it to the best target, which the last test
        // expects.
        if (!dramolex::random::processorRuns(GetParam())) {
            GTEST_SKIP() << "this processor does not run " << dramolex::random::targetName(GetParam());
        }
        ASSERT_TRUE(dramolex::random::useGeneratorTargetForTesting(GetParam()));
        ASSERT_EQ(dramolex::random::generatorTarget(), GetParam());
    }
    void TearDown() override { dramolex::random::useGeneratorTargetForTesting(dramolex::random::bestTarget()); }
};

TEST_P(GlibcRandomOnTarget, BlocksEqualTheCLibrarysRand)
{
    for (const unsigned seed : {1u, 42u, 3000000000u}) {
        std::srand(seed);
        GlibcRandom ours(seed);
        for (int i = 0; i < 200'000; ++i) {
            const int expected = std::rand();
            ASSERT_EQ(ours.rand(), expected) << "seed " << seed << ", draw " << i;
        }
        // Parities in runs of every length up to 64, across block ends.
        for (int count = 1; count <= 64; ++count) {
            uint64_t expected = 0;
            for (int i = 0; i < count; ++i) expected |= static_cast<uint64_t>(std::rand() % 2) << i;
            // parities(count) puts the parity of the next count draws into bits 0 to count − 1.
            ASSERT_EQ(ours.parities(count), expected) << "seed " << seed << ", " << count << " parities";
        }
        // A matching next draw shows that parities consumed exactly count draws.
        ASSERT_EQ(ours.rand(), std::rand()) << "seed " << seed << ", after the parities";
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, GlibcRandomOnTarget, dramolex::test::builtTargetValues(),
                         dramolex::test::targetTestName);

TEST(GlibcRandom, RunsTheBestTargetThisProcessorSupports)
{
    EXPECT_EQ(dramolex::random::generatorTarget(), dramolex::random::bestTarget());
}

} // namespace
