/*
 * Plays a run round by round, feeds each round to the log, CSV, history, observables and callback,
 * and turns what was measured into a summary. With a fixed burn-in, rounds from config.burnIn on
 * feed the observables and the frozen-agent tracker; with burn_in = "auto", every round goes to
 * LateStart and the cut is chosen only in summary(). Outputs are raw pointers the caller owns and
 * may change between steps.
 */
#include "run/run_session.h"

#include <utility>

#include "run/round_csv.h"
#include "run/round_log.h"
#include "run/warm_up.h"

namespace dramolex::run {
namespace {

// Total age of all agents: ageDist[a] counts agents of age a, so {0, 2, 1} gives 1*2 + 2*1 = 4;
// index 0 adds nothing and is skipped.
int64_t sumOfAges(const RoundReport& t)
{
    int64_t sum = 0;
    for (size_t age = 1; age < t.ageDist.size(); ++age) sum += static_cast<int64_t>(age) * t.ageDist[age];
    return sum;
}

} // namespace

RunSession::RunSession(const RunConfig& config)
    : config_(config), population_(makePopulation(config.parameters)),
      observables_(config.parameters.model.memory, config.parameters.numAgents)
{
    block_.reserve(1024);
    if (config_.burnInAuto) lateStart_ = std::make_unique<LateStart>();
}

RunSession::~RunSession() = default;

void RunSession::setLogFile(OutputFile* file)
{
    logFile_ = file;
    logError_.clear();
}

void RunSession::setLogText(std::string* text)
{
    logText_ = text;
}

void RunSession::setCsvFile(OutputFile* file)
{
    csvFile_ = file;
    csvError_.clear();
}

void RunSession::setCsvText(std::string* text)
{
    csvText_ = text;
}

void RunSession::setRoundCallback(RoundCallback callback)
{
    callback_ = std::move(callback);
}

void RunSession::keepHistory()
{
    if (!history_) history_ = std::make_unique<History>();
}

const RoundReport& RunSession::step()
{
    const int64_t round = played_;
    const bool measured = !lateStart_ && round >= config_.burnIn;
    if (lateStart_) lateStart_->beforeRound(round, *population_);
    if (measured) {
        // The first measured round sets the frozen-agent baseline and each later one is checked
        // against it: with burnIn 100, round 100 starts it and rounds 101 on check.
        if (round == config_.burnIn) {
            frozen_.start(*population_);
        } else {
            frozen_.check(*population_);
        }
    }
    const bool logging = logFile_ != nullptr || logText_ != nullptr;
    block_.clear();
    // The header belongs before the round is played, the body after it; the
    // block goes out whole once the round is done.
    if (logging) appendRoundHeader(block_, round);

    const RoundReport& t = population_->turn();
    ++played_;
    if (history_) history_->record(round, t, numbars_);

    if (logging) {
        appendRoundBody(block_, round, t);
        if (logText_ != nullptr) logText_->append(block_);
        // writeTo drops the file after a failed write, so later rounds go only to logText_.
        writeTo(logFile_, logError_, block_);
    }
    if (csvFile_ != nullptr || csvText_ != nullptr) {
        // The log block has been written, so block_ is reused for the CSV row.
        block_.clear();
        appendCsvRow(block_, round, t);
        if (csvText_ != nullptr) csvText_->append(block_);
        writeTo(csvFile_, csvError_, block_);
    }
    if (measured) observables_.add(t.attendance, population_->getSti(), t.numWinners, t.numDeaths, sumOfAges(t));
    if (lateStart_)
        lateStart_->afterRound(t.attendance, population_->getSti(), t.numWinners, t.numDeaths, sumOfAges(t));
    if (callback_) callback_(round, t);
    return t;
}

void RunSession::writeTo(OutputFile*& file, std::string& error, const std::string& text)
{
    // The pointer is taken by reference so a failed write nulls the session's own member; its
    // error then stays until a new target is set.
    if (file == nullptr) return;
    if (!file->write(text)) {
        error = file->error();
        file = nullptr;
    }
}

RunSummary RunSession::summary() const
{
    const RunParameters& p = config_.parameters;
    RunSummary s;
    std::optional<RoundObservables> late;
    if (lateStart_) {
        const std::vector<int32_t> attendance = lateStart_->attendance();
        // mserCut picks the burn-in from the recorded attendance, and the observables and frozen
        // fraction are recomputed from that round on; observables_ got no rounds in this mode.
        s.burn_in_chosen = mserCut(attendance, warmUpBlock(p.model.memory));
        late = lateStart_->observablesFrom(*s.burn_in_chosen, p.model.memory, p.numAgents);
    }
    const RoundObservables& observables = late ? *late : observables_;
    s.rounds_played = played_;
    s.rounds_measured = observables.rounds();
    // 2^memory strategies per agent count: memory 3 with 101 agents gives 8/101, about 0.079.
    s.alpha = static_cast<double>(int64_t{1} << p.model.memory) / p.numAgents;
    s.sigma2_over_n = observables.sigma2OverN();
    s.h_over_n = observables.hOverN();
    s.mean_attendance = observables.meanAttendance();
    s.mean_winners = observables.meanWinners();
    s.mean_deaths = observables.meanDeaths();
    if (p.mortality()) s.mean_age = observables.meanAge();

    s.frozen_fraction = lateStart_ ? lateStart_->frozenFrom(*s.burn_in_chosen, *population_, p.mortality())
                                   : frozen_.fraction(*population_, s.rounds_measured, p.mortality());

    // Capital is summed per side in 64 bits; a side with no agents leaves its mean unset instead
    // of dividing by zero.
    int64_t groupedCapital = 0, groupedCount = 0, otherCapital = 0, otherCount = 0;
    for (int32_t slot = 0; slot < population_->getNumAgents(); ++slot) {
        if (population_->groupIndexOf(slot) != model::Agent::noGroup) {
            groupedCapital += population_->capitalOf(slot);
            ++groupedCount;
        } else {
            otherCapital += population_->capitalOf(slot);
            ++otherCount;
        }
    }
    if (groupedCount > 0)
        s.mean_capital_groupers = static_cast<double>(groupedCapital) / static_cast<double>(groupedCount);
    if (otherCount > 0)
        s.mean_capital_nongroupers = static_cast<double>(otherCapital) / static_cast<double>(otherCount);
    return s;
}

RunSummary playRun(const RunConfig& config, std::string* csvRows)
{
    RunSession session(config);
    session.setCsvText(csvRows);
    // Plays exactly config.rounds rounds; no log or history is kept.
    for (int64_t round = 0; round < config.rounds; ++round) session.step();
    return session.summary();
}

} // namespace dramolex::run
