/*
 * Builds the sweep's RunModel on top of the run layer. The parameters are the run layer's settings
 * of model kind, the observables are the run summary's plus rounds_played and rounds_measured, and
 * the rounds header is the run layer's CSV header with its trailing newlines removed.
 * checkSetting, checkRun and play each build a fresh RunConfig, so nothing is carried from one
 * call to the next. checkRun and play both apply rounds, burn_in and then the point's settings
 * through configure.
 */
#include "sweep/session_model.h"

#include <stdexcept>

#include "run/number_text.h"
#include "run/round_csv.h"
#include "run/run_config.h"
#include "run/run_session.h"
#include "run/run_summary.h"

namespace dramolex::sweep {
namespace {

// "" or the first setting the run layer refuses.
std::string configure(run::RunConfig& config, int64_t rounds, int64_t burnIn, std::span<const Setting> settings)
{
    // rounds and burn_in are applied first, then the point's settings in order; the first refusal
    // skips the rest and is returned.
    std::string problem = run::applySetting(config, "rounds", rounds);
    if (problem.empty()) problem = run::applySetting(config, "burn_in", burnIn);
    for (const Setting& setting : settings) {
        if (!problem.empty()) break;
        problem = run::applySetting(config, setting.key, setting.value);
    }
    return problem;
}

// Life spans from the process-wide generator carry its state from one run to
// the next, so such a run would depend on the runs its thread played before.
std::string sweepRule(const run::RunConfig& config)
{
    // A config is refused only when it has mortality together with fixed life spans; without
    // mortality, the life span mode is not checked.
    if (config.parameters.mortality() && config.parameters.model.lifespans == model::LifeSpans::fixed)
        return "lifespans = \"fixed\" (the default) draws life spans from the process-wide generator, which runs "
               "would share; a sweep with mortality needs lifespans = \"seeded\"";
    return {};
}

} // namespace

RunModel sessionModel()
{
    RunModel model;
    for (const run::SettingInfo& info : run::settingInfos())
        if (info.kind == run::SettingKind::model)
            model.parameters.push_back({std::string(info.key), run::defaultText(info), info.type});
    // A default-constructed summary is walked only to collect the names, in the same order in
    // which play later writes the values.
    run::forEachObservable(run::RunSummary{},
                           [&](std::string_view name, std::optional<double>) { model.observables.emplace_back(name); });
    model.observables.emplace_back("rounds_played");
    model.observables.emplace_back("rounds_measured");
    run::appendCsvHeader(model.roundsHeader);
    while (!model.roundsHeader.empty() && model.roundsHeader.back() == '\n') model.roundsHeader.pop_back();

    // Each setting is checked alone against a fresh default config; combinations of settings are
    // left to checkRun.
    model.checkSetting = [](const Setting& setting) {
        run::RunConfig config;
        return run::applySetting(config, setting.key, setting.value);
    };
    model.checkRun = [](int64_t rounds, int64_t burnIn, std::span<const Setting> settings) {
        run::RunConfig config;
        std::string problem = configure(config, rounds, burnIn, settings);
        if (problem.empty()) problem = run::checkRunConfig(config);
        // sweepRule is checked only after the run layer has accepted the whole config.
        if (problem.empty()) problem = sweepRule(config);
        return problem;
    };
    model.play = [](const RunTask& task) {
        run::RunConfig config;
        std::string problem = configure(config, task.rounds, task.burnIn, task.parameters);
        // The run's seed is applied only here, after the point's settings; checkRun never sees it.
        if (problem.empty()) problem = run::applySetting(config, "seed", static_cast<int64_t>(task.seed));
        if (problem.empty()) problem = run::checkRunConfig(config);
        // A refused config surfaces as an exception, which the RunModel contract treats as a
        // failed run.
        if (!problem.empty()) throw std::invalid_argument(problem);

        RunOutput output;
        // The stop flag is checked once before the session is built and again before each round,
        // so a cancelled run throws RunCancelled and returns no output.
        if (task.cancelled()) throw RunCancelled();
        // playRun's loop, polling the sweep's stop between rounds (one load each).
        run::RunSession session(config);
        session.setCsvText(task.recordRounds ? &output.rounds : nullptr);
        for (int64_t round = 0; round < config.rounds; ++round) {
            if (task.cancelled()) throw RunCancelled();
            session.step();
        }
        const run::RunSummary summary = session.summary();
        bool first = true;
        run::forEachObservable(summary, [&](std::string_view, std::optional<double> value) {
            if (!first) output.observables += ',';
            first = false;
            // An observable without a value leaves its cell empty, so the number of cells stays
            // fixed.
            if (value) run::appendNumber(output.observables, *value);
        });
        // The two counts follow the summary's observables, matching the order of the names pushed
        // into model.observables.
        output.observables +=
            ',' + std::to_string(summary.rounds_played) + ',' + std::to_string(summary.rounds_measured);
        return output;
    };
    return model;
}

} // namespace dramolex::sweep
