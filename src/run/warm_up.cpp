#include "run/warm_up.h"

#include <vector>

namespace dramolex::run {

int64_t mserCut(std::span<const int32_t> series, int64_t block)
{
    if (block < 1) return 0;
    const auto blocks = static_cast<int64_t>(series.size()) / block;
    if (blocks < 2) return 0;
    std::vector<double> means(static_cast<size_t>(blocks));
    double all = 0;
    for (int64_t i = 0; i < blocks; ++i) {
        int64_t sum = 0;
        for (int64_t t = i * block; t < (i + 1) * block; ++t) sum += series[static_cast<size_t>(t)];
        means[static_cast<size_t>(i)] = static_cast<double>(sum) / static_cast<double>(block);
        all += means[static_cast<size_t>(i)];
    }
    // Centred on the overall mean, so the sums of squares below keep their
    // digits when the series sits far from zero (an attendance near N / 2).
    all /= static_cast<double>(blocks);
    for (double& y : means) y -= all;

    // Suffix sums from the last block back: after adding block d they hold
    // blocks d .. m-1, the ones kept by a cut of d.
    double sum = 0, squares = 0;
    int64_t best = 0;
    double bestValue = 0;
    for (int64_t d = blocks - 1; d >= 0; --d) {
        const double y = means[static_cast<size_t>(d)];
        sum += y;
        squares += y * y;
        if (d > blocks / 2) continue;
        const auto kept = static_cast<double>(blocks - d);
        const double deviations = squares - sum * sum / kept;
        const double value = (deviations > 0 ? deviations : 0) / (kept * kept);
        // <= : walking down, an equal value at an earlier cut wins.
        if (d == blocks / 2 || value <= bestValue) {
            best = d;
            bestValue = value;
        }
    }
    return best * block;
}

} // namespace dramolex::run
