#include "doubling/layer_doubling.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "doubling/doubl.hpp"
#include "doubling/single_scattering.hpp"
#include "doubling/starting_layer.hpp"
#include "doubling/thickness_schedule.hpp"
#include "phase/fourier.hpp"
#include "phase/peak_truncation.hpp"
#include "phase/phasd.hpp"
#include "phase/phasd_check.hpp"
#include "phase/renormg.hpp"
#include "numerics/gauss_legendre.hpp"

namespace rt::doubling {

void LayerDoubling::start(int threads, int max_terms) {
    RT_CHECK(max_terms >= 1 && max_terms <= MAXTERMS, "LayerDoubling::start: 1 to 256 Fourier terms");
    pool.start(threads);
    states.resize(static_cast<std::size_t>(pool.size()));
    terms.resize(static_cast<std::size_t>(max_terms));
    const std::vector<double> cosines = extra_cosines;
    set_extra_directions(cosines);
}

void LayerDoubling::set_extra_directions(const std::vector<double>& cosines) {
    Cosines XMU, WT;
    GAULEG(0.0, 1.0, XMU, WT, 11);
    extra.dirs = make_directions(XMU, cosines);
    extra_cosines = cosines;
    const bool any = !cosines.empty();
    extra_work.resize(any ? states.size() : 0);
    extra_rows.resize(any ? terms.size() : 0);
    for (std::size_t w = 0; w < states.size(); ++w) states[w].extra = any ? &extra_work[w] : nullptr;
    for (std::size_t m = 0; m < terms.size(); ++m) terms[m].extra = any ? &extra_rows[m] : nullptr;
}

namespace {

// Terms decomposed together by one worker: the cosine table of 16 terms
// (64 kB) stays in its cache while it serves every pair.
constexpr int TERM_BLOCK = 16;

// The Fourier coefficients of the layer's phase function for every pair of
// quadrature cosines, FOURIER's values: the weighted phase function of each
// pair, the pairs on the workers, then the coefficients in blocks of terms,
// the blocks on the workers (the mean with the first).
void phase_matrices(const PhaseTable& PFUNC, int NCOEF, const phase::AngularTables& tables, LayerDoubling& work) {
    DoublingLayer& lay = work.layer;
    work.pool.for_each(NPAIRS, [&](int, int p) {
        const phase::CosinePair c = phase::cosines_of_pair(p);
        phase::weighted_azimuths(NCOEF, lay.XMU(c.i), lay.XMU(c.j), PFUNC, tables, lay.azimuths(p));
    });
    const int blocks = (NCOEF - 1 + TERM_BLOCK - 1) / TERM_BLOCK;
    work.pool.for_each(std::max(blocks, 1), [&](int, int b) {
        const int m_first = b == 1 ? 1 : 2 + TERM_BLOCK * (b - 1);
        const int m_last = std::min(NCOEF, 1 + TERM_BLOCK * b);
        for (int p = 1; p <= NPAIRS; ++p)
            phase::fourier_coefficients(lay.azimuths(p), tables, m_first, m_last, lay.P.R(p), lay.P.T(p));
    });
}

// A layer that only absorbs reflects and diffusely transmits nothing,
// whatever its phase function (which may be all zero and cannot be
// normalised): nothing is scaled or renormalised (the factors stay 1) and
// every matrix of every term is 0.
void write_non_scattering(double TAUREQ, const CurrentLayer& layer, db::Writer& db, const Reports& reports) {
    db.put_phase(layer.PFUNC, "(I4, '  P')");
    Matrix11 RF;
    RF.fill(1.0);
    phase::report_renormalization(RF, 0, reports.single_out);
    db::TermRecord record;
    record.W = 0.0;
    record.TAU = TAUREQ;
    for (int m = 1; m <= layer.NCOEF; ++m) db.put_term(record, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
}

}  // namespace

void start_and_double(DoublingState& st, const StartingLayer& start, const Reports& reports) {
    st.TAU0 = start.TAU0;
    st.TAUEND = start.TAUEND;
    st.EXACT = start.EXACT;
    Matrix11 R1, T1, R2, T2;
    FRSTORDR(st, R1, T1);
    SCNDORDR(st, R2, T2);
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) {
            st.S(i, j) = R1(i, j) + start.FAC * R2(i, j);
            st.T(i, j) = T1(i, j) + start.FAC * T2(i, j);
        }
    st.IDONE = 0;
    int IFIRST = 0;
    if (st.extra) extra_starting_layer(st, start.FAC, *st.extra);
    DOUBL(st, IFIRST, reports);
}

namespace {

// Term MTERM of the layer in the working state `st`, into `out`; false
// when the term stopped the run or failed (out.failure says how).
bool double_term(const DoublingLayer& lay, const ExtraLayer& lay_extra, int MTERM, DoublingState& st,
                 TermResult& out) {
    out.single_out.lines.clear();
    out.console.lines.clear();
    out.failure = nullptr;
    try {
        st.NMU = NMU;
        st.XMU = lay.XMU;
        st.WT = lay.WT;
        st.WSC = lay.scaled.WSC;
        st.MTERM = MTERM;
        const double F = lay.F;
        for (int j = 1; j <= NMU; ++j)
            for (int i = 1; i <= NMU; ++i) {
                const int p = phase::cosine_pair(std::min(i, j), std::max(i, j));
                st.S(i, j) = lay.P.R(p)(MTERM) / (1.0 - F) * (lay.reflection_peak ? lay.RF(i, j) : 1.0);
                st.T(i, j) = lay.P.T(p)(MTERM) / (1.0 - F) * (lay.reflection_peak ? 1.0 : lay.RF(i, j));
            }
        db::TermRecord& record = out.record;
        record.W = lay.W;
        record.TAU = lay.TAU;
        single_scattering(st.S, st.T, st.XMU, st.WSC, record.TAU, record.SS, record.TS);
        if (st.extra) {
            extra_term_matrices(lay_extra, MTERM, st, *st.extra);
            extra_single_scattering(*st.extra, st.WSC, record.TAU, *out.extra);
        }

        start_and_double(st, starting_layer(MTERM, lay.scaled.TAUP, lay.scaled.NDOUB, lay.accurate, lay.reflection_peak),
                         {out.single_out, out.console});
        record.S = st.S;
        record.T = st.T;
        if (st.extra) extra_layer_rows(*st.extra, *out.extra);
        return true;
    } catch (...) {
        out.failure = std::current_exception();
        return false;
    }
}

// A term in its turn: what it reported, then its record, or the stop that
// ended it.
void write_term(const TermResult& term, db::Writer& db, const Reports& reports) {
    for (const std::string& line : term.single_out.lines) reports.single_out.put_line(line);
    for (const std::string& line : term.console.lines) reports.console.put_line(line);
    if (term.failure) std::rethrow_exception(term.failure);
    if (term.extra)
        db.put_term(term.record, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')", *term.extra);
    else
        db.put_term(term.record, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
}

}  // namespace

double DOUBLE(double TAUREQ, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
              const Reports& reports, bool accurate) {
    const auto work = std::make_unique<LayerDoubling>();
    return DOUBLE(TAUREQ, layer, tables, db, reports, *work, accurate);
}

double DOUBLE(double TAUREQ, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
              const Reports& reports, LayerDoubling& work, bool accurate) {
    RT_CHECK_GE(layer.NCOEF, 1, "DOUBLE");
    RT_CHECK_LE(layer.NCOEF, MAXTERMS, "DOUBLE");
    RT_CHECK_LE(static_cast<std::size_t>(layer.NCOEF), work.terms.size(), "DOUBLE: more terms than started for");
    RT_CHECK(TAUREQ > 0.0 && std::isfinite(TAUREQ), "DOUBLE called with optical depth " + std::to_string(TAUREQ));

    // The extra directions of the database, when it has them.
    if (db.extra.is_open() && db.extra.cosines() != work.extra_cosines) work.set_extra_directions(db.extra.cosines());
    // The quadrature and the azimuth mean in the first worker's state, which
    // every term sets afresh.
    DoublingState& st = work.states[0];
    st.NMU = NMU;
    GAULEG(0.0, 1.0, st.XMU, st.WT, 11);
    text::write(reports.single_out, "('0')");

    const double W = layer.WLAYER;
    if (W == 0.0) {
        write_non_scattering(TAUREQ, layer, db, reports);
        return 0.0;
    }
    const double F_GRID = phase::PHASD(layer.PFUNC, tables);
    // The layer program refuses such a phase function before any record.
    RT_CHECK(F_GRID < 1.0 && std::isfinite(F_GRID),
             "DOUBLE called for a phase function with scatter fraction " + std::to_string(F_GRID));
    // A back-peaked phase function's F is the angle grid's error: the layer
    // is not scaled, and the renormalisation closes its budget.
    const double F = phase::forward_peak(F_GRID, layer.PFUNC);
    // A phase function that lacks a forward peak (F beyond the quadrature's
    // error): the records describe the layer that is doubled, with the phase
    // function P / (1 - F) of mean 1, the albedo w' and the depth tau', so
    // that the adding program's direct beam carries the peak and its
    // single-scattering corrections remove exactly the single scattering
    // that S and T hold. A complete phase function keeps its own P, W, tau.
    const bool scaled_records = std::fabs(F) > phase::F_QUADRATURE;
    const double P_SCALE = scaled_records ? 1.0 - F : 1.0;
    PhaseTable P;
    for (int k = 1; k <= NANG; ++k) P(k) = layer.PFUNC(k) / P_SCALE;
    const bool reflection_peak = phase::back_peaked(layer.PFUNC);

    // A forward peak the 11 cosines cannot hold is cut off as well: the
    // smooth remainder of P is doubled, with the layer scaled by the whole
    // fraction of forward scattering taken as unscattered light. The phase
    // record keeps P, and with it the layer it belongs to, so that the
    // adding program scatters the sunlight once through the whole peak.
    const phase::PeakTruncation cut =
        reflection_peak ? phase::PeakTruncation{0.0, P} : phase::truncate_forward_peak(P);
    const double F_RECORDS = scaled_records ? F : 0.0;
    const double F_DOUBLED = cut.f > 0.0 ? F_RECORDS + cut.f * (1.0 - F_RECORDS) : F;
    const ScaledLayer scaled = delta_scale(F_DOUBLED, W, TAUREQ);
    st.WSC = scaled.WSC;
    const bool scaled_terms = scaled_records || cut.f > 0.0;
    if (cut.f > 0.0) {
        const ScaledLayer untruncated = delta_scale(F_RECORDS, W, TAUREQ);
        const db::PeakCut record{cut.f, untruncated.WSC, untruncated.TAUP};
        db.put_phase(P, "(I4, '  P')", &record);
    } else {
        db.put_phase(P, "(I4, '  P')");
    }

    DoublingLayer& lay = work.layer;
    lay.XMU = st.XMU;
    lay.WT = st.WT;
    // The truncated remainder has mean 1: nothing more is scaled away from it.
    const double F_PHASE = cut.f > 0.0 ? 0.0 : F;
    phase_matrices(cut.f > 0.0 ? cut.P : layer.PFUNC, layer.NCOEF, tables, work);
    term_matrices(lay.P, 1, st.S, st.T);

    // Renormalisation factors from the azimuth mean, applied to every term,
    // in the geometry that holds the sharper peak: the 11 cosines miss most
    // of the normalisation on its diagonal (the forward peak of transmission,
    // the backward peak of reflection). Thick layers and the accurate mode
    // close the budget to rounding, since doubling near the conservative
    // limit amplifies what is left.
    const double TOL = to_rounding(scaled.TAUP, accurate) ? phase::RENORM_TOLERANCE_TIGHT : phase::RENORM_TOLERANCE;
    st.MTERM = 1;
    Matrix11 RF;
    int ITER = 0;
    phase::RENORMG(11, st.XMU, st.WT, reflection_peak ? st.T : st.S, reflection_peak ? st.S : st.T, 1.0 - F_PHASE,
                   RF, ITER, reports.single_out, TOL);
    phase::report_renormalization(RF, ITER, reports.single_out);

    if (work.extra.dirs.extra() > 0)
        extra_phase_matrices(layer.NCOEF, cut.f > 0.0 ? cut.P : layer.PFUNC, tables, F_PHASE, RF, reflection_peak,
                             st.WT, work.extra);
    lay.F = F_PHASE;
    lay.scaled = scaled;
    lay.RF = RF;
    lay.W = scaled_terms ? scaled.WSC : W;
    lay.TAU = scaled_terms ? scaled.TAUP : TAUREQ;
    lay.accurate = accurate;
    lay.reflection_peak = reflection_peak;
    work.pool.ordered(
        layer.NCOEF,
        [&](int w, int MTERM) {
            return double_term(lay, work.extra, MTERM, work.states[static_cast<std::size_t>(w)],
                               work.terms[static_cast<std::size_t>(MTERM - 1)]);
        },
        [&](int MTERM) { write_term(work.terms[static_cast<std::size_t>(MTERM - 1)], db, reports); });
    return cut.f;
}

}  // namespace rt::doubling
