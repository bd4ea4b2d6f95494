#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "run/round_report.h"

namespace dramolex::run {

// A per-round column after "round": the five statistics of the series table,
// then the attendance and the winning side.
struct RoundColumn {
    std::string_view name;
    bool whole; // an integer in the report
    double (*value)(const RoundReport&);
};
std::span<const RoundColumn> roundColumns();

// One line per round for spreadsheets and scripts; doubles are written in
// their shortest form that reads back to the same value.
void appendCsvHeader(std::string& out);
void appendCsvRow(std::string& out, int64_t round, const RoundReport& report);

} // namespace dramolex::run
