#include "surface/hapke.hpp"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "phase/phasd.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/check.hpp"
#include "base/stop.hpp"

namespace rt::surface {

using phase::PI;

namespace {

double grid_angle_degrees(int i) { return std::min(i - 1, 100) * 0.1 + std::max(i - 101, 0) * 1.0; }

}  // namespace

// The H-function takes sqrt(1 - w), and the surge divides by its width.
void check_hapke_ground(double w, const HapkeParameters& p) {
    if (!(w >= 0.0 && w <= 1.0))
        throw stop_message(" The Hapke ground needs a single-scattering albedo GR from 0 to 1; GR = " +
                           std::to_string(w));
    if (!(std::fabs(p.B) < 1.0))
        throw stop_message(" The Hapke lobes need an asymmetry HAPKE_B between -1 and 1 (both excluded); HAPKE_B = " +
                           std::to_string(p.B));
    if (p.B0 != 0.0 && !(p.H >= 0.0))
        throw stop_message(" The Hapke opposition surge needs a width HAPKE_H of 0 or more; HAPKE_H = " +
                           std::to_string(p.H));
}

void hapke_phase_function(const HapkeParameters& p, PhaseTable& PFUNC) {
    const double b = p.B, c = p.C;
    for (int i = 1; i <= NANG; ++i) {
        // Phase angle g is the supplement of the scattering angle.
        const double g = PI - grid_angle_degrees(i) / 57.295779513084;
        const double x = std::cos(g);
        const double P = c * (1.0 - b * b) / std::pow(1.0 + 2.0 * b * x + b * b, 1.5) +
                         (1.0 - c) * (1.0 - b * b) / std::pow(1.0 - 2.0 * b * x + b * b, 1.5);
        // Shadow hiding: without a surge there is nothing to divide by the width.
        const double Bg = p.B0 == 0.0 ? 0.0 : p.B0 / (1.0 + std::tan(g / 2.0) / p.H);
        PFUNC(i) = (1.0 + Bg) * P;
    }
}

void HAPKE(double GR, int /*LG*/, double /*TAUTOT*/, const HapkeParameters& p, CurrentLayer& layer,
           phase::AngularTables& tables, doubling::LayerDoubling& work, db::Writer& db, text::Sink& single_out) {
    check_hapke_ground(GR, p);
    hapke_phase_function(p, layer.PFUNC);
    db.put_phase(layer.PFUNC, "(I4, ' P(Hapke)')");
    DHAPKE(GR, layer, tables, work, db, single_out);
}

void DHAPKE(double w, const CurrentLayer& layer, phase::AngularTables& tables, doubling::LayerDoubling& work,
            db::Writer& db, text::Sink& single_out) {
    doubling::DoublingLayer& lay = work.layer;
    GAULEG(0.0, 1.0, lay.XMU, lay.WT, NMU);
    text::write(single_out, "('0')");
    phase::PHASD(layer.PFUNC, tables);  // builds THETA and CMPHI; F is not needed

    const int NCOEF = layer.NCOEF;
    RT_CHECK_LE(NCOEF, tables.terms, "DHAPKE: Fourier terms beyond those of the angular tables");
    // Reflection coefficients of every term for every pair of cosines.
    work.pool.for_each(phase::NPAIRS, [&](int, int pair) {
        const phase::CosinePair c = phase::cosines_of_pair(pair);
        HAPFOUR(NCOEF, lay.XMU(c.i), lay.XMU(c.j), w, layer.PFUNC, tables, lay.P.R(pair), lay.P.T(pair));
    });
    // The ground transmits nothing: T, TS and TAU are 0.
    db::TermRecord rec;
    rec.W = layer.WLAYER;
    rec.TAU = 0.0;
    // The extra directions of the database (the true suns, the views): the
    // same reflectance for every pair with an extra direction.
    const auto extra = std::make_unique<db::ExtraTermRecord>(db.extra.zero_rows());
    const int NE = extra->NE;
    auto cosine = [&](int d) { return d <= NMU ? lay.XMU(d) : extra->MU(d - NMU); };
    std::vector<phase::FourierTerms> PR(static_cast<std::size_t>(NE * (NMU + NE))), PT(PR.size());
    work.pool.for_each(NE * (NMU + NE), [&](int, int p) {
        const int e = (p - 1) / (NMU + NE) + 1, b = (p - 1) % (NMU + NE) + 1;
        HAPFOUR(NCOEF, extra->MU(e), cosine(b), w, layer.PFUNC, tables, PR[static_cast<std::size_t>(p - 1)],
                PT[static_cast<std::size_t>(p - 1)]);
    });
    for (int m = 1; m <= NCOEF; ++m) {
        doubling::term_matrices(lay.P, m, rec.S, rec.T);
        rec.SS = rec.S;
        rec.T.fill(0.0);
        rec.TS = rec.T;
        for (int e = 1; e <= NE; ++e)
            for (int b = 1; b <= NMU + NE; ++b)
                extra->S(e, b) = extra->SS(e, b) = PR[static_cast<std::size_t>((e - 1) * (NMU + NE) + b - 1)](m);
        db.put_term(rec, "(I4, '  WOTRU, TAU, S, T, SS, TS for Hapke')", *extra);
    }
}

void HAPFOUR(int NCOEF, double XMUA, double XMUB, double w, const PhaseTable& PFUNC,
             const phase::AngularTables& tables, phase::FourierTerms& PR, phase::FourierTerms& PT) {
    PR.fill(0.0);
    PT.fill(0.0);
    const double C = XMUA * XMUB;
    const double SN = std::sqrt(1.0 - XMUB * XMUB) * std::sqrt(1.0 - XMUA * XMUA);
    const double GAMMA = std::sqrt(1.0 - w);
    auto H = [GAMMA](double mu) { return (1.0 + 2.0 * mu) / (1.0 + 2.0 * GAMMA * mu); };
    const double HH = H(XMUA) * H(XMUB);
    const double Q = w * C / (XMUA + XMUB);
    for (int l = 0; l <= 512; ++l) {
        const double WGT = (l == 0 || l == 512) ? 1.0 : (l % 2 == 0 ? 2.0 : 4.0);
        const double TH = std::acos(-C + SN * tables.CMPHI(l, 1));
        // Hapke reflectance w mu_a mu_b / (mu_a + mu_b) [(1 + B) P + H H - 1].
        const double V = (phase::interpolate_phase(PFUNC, tables, TH) + HH - 1.0) * Q * WGT;
        PR(1) += V;
        for (int m = 2; m <= NCOEF; ++m) PR(m) += V * tables.CMPHI(l, m - 1);
    }
    for (int m = 1; m <= NCOEF; ++m) PR(m) = (PR(m) * PI / 512.0 / 3.0) * 2.0 / PI;
    PR(1) = PR(1) * 0.5;
}

}  // namespace rt::surface
