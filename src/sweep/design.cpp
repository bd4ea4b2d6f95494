/*
 * Builds sampled designs in the unit cube, maps a coordinate onto a range of whole numbers, and
 * gives the Student t quantile for 95 % intervals. Every random number comes from draw(), which
 * hashes the seed, a purpose tag and two counters, so each point and axis can be computed in any
 * order with the same result. The t quantile bisects a CDF that is computed through a continued
 * fraction for the regularised incomplete beta function.
 */
#include "sweep/design.h"

#include <algorithm>
#include <boost/random/sobol.hpp>
#include <cmath>
#include <numeric>

#include "random/split_mix64.h"

namespace dramolex::sweep {
namespace {

enum Purpose : uint64_t {
    purposeOffset = 1,
    purposeShuffle = 2,
    purposeShift = 3
};

// SplitMix64 is chained three times. The seed shifted left by 8 leaves the low byte for the
// purpose tag, and the two counters are mixed in one after the other, so each (seed, purpose, a,
// b) yields its own 64-bit value.
uint64_t draw(uint32_t seed, Purpose purpose, uint64_t a, uint64_t b)
{
    using random::splitMix64;
    return splitMix64(splitMix64(splitMix64((static_cast<uint64_t>(seed) << 8) + purpose) + a) + b);
}

double unit(uint64_t bits)
{
    // Keeps the top 53 bits and scales them by 2^-53, giving a multiple of 2^-53 in [0, 1) that a
    // double holds exactly.
    return static_cast<double>(bits >> 11) * 0x1p-53;
}

// Regularised incomplete beta I_x(a, b) by Lentz's continued fraction.
double incompleteBeta(double x, double a, double b)
{
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The continued fraction converges quickly only below (a + 1) / (a + b + 2); above that point
    // the symmetry I_x(a, b) = 1 - I_{1-x}(b, a) is used instead.
    if (x > (a + 1) / (a + b + 2)) return 1 - incompleteBeta(1 - x, b, a);
    const double tiny = 1e-300;
    double f = 1, c = 1, d = 0;
    for (int i = 0; i <= 400; ++i) {
        const int m = i / 2;
        double numerator;
        if (i == 0)
            numerator = 1;
        else if (i % 2 == 0)
            numerator = (m * (b - m) * x) / ((a + 2 * m - 1) * (a + 2 * m));
        else
            numerator = -((a + m) * (a + b + m) * x) / ((a + 2 * m) * (a + 2 * m + 1));
        // Modified Lentz: d and c carry the two ratio terms, and tiny stands in for a zero
        // denominator so no step divides by zero.
        d = 1 + numerator * d;
        d = std::abs(d) < tiny ? tiny : d;
        d = 1 / d;
        c = 1 + numerator / c;
        c = std::abs(c) < tiny ? tiny : c;
        f *= c * d;
        // Stops once the last factor changes f by less than 1e-15 relative; otherwise it stops
        // after 401 terms.
        if (std::abs(1 - c * d) < 1e-15) break;
    }
    // f starts with an extra leading 1 from the i = 0 term; f - 1 removes it, and front / a
    // supplies the prefactor of I_x.
    return front * (f - 1) / a;
}

// P(T <= t) for Student's t with df degrees of freedom, t >= 0.
double tCdf(double t, double df)
{
    // With x = df / (df + t^2), I_x(df / 2, 1/2) is the two-sided tail P(|T| > t), so half of it
    // is the upper tail.
    return 1 - 0.5 * incompleteBeta(df / (df + t * t), df / 2, 0.5);
}

} // namespace

std::vector<std::vector<double>> unitDesign(DesignKind kind, uint64_t samples, size_t axes, uint32_t seed)
{
    std::vector<std::vector<double>> points(samples, std::vector<double>(axes));
    if (kind == DesignKind::sobol) {
        // The Boost engine is created with one dimension per axis; each call returns the next
        // coordinate, axis by axis.
        boost::random::sobol_engine<uint32_t, 32> sequence(axes);
        std::vector<uint32_t> shift(axes);
        for (size_t axis = 0; axis < axes; ++axis)
            shift[axis] = static_cast<uint32_t>(draw(seed, purposeShift, axis, 0));
        // Boost starts after the all-zero point 0; the net property counts from it.
        for (uint64_t point = 0; point < samples; ++point)
            for (size_t axis = 0; axis < axes; ++axis)
                points[point][axis] = static_cast<double>((point == 0 ? 0u : sequence()) ^ shift[axis]) * 0x1p-32;
        return points;
    }
    std::vector<uint64_t> strata(samples);
    for (size_t axis = 0; axis < axes; ++axis) {
        // Fisher-Yates over the strata with counter-based draws.
        std::iota(strata.begin(), strata.end(), 0);
        if (kind == DesignKind::lhs)
            for (uint64_t i = samples; i-- > 1;)
                std::swap(strata[i], strata[draw(seed, purposeShuffle, axis, i) % (i + 1)]);
        for (uint64_t point = 0; point < samples; ++point) {
            // The random kind uses u directly and leaves strata unused.
            const double u = unit(draw(seed, purposeOffset, point, axis));
            double x =
                kind == DesignKind::lhs ? (static_cast<double>(strata[point]) + u) / static_cast<double>(samples) : u;
            points[point][axis] = std::min(x, std::nextafter(1.0, 0.0)); // rounding of (k + u) / n may reach 1
        }
    }
    return points;
}

int64_t wholeNumberAt(double u, int64_t low, int64_t high, bool logScale)
{
    // hi is high + 1, so the top number gets a full unit of width. Linear, low 1, high 3: u = 0.9
    // gives 1 + 0.9 x 3 = 3.7, floor 3. Log: u = 0.5 gives exp(0.5 ln 4) = 2. The clamp catches
    // rounding that reaches high + 1.
    const double lo = static_cast<double>(low), hi = static_cast<double>(high) + 1;
    const double x = logScale ? std::exp(std::log(lo) + u * (std::log(hi) - std::log(lo))) : lo + u * (hi - lo);
    return std::clamp(static_cast<int64_t>(std::floor(x)), low, high);
}

double tQuantile975(uint64_t df)
{
    // Bisection on the monotone CDF: 200 halvings of [0, 20] (df = 1 needs 12.71)
    // leave the interval far below double precision, so no start guess is needed.
    const double target = 0.975;
    double lo = 0, hi = 20;
    const double n = static_cast<double>(df);
    while (tCdf(hi, n) < target) hi *= 2;
    for (int i = 0; i < 200 && hi - lo > 1e-13; ++i) {
        const double mid = (lo + hi) / 2;
        (tCdf(mid, n) < target ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

} // namespace dramolex::sweep
