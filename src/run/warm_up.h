#pragma once

#include <cstdint>
#include <span>

namespace dramolex::run {

// The end of a series' warm-up by MSER on block means: the series is cut into
// whole blocks of `block` values (a trailing part block is left out), and the
// cut d, in blocks, minimises
//     MSER(d) = sum over i > d of (y_i - mean of y after d)^2 / (m - d)^2
// over the m block means y_i, for d from 0 to m / 2 (later cuts trade the
// bias for noise the statistic cannot see; the usual rule). Ties go to the
// earlier cut. Returns d x block, in values of the series; 0 for fewer than
// two blocks or block < 1.
//
// The attendance of the minority game repeats with period 2P (P = 2^memory)
// in the crowded phase, so the runner takes block = 2P: a block mean holds
// whole periods and the cut sees the drift, not the period.
int64_t mserCut(std::span<const int32_t> series, int64_t block);

// The block length the runner uses for a memory M: 2 x 2^M rounds.
constexpr int64_t warmUpBlock(int32_t memory)
{
    return int64_t{2} << memory;
}

} // namespace dramolex::run
