/*
 * Exposes a sweep to Python as a SweepPlan whose runs are played in index ranges. Building it
 * reads and checks the TOML config against the session model, and lays out the grid of points and
 * replications and the seed table. play turns a range of runs into summary CSV rows plus the
 * failures among them. failedRows writes rows for a range that was never played, and pointSettings
 * shows one point's settings. Two module functions give the summary's column names and a t
 * quantile.
 */
#include "sweep_binding.h"

#include <string>
#include <utility>
#include <vector>

#include "sweep/design.h"
#include "sweep/run_grid.h"
#include "sweep/run_model.h"
#include "sweep/session_model.h"
#include "sweep/summary_row.h"
#include "sweep/sweep_config.h"
#include "sweep/timed_run.h"

namespace py = pybind11;

namespace dramolex::python {
namespace {

py::object settingObject(const sweep::SettingValue& value)
{
    // Each alternative of the setting value becomes the matching Python type: int64 to int, double
    // to float, text to str.
    if (const auto* number = std::get_if<int64_t>(&value)) return py::int_(*number);
    if (const auto* real = std::get_if<double>(&value)) return py::float_(*real);
    return py::str(std::get<std::string>(value));
}

sweep::SweepConfig readOrThrow(const std::string& text, const std::string& fileName, const sweep::RunModel& model)
{
    sweep::ConfigReading reading = sweep::readSweepConfig(text, fileName, model);
    if (!reading.errors.empty()) {
        std::string message;
        // All errors go into one ValueError, one per line: errors "a" and "b" give "a", a newline,
        // then "b".
        for (const std::string& error : reading.errors) message += (message.empty() ? "" : "\n") + error;
        throw py::value_error(message);
    }
    return std::move(reading.config);
}

// A sweep as dramolex-sweep numbers it: the same config reader, grid, seed
// table and summary row format. Immutable once built, so any number of
// threads may play ranges of it at once.
class SweepPlan {
public:
    SweepPlan(const std::string& text, const std::string& fileName)
        : model_(sweep::sessionModel()), config_(readOrThrow(text, fileName, model_)), grid_(config_),
          seeds_(config_.seed, config_.runs()), format_(model_)
    {
    }
    SweepPlan(const SweepPlan&) = delete;
    SweepPlan& operator=(const SweepPlan&) = delete;

    // The summary rows of runs start..stop-1 and the failures among them.
    py::tuple play(uint64_t start, uint64_t stop) const
    {
        // Checked before any run is played.
        checkRange(start, stop);
        std::string rows;
        std::vector<std::pair<uint64_t, std::string>> failures;
        {
            py::gil_scoped_release released;
            // Reused for every run: taskOf refills it with the run's point settings and copies it
            // into the task.
            std::vector<sweep::Setting> settings;
            for (uint64_t run = start; run < stop; ++run) {
                sweep::RunTask task = taskOf(run, settings);
                sweep::TimedRun played = sweep::playTimed(model_, task);
                format_.appendRow(rows, task, played.output.observables, played.seconds, played.ok());
                // A failed run still gets its row, with ok false; its message is kept apart with
                // the run's index.
                if (!played.ok()) failures.emplace_back(run, std::move(played.failure));
            }
        }
        // Python objects are built only here, after the GIL is taken back when released goes out
        // of scope.
        py::list failed;
        for (auto& [run, message] : failures) failed.append(py::make_tuple(run, message));
        return py::make_tuple(rows, failed);
    }

    // Rows that report runs start..stop-1 as failed, for a task that was lost.
    std::string failedRows(uint64_t start, uint64_t stop) const
    {
        checkRange(start, stop);
        std::string rows;
        std::vector<sweep::Setting> settings;
        // Each row has no observables, zero seconds and ok false, with the same point, replication
        // and seed a played run would have.
        for (uint64_t run = start; run < stop; ++run) format_.appendRow(rows, taskOf(run, settings), "", 0.0, false);
        return rows;
    }

    py::dict pointSettings(uint64_t point) const
    {
        if (point >= grid_.points()) {
            // With 12 points, accepted values are 0 to 11.
            throw py::value_error("point '" + std::to_string(point) + "': out of range (accepted: 0 to " +
                                  std::to_string(grid_.points() - 1) + ")");
        }
        std::vector<sweep::Setting> settings;
        grid_.pointSettings(point, settings);
        py::dict out;
        for (const sweep::Setting& setting : settings) out[setting.key.c_str()] = settingObject(setting.value);
        return out;
    }

    uint64_t runs() const { return config_.runs(); }
    uint64_t points() const { return config_.points(); }
    int64_t replications() const { return config_.replications; }
    int64_t rounds() const { return config_.rounds; }
    std::string header() const { return format_.header(); }
    std::string canonicalJson() const { return config_.canonicalJson(); }
    uint32_t seed() const { return config_.seed; }
    bool seedDrawn() const { return config_.seedDrawn; }

private:
    // The task dramolex-sweep hands the model for a run; settings holds its parameters.
    sweep::RunTask taskOf(uint64_t run, std::vector<sweep::Setting>& settings) const
    {
        // The run's point and replication both come from its index, and its seed from seeds_[run],
        // so a run's task does not depend on the range it is played in: plays of 0..10, or of 0..5
        // then 5..10, give the same tasks.
        grid_.pointSettings(grid_.pointOf(run), settings);
        sweep::RunTask task;
        task.run = run;
        task.replication = grid_.replicationOf(run);
        task.seed = seeds_[run];
        task.rounds = config_.rounds;
        task.burnIn = config_.burnIn;
        task.parameters = settings;
        // Per-round records are not asked for; play keeps only each run's summary row.
        task.recordRounds = false;
        return task;
    }

    void checkRange(uint64_t start, uint64_t stop) const
    {
        // An empty range with start == stop passes; with 100 runs, play(90, 100) is accepted while
        // (90, 101) and (5, 3) are not.
        if (start > stop || stop > runs()) {
            throw py::value_error("runs " + std::to_string(start) + " to " + std::to_string(stop) +
                                  ": out of range (accepted: 0 to " + std::to_string(runs()) + ")");
        }
    }

    // Declared in the order the constructor needs: config_ is read with model_, grid_ and seeds_
    // from config_, format_ from model_; reordering would read members not yet built.
    sweep::RunModel model_;
    sweep::SweepConfig config_;
    sweep::RunGrid grid_;
    sweep::SeedTable seeds_;
    sweep::SummaryFormat format_;
};

} // namespace

void bindSweep(py::module_& module)
{
    py::class_<SweepPlan>(module, "SweepPlan")
        .def(py::init<const std::string&, const std::string&>(), py::arg("text"), py::arg("file_name"),
             "Reads and checks a sweep config's TOML text; ValueError lists every problem.")
        .def("play", &SweepPlan::play, py::arg("start"), py::arg("stop"),
             "Plays runs start..stop-1 without the GIL: (summary rows as CSV text, [(run, failure)]).")
        .def("failed_rows", &SweepPlan::failedRows, py::arg("start"), py::arg("stop"))
        .def("point_settings", &SweepPlan::pointSettings, py::arg("point"))
        .def_property_readonly("runs", &SweepPlan::runs)
        .def_property_readonly("points", &SweepPlan::points)
        .def_property_readonly("replications", &SweepPlan::replications)
        .def_property_readonly("rounds", &SweepPlan::rounds)
        .def_property_readonly("header", &SweepPlan::header)
        .def_property_readonly("canonical_json", &SweepPlan::canonicalJson)
        .def_property_readonly("seed", &SweepPlan::seed)
        .def_property_readonly("seed_drawn", &SweepPlan::seedDrawn, "True when the config gave no seed");
    module.def(
        "summary_columns",
        [] {
            // Builds a fresh session model on each call and reads its parameter keys and
            // observable names from it.
            const sweep::RunModel model = sweep::sessionModel();
            py::list parameters, observables;
            for (const sweep::ParameterInfo& info : model.parameters) parameters.append(info.key);
            for (const std::string& name : model.observables) observables.append(name);
            return py::make_tuple(parameters, observables);
        },
        "(setting columns, observable columns) of a sweep summary");
    module.def("t_quantile_975", &sweep::tQuantile975, py::arg("df"),
               "The 0.975 quantile of Student's t with df degrees of freedom");
}

} // namespace dramolex::python
