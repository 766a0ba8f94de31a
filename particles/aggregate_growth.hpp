#pragma once
// Growth of a fractal aggregate from its monomer by successive doublings of
// the monomer number: the first stage of AGG_MAKE_271. The monomer is solved
// with Lorenz-Mie theory (MIEHISS_271); each doubling of a cluster of N
// monomers into 2N applies an amplitude factor and the pair's structure
// factor to the phase function, and a monomer count between two powers of
// two is reached by extrapolating linearly in log2 of the monomer number.
// The absorption follows from fits in the monomer's efficiencies.
#include "particles/aggregate_quadrature.hpp"
#include "particles/miehiss_271.hpp"
#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

// Work storage of AGG_MAKE_271 (about 160 kB, owned by the caller).
struct AggMake271Work {
    Miehiss271Work mie;
    AggregateAngles angles;
    PhaseTable PM{};     // phase function of the grown aggregate times its scattering efficiency
    PhaseTable PSAVE{};  // PM one doubling before the last, for the extrapolation
    PhaseTable POL{}, P33{}, P34{};  // the monomer's polarisation elements
};

// The aggregate after the growth.
struct AggregateGrowth {
    int NM = 0;               // monomers
    double x = 0, n = 0, k = 0;  // monomer size parameter, refractive index n - i k
    double QS1 = 0, QA1 = 0;  // the monomer's scattering and absorption efficiencies
    int ND = 0;               // doublings, trunc(log2(1.00001 NM))
    bool NONPOW = false;      // NM is not 2^ND, so the last doubling is extrapolated to NM
    double QSAGG = 0;         // scattering efficiency per pi r^2 NM^(2/3) before the corrections
    double QAAGG = 0;         // absorption efficiency per pi r^2 NM^(2/3)
};

// Solves the monomer (x = XMON, index AMU1 - i AMU2) into work.POL, work.P33
// and work.PM = QS1 times its phase function, and grows PM to NMON monomers.
// Requires NMON >= 1, XMON > 0 and AMU1 > 0.
AggregateGrowth grow_aggregate(int NMON, double XMON, double AMU1, double AMU2, AggMake271Work& work,
                               text::Sink& console);

}  // namespace rt::particles
