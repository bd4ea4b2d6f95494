#include "run/batch_means.h"

#include <cmath>
#include <gtest/gtest.h>
#include <random>

namespace {

using dramolex::run::BatchMeans;
using dramolex::run::TargetObservable;

TEST(BatchMeans, CountsMergesAndWaitsForEnoughBatches)
{
    BatchMeans m(TargetObservable::sigma2OverN, 4, 10);
    for (int t = 0; t < 4 * 31; ++t) m.add(t % 2 == 0 ? 7 : 3);
    EXPECT_EQ(m.batches(), 31);
    EXPECT_FALSE(m.relativeError()) << "fewer than 32 batches";
    for (int t = 0; t < 3; ++t) EXPECT_FALSE(m.add(t % 2 == 0 ? 7 : 3));
    EXPECT_TRUE(m.add(3)) << "the fourth round completes batch 32";
    // A = +-4 in every batch alike: no spread, the error is 0 up to rounding.
    ASSERT_TRUE(m.relativeError());
    EXPECT_NEAR(*m.relativeError(), 0.0, 1e-12);
    for (int t = 0; t < 4 * 32; ++t) m.add(t % 2 == 0 ? 7 : 3);
    EXPECT_EQ(m.batches(), 32) << "64 batches merged into 32";
    EXPECT_EQ(m.batchLength(), 8);
}

TEST(BatchMeans, RelativeErrorMatchesTheKnownOneForIndependentAndCorrelatedRounds)
{
    // Attendance = 5000 + X, N = 10000 so A = 2X, with X normal (sd 20) either
    // independent or AR(1) with phi = 0.9. Predictions (n rounds):
    //   sigma2_over_n, independent: relative error sqrt(2 / n) (variance of a
    //   normal sample variance);
    //   mean_attendance, AR(1): sd(X) sqrt((1 + phi) / (1 - phi) / n) / 5000
    //   with sd(X) = 20, phi = 0.9, the stationary sd of the innovations
    //   20 sqrt(1 - phi^2).
    // The batch estimate rests on 32 to 63 batches, so its own relative sd is
    // about 1 / sqrt(2 x 31) = 0.13; the band of +-40% is 3 of those. 8 seeds.
    const int64_t n = 65536;
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        std::mt19937 engine(seed);
        std::normal_distribution<double> noise(0.0, 1.0);
        BatchMeans independent(TargetObservable::sigma2OverN, 16, 10000);
        BatchMeans correlated(TargetObservable::meanAttendance, 16, 10000);
        const double phi = 0.9;
        double x = 20 * noise(engine);
        for (int64_t t = 0; t < n; ++t) {
            independent.add(5000 + static_cast<int32_t>(std::lround(20 * noise(engine))));
            x = phi * x + 20 * std::sqrt(1 - phi * phi) * noise(engine);
            correlated.add(5000 + static_cast<int32_t>(std::lround(x)));
        }
        const double rounds = static_cast<double>(independent.batches() * independent.batchLength());
        const double expectedVariance = std::sqrt(2 / rounds);
        ASSERT_TRUE(independent.relativeError());
        EXPECT_NEAR(*independent.relativeError() / expectedVariance, 1.0, 0.4) << "seed " << seed;
        const double expectedMean = 20 * std::sqrt((1 + phi) / (1 - phi) / rounds) / 5000;
        ASSERT_TRUE(correlated.relativeError());
        EXPECT_NEAR(*correlated.relativeError() / expectedMean, 1.0, 0.4) << "seed " << seed;
    }
}

TEST(BatchMeans, ObservableNames)
{
    EXPECT_EQ(dramolex::run::targetObservable("sigma2_over_n"), TargetObservable::sigma2OverN);
    EXPECT_EQ(dramolex::run::targetObservable("mean_attendance"), TargetObservable::meanAttendance);
    EXPECT_FALSE(dramolex::run::targetObservable("h_over_n"));
}

} // namespace
