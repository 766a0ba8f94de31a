#include "surface/lambert.hpp"

#include <memory>

#include "numerics/gauss_legendre.hpp"

namespace rt::surface {

void LAMBERT(double GR, double /*TAUTOT*/, db::Writer& db) {
    Cosines XMU, WT;
    GAULEG(0.0, 1.0, XMU, WT, 11);

    PhaseTable P;
    P.fill(1.0);
    db.put_phase(P, "(I4, '  P(Lambert)')");

    // A Lambert reflector has R = GR for every pair of directions and only an
    // azimuth-mean term; in S-function form 4 mu_i mu_j R. Nothing is
    // transmitted, and all of the reflection counts as single scattering.
    db::TermRecord term;
    term.W = GR;
    term.TAU = 0.0;
    // Upper triangle mirrored: the rounding of the product depends on the
    // order of the factors, and the matrix must be exactly symmetric.
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= j; ++i) term.S(i, j) = term.S(j, i) = 4.0 * GR * XMU(i) * XMU(j);
    term.SS = term.S;
    term.T.fill(0.0);
    term.TS = term.T;
    // The extra directions of the database (the true suns, the views) in
    // the same form, over the quadrature and themselves.
    const auto extra = std::make_unique<db::ExtraTermRecord>(db.extra.zero_rows());
    for (int e = 1; e <= extra->NE; ++e) {
        for (int b = 1; b <= NMU + extra->NE; ++b) {
            const double MB = b <= NMU ? XMU(b) : extra->MU(b - NMU);
            extra->S(e, b) = extra->SS(e, b) = 4.0 * GR * extra->MU(e) * MB;
        }
    }
    db.put_term(term, "(I4, '  GR, TAU, SO, T, SSO, T for Lambert')", *extra);
}

}  // namespace rt::surface
