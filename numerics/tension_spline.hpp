#pragma once
// Interpolating spline under tension (Cline's algorithm): pieces of hyperbolic
// functions whose tension factor moves the curve between a cubic spline
// (SIGMA = 0) and the broken line through the points (SIGMA large). Arrays
// are 0-based pointers to N values; the routines keep no state.
namespace rt {

// Fits the spline: fills YPP (N values; WK is N values of scratch). ENDSW
// selects the end slopes: 0 both given, 1 first given, 2 last given, 3 both
// computed from the data. IERR = 0 on success, 1 for N < 2, 2 for abscissae
// that are not strictly increasing.
void CURV1(int N, const double* X, const double* Y, double SLOPE1, double SLOPEN, int ENDSW, double* YPP,
           double* WK, double SIGMA, int& IERR);

// Value at XT of the spline fitted by CURV1 (the end pieces continue outside).
double CURV2(double XT, int N, const double* X, const double* Y, const double* YPP, double SIGMA);

// Weights of an end slope through two or three points at offsets DEL1, DEL2.
void CEEZ(double DEL1, double DEL2, double SIG, double& C1, double& C2, double& C3, int N);

// Diagonal and off-diagonal term of the tridiagonal system for one interval.
void TERMS(double& DIAG, double& SDIAG, double SIG, double DEL);

// sinh(XV) - XV in SHM (MODE -1 or 0) and cosh(XV) - 1 in CHM (MODE 0 or 1),
// without cancellation for small arguments.
void SNHCSH(double& SHM, double& CHM, double XV, int MODE);

// 1-based index I with X(I) <= XT <= X(I+1), clamped to 1 .. N - 1.
int INTRVL(double XT, const double* X, int N);

}  // namespace rt
