#include "run_binding.h"

#include <cstdio>
#include <unistd.h>

#include "interrupts.h"
#include "normal_lease.h"
#include "round_table.h"
#include "run/run_session.h"
#include "run/run_summary.h"
#include "settings.h"

namespace py = pybind11;

namespace dramolex::python {
namespace {

// The per-round table of a whole run is built before Python sees any of it,
// so a run too long for memory would only fail after minutes of play and
// swapping. Its size is known up front: refuse it then, above half of this
// machine's memory (the DataFrame made from it takes as much again).
void checkTableSize(const run::RunConfig& config, bool keepAges)
{
    const double bytes =
        2.0 * static_cast<double>(config.rounds) * static_cast<double>(RoundTable::bytesPerRound(keepAges));
    const double machine =
        static_cast<double>(::sysconf(_SC_PHYS_PAGES)) * static_cast<double>(::sysconf(_SC_PAGE_SIZE));
    if (machine <= 0 || bytes <= machine / 2) return;
    char sizes[96];
    std::snprintf(sizes, sizeof sizes, "about %.1f GB for its table of rounds and their DataFrame", bytes / 1e9);
    char limit[64];
    std::snprintf(limit, sizeof limit, "up to half of this machine's %.1f GB", machine / 1e9);
    throw py::value_error(run::settingProblem("rounds", config.rounds, sizes, limit) +
                          "; play it step by step with dramolex.Game, or pass rounds_table=False to keep only the "
                          "summary");
}

py::dict playWholeRun(const py::dict& settings, bool keepAges, bool keepRounds)
{
    const run::RunConfig config = configFrom(settings);
    if (keepRounds) checkTableSize(config, keepAges);
    RoundTable table(keepAges);
    std::string summary;
    {
        py::gil_scoped_release released;
        InterruptCheck interrupts;
        random::Ziggurat normal;
        NormalLease lease(config, normal);
        run::RunSession session(config);
        if (keepRounds) table.reserve(config.rounds);
        for (int64_t round = 0; round < config.rounds; ++round) {
            const run::RoundReport& report = session.step();
            if (keepRounds) table.add(round, report);
            interrupts.poll();
        }
        summary = run::summaryJson(config, session.summary());
    }
    py::dict result;
    result["rounds"] = keepRounds ? py::object(table.releaseColumns()) : py::none();
    result["ages"] = keepRounds ? table.releaseAges() : py::none();
    result["summary_json"] = summary;
    return result;
}

} // namespace

void bindRun(py::module_& module)
{
    module.def("run", &playWholeRun, py::arg("settings"), py::arg("keep_ages") = false, py::arg("keep_rounds") = true,
               "Plays one run to its end without holding the GIL. Returns a dict with the per-round "
               "columns (or None), the age counts (or None) and the summary as JSON text.");
}

} // namespace dramolex::python
