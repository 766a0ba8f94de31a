#include "doubling/single_scattering.hpp"

#include <cmath>

#include "doubling/exxp.hpp"

namespace rt::doubling {

void single_scattering(const Matrix11& S, const Matrix11& T, const Cosines& XMU, double WSC, double TAU,
                       Matrix11& SS, Matrix11& TS) {
    // Upper triangle, mirrored, so that both matrices are exactly symmetric.
    for (int i = 1; i <= NMU; ++i)
        for (int j = i; j <= NMU; ++j) {
            const double MI = XMU(i), MJ = XMU(j);
            const double SUM = 1.0 / MI + 1.0 / MJ;
            SS(i, j) = WSC * S(i, j) / SUM * (1.0 - std::exp(-SUM * TAU));
            if (i == j)
                TS(i, i) = WSC * T(i, i) * TAU * std::exp(-TAU / MI);
            else  // the second exponential is guarded, the first is not
                TS(i, j) = WSC * T(i, j) * MI * MJ / (MI - MJ) * (std::exp(-TAU / MI) - EXXP(-TAU / MJ));
            SS(j, i) = SS(i, j);
            TS(j, i) = TS(i, j);
        }
}

}  // namespace rt::doubling
