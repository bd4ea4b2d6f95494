/*
 * Turns each measured round's attendance into A and sums A and A² per batch; add closes a batch
 * after length_ rounds and, on reaching 64 batches, merges neighbouring pairs and doubles the
 * length; relativeError then derives each complete batch's value of the chosen observable and
 * gives the standard error of their mean over that mean.
 */
#include "run/batch_means.h"

#include <cmath>

namespace dramolex::run {

std::optional<TargetObservable> targetObservable(std::string_view name)
{
    if (name == "sigma2_over_n") return TargetObservable::sigma2OverN;
    if (name == "mean_attendance") return TargetObservable::meanAttendance;
    return std::nullopt;
}

std::string_view targetObservableNames()
{
    return "sigma2_over_n, mean_attendance";
}

BatchMeans::BatchMeans(TargetObservable observable, int64_t baseBatch, int32_t numAgents)
    : observable_(observable), numAgents_(numAgents), length_(baseBatch < 1 ? 1 : baseBatch)
{
    // Room for 64 batches, the most held before a merge, so push_back never reallocates.
    batches_.reserve(2 * fewestBatches);
}

bool BatchMeans::add(int32_t attendance)
{
    // Example: N = 101 and attendance 50 give A = -1.
    const int64_t a = 2 * int64_t{attendance} - numAgents_;
    current_.a += a;
    current_.aSquare += a * a;
    if (++inCurrent_ < length_) return false;
    batches_.push_back(current_);
    current_ = {};
    inCurrent_ = 0;
    // Pairs (0,1), (2,3), ... fold into slots 0 .. 31 in place; slot i reads 2i and 2i+1, never
    // below i, so no input is overwritten before it is read. Example: 64 batches of 4 rounds
    // become 32 of 8.
    if (batches() == 2 * fewestBatches) {
        for (size_t i = 0; i < static_cast<size_t>(fewestBatches); ++i) {
            batches_[i] = {batches_[2 * i].a + batches_[2 * i + 1].a,
                           batches_[2 * i].aSquare + batches_[2 * i + 1].aSquare};
        }
        batches_.resize(static_cast<size_t>(fewestBatches));
        length_ *= 2;
    }
    return true;
}

std::optional<double> BatchMeans::relativeError() const
{
    const int64_t k = batches();
    if (k < fewestBatches) return std::nullopt;
    const auto b = static_cast<double>(length_);
    double meanA = 0;
    for (const Sums& s : batches_) meanA += static_cast<double>(s.a);
    meanA /= b * static_cast<double>(k);
    // Each batch's value of the observable.
    std::vector<double> values;
    values.reserve(static_cast<size_t>(k));
    for (const Sums& s : batches_) {
        const double ma = static_cast<double>(s.a) / b;
        if (observable_ == TargetObservable::sigma2OverN) {
            const double ma2 = static_cast<double>(s.aSquare) / b;
            // The batch mean of (A - meanA)², expanded as mean A² - 2 meanA mean A + meanA², over
            // N.
            values.push_back((ma2 - 2 * meanA * ma + meanA * meanA) / numAgents_);
        } else {
            // Attendance = (A + N) / 2, so the batch mean attendance is (mean A + N) / 2.
            values.push_back((ma + numAgents_) / 2);
        }
    }
    double mean = 0;
    for (const double v : values) mean += v;
    mean /= static_cast<double>(k);
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    // Standard error of the mean of k values: the sample variance (divisor k - 1) over k,
    // square-rooted.
    const double error = std::sqrt(squares / static_cast<double>(k - 1) / static_cast<double>(k));
    if (error == 0) return 0.0;
    if (mean == 0) return std::nullopt;
    return error / std::abs(mean);
}

} // namespace dramolex::run
