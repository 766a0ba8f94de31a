#pragma once
// One Fourier term of a case from start to end: the upward sweep, the
// downward sweep with the field of every level, and what the term gives to
// the case. Each thread that adds terms owns one TermWorker: its own reader
// of the layer database and every matrix the sweeps work on.
#include "database/layer_database.hpp"
#include "adding/adding.hpp"
#include "adding/between.hpp"
#include "adding/loader.hpp"
#include "adding/sky_state.hpp"
#include "adding/sun_columns.hpp"
#include "adding/sweeps.hpp"
#include "adding/term_output.hpp"

namespace rt::sky {

// What every term of a case reads and none changes.
struct CaseView {
    const Quadrature& quad;
    const SolarGeometry& sun;
    const CaseData& cs;
    // The true suns, when the database has their columns; the quadrature
    // interpolated to the sun without.
    const SunDirections* suns = nullptr;
};

struct TermWorker {
    db::Reader database;  // opened on the run's database
    LoaderState loader;   // a copy of the run's, for the case being added
    LevelStores levels;
    SweepState sweep;
    AddupWork addup;
    AdddnWork adddn;
    BetweenWork between;
    SunColumnWork sun_columns;
};

// Term M of the case into `term` (cleared first). A stop or an error ends
// the term; it is kept in term.failure with the lines written before it.
void run_fourier_term(const CaseView& view, TermWorker& worker, int M, TermOutput& term);

}  // namespace rt::sky
