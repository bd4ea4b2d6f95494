#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dramolex::sweep {

// The largest number of axes a Sobol design takes.
inline constexpr size_t maxSobolAxes = 3667;

// Sampled designs in the unit cube. Every draw is a counter-based function of
// (seed, purpose, point, axis), so a design depends on the sweep's base seed
// alone and not on how many points or axes were asked for before.
enum class DesignKind {
    lhs,
    random,
    sobol
};

// samples x axes coordinates in [0, 1), row by row. Latin hypercube: on each
// axis the n strata [k/n, (k+1)/n) hold exactly one point each, at a uniform
// place inside its stratum; random: independent uniform coordinates; sobol:
// the Sobol sequence's first n points (0, then Boost.Random's sobol) (Joe and Kuo's
// direction numbers), each axis XOR-ed with a seeded 32-bit digital shift,
// which keeps the net property (any 2^k points fill the 2^k strata of each
// axis once) while making the design depend on the seed. Axes: 1 to 3667.
std::vector<std::vector<double>> unitDesign(DesignKind kind, uint64_t samples, size_t axes, uint32_t seed);

// One coordinate u in [0, 1) mapped onto the whole numbers low..high: each
// number equally likely (linear) or with probability proportional to
// log((k + 1) / k) (log scale, low >= 1), as a continuous draw over
// [low, high + 1) rounded down would give.
int64_t wholeNumberAt(double u, int64_t low, int64_t high, bool logScale);

// The 0.975 quantile of Student's t with `df` degrees of freedom (df >= 1),
// for two-sided 95 % intervals; relative error below 1e-10 (the log-gamma
// difference loses digits as df grows: 2e-11 at df = 100000).
double tQuantile975(uint64_t df);

} // namespace dramolex::sweep
