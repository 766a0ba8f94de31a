/*
 * Tests the records read from the layer database and turns the first broken rule into a
 * DatabaseFault that names the file, the record and the bad value. The checks change nothing and
 * return silently when a record passes; the loader copies a record into the case or hands it on
 * only after that. For a term record LOADM calls them in a fixed order: contents, number,
 * magnitudes. The last step relies on the first having refused values that are not finite.
 */
#include "adding/record_checks.hpp"

#include <algorithm>
#include <cmath>

#include "base/message_text.hpp"

namespace rt::sky {

namespace {

// Does not return, so the code after a failed test may take the value as good. The band in
// place.WAVLMIN goes along, because closes_band decides by it.
[[noreturn]] void refuse(const RecordPlace& place, const std::string& problem) {
    throw DatabaseFault(place.path, "record " + std::to_string(place.rec) + " (" + place.what + "): " + problem,
                        place.WAVLMIN);
}

void require_finite(const RecordPlace& place, const char* name, double v) {
    if (!std::isfinite(v)) refuse(place, std::string(name) + " = " + number(v) + " is not a finite number");
}

void require_albedo(const RecordPlace& place, const char* name, double v) {
    // Must come before the range test: a NaN compares false with both bounds and would pass it.
    require_finite(place, name, v);
    if (v < 0.0 || v > 1.0)
        refuse(place, std::string(name) + " = " + number(v) + " lies outside [0, 1], where every albedo lies");
}

void require_finite(const RecordPlace& place, const char* name, const Matrix11& m) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i)
            if (!std::isfinite(m(i, j)))
                refuse(place, std::string(name) + "(" + std::to_string(i) + ", " + std::to_string(j) + ") = " +
                                  number(m(i, j)) + " is not a finite number");
}

}  // namespace

void database_ends(const RecordPlace& place, const std::string& how) {
    throw DatabaseFault(place.path, how + ": layerbuild did not finish.", place.WAVLMIN);
}

void check_hapke_record(const db::HapkeRecord& r, const RecordPlace& place) {
    require_finite(place, "HAPKE_B0", r.HAPKE_B0);
    require_finite(place, "HAPKE_B", r.HAPKE_B);
    require_finite(place, "HAPKE_C", r.HAPKE_C);
    require_finite(place, "HAPKE_H", r.HAPKE_H);
}

void check_interval_record(const db::IntervalRecord& r, const RecordPlace& place) {
    require_finite(place, "WAVLMIN", r.WAVLMIN);
    require_finite(place, "WAVLMAX", r.WAVLMAX);
    require_albedo(place, "GR", r.GR);
    require_finite(place, "F0", r.F0);
    if (!(r.F0 > 0.0)) refuse(place, "the solar flux F0 = " + number(r.F0) + " is not positive");
    int largest = 0;
    for (int L = 1; L <= r.NLAY; ++L) {
        // With MMAX = 5 a block of 6 terms is refused here. In the other direction, a largest
        // block of 1 term allows MMAX up to 3, and a largest block of 7 allows exactly 7.
        if (r.MAXCO(L) > r.MMAX)
            refuse(place, "MMAX = " + std::to_string(r.MMAX) + ", but block " + std::to_string(L) + " has " +
                              std::to_string(r.MAXCO(L)) + " Fourier terms; the terms above MMAX would be dropped");
        largest = std::max(largest, r.MAXCO(L));
    }
    // A layer slot of optical depth 0 writes no block but counts its three
    // Rayleigh terms in MMAX; no layer program writes a larger MMAX.
    if (r.MMAX > std::max(largest, RAYLEIGH_TERMS))
        refuse(place, "MMAX = " + std::to_string(r.MMAX) + ", but the largest block has " + std::to_string(largest) +
                          " Fourier terms, and a layer of optical depth 0 counts " + std::to_string(RAYLEIGH_TERMS) +
                          "; the layer program writes no larger MMAX");
}

void check_term_record(const db::TermRecord& r, int L, int NLAY, const RecordPlace& place) {
    require_albedo(place, "W", r.W);
    require_finite(place, "TAU", r.TAU);
    if (r.TAU < 0.0) refuse(place, "the optical depth TAU = " + number(r.TAU) + " is negative");
    // A block of optical depth 0 is the ground, which comes last.
    if (r.TAU == 0.0 && L < NLAY)
        refuse(place, "block " + std::to_string(L) + " of " + std::to_string(NLAY) +
                          " has optical depth 0, but only the last block, the ground, may have");
    // Only finiteness is asked of the elements here, not their sign, since terms above the first
    // may be negative.
    require_finite(place, "S", r.S);
    require_finite(place, "T", r.T);
    require_finite(place, "SS", r.SS);
    require_finite(place, "TS", r.TS);
}

void check_phase_record(const PhaseTable& p, const RecordPlace& place) {
    for (int k = 1; k <= NANG; ++k) {
        if (!std::isfinite(p(k)))
            refuse(place, "P(" + std::to_string(k) + ") = " + number(p(k)) + " is not a finite number");
        // Zero passes; only values below it are refused.
        if (p(k) < 0.0)
            refuse(place, "P(" + std::to_string(k) + ") = " + number(p(k)) + " is negative, which no phase function is");
    }
}

// Works on magnitudes, so a large negative element counts too. It needs finite matrices:
// std::max(m, NaN) keeps m, so a NaN would go unnoticed here.
double largest_element(const db::TermRecord& r) {
    double m = 0.0;
    for (const Matrix11* x : {&r.S, &r.T, &r.SS, &r.TS})
        for (int j = 1; j <= NMU; ++j)
            for (int i = 1; i <= NMU; ++i) m = std::max(m, std::fabs((*x)(i, j)));
    return m;
}

// An element of 150 is refused in term 1, where the limit is 100, but passes in term 2, where it
// is 200.
void check_term_magnitudes(const db::TermRecord& r, int M, const BlockTerm1& first, const RecordPlace& place) {
    // The Fourier coefficients of a non-negative function are bounded by
    // twice its mean, the coefficient of term 1.
    const double largest = largest_element(r), limit = (M == 1 ? 1.0 : 2.0) * MAX_TERM1_ELEMENT;
    if (largest > limit)
        refuse(place, "a matrix element of " + number(largest) + " reflects or transmits more light than the layer "
                      "receives (energy allows at most " + number(limit) + ")");
    // Term 1 has nothing earlier to be compared with. A later term read before term 1 of its block
    // in this case is not compared either, since LOADER resets the stored values for each case.
    if (M == 1 || !first.known) return;
    // The comparison is exact, without a tolerance, and the message prints 17 digits so that a
    // difference in the last bit of a double still shows.
    if (r.W != first.W || r.TAU != first.TAU)
        refuse(place, "W = " + number(r.W, 17) + " and TAU = " + number(r.TAU, 17) + " differ from term 1 of the "
                      "block (W = " + number(first.W, 17) + ", TAU = " + number(first.TAU, 17) +
                      "): the terms of a block describe one layer");
}

void check_term_number(const db::TermRecord& r, int M, const RecordPlace& place) {
    // A number of 0 stands for a record that does not carry one, and it is accepted at any place
    // in the block.
    if (r.M != 0 && r.M != M)
        refuse(place, "the record holds Fourier term " + std::to_string(r.M) + " where term " + std::to_string(M) +
                          " belongs: the terms of the block are out of order");
}

void check_peak_cut(const db::PeakCut& cut, const RecordPlace& place) {
    require_finite(place, "the cut fraction F", cut.F);
    // Both ends are excluded: F = 0 would cut nothing off, and F = 1 would leave nothing outside
    // the peak.
    if (!(cut.F > 0.0 && cut.F < 1.0)) refuse(place, "the cut fraction F = " + number(cut.F) + " lies outside (0, 1)");
    require_albedo(place, "the untruncated albedo W", cut.W);
    require_finite(place, "the untruncated depth TAU", cut.TAU);
    // Unlike the TAU of a term record, this depth may not be 0, not even in the last block.
    if (!(cut.TAU > 0.0)) refuse(place, "the untruncated depth TAU = " + number(cut.TAU) + " is not positive");
}

}  // namespace rt::sky
