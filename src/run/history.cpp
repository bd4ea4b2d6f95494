#include "run/history.h"

#include <algorithm>

namespace dramolex::run {

const std::array<double, History::windowLength>& History::datax()
{
    static const std::array<double, windowLength> positions = [] {
        std::array<double, windowLength> x{};
        for (int32_t i = 0; i < windowLength; ++i) x[static_cast<size_t>(i)] = i;
        return x;
    }();
    return positions;
}

void History::record(int64_t turn, const RoundReport& t, int32_t numbars)
{
    double* v = values_.data();
    for (int32_t i = 0; i <= numbars; ++i) v[barStart + i] += t.barDist[static_cast<size_t>(i)];
    for (int32_t i = 0; i < ageLength; ++i) v[ageStart + i] = t.ageDist[static_cast<size_t>(i)];

    const auto position = static_cast<int32_t>(turn % windowLength);
    for (const Series* s : statisticsTable) v[s->firstIndex + position] = s->value(t);
    // Before round 1000, a round nobody won repeats the previous winners value
    // in the chart; from round 1000 on the value is stored unchanged.
    if (turn < windowLength && t.numWinners == 0) {
        v[winnersStart + position] = position > 0 ? v[winnersStart + position - 1] : 0.0;
    }
    recorded_ = turn + 1;
}

std::span<const double, History::totalLength> History::buffer() const
{
    if (recorded_ <= windowLength) return values_;
    if (orderedAt_ != recorded_) {
        ordered_ = values_;
        // The oldest round of each window sits at the position the next round will take.
        const auto oldest = static_cast<size_t>(recorded_ % windowLength);
        for (const Series* s : statisticsTable) {
            const auto window = values_.begin() + s->firstIndex;
            std::rotate_copy(window, window + static_cast<std::ptrdiff_t>(oldest), window + windowLength,
                             ordered_.begin() + s->firstIndex);
        }
        orderedAt_ = recorded_;
    }
    return ordered_;
}

} // namespace dramolex::run
