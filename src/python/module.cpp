/*
 * Builds the _core extension module, registering the settings, run, game and sweep bindings and
 * exporting the round column names and the version.
 */
#include <pybind11/pybind11.h>

#include "game_binding.h"
#include "interrupts.h"
#include "round_table.h"
#include "run/version.h"
#include "run_binding.h"
#include "settings.h"
#include "sweep_binding.h"

namespace py = pybind11;

PYBIND11_MODULE(_core, module)
{
    module.doc() = "The compiled core of the dramolex package; use the dramolex package itself.";
    // Records the importing thread as the main thread that InterruptCheck compares against.
    dramolex::python::rememberMainThread();
    dramolex::python::bindSettings(module);
    dramolex::python::bindRun(module);
    dramolex::python::bindGame(module);
    dramolex::python::bindSweep(module);
    py::list names;
    for (const auto& name : dramolex::python::RoundTable::columnNames()) names.append(name);
    module.attr("round_columns") = names;
    module.attr("__version__") = std::string(dramolex::run::programVersion());
}
