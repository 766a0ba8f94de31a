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

struct LayerFluxes {
    double reflected = 0;    // upward flux at the top per unit incident flux
    double transmitted = 0;  // direct and diffuse flux at the bottom per unit incident flux
};

// chi(l): the Legendre moment l of the phase function (chi(0) = 1), for
// l = 0 .. 2N. W: single-scattering albedo; tau: optical depth; incidence
// at the cosine mu0 (a node of zero weight beside the N unless it is 0.5);
// a black ground.
LayerFluxes many_cosine_fluxes(const std::function<double(int)>& chi, double W, double tau, int N,
                               double mu0 = 0.5);

}  // namespace rt::testing
