/*
 * Keeps every round's sums and each agent's last strategy change so that, once the run ends, the
 * observables and the frozen fraction can be taken from any start round. beforeRound goes before
 * each round and afterRound after it, one call each in order; observablesFrom replays the stored
 * rounds from start into a fresh RoundObservables.
 */
#include "run/late_start.h"

namespace dramolex::run {

void LateStart::beforeRound(int64_t round, const model::Population& population)
{
    const int32_t n = population.getNumAgents();
    // The first call sizes the per-slot arrays; later calls take the agent count to be unchanged.
    if (strategy_.empty()) {
        strategy_.resize(static_cast<size_t>(n));
        lastChange_.assign(static_cast<size_t>(n), 0);
    }
    for (int32_t slot = 0; slot < n; ++slot) {
        const int32_t played = population.playedStrategyOf(slot);
        auto& before = strategy_[static_cast<size_t>(slot)];
        // Round 0 only sets the baseline. A change seen before round r happened during round r - 1
        // and is stored as r: a change during round 5 is stored as 6, so the agent counts as
        // frozen for any start of 6 or more.
        if (round > 0 && played != before) lastChange_[static_cast<size_t>(slot)] = round;
        before = played;
    }
}

void LateStart::afterRound(int32_t attendance, int32_t mu, int32_t winners, int32_t deaths, int64_t ageSum)
{
    rounds_.push_back({attendance, mu, winners, deaths, ageSum});
}

std::vector<int32_t> LateStart::attendance() const
{
    std::vector<int32_t> out;
    out.reserve(rounds_.size());
    for (const Round& r : rounds_) out.push_back(r.attendance);
    return out;
}

RoundObservables LateStart::observablesFrom(int64_t start, int32_t memory, int32_t numAgents) const
{
    RoundObservables o(memory, numAgents);
    for (size_t t = static_cast<size_t>(start); t < rounds_.size(); ++t) {
        const Round& r = rounds_[t];
        o.add(r.attendance, r.mu, r.winners, r.deaths, r.ageSum);
    }
    return o;
}

std::optional<double> LateStart::frozenFrom(int64_t start, const model::Population& population, bool mortal) const
{
    const int64_t measured = rounds() - start;
    if (measured <= 0) return std::nullopt;
    const int32_t n = population.getNumAgents();
    int64_t alive = 0, frozen = 0;
    for (int32_t slot = 0; slot < n; ++slot) {
        // Mortal agents younger than the window are left out: starting at 100 after 500 rounds,
        // measured is 400 and an agent aged 399 is skipped.
        if (mortal && population.ageOf(slot) < measured) continue;
        ++alive;
        frozen += lastChange_[static_cast<size_t>(slot)] <= start;
    }
    // No agent qualified, so there is no fraction to give.
    if (alive == 0) return std::nullopt;
    return static_cast<double>(frozen) / static_cast<double>(alive);
}

} // namespace dramolex::run
