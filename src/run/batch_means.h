#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "run/observables.h"

namespace dramolex::run {

// The observables a precision target can name: both are averages over the
// measured rounds of a function of A = 2 x attendance - N.
enum class TargetObservable : uint8_t {
    sigma2OverN,
    meanAttendance
};
// The observable of a name as written in the summary, or nullopt.
std::optional<TargetObservable> targetObservable(std::string_view name);
// "sigma2_over_n, mean_attendance": for messages.
std::string_view targetObservableNames();

// The standard error of an observable from batch means. Measured rounds are
// summed in batches of `baseBatch` rounds (a multiple of the attendance's 2P
// period); once 64 batches are complete, neighbours are merged into 32 of
// twice the length, so the error always rests on 32 to 63 batches and the
// batches outgrow the correlation time as the run goes on.
//
// sigma2_over_n is the mean over rounds of (A - mean A)^2 / N; each batch's
// mean of that, with mean A over all complete batches, averages exactly to the
// estimate over those rounds, and the spread of the batch values gives its
// standard error (the error of mean A itself only enters at second order).
class BatchMeans {
public:
    static constexpr int64_t fewestBatches = 32;

    BatchMeans(TargetObservable observable, int64_t baseBatch, int32_t numAgents);

    // One measured round. True when it completed a batch.
    bool add(int32_t attendance);

    int64_t batches() const { return static_cast<int64_t>(batches_.size()); }
    int64_t batchLength() const { return length_; }
    // Standard error over estimate, over the complete batches; nullopt before
    // fewestBatches of them. About 0 (rounding) when every batch gives the same
    // value; nullopt for a zero estimate with spread, which neither observable
    // can have.
    std::optional<double> relativeError() const;

private:
    struct Sums {
        int64_t a = 0;
        WideSum aSquare = 0;
    };
    TargetObservable observable_;
    int32_t numAgents_;
    int64_t length_;
    std::vector<Sums> batches_;
    Sums current_;
    int64_t inCurrent_ = 0;
};

} // namespace dramolex::run
