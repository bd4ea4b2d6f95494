/*
 * Exposes a run to Python as a Session that is played a few rounds per call. The constructor turns
 * the settings dict into a config and builds the run. step plays rounds with the GIL released and
 * appends each report to a RoundTable. The readers copy out the table, the latest report or the
 * summary, all behind the busy_ mutex.
 */
#include "game_binding.h"

#include <memory>
#include <mutex>
#include <optional>

#include "interrupts.h"
#include "normal_lease.h"
#include "round_table.h"
#include "run/run_session.h"
#include "run/run_summary.h"
#include "settings.h"

namespace py = pybind11;

namespace dramolex::python {
namespace {

// One run played a few rounds at a time. Steps run without the GIL; the
// mutex keeps a second thread from reading the table while a step grows it.
class Session {
public:
    Session(const py::dict& settings, bool keepAges) : config_(configFrom(settings)), table_(keepAges)
    {
        // Built without the GIL and under the same lease on normal_ that each step takes again.
        py::gil_scoped_release released;
        NormalLease lease(config_, normal_);
        session_ = std::make_unique<run::RunSession>(config_);
    }

    void step(int64_t rounds)
    {
        if (rounds < 0) {
            throw py::value_error("step: rounds '" + std::to_string(rounds) + "': out of range (accepted: 0 or more)");
        }
        py::gil_scoped_release released;
        std::lock_guard lock(busy_);
        NormalLease lease(config_, normal_);
        InterruptCheck interrupts;
        table_.reserve(table_.size() + rounds);
        for (int64_t i = 0; i < rounds; ++i) {
            // Read before step(), so the first row of a fresh session is round 0 and each row
            // carries the round it reports.
            const int64_t round = session_->roundsPlayed();
            const run::RoundReport& report = session_->step();
            table_.add(round, report);
            // last_ stays empty until a step plays at least one round, which lastReport shows as
            // None.
            last_ = report;
            interrupts.poll();
        }
    }

    int64_t round()
    {
        auto lock = locked();
        return session_->roundsPlayed();
    }

    py::object lastReport()
    {
        auto lock = locked();
        if (!last_) return py::none();
        const run::RoundReport& t = *last_;
        // The report's round is one less than the rounds played, as last_ holds the latest round.
        py::dict report = RoundTable::reportRow(session_->roundsPlayed() - 1, t);
        // Added apart from the row's columns; with no base given, pybind11 copies ageDist into the
        // new array.
        report["age_dist"] = py::array_t<int32_t>(static_cast<py::ssize_t>(t.ageDist.size()), t.ageDist.data());
        return report;
    }

    py::dict columns()
    {
        auto lock = locked();
        return table_.copyColumns();
    }

    py::object ages()
    {
        auto lock = locked();
        return table_.copyAges();
    }

    std::string summaryJson()
    {
        auto lock = locked();
        return run::summaryJson(config_, session_->summary());
    }

private:
    // Waits for a running step without holding the GIL, so the stepping
    // thread's peers keep running meanwhile.
    std::unique_lock<std::mutex> locked()
    {
        // The GIL is released before blocking: a step holding busy_ takes the GIL in
        // interrupts.poll(), so waiting here with the GIL would leave both threads stuck.
        std::unique_lock lock(busy_, std::defer_lock);
        py::gil_scoped_release released;
        lock.lock();
        return lock;
    }

    run::RunConfig config_;
    random::Ziggurat normal_; // this run's life spans when they are "fixed"
    std::unique_ptr<run::RunSession> session_;
    RoundTable table_;
    std::optional<run::RoundReport> last_;
    std::mutex busy_;
};

} // namespace

void bindGame(py::module_& module)
{
    py::class_<Session>(module, "Session")
        .def(py::init<const py::dict&, bool>(), py::arg("settings"), py::arg("keep_ages") = false)
        .def("step", &Session::step, py::arg("rounds") = 1, "Plays that many rounds without holding the GIL.")
        .def_property_readonly("round", &Session::round, "Rounds played so far.")
        .def_property_readonly("last_report", &Session::lastReport, "The latest round's report, or None.")
        .def("columns", &Session::columns, "The rounds played so far, as a dict of column arrays (copies).")
        .def("ages", &Session::ages, "rounds x 101 age counts (a copy), or None when not kept.")
        .def("summary_json", &Session::summaryJson, "The summary of the rounds played so far, as JSON text.");
}

} // namespace dramolex::python
