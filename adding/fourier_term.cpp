/*
 * Adds one Fourier term of a case in two passes through its blocks. The upward sweep comes first,
 * because the level fields need the reflections it leaves in the worker's levels. The downward
 * pass then alternates between the field of a level and the addition of the next block. An
 * exception is stored in the term's output and does not reach the caller.
 */
#include "adding/fourier_term.hpp"

#include <exception>
#include <string>

#include "adding/fluxes.hpp"
#include "base/stop.hpp"

namespace rt::sky {

namespace {

void sweeps(const CaseView& view, TermWorker& w, int M, TermOutput& term) {
    const Quadrature& q = view.quad;
    const CaseData& cs = view.cs;
    ReportSinks report{term.out, term.console};
    const SunColumnWork* columns = view.suns && w.sun_columns.on ? &w.sun_columns : nullptr;
    upward_sweep(w.database, w.loader, q, cs, w.levels, w.sweep, w.addup, report, M, view.suns, &w.sun_columns);
    // The spherical albedo is a mean over azimuth, to which the cosine terms of M > 1 add nothing.
    if (M == 1) term.SPHERICAL = spherical_albedo(q, w.levels);
    store_top_reflection(w.levels, term);
    top_level_field(q, view.sun, cs, w.levels, term, M, columns ? view.suns : nullptr, columns);

    start_downward_sweep(w.database, w.loader, cs, w.levels, w.sweep, M, view.suns, &w.sun_columns);
    for (int I = 2; I <= cs.NLAY; ++I) {
        BETWEEN(q, w.between, report, 0.0, cs.TAUC(I), 0.0, 0.0, w.sweep.X2, w.sweep.X1, w.levels.RBELOW(I),
                w.sweep.D, w.sweep.U, M);
        if (columns) {
            between_sun_columns(q, w.between, *view.suns, cs.TAUC(I), w.sweep.X2, w.levels.RBELOW(I), I,
                                w.sun_columns, M);
        }
        inner_level_field(q, view.sun, cs, w.levels, w.sweep.D, w.sweep.U, term, I, M, view.suns, columns);
        // No further level needs the slab extended: with NLAY = 3, levels 2 and 3 get their
        // fields, but add_block_below runs for I = 2 only.
        if (I == cs.NLAY) break;
        add_block_below(w.database, w.loader, q, cs, w.levels, w.sweep, w.adddn, I, M, view.suns, &w.sun_columns);
    }
}

}  // namespace

void run_fourier_term(const CaseView& view, TermWorker& worker, int M, TermOutput& term) {
    term.clear();
    try {
        sweeps(view, worker, M, term);
    } catch (const Stop& s) {
        // A numerical stop says in which term it came; the run adds the case.
        term.failure = std::make_exception_ptr(
            s.status() == 1 ? s : stop_in(s, " The adding stopped in Fourier term " + std::to_string(M) + "."));
    } catch (...) {
        term.failure = std::current_exception();
    }
}

}  // namespace rt::sky
