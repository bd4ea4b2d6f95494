/*
 * Implements the dramolex-sweep command line with CLI11, using the subcommands run, merge and
 * example, of which exactly one must be named. sweepMain first screens argv for options that would
 * swallow another option, then parses, then dispatches. example prints a bundled config, and merge
 * joins shard summaries and writes points.csv beside them. run checks the shard, the config file
 * and its seed, then hands a SweepOptions to runSweep while signals are routed to a StopRequest.
 * Every path returns an exit code and reports each problem as one line on err.
 */
#include "sweep/sweep_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

#include "sweep/examples.h"
#include "sweep/manifest.h"
#include "sweep/merge.h"
#include "sweep/message_line.h"
#include "sweep/point_stats.h"
#include "sweep/sweep_runner.h"

namespace dramolex::sweep {
namespace {

// Lists the bundled example names, comma-separated, for the help text and error messages.
std::string exampleNames()
{
    std::string names;
    for (const ExampleConfig& example : exampleConfigs())
        names += (names.empty() ? "" : ", ") + std::string(example.name);
    return names;
}

int usageError(std::FILE* err, const std::string& message)
{
    // Every usage problem gets the program's prefix and ends with the usage exit code.
    std::fprintf(err, "dramolex-sweep: %s\n", messageLine(message).c_str());
    return exitUsage;
}

int printExample(const std::string& name, std::FILE* out, std::FILE* err)
{
    for (const ExampleConfig& example : exampleConfigs())
        if (example.name == name) {
            std::fwrite(example.text.data(), 1, example.text.size(), out);
            return exitDone;
        }
    return usageError(err, "example '" + name + "': unknown (accepted: " + exampleNames() + ")");
}

// Before parsing: an option that takes a value must not take the next option
// as its value ("--out --quiet" would make a directory named --quiet). A value
// starting with "--" is written attached: --out=--quiet.
std::string optionTakenAsValue(int argc, const char* const* argv)
{
    static constexpr std::string_view takingValues[] = {"--out", "--jobs", "--shard", "--stop-grace"};
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string_view argument = argv[i];
        // Arguments after "--" are positional, so none of them is examined.
        if (argument == "--") break;
        if (std::find(std::begin(takingValues), std::end(takingValues), argument) == std::end(takingValues)) continue;
        const std::string_view value = argv[i + 1];
        if (value.starts_with("--"))
            return std::string(argument) + " needs a value, not the option '" + std::string(value) +
                "' (a value starting with -- is written " + std::string(argument) + "=" + std::string(value) + ")";
        // The value is consumed together with its option, so the scan resumes at the next
        // argument.
        ++i;
    }
    return {};
}

// A directory would read as an empty config and play a default sweep; a
// file that cannot be opened is named with the reason.
std::string configFileProblem(const std::string& path)
{
    // O_NONBLOCK keeps the open from waiting when the path is a FIFO with no writer. The
    // descriptor is used only for fstat.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return "'" + path + "': cannot read the config file: " + std::strerror(errno);
    struct stat status {};
    const bool directory = ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
    ::close(fd);
    if (directory) return "'" + path + "': a directory, not a config file (accepted: a TOML file)";
    return {};
}

} // namespace

int sweepMain(int argc, const char* const* argv, const RunModel& model, const std::string& version,
              const std::string& gitCommit, std::FILE* out, std::FILE* err)
{
    CLI::App app{
        "dramolex-sweep: runs a grid of minority-game parameters times replications and summarises every run.\n"
        "A run's result depends on the config alone, not on --jobs, sharding or resuming.",
        "dramolex-sweep"};
    // The version text given to CLI11 is empty; the CallForVersion handler below prints its own
    // line instead.
    app.set_version_flag("--version", "");
    // Exactly one of run, merge and example must be named.
    app.require_subcommand(1);

    SweepOptions options;
    options.version = version;
    options.gitCommit = gitCommit;
    // hardware_concurrency may return 0, so at least one job is always used.
    options.jobs = std::max(1u, std::thread::hardware_concurrency());
    std::string shardText;
    bool quiet = false;
    CLI::App* run = app.add_subcommand("run", "Play the sweep a config describes; outputs go into --out DIR");
    run->add_option("CONFIG", options.configPath, "The sweep's TOML config")->required()->type_name("CONFIG.toml");
    run->add_option("--out", options.outDir, "Output directory (created if missing)")->required()->type_name("DIR");
    run->add_option("--jobs", options.jobs, "Runs played at once, 1 to 1024 (default: all cores)")
        ->check(CLI::Range(1u, 1024u))
        ->type_name("J");
    run->add_option("--shard", shardText,
                    "Play only the runs whose number modulo N is I: I/N, or slurm "
                    "(SLURM_ARRAY_TASK_ID, SLURM_ARRAY_TASK_COUNT)")
        ->type_name("I/N");
    run->add_flag("--resume", options.resume, "Skip the runs already in DIR's summary; failed runs are played again");
    run->add_flag("--rounds-csv", options.roundsCsv, "Also write every round of every run to rounds.csv");
    run->add_flag("--quiet", quiet, "No progress line");
    // The default is 60 seconds; --quiet later forces it to 0.
    double logEvery = 60;
    run->add_option("--log-every", logEvery,
                    "When stderr is not a terminal (a batch job's log), write a progress "
                    "line every SECONDS; 0 writes none (default: 60)")
        ->check(CLI::Range(0.0, 1e6))
        ->type_name("SECONDS");
    run->add_option("--stop-grace", options.stopGrace,
                    "Seconds running runs may go on after SIGTERM, SIGINT or SIGHUP before they are given up "
                    "and left for --resume (default 10; keep it well below Slurm's KillWait)")
        ->check(CLI::Range(0.0, 86400.0))
        ->type_name("SECONDS");
    // Stays empty unless --seed is given, so that the config's seed, or a drawn one, applies.
    std::optional<uint32_t> seed;
    run->add_option("--seed", seed, "Base seed, replacing the config's (without either it is drawn from the system)")
        ->type_name("S");

    std::vector<std::string> dirs;
    std::string mergedFile;
    CLI::App* merge = app.add_subcommand("merge", "Join the summaries of a sweep's shards into one, sorted by run");
    merge->add_option("DIR", dirs, "Directories holding shard outputs")->required()->type_name("DIR");
    merge->add_option("--out", mergedFile, "The merged summary CSV; points.csv is written beside it")
        ->required()
        ->type_name("FILE");

    std::string exampleName;
    CLI::App* example = app.add_subcommand("example", "Print a bundled config: " + exampleNames());
    example->add_option("NAME", exampleName, "One of: " + exampleNames())->required()->type_name("NAME");

    if (std::string problem = optionTakenAsValue(argc, argv); !problem.empty()) return usageError(err, problem);
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::fputs(app.help().c_str(), out);
        return exitDone;
    } catch (const CLI::CallForVersion&) {
        // Shows the commit cut to 7 characters; a shorter text is shown whole.
        std::fprintf(out, "dramolex-sweep %s (commit %s)\n", version.c_str(), gitCommit.substr(0, 7).c_str());
        return exitDone;
    } catch (const CLI::ParseError& error) {
        return usageError(err, error.what());
    }

    // Only the parsed subcommand's options hold values, so each branch reads only its own.
    if (example->parsed()) return printExample(exampleName, out, err);
    if (merge->parsed()) {
        const int code = mergeShards(dirs, mergedFile, err);
        // Standard output takes the rows alone; a file gets its points.csv beside it.
        if ((code != exitDone && code != exitRunsFailed) || mergedFile == "-") return code;
        // The points file goes into the merged file's directory: "out/all.csv" gives
        // "out/points.csv", and a bare "all.csv" gives "points.csv" in the working directory.
        const std::string pointsFile = (std::filesystem::path(mergedFile).parent_path() / "points.csv").string();
        if (std::string why = writePointStats(mergedFile, pointsFile, model.parameters.size()); !why.empty()) {
            std::fprintf(err, "dramolex-sweep: cannot write %s: %s\n", pointsFile.c_str(), why.c_str());
            return exitWriteError;
        }
        return code;
    }
    // Only run reaches this line, because example and merge have already returned.
    if (options.outDir.empty()) return usageError(err, "--out '': empty path (accepted: a directory)");

    if (!shardText.empty()) {
        // The environment lookup is passed in, and parseShard reads the SLURM variables only for
        // "slurm".
        const ShardParse shard = parseShard(shardText, [](const char* name) { return std::getenv(name); });
        if (!shard.error.empty()) {
            std::fprintf(err, "dramolex-sweep: %s\n", shard.error.c_str());
            return exitUsage;
        }
        options.shard = shard.shard;
    }
    // Runs before the config is read, so the TOML reader never receives a directory.
    if (std::string problem = configFileProblem(options.configPath); !problem.empty()) return usageError(err, problem);
    ConfigReading reading = readSweepConfigFile(options.configPath, model, seed);
    // A drawn seed is known only to this process, so it is settled here before any run uses it.
    if (reading.errors.empty() && reading.config.seedDrawn) {
        // A drawn seed must be the same in every part of one sweep: a resume
        // takes it from the manifest, shards need it written down.
        const std::string manifestPath = options.outDir + "/manifest" + options.shard.fileSuffix() + ".json";
        std::string error;
        // Only a resume whose manifest for this shard exists reuses that manifest's seed. An
        // unreadable manifest leaves previous empty, and the branches below then apply.
        const auto previous = options.resume && ::access(manifestPath.c_str(), F_OK) == 0
            ? readManifest(manifestPath, error)
            : std::nullopt;
        if (previous) {
            // The config is read again so that every value derived from the seed uses the
            // manifest's base seed.
            reading = readSweepConfigFile(options.configPath, model, previous->baseSeed);
        } else if (options.shard.count > 1) {
            std::fprintf(err,
                         "dramolex-sweep: %s: the config has no seed, so its shards would draw different ones; "
                         "set seed in the config or pass --seed\n",
                         options.configPath.c_str());
            return exitUsage;
        } else {
            // A sweep played in one part may use the drawn seed, which is printed so that --seed
            // can repeat the sweep.
            std::fprintf(err, "dramolex-sweep: base seed %u (drawn from the system; --seed %u repeats this sweep)\n",
                         reading.config.seed, reading.config.seed);
        }
    }
    // All the problems found while reading are reported together, after the seed has been settled.
    if (!reading.errors.empty()) {
        for (const std::string& line : firstProblems(reading.errors))
            std::fprintf(err, "dramolex-sweep: %s\n", line.c_str());
        return exitUsage;
    }
    // The live progress line needs a terminal on stderr, and --log-every applies only without
    // --quiet.
    options.progress = !quiet && ::isatty(::fileno(err));
    options.logEvery = quiet ? 0 : logEvery;

    StopRequest stop;
    // Set before the handlers are installed, so a signal that arrives while nothing has been
    // written ends the process at once.
    stop.exitAtOnce.store(true);
    StopOnSignals signals(stop);
    const SweepResult result = runSweep(reading.config, model, options, stop, err);
    // _Exit runs no destructors or atexit handlers and does not flush stdio, hence the explicit
    // flushes first.
    if (result.abandoned) {
        std::fflush(out);
        std::fflush(err);
        std::_Exit(result.exitCode);
    }
    return result.exitCode;
}

} // namespace dramolex::sweep
