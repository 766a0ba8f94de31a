/*
 * Fits a curve under tension and evaluates it at a point. CURV1 turns the points and the two end
 * slopes into one coefficient per node by solving a tridiagonal system, taking its matrix terms
 * from TERMS and slopes not given from CEEZ. CURV2 finds the interval with INTRVL and adds a
 * correction built from the coefficients of its two ends to the straight line between the points.
 * Both derive the working tension from SIGMA, N and the end abscissae, so an evaluation must pass
 * the same values as the fit.
 */
#include "numerics/tension_spline.hpp"

#include <algorithm>
#include <cmath>

namespace rt {

namespace {
// 1-based views of the 0-based arrays, so the code reads like the formulas.
struct In {
    const double* p;
    double operator()(int i) const { return p[i - 1]; }
};
// The const operator still hands out a writable reference, because constness covers the pointer
// and not the values; CURV1 relies on this to fill YPP and WK.
struct Out {
    double* p;
    double& operator()(int i) const { return p[i - 1]; }
};

// MODE -1 leaves c unset, so it must not be read here; ch leaves s unset in the same way.
double sh(double x) {
    double s, c;
    SNHCSH(s, c, x, -1);
    return s;
}
double ch(double x) {
    double s, c;
    SNHCSH(s, c, x, 1);
    return c;
}
}  // namespace

void SNHCSH(double& SHM, double& CHM, double XV, int MODE) {
    const double AX = std::fabs(XV);
    const double XS = XV * XV;
    // The rational forms serve below |x| = 1.15, the exponential ones above.
    const double EX = AX >= 1.15 ? std::exp(AX) : 0.0;
    if (MODE <= 0) {
        if (AX < 1.15) {
            const double P = (((4.50217693381333E-8 * XS + 8.9527854421639E-6) * XS + 0.000872048976791502) * XS +
                              0.043631455698169) * XS + 1.0;
            // The factor XV keeps the sign of the argument, and for tiny XV the result tends to
            // XV^3 / 6 instead of being lost in a difference.
            SHM = XS * XV * P / (6.0 * (1.0 - 0.0063685443017511 * XS));
        } else {
            // Worked out for |XV| and then negated for negative XV, since sinh(x) - x is odd; the
            // cosh branch needs no such step.
            SHM = -(1.0 / EX + AX + AX - EX) / 2.0;
            if (XV < 0.0) SHM = -SHM;
        }
    }
    if (MODE >= 0) {
        if (AX < 1.15) {
            const double Q = (((1.7841956749019E-7 * XS + 2.87277229799044E-5) * XS + 0.00215151519902028) * XS +
                              0.0758181822756256) * XS + 1.0;
            CHM = XS * Q / (2.0 * (1.0 - 0.00751515105679867 * XS));
        } else {
            CHM = (1.0 / EX - 2.0 + EX) / 2.0;
        }
    }
}

// The slope is taken at the point with offset 0. Negative offsets serve the right-hand end. With N
// = 2 C3 is not written, so the caller must leave it out of its sum.
void CEEZ(double DEL1, double DEL2, double SIG, double& C1, double& C2, double& C3, int N) {
    if (N == 2) {
        C1 = -1.0 / DEL1;
        C2 = 1.0 / DEL1;
        return;
    }
    // Slope of the parabola through three points. Offsets 1 and 2 give weights -1.5, 2 and -0.5,
    // which sum to 0, so constant data has zero slope.
    if (SIG == 0.0) {
        const double DEL = DEL2 - DEL1;
        C1 = -(DEL1 + DEL2) / (DEL1 * DEL2);
        C2 = DEL2 / (DEL1 * DEL);
        C3 = -DEL1 / (DEL2 * DEL);
        return;
    }
    const double E1 = ch(SIG * DEL1);
    const double E2 = ch(SIG * DEL2);
    const double DP = SIG * (DEL2 + DEL1) / 2.0;
    const double DM = SIG * (DEL2 - DEL1) / 2.0;
    const double SP = sh(DP) + DP;  // sinh(DP)
    const double SM = sh(DM) + DM;  // sinh(DM)
    // 2 SP SM equals E2 - E1 written as a product, which avoids the subtraction and makes the
    // three weights sum to zero here too.
    const double DENOM = E1 * (DEL2 - DEL1) - 2.0 * DEL1 * SP * SM;
    C1 = 2.0 * SP * SM / DENOM;
    C2 = -E2 / DENOM;
    C3 = E1 / DENOM;
}

void TERMS(double& DIAG, double& SDIAG, double SIG, double DEL) {
    // The limit of the general form as SIG goes to 0, kept apart because F would divide by zero.
    if (SIG == 0.0) {
        DIAG = DEL / 3.0;
        SDIAG = DEL / 6.0;
        return;
    }
    const double XV = SIG * DEL;
    double SHM, CHM;
    SNHCSH(SHM, CHM, XV, 0);
    const double F = DEL / ((SHM + XV) * XV * XV);
    DIAG = (XV * CHM - SHM) * F;
    SDIAG = F * SHM;
}

int INTRVL(double XT, const double* Xp, int N) {
    const In X{Xp};
    if (!(XT > X(2))) return 1;  // also for a NaN argument, which has no interval
    if (XT >= X(N - 1)) return N - 1;
    // The loop keeps X(IL) < XT < X(IH), and each pass returns or narrows the bracket. For nodes
    // 0, 1, 2, 3, 4 and XT = 2.5 the first guess is 2 + 2 * 1.5 / 2, cut to 3, and X(3) = 2 <= 2.5
    // <= X(4) = 3 ends the search.
    int IL = 2, IH = N - 1;
    for (;;) {
        // The interpolated guess can round up to IH when XT lies just below a
        // node; IH itself would repeat the state for ever, so stay below it.
        const int I = std::min(IL + static_cast<int>((IH - IL) * (XT - X(IL)) / (X(IH) - X(IL))), IH - 1);
        if (XT < X(I)) {
            IH = I;
        } else if (XT <= X(I + 1)) {
            return I;
        } else {
            IL = I + 1;
        }
    }
}

void CURV1(int N, const double* Xp, const double* Yp, double SLOPE1, double SLOPEN, int ENDSW, double* YPPp,
           double* WKp, double SIGMA, int& IERR) {
    const In X{Xp}, Y{Yp};
    const Out YPP{YPPp}, WK{WKp};
    IERR = 0;
    if (N < 2) {
        IERR = 1;
        return;
    }
    if (X(N) <= X(1)) {
        IERR = 2;
        return;
    }
    // Tension per mean interval.
    const double SIGMAP = std::fabs(SIGMA) * (N - 1) / (X(N) - X(1));
    double C1 = 0, C2 = 0, C3 = 0;

    double S1 = SLOPE1;
    if (ENDSW >= 2) {
        const double D1 = X(2) - X(1);
        // For N = 2 this offset only has to pass the test below; CEEZ does not use it.
        double D2 = 2.0 * D1;
        if (N > 2) D2 = X(3) - X(1);
        if (D1 <= 0.0 || D2 <= D1) {
            IERR = 2;
            return;
        }
        CEEZ(D1, D2, SIGMAP, C1, C2, C3, N);
        S1 = C1 * Y(1) + C2 * Y(2);
        if (N > 2) S1 += C3 * Y(3);
    }
    double SN = SLOPEN;
    if (ENDSW == 1 || ENDSW == 3) {
        const double DN = X(N) - X(N - 1);
        double DNM = 2.0 * DN;
        if (N > 2) DNM = X(N) - X(N - 2);
        if (DN <= 0.0 || DNM <= DN) {
            IERR = 2;
            return;
        }
        CEEZ(-DN, -DNM, SIGMAP, C1, C2, C3, N);
        SN = C1 * Y(N) + C2 * Y(N - 1);
        if (N > 2) SN += C3 * Y(N - 2);
    }

    // Forward elimination of the tridiagonal system for the second-derivative-like coefficients.
    double H = X(2) - X(1);
    if (H <= 0.0) {
        IERR = 2;
        return;
    }
    double DX1 = (Y(2) - Y(1)) / H;
    double DIAG1, SDIAG1;
    TERMS(DIAG1, SDIAG1, SIGMAP, H);
    YPP(1) = (DX1 - S1) / DIAG1;
    WK(1) = SDIAG1 / DIAG1;
    // Each interior row makes the slope continuous at node i. Spacing is checked as the sweep
    // reaches it, so a return with IERR = 2 can leave YPP and WK partly filled.
    for (int i = 2; i <= N - 1; ++i) {
        H = X(i + 1) - X(i);
        if (H <= 0.0) {
            IERR = 2;
            return;
        }
        const double DX2 = (Y(i + 1) - Y(i)) / H;
        double DIAG2, SDIAG2;
        TERMS(DIAG2, SDIAG2, SIGMAP, H);
        const double DIAG = DIAG1 + DIAG2 - SDIAG1 * WK(i - 1);
        YPP(i) = (DX2 - DX1 - SDIAG1 * YPP(i - 1)) / DIAG;
        WK(i) = SDIAG2 / DIAG;
        DX1 = DX2;
        DIAG1 = DIAG2;
        SDIAG1 = SDIAG2;
    }
    const double DIAG = DIAG1 - SDIAG1 * WK(N - 1);
    YPP(N) = (SN - DX1 - SDIAG1 * YPP(N - 1)) / DIAG;
    // Back substitution.
    for (int i = N - 1; i >= 1; --i) YPP(i) = YPP(i) - WK(i) * YPP(i + 1);
}

double CURV2(double XT, int N, const double* Xp, const double* Yp, const double* YPPp, double SIGMA) {
    const In X{Xp}, Y{Yp}, YPP{YPPp};
    const double SIGMAP = std::fabs(SIGMA) * (N - 1) / (X(N) - X(1));
    const int IM = INTRVL(XT, Xp, N);
    const int I = IM + 1;
    const double D1 = XT - X(IM);
    const double D2 = X(I) - XT;
    const double DS = X(I) - X(IM);
    const double SUM = (D2 * Y(IM) + D1 * Y(I)) / DS;
    // The cubic case must leave here, as the general form divides by SIGMAP squared.
    if (SIGMAP == 0.0) return SUM - D1 * D2 * ((D2 + DS) * YPP(IM) + (D1 + DS) * YPP(I)) / (6.0 * DS);
    // The arrangement avoids the cancellation of sinh(s d)/sinh(s DS) - d/DS.
    const double S1 = sh(SIGMAP * D1);
    const double S2 = sh(SIGMAP * D2);
    const double SS = sh(SIGMAP * DS);
    const double T1 = sh(SIGMAP * D1 / 2.0);
    const double T2 = sh(SIGMAP * D2 / 2.0);
    const double E1 = ch(SIGMAP * (D1 + DS) / 2.0);
    const double E2 = ch(SIGMAP * (D2 + DS) / 2.0);
    // The bracket multiplied by D1 is SS - S1, expanded through half-angle products. At either
    // node the whole correction vanishes, so the curve passes through the point.
    return SUM + (YPP(I) * (S1 * D2 - D1 * (2.0 * (E1 + 1.0) * T2 + SIGMAP * E1 * D2)) +
                  YPP(IM) * (S2 * D1 - D2 * (2.0 * (E2 + 1.0) * T1 + SIGMAP * E2 * D1))) /
                     (SIGMAP * SIGMAP * DS * (SS + SIGMAP * DS));
}

}  // namespace rt
