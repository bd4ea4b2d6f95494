#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include "run/round_report.h"

namespace dramolex::python {

// The per-round table of a run, one column per column of the runner's CSV,
// filled in C++ while the rounds are played and handed to Python as NumPy
// arrays. The columns come from the series table by name, so a new per-round
// statistic there is a new column here. The age counts are kept only when
// asked for: they are 101 values a round, against 8 for everything else.
class RoundTable {
public:
    static constexpr int32_t ageCount = 101;

    explicit RoundTable(bool keepAges);

    // Room for `rounds` rows without reallocating, up to a cap, so an
    // open-ended request does not reserve memory it may never use.
    void reserve(int64_t rounds);
    void add(int64_t round, const run::RoundReport& report);

    int64_t size() const { return static_cast<int64_t>(rounds_.size()); }
    bool keepsAges() const { return keepAges_; }

    // The CSV header's column names, in its order.
    static const std::vector<std::string>& columnNames();
    // Bytes a round takes in the table (and in a DataFrame made from it).
    static int64_t bytesPerRound(bool keepAges);
    // One round as a dict of its columns' values, without copying a table.
    static pybind11::dict reportRow(int64_t round, const run::RoundReport& report);

    // Column name -> array. The moving form hands the buffers over without
    // copying them and leaves the table empty.
    pybind11::dict releaseColumns();
    pybind11::dict copyColumns() const;
    // rounds x 101 array of age counts; None when ages are not kept.
    pybind11::object releaseAges();
    pybind11::object copyAges() const;

private:
    // A column after "round": a whole-number column keeps int32 values, the
    // others doubles.
    struct Column {
        bool whole;
        double (*value)(const run::RoundReport&);
        std::vector<int32_t> wholes;
        std::vector<double> reals;
    };

    bool keepAges_;
    std::vector<int64_t> rounds_;
    std::vector<Column> columns_; // in columnNames() order after "round"
    std::vector<int32_t> ages_;
};

} // namespace dramolex::python
