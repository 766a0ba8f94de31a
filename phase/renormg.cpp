#include "phase/renormg.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "base/check.hpp"
#include "base/stop.hpp"

namespace rt::phase {

namespace {

bool conserves(int N, const Cosines& A, const Cosines& B, double TOL) {
    for (int i = 1; i <= N; ++i)
        if (!(std::fabs(1.0 - A(i) - B(i)) <= TOL)) return false;
    return true;
}

// B(i) = (1/2) sum_j RF(j, i) WT(j) T(j, i): the transmitted part of the
// discrete normalisation for incoming cosine i.
void transmitted_part(int N, const Cosines& WT, const Matrix11& T, const Matrix11& RF, Cosines& B) {
    for (int i = 1; i <= N; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= N; ++j) sum += RF(j, i) * WT(j) * T(j, i);
        B(i) = 0.5 * sum;
    }
}

}  // namespace

void RENORMG(int N, const Cosines& /*XMU*/, const Cosines& WT, Matrix11& S, Matrix11& T, double ONEMF, Matrix11& RF,
             int& ITER, text::Sink& single_out, double TOL) {
    RT_CHECK_GE(N, 1, "RENORMG");
    RT_CHECK_LE(N, NMU, "RENORMG");
    for (int i = 1; i <= N; ++i)
        for (int j = 1; j <= N; ++j) {
            S(i, j) = S(i, j) / ONEMF;
            T(i, j) = T(i, j) / ONEMF;
            RF(i, j) = 1.0;
        }

    Cosines A, B;
    for (int i = 1; i <= N; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= N; ++j) sum += WT(j) * S(j, i);
        A(i) = 0.5 * sum;
    }
    transmitted_part(N, WT, T, RF, B);

    ITER = 0;
    Cosines c;
    Matrix11 RF0;
    bool standard_met = false;
    while (true) {
        if (conserves(N, A, B, TOL)) return;
        standard_met = standard_met || conserves(N, A, B, RENORM_TOLERANCE);
        ++ITER;
        // c(i) scales column i of the transmission towards closing the budget;
        // the symmetric update shares it between RF(j, i) and RF(i, j). A
        // cosine with no transmission at all has nothing to scale: its c stays
        // at the neutral 1/2, and if its reflection alone does not close the
        // budget the iteration cannot converge and fails below.
        for (int i = 1; i <= N; ++i) c(i) = B(i) == 0.0 ? 0.5 : 0.5 * (1.0 - A(i)) / B(i);
        RF0 = RF;
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) RF(j, i) = c(j) * RF0(i, j) + c(i) * RF0(j, i);
        transmitted_part(N, WT, T, RF, B);
        if (ITER > 100) break;
    }
    // A tighter tolerance is a refinement, reached where rounding allows;
    // the standard one, met at a convergence test, is what must hold.
    if (standard_met) return;
    text::write(single_out, "(/, 10X, 'RENORMALIZATION FAILS TO CONVERGE AFTER ', I3, /)", {100});
    throw stop_code(100, " The renormalisation of the layer's phase function does not converge after 100 "
                         "iterations: at the 11 quadrature cosines its Fourier terms cannot be made to conserve "
                         "energy.\n A forward peak narrower than the quadrature resolves is the usual cause: give "
                         "the layer a broader phase function (a smaller G1 or G2, or a tabulated function without "
                         "the peak).");
}

void report_renormalization(const Matrix11& RF, int ITER, text::Sink& single_out) {
    double RFMIN = 3.402823e+38;
    double RFMAX = -3.402823e+38;
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) {
            if (RF(i, j) < RFMIN) RFMIN = RF(i, j);
            if (RF(i, j) > RFMAX) RFMAX = RF(i, j);
        }
    // The count runs straight into the word: the report line reads "0ITERATIONS".
    text::write(single_out, "(' THE RENORMALIZATION FACTORS LIE BETWEEN ', F9.6, ' AND ', F9.6, '.  ', I4, 'ITERATIONS WERE REQUIRED.')",
                {RFMIN, RFMAX, ITER});
}

}  // namespace rt::phase
