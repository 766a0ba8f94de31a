#include "layerbuild/case_records.hpp"

#include <algorithm>
#include <string>

#include "doubling/layer_doubling.hpp"
#include "layerbuild/layer_loop.hpp"
#include "layerbuild/taumol.hpp"
#include "base/message_text.hpp"
#include "base/stop.hpp"
#include "surface/hapke.hpp"
#include "surface/lambert.hpp"

namespace rt::layerbuild {

CaseBlocks case_blocks(const CaseTables& t, bool ground) {
    CaseBlocks b;
    // A layer of zero optical depth is not doubled and writes no block, so
    // it is not listed either: the reader counts on every listed block.
    for (int L = 1; L <= t.NBOT; ++L)
        if (t.TAUL(L) > 0) b.slot(++b.count) = L;
    if (ground) b.slot(++b.count) = t.NBOT + 1;
    return b;
}

namespace {

// The largest term count of the atmospheric layers, a layer of zero depth
// included, and of the slot after them when it is the ground (or empty).
int largest_term_count(const CaseTables& t, const CaseVariables& v) {
    const int LG = t.NBOT + 1;
    int MMAX = t.MAXCO(1);
    for (int L = 1; L <= t.NBOT; ++L) MMAX = std::max(MMAX, t.MAXCO(L));
    if (LG <= NSLOTS && (t.TAUL(LG) <= 0 || v.SPABND(LG) <= 0)) MMAX = std::max(MMAX, t.MAXCO(LG));
    return MMAX;
}

// Why a case may end up with nothing to add: the layer loop ended at an
// empty slot, not at a ground, and a planet without molecular model gave
// its layers no gas.
std::string likely_causes(const CaseVariables& v, int empty_slot) {
    std::string why;
    int ground = 0;
    for (int L = NSLOTS; L >= 1; --L)
        if (marks_ground(v, L)) ground = L;
    if (ground == 0)
        why += " No slot is marked as the ground (a negative SPABND or TAUHG marks it).";
    else if (ground > empty_slot)
        why += " Slot " + std::to_string(empty_slot) + " is empty and ends the atmosphere above the ground slot " +
               std::to_string(ground) + ".";
    if (planet_of(v.PLANET) == Planet::none)
        why += " PLANET = '" + v.PLANET.substr(0, v.PLANET.find_last_not_of(std::string(" \0", 2)) + 1) +
               "' is not Titan, Saturn or Jupiter, so no layer gets gas from the molecular model.";
    return why;
}

// The adding program walks between 1 and 31 blocks per case; a case outside
// that range would make the database unreadable from that case on.
void check_block_count(int count, const CaseVariables& v, int empty_slot) {
    if (count == 0)
        throw stop_message(" The case has no layer of positive optical depth and no ground, so it has nothing to "
                           "add up." + likely_causes(v, empty_slot) + " Run aborted.");
    if (count > db::MAX_BLOCKS)
        throw stop_message(" The case has " + std::to_string(count) +
                           " layer blocks (layers of positive optical depth and the ground); at most " +
                           std::to_string(db::MAX_BLOCKS) +
                           " can be added up: 30 layers and the ground, or 31 layers without one. Run aborted.");
}

// The pressure at the top of every block, summed from the top of the
// atmosphere over every layer slot above it (a slot without optical depth
// has no block but has its thickness), when every layer has a pressure
// thickness; a case that leaves one at 0 gives none.
void level_pressures(const SlotReals& DP, int NBOT, const CaseBlocks& blocks, db::IntervalRecord& r) {
    for (int L = 1; L <= NBOT; ++L)
        if (!(DP(L) > 0.0)) return;
    r.HAS_PRESSURE = NBOT > 0;
    for (int n = 1; n <= blocks.count; ++n) {
        double P = 0.0;
        for (int L = 1; L < blocks.slot(n); ++L) P += DP(L);
        r.PRESSURE(n) = P;
    }
}

void write_interval_record(LayerRun& run, const CaseBlocks& blocks, bool ground) {
    const CaseVariables& v = run.vars;
    db::IntervalRecord r;
    r.WAVLMIN = v.WAVLMIN;
    r.WAVLMAX = v.WAVLMAX;
    r.GR = v.GR;
    r.F0 = v.F0;
    r.NLAY = blocks.count;
    for (int n = 1; n <= blocks.count; ++n) r.MAXCO(n) = run.tables.MAXCO(blocks.slot(n));
    r.MMAX = largest_term_count(run.tables, v);
    level_pressures(run.DP, run.tables.NBOT, blocks, r);
    run.db.put_interval(r, ground ? "(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT+1, MMAX, MAXCO')"
                                  : "(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO')");
}

// Every layer of positive optical depth, from the top; returns TAUTOT, the
// optical depth above the ground.
double double_layers(LayerRun& run) {
    const CaseTables& t = run.tables;
    CurrentLayer& cur = run.layer;
    double TAUTOT = 0;
    for (int L = 1; L <= t.NBOT; ++L) {
        TAUTOT += t.TAUL(L);
        cur.PFUNC = t.PHLAY(L);
        cur.WLAYER = t.WL(L);
        cur.NCOEF = t.MAXCO(L);
        if (!(t.TAUL(L) > 0)) continue;
        double f = 0.0;
        try {
            f = doubling::DOUBLE(t.TAUL(L), cur, run.angular, run.db, {run.single_out, run.console}, run.doubling,
                                 run.accurate);
        } catch (const Stop& s) {
            throw stop_in(s, " Layer " + std::to_string(L) + " (optical depth " + number(t.TAUL(L)) +
                                 ", single-scattering albedo " + number(t.WL(L)) + ") could not be doubled.");
        }
        if (f > 0.0)
            text::write(run.console,
                        "(' Layer ', I2, ': a forward peak of ', F5.1, ' % of the scattering (F = ', F6.4, ') is ', "
                        "'too sharp for the 11 cosines: it is cut off for the doubling (delta-M), and skyadd ', "
                        "'scatters the sunlight once through it exactly.')",
                        {L, 100.0 * f, f});
    }
    return TAUTOT;
}

void write_ground(LayerRun& run, double TAUTOT) {
    const CaseVariables& v = run.vars;
    const int LG = run.tables.NBOT + 1;
    if (is_lambert_ground(v, LG)) {
        surface::LAMBERT(v.GR, TAUTOT, run.db);
        return;
    }
    // The Hapke block has exactly the term count its interval entry lists.
    run.layer.NCOEF = run.tables.MAXCO(LG);
    surface::HAPKE(v.GR, LG, TAUTOT, {v.HAPKE_B0, v.HAPKE_B, v.HAPKE_C, v.HAPKE_H}, run.layer, run.angular,
                   run.doubling, run.db, run.single_out);
}

}  // namespace

CaseBlocks checked_case_blocks(const LayerRun& run, bool ground) {
    const CaseBlocks blocks = case_blocks(run.tables, ground);
    check_block_count(blocks.count, run.vars, run.tables.NBOT + 1);
    return blocks;
}

void write_case_records(LayerRun& run, bool ground) {
    const CaseVariables& v = run.vars;
    // Checked before the case's first record, so that a refused case leaves
    // the database ending with the last complete case.
    const CaseBlocks blocks = checked_case_blocks(run, ground);
    run.db.put_title(v.TITLE, "(I4, '  TITLE')");
    run.db.put_hapke({v.HAPKE_B0, v.HAPKE_B, v.HAPKE_C, v.HAPKE_H}, "(I4, '  Hapke B0, B, C, and H')");
    write_interval_record(run, blocks, ground);
    const double TAUTOT = double_layers(run);
    if (ground) write_ground(run, TAUTOT);
}

}  // namespace rt::layerbuild
