#pragma once

#include <string>
#include <string_view>

namespace dramolex::sweep {

// points.csv: one row per point of a complete summary (every run present, in
// run order), with the point's settings, how many runs it had, were done and
// failed, and for each observable over its done replicates the mean, the
// standard error (sample standard deviation / sqrt(n)) and the two-sided 95 %
// Student-t interval mean +- t(0.975, n - 1) * se. With one done run the
// spread cells are empty; with none, all of the observable's cells are. A
// non-numeric cell leaves that observable's cells of its point empty.
//
// settingColumns: how many columns follow run, replication and seed before
// the observables. Writes through a temporary file and a rename; "" or the reason.
std::string writePointStats(const std::string& summaryPath, const std::string& pointsPath, size_t settingColumns);

// The header of points.csv for a summary header.
std::string pointStatsHeader(std::string_view summaryHeader, size_t settingColumns);

} // namespace dramolex::sweep
