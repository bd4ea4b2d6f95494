#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/population.h"
#include "run/observables.h"

namespace dramolex::run {

// What a run with burn_in = "auto" keeps so that its observables can start at
// a round chosen only once the run is over. Replaying the rounds from there
// through RoundObservables gives exactly the sums a run with that fixed
// burn-in gathers, since they are whole numbers and order-free.
//
// Per round: the side-1 count, history index, winners, deaths and age sum (24
// bytes). Per agent: the last round before which its played strategy changed,
// so the frozen agents of any window [start, end) are those whose last change
// is at or before start (a change inside the window would have dropped them
// from FrozenAgents, and none means the strategy held since start). This
// costs one look at every agent a round, unlike FrozenAgents.
class LateStart {
public:
    // Before round `round` is played.
    void beforeRound(int64_t round, const model::Population& population);
    void afterRound(int32_t attendance, int32_t mu, int32_t winners, int32_t deaths, int64_t ageSum);

    int64_t rounds() const { return static_cast<int64_t>(rounds_.size()); }
    // The side-1 count of every round played, for the warm-up cut.
    std::vector<int32_t> attendance() const;
    // The sums of the rounds from `start` on.
    RoundObservables observablesFrom(int64_t start, int32_t memory, int32_t numAgents) const;
    // As FrozenAgents::fraction with the window beginning at `start`.
    std::optional<double> frozenFrom(int64_t start, const model::Population& population, bool mortal) const;

private:
    struct Round {
        int32_t attendance, mu, winners, deaths;
        int64_t ageSum;
    };
    std::vector<Round> rounds_;
    std::vector<int32_t> strategy_; // per slot, as played before the last round
    std::vector<int64_t> lastChange_; // per slot, 0 when it never changed
};

} // namespace dramolex::run
