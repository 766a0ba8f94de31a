#pragma once
// A converged reference for the fluxes of a homogeneous layer, independent
// of the programs: the azimuth-mean problem on N Gauss cosines per
// hemisphere (N odd, so that 0.5, a sun at 60 degrees, is one of them),
// with the phase function given by its Legendre moments and delta-M
// truncated at 2N of them (so that the Gauss rule integrates the kept
// expansion exactly), a single-scattering layer of tau' 2^-30 doubled 30
// times by solving the multiple-reflection problem with a matrix inverse.
#include <functional>
#include <vector>

namespace rt::testing {

// The N Gauss-Legendre nodes mu (ascending) and weights wt on (0, 1), by
// Newton's method on P_N: independent of the programs' GAULEG.
void gauss(int N, std::vector<double>& mu, std::vector<double>& wt);

struct LayerFluxes {
    double reflected = 0;    // upward flux at the top per unit incident flux
    double transmitted = 0;  // direct and diffuse flux at the bottom per unit incident flux
};

// chi(l): the Legendre moment l of the phase function (chi(0) = 1), for
// l = 0 .. 2N. W: single-scattering albedo; tau: optical depth; incidence
// at the cosine 0.5; a Lambert ground of reflectivity GR below (the
// transmitted flux is the downward flux arriving at it).
LayerFluxes many_cosine_fluxes(const std::function<double(int)>& chi, double W, double tau, int N, double GR = 0.0);

// The intensities per unit solar flux F0 that leave the top upward (up) and
// the bottom downward (down) of the same layer, for the sun at the cosine
// 0.5, at the exit cosines mu_out and the relative azimuths phi (degrees;
// [k][J]): every Fourier term of the delta-M truncated phase function on the
// N cosines, less its single scattering, interpolated to mu_out, plus the
// single scattering of the untruncated phase function P(cos theta) at the
// exact directions, through the truncated layer: its depth, and W / (1 - f W)
// of each unit of it scattered (Nakajima and Tanaka 1988). With N = 11 this
// is delta-M with the exact single scattering on the programs' own 11
// cosines.
struct LayerIntensities {
    std::vector<std::vector<double>> up, down;
};
LayerIntensities many_cosine_intensities(const std::function<double(int)>& chi,
                                         const std::function<double(double)>& P, double W, double tau, int N,
                                         const std::vector<double>& mu_out, const std::vector<double>& phi);

// The albedos of the same layer over a black ground, the sun anywhere in
// its hemisphere. spherical: the reflected flux per unit incident flux
// averaged over the suns, 2 int r(mu0) mu0 dmu0 (term 0 of the truncated
// problem on the N cosines; its single scattering replaced by the exact
// one, as for the intensities, in spherical_exact_ss). geometric: the
// reflection at exact backscattering, 2 int mu^2 rho(mu, mu, pi) dmu, every
// Fourier term less its single scattering plus the exact one.
struct LayerAlbedos {
    double spherical = 0, spherical_exact_ss = 0, geometric = 0;
};
LayerAlbedos many_cosine_albedos(const std::function<double(int)>& chi, const std::function<double(double)>& P,
                                 double W, double tau, int N);

}  // namespace rt::testing
