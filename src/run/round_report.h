#pragma once

#include "model/round_report.h"

namespace dramolex::run {

// A round's statistics, as the model reports them after each round.
using RoundReport = model::pass_graph;

} // namespace dramolex::run
