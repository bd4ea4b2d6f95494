/*
 * Builds the CSV column list once, at compile time, and writes both the header and every row from
 * it, so their columns always line up in the same order.
 */
#include "run/round_csv.h"

#include <array>

#include "run/number_text.h"
#include "run/series.h"

namespace dramolex::run {
namespace {

// The statistics table's columns come first in its order, then attendance and result, so the array
// holds the table's size plus these two.
constexpr std::array<RoundColumn, statisticsTable.size() + 2> columns = [] {
    std::array<RoundColumn, statisticsTable.size() + 2> all{};
    size_t i = 0;
    for (const Series* s : statisticsTable) all[i++] = {s->csvColumn, s->whole, s->value};
    all[i++] = {"attendance", true, [](const RoundReport& t) { return double(t.attendance); }};
    all[i++] = {"result", true, [](const RoundReport& t) { return double(t.result); }};
    return all;
}();

} // namespace

std::span<const RoundColumn> roundColumns()
{
    return columns;
}

void appendCsvHeader(std::string& out)
{
    out.append("round");
    for (const RoundColumn& column : columns) {
        out.push_back(',');
        out.append(column.name);
    }
    out.push_back('\n');
}

void appendCsvRow(std::string& out, int64_t round, const RoundReport& report)
{
    appendNumber(out, round);
    for (const RoundColumn& column : columns) {
        out.push_back(',');
        // Whole columns go through int64_t, so a value of 3.0 is written as "3" rather than in
        // floating form.
        if (column.whole) {
            appendNumber(out, static_cast<int64_t>(column.value(report)));
        } else {
            appendNumber(out, column.value(report));
        }
    }
    out.push_back('\n');
}

} // namespace dramolex::run
