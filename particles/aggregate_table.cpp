/*
 * Loads the structure lines into a local table and copies it to the caller's only after the last
 * line has parsed, so an error on the way leaves the caller's table and its loaded flag as they
 * were. The reader does not test that flag itself: each call opens and reads the file again.
 */
#include "particles/aggregate_table.hpp"

#include <cmath>

#include "base/message_text.hpp"
#include "base/stop.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

namespace {

// A monomer count written as a real (for example 256.0) is truncated toward zero.
int monomer_count(double value, const text::LineReader& in) {
    // The negated comparison also refuses a NaN, and it must precede the cast, which is undefined
    // for values outside int.
    if (!(std::fabs(value) < 2147483648.0))
        throw in.error("the monomer count (10th value) " + std::to_string(value) + " is not a whole number in range");
    return static_cast<int>(value);
}

}  // namespace

void read_aggregate_table(const std::string& STRUCFN, int L, AggregateTable& table) {
    const std::string name = trimmed(STRUCFN);
    if (name.empty())
        throw stop_message(" STRUCFN is blank, but layer " + std::to_string(L) +
                           " takes its fractal aggregates from the structure file");
    auto opened = text::LineReader::try_open(name);
    if (!opened) throw stop_message(text::render("('Error opening file ', A)", {STRUCFN}).front());
    text::LineReader& in = *opened;

    std::string heading;
    for (int k = 0; k < 2; ++k)
        if (!in.next(heading)) throw in.error("the file ends inside its two heading lines");

    AggregateTable t;
    t.STRUCFN = name;
    for (int j = 1; j <= AGG_LINES; ++j) {
        // All ten values must be present though five are kept; v counts from 0, so v[9] is the
        // 10th.
        double v[10] = {};
        if (!text::read_free(in, {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]}))
            throw in.error("the file ends after " + std::to_string(j - 1) + " of the " + std::to_string(AGG_LINES) +
                           " structure lines of 10 values");
        t.ZTOP(j) = v[1];
        t.ZBOT(j) = v[2];
        t.NAGG(j) = v[7];
        t.RMON(j) = v[8];
        t.NMON(j) = monomer_count(v[9], in);
    }
    t.loaded = true;
    table = t;
}

}  // namespace rt::particles
