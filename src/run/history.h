#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "run/round_report.h"
#include "run/series.h"

namespace dramolex::run {

// The history buffer that the chart views draw from: five series windows of
// the latest 1000 rounds, the latest age counts and the running venue sums,
// read as one array of 8560 doubles at fixed positions.
//
// The series windows are kept as rings: round r goes to position r % 1000 of
// its window, so a round past 1000 writes five values instead of shifting
// five windows of 999. Before round 1000 the ring is the window itself; later
// buffer() puts the oldest round first again, so readers see exactly
// the shifted layout.
class History {
public:
    static constexpr int32_t windowLength = 1000;
    static constexpr int32_t seriesCount = 5;
    static constexpr int32_t capitalGapStart = statisticsTable[0]->firstIndex;
    static constexpr int32_t winnersStart = statisticsTable[1]->firstIndex;
    static constexpr int32_t avgScoreStart = statisticsTable[2]->firstIndex;
    static constexpr int32_t bestScoreStart = statisticsTable[3]->firstIndex;
    static constexpr int32_t deathsStart = statisticsTable[4]->firstIndex;
    static constexpr int32_t ageStart = seriesTable[6].firstIndex;
    static constexpr int32_t ageLength = 100;
    static constexpr int32_t barStart = seriesTable[4].firstIndex;
    static constexpr int32_t totalLength = 8560;

    // Folds the report of round `turn` in. numbars is the last venue entry
    // added to the running sums. Rounds come in order, one call each.
    void record(int64_t turn, const RoundReport& t, int32_t numbars = 0);

    // The buffer in its fixed layout, oldest round first in every window.
    // Valid until the next record; not for use while another thread records.
    std::span<const double, totalLength> buffer() const;
    double at(int32_t index) const { return buffer()[static_cast<size_t>(index)]; }

    // x positions 0.0 .. 999.0 for the series views.
    static const std::array<double, windowLength>& datax();

private:
    std::array<double, totalLength> values_{}; // series windows as rings
    int64_t recorded_ = 0; // rounds recorded so far
    // The rings in window order, rebuilt by buffer() once they wrap.
    mutable std::array<double, totalLength> ordered_{};
    mutable int64_t orderedAt_ = -1;
};

} // namespace dramolex::run
