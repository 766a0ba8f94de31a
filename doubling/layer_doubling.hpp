#pragma once
// Doubling driver: from the current layer's phase function, albedo and
// optical depth, the reflection and transmission matrices of every Fourier
// term, written to the layer database as one phase-function record and
// NCOEF term records. Given the layer the terms are independent: they are
// doubled on the run's worker threads and written in term order, the same
// bytes for every number of threads.
#include <exception>
#include <vector>

#include "doubling/doubling_state.hpp"
#include "doubling/extra_directions.hpp"
#include "doubling/reports.hpp"
#include "doubling/thickness_schedule.hpp"
#include "phase/angular_tables.hpp"
#include "phase/current_layer.hpp"
#include "database/layer_database.hpp"
#include "text/text_layout.hpp"
#include "threads/worker_pool.hpp"

namespace rt::doubling {

// One term's outcome, kept until it is the term's turn to be written: its
// record, the lines it reported, and the stop or error that ended it.
struct TermResult {
    db::TermRecord record;
    ExtraRows* extra = nullptr;  // the rows of the extra directions, when the layer has them
    text::StringSink single_out, console;
    std::exception_ptr failure;
};

// What the doubling of layers works with besides the layer itself, built
// once per run: the worker threads, the part of the layer that every term
// reads, one working state per worker and the results of every term.
struct LayerDoubling {
    WorkerPool pool;
    DoublingLayer layer;
    std::vector<DoublingState> states;  // worker w's at w
    std::vector<TermResult> terms;      // term m's at m - 1
    // Directions outside the quadrature carried through every term, from
    // set_extra_directions: their coefficients, one working state per
    // worker and the rows of every term.
    ExtraLayer extra;
    std::vector<ExtraWork> extra_work;
    std::vector<ExtraRows> extra_rows;
    std::vector<double> extra_cosines;

    LayerDoubling() { start(1); }
    // `threads` workers from now on (at least 1), for layers of up to
    // `max_terms` Fourier terms (the results and extra rows of every term
    // are kept for that many).
    void start(int threads, int max_terms = MAXTERMS);
    // The extra direction cosines of the layers to come (none: the
    // quadrature alone); at most MAXEXTRA.
    void set_extra_directions(const std::vector<double>& cosines);
};

// TAUREQ: the layer's optical depth (> 0). Reads
// PFUNC, WLAYER and NCOEF of `layer`; builds `tables` on first use; writes at
// db.NREC and advances it by NCOEF + 1.
// The layer is delta-scaled by the scatter fraction F of its phase function,
// and the records describe the scaled layer (when F is beyond the quadrature's
// error): the phase function P / (1 - F),
// then per term the albedo w', the depth tau', the doubled S and T and the
// single scattering SS and TS that they contain. `accurate`: thinner
// starting layers and exact sums of the multiple reflections for every term.
// A term that stops the run (a doubling that diverges) stops it after the
// records of the terms before it, with its own report, as when the terms
// are doubled one after the other; nothing of a later term is written.
// A forward peak the 11 cosines cannot hold (phase/peak_truncation.hpp) is
// cut off as well: the records then describe the layer of the smooth
// remainder, scaled by the whole fraction taken as unscattered light, and
// the phase-function record carries the untruncated layer (db::PeakCut).
// Returns the fraction cut off by that truncation, 0 when none.
double DOUBLE(double TAUREQ, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
              const Reports& reports, LayerDoubling& work, bool accurate = false);

// The same on the calling thread alone, with storage of its own.
double DOUBLE(double TAUREQ, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
              const Reports& reports, bool accurate = false);

// One Fourier term (st.MTERM): the starting layer from the phase matrices
// in st.S and st.T (first plus FAC times second order, of albedo st.WSC),
// doubled to the layer's depth; on return st.S and st.T describe the layer.
void start_and_double(DoublingState& st, const StartingLayer& start, const Reports& reports);

}  // namespace rt::doubling
