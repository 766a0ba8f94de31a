#pragma once
// Size-distribution files: numbers of particles in up to 36 volume bins whose
// volumes double from bin to bin, for a set of structure layers, as written
// by a microphysics model. The tables of the last file read serve the
// particle optics of the current layer: its total number, its radius limits
// and a spline under tension of its number per unit radius in log radius.
#include <string>

#include "numerics/fixed_array.hpp"
#include "text/text_layout.hpp"

namespace rt::particles {

inline constexpr int MAX_FILE_LAYERS = 50;
inline constexpr int MAX_BINS = 36;

// The structure layers that the current model layer LCUR spans.
struct SizeRange {
    int LCUR = 0;
    int LAYER1 = 0;
    int LAYER2 = 0;
};

struct SizeDistribution {
    std::string SIZFN;  // file of the last read
    int NLAYS = 0;
    int NBINS = 0;
    Mat<double, 39, MAX_FILE_LAYERS> DEN{};  // particles in bin j of file layer L
    Vec<double, 42> VCEN{}, VEDGE{};          // centre and lower-edge volumes
    Vec<double, 41> RLOGC{}, RLO{}, RHI{};    // log10 centre radius, edge radii
    Vec<double, 41> XSPL{}, YSPL{}, YPP{}, WK{};
    int NPTS = 0;
    int IFIRST = 0, ILAST = 0, JPEAK = 0;
};

// Reads the file SIZFN and builds the bin volumes and radii.
void SIZFIL(const std::string& SIZFN, SizeDistribution& sd, text::Sink& console);
// Bin volumes and radii for sd.NBINS bins.
void DEFRAD(SizeDistribution& sd);
// Total number of particles of the current layer.
double SIZTOT(const SizeDistribution& sd, const SizeRange& r);
// Radius limits of the bins holding at least 1e-4 of the largest bin.
void SIZLIM(SizeDistribution& sd, const SizeRange& r, double& RMIN, double& RMAX);
// The same, weighted by r^2 per unit radius (cross-section), and the peak radius.
void SIZLIMH(SizeDistribution& sd, const SizeRange& r, double& RMIN, double& RMAX, double& RPEAK);
// Fits the spline to the layer-mean number per unit radius over IFIRST .. ILAST.
void SIZSPL(SizeDistribution& sd, const SizeRange& r);
// The fitted distribution at radius R.
double SIZVAL(const SizeDistribution& sd, double R);

}  // namespace rt::particles
