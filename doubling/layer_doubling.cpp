#include "doubling/layer_doubling.hpp"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>

#include "doubling/doubl.hpp"
#include "doubling/single_scattering.hpp"
#include "doubling/starting_layer.hpp"
#include "doubling/thickness_schedule.hpp"
#include "phase/fourier.hpp"
#include "phase/phasd.hpp"
#include "phase/phasd_check.hpp"
#include "phase/renormg.hpp"
#include "shared/gauss_legendre.hpp"

namespace rt::doubling {

namespace {

// PFR(m), PFT(m) for every term and every pair of cosines, from one Fourier
// decomposition per pair; S and T receive the azimuth means.
void phase_matrices(const CurrentLayer& layer, const phase::AngularTables& tables, DoublingState& st) {
    phase::FourierTerms PR, PT;
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            phase::FOURIER(layer.NCOEF, st.XMU(i), st.XMU(j), layer.PFUNC, tables, PR, PT);
            for (int m = 1; m <= layer.NCOEF; ++m) {
                st.PFR(m)(i, j) = st.PFR(m)(j, i) = PR(m);
                st.PFT(m)(i, j) = st.PFT(m)(j, i) = PT(m);
            }
            st.S(i, j) = st.S(j, i) = PR(1);
            st.T(i, j) = st.T(j, i) = PT(1);
        }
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
    DOUBL(st, IFIRST, reports);
}

void DOUBLE(double TAUREQ, int L, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
            const Reports& reports, bool accurate) {
    const auto st = std::make_unique<DoublingState>();
    DOUBLE(TAUREQ, L, layer, tables, db, reports, *st, accurate);
}

void DOUBLE(double TAUREQ, int /*L*/, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
            const Reports& reports, DoublingState& st, bool accurate) {
    if (layer.NCOEF < 1 || layer.NCOEF > MAXTERMS)
        throw std::logic_error("DOUBLE called with NCOEF = " + std::to_string(layer.NCOEF));
    if (!(TAUREQ > 0.0) || !std::isfinite(TAUREQ))
        throw std::logic_error("DOUBLE called with optical depth " + std::to_string(TAUREQ));

    st.NMU = NMU;
    GAULEG(0.0, 1.0, st.XMU, st.WT, 11);
    text::write(reports.single_out, "('0')");

    const double W = layer.WLAYER;
    if (W == 0.0) {
        write_non_scattering(TAUREQ, layer, db, reports);
        return;
    }
    const double F_GRID = phase::PHASD(layer.PFUNC, tables);
    // The layer program refuses such a phase function before any record.
    if (!(F_GRID < 1.0) || !std::isfinite(F_GRID))
        throw std::logic_error("DOUBLE called for a phase function with scatter fraction " + std::to_string(F_GRID));
    // A back-peaked phase function's F is the angle grid's error: the layer
    // is not scaled, and the renormalisation closes its budget.
    const double F = phase::forward_peak(F_GRID, layer.PFUNC);
    const ScaledLayer scaled = delta_scale(F, W, TAUREQ);
    st.WSC = scaled.WSC;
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
    db.put_phase(P, "(I4, '  P')");

    phase_matrices(layer, tables, st);

    // Renormalisation factors from the azimuth mean, applied to every term,
    // in the geometry that holds the sharper peak: the 11 cosines miss most
    // of the normalisation on its diagonal (the forward peak of transmission,
    // the backward peak of reflection). Thick layers and the accurate mode
    // close the budget to rounding, since doubling near the conservative
    // limit amplifies what is left.
    const bool reflection_peak = phase::back_peaked(layer.PFUNC);
    const double TOL = to_rounding(scaled.TAUP, accurate) ? phase::RENORM_TOLERANCE_TIGHT : phase::RENORM_TOLERANCE;
    st.MTERM = 1;
    Matrix11 RF;
    int ITER = 0;
    phase::RENORMG(11, st.XMU, st.WT, reflection_peak ? st.T : st.S, reflection_peak ? st.S : st.T, 1.0 - F, RF,
                   ITER, reports.single_out, TOL);
    phase::report_renormalization(RF, ITER, reports.single_out);

    db::TermRecord record;
    record.W = scaled_records ? scaled.WSC : W;
    record.TAU = scaled_records ? scaled.TAUP : TAUREQ;
    for (st.MTERM = 1; st.MTERM <= layer.NCOEF; ++st.MTERM) {
        const Matrix11& PFR = st.PFR(st.MTERM);
        const Matrix11& PFT = st.PFT(st.MTERM);
        for (int j = 1; j <= NMU; ++j)
            for (int i = 1; i <= NMU; ++i) {
                st.S(i, j) = PFR(i, j) / (1.0 - F) * (reflection_peak ? RF(i, j) : 1.0);
                st.T(i, j) = PFT(i, j) / (1.0 - F) * (reflection_peak ? 1.0 : RF(i, j));
            }
        single_scattering(st.S, st.T, st.XMU, st.WSC, record.TAU, record.SS, record.TS);

        start_and_double(st, starting_layer(st.MTERM, scaled.TAUP, scaled.NDOUB, accurate, reflection_peak),
                         reports);
        record.S = st.S;
        record.T = st.T;
        db.put_term(record, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
    }
    st.MTERM = layer.NCOEF;
}

}  // namespace rt::doubling
