/*
 * Turns the command line into RunnerOptions, or into a text to print with an exit code. Each entry
 * of the settings table becomes an option read as raw text, beside the output, --until and --quiet
 * options. After parsing, only the settings actually given are applied to a RunConfig seeded with
 * the caller's default seed; the whole config is then checked, and --until is split and checked
 * last. Any problem becomes a one-line error with exit code 2, while help and version come back as
 * plain messages with exit code 0.
 */
#include "cli/runner_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <string_view>
#include <vector>

#include "run/batch_means.h"
#include "run/version.h"
#include "cli/argument_checks.h"

namespace dramolex::cli {
namespace {

constexpr const char* programName = "dramolex-run";

} // namespace

ParsedCommandLine parseCommandLine(int argc, const char* const* argv, uint32_t defaultSeed)
{
    CLI::App app{"Plays the minority game headless and writes its run log, a CSV of every round and "
                 "the chart images.",
                 programName};
    // Built once because both the version flag and the CallForVersion message print it.
    const std::string version = run::versionLine(programName);
    app.set_version_flag("--version", version);
    app.footer("Example:\n  dramolex-run --agents 1001 --groupers 30 --groups 4 --lifespan 50 \\\n"
               "               --rounds 5000 --seed 42 --log run.log --csv run.csv\n\n"
               "The seed in use is printed to stderr as 'seed: S'; the same parameters and seed\n"
               "reproduce the same log and CSV byte for byte (seeds 0 and 1 give the same run).\n"
               "The draw order of each model option (--memory, --strategies, --rule, --replacement,\n"
               "--lifespans) is described in docs/model-options.md.\n\n"
               "SIGINT, SIGTERM or SIGHUP stop the run after the current round with whole\n"
               "outputs; the exit code is then 128 + the signal's number (130, 143, 129).\n"
               "Exit codes otherwise: 0 done, 1 an output failed, 2 a usage error.");

    RunnerOptions options;
    // The run's settings come from the one table of settings, under their
    // option names; the values are checked after parsing, by the same table.
    std::vector<std::string> values(run::settingInfos().size());
    for (size_t i = 0; i < values.size(); ++i) {
        const run::SettingInfo& info = run::settingInfos()[i];
        // The seed's real default is defaultSeed, supplied by the caller, so its help names the
        // clock rather than a table value.
        const std::string defaultText = info.required ? "required"
            : info.key == "seed"                      ? "default: the clock"
                                                      : "default " + run::defaultText(info);
        const std::string help = std::string(info.help) + " [" + run::acceptedText(info) + "; " + defaultText + "]";
        CLI::Option* option =
            app.add_option(std::string(info.option), values[i], help)->type_name(std::string(info.placeholder));
        if (info.required) option->required();
    }
    app.add_option("--log", options.logPath, "write the run log to FILE (- for standard output)")->type_name("FILE");
    app.add_option("--csv", options.csvPath, "write one CSV line per round to FILE (- for standard output)")
        ->type_name("FILE");
    app.add_option("--charts", options.chartsDir, "write the seven chart images for the final history into DIR")
        ->type_name("DIR");
    app.add_option("--summary", options.summaryPath,
                   "write the run's parameters and observables as one JSON object to FILE (- for standard output)")
        ->type_name("FILE");
    std::string until;
    app.add_option("--until", until,
                   "stop once OBSERVABLE (sigma2_over_n or mean_attendance) is known to a relative standard error of "
                   "at most REL_ERROR, from batch means; --rounds is then the most rounds played")
        ->type_name("OBSERVABLE:REL_ERROR");
    app.add_flag("--quiet", options.quiet, "no progress bar and no summary line (an interrupted run still says so)");

    ParsedCommandLine parsed;
    // Marks the message as an error with exit code 2 and returns a copy of parsed whose options
    // stay empty.
    auto refuse = [&](const std::string& why) {
        parsed.message = programName + std::string(": ") + why + "\n";
        parsed.messageIsError = true;
        parsed.exitCode = 2;
        return parsed;
    };
    // Checked before app.parse, so that this problem is reported instead of whatever the parser
    // would make of the arguments.
    if (const auto problem = optionTakenAsValue(app, argc, argv)) return refuse(*problem);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        // messageIsError stays false and exitCode 0, so the caller prints the text to standard
        // output and exits successfully.
        parsed.message = app.help();
        return parsed;
    } catch (const CLI::CallForVersion&) {
        parsed.message = version + "\n";
        return parsed;
    } catch (const CLI::ParseError& e) {
        return refuse(withArgumentsShortened(e.what(), argc, argv) + " (see --help)");
    }
    // Output paths are checked before any setting is applied, so a path problem is reported even
    // when a setting is also wrong.
    if (const auto problem = outputPathProblem(app, options)) return refuse(*problem);

    run::RunConfig config;
    config.parameters.seed = defaultSeed;
    std::string problem;
    // Stops at the first problem, so only one setting is ever reported.
    for (size_t i = 0; i < values.size() && problem.empty(); ++i) {
        const run::SettingInfo& info = run::settingInfos()[i];
        // A setting that was not given keeps the RunConfig default; an absent --seed leaves
        // defaultSeed in place.
        if (app.count(std::string(info.option)) == 0) continue;
        problem = run::applySettingText(config, info.key, values[i], info.option);
    }
    if (problem.empty()) {
        // Messages from the config check name the option (for example "--agents") rather than the
        // internal key; a key missing from the table is shown as it is.
        problem = run::checkRunConfig(config, [](std::string_view key) {
            const run::SettingInfo* info = run::findSetting(key);
            return info != nullptr ? std::string(info->option) : std::string(key);
        });
    }
    if (problem.empty() && app.count("--until") > 0) {
        const std::string accepted = std::string(run::targetObservableNames()) + ", then ':' and a number above 0";
        // The last colon splits the text: "sigma2_over_n:0.01" gives the name "sigma2_over_n" and
        // the error 0.01, and with no colon the whole text is the name.
        const size_t colon = until.rfind(':');
        const std::string name = until.substr(0, colon == std::string::npos ? until.size() : colon);
        const auto error = colon == std::string::npos ? std::nullopt : run::readReal(until.substr(colon + 1));
        if (colon == std::string::npos) {
            problem = run::settingProblem("--until", until, "not OBSERVABLE:REL_ERROR", accepted);
        } else if (!run::targetObservable(name)) {
            problem = run::settingProblem("--until", until, "unknown observable '" + name + "'", accepted);
        } else if (!error || !std::isfinite(*error) || *error <= 0) {
            problem = run::settingProblem("--until", until, "relative error not a number above 0", accepted);
        } else if (config.burnInAuto) {
            // The batches start at the burn-in, which auto only knows at the end.
            problem = "--until: not with --burn-in auto (give a burn-in in rounds)";
        } else {
            options.untilObservable = name;
            options.untilError = *error;
        }
    }
    if (!problem.empty()) return refuse(problem);
    // Only reached when every check passed; the fields set from --until and the output options are
    // already in options.
    options.parameters = config.parameters;
    options.rounds = config.rounds;
    options.burnIn = config.burnIn;
    options.burnInAuto = config.burnInAuto;
    parsed.options = options;
    return parsed;
}

} // namespace dramolex::cli
