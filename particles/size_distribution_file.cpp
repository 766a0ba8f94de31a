/*
 * Reads a table of particle counts per volume bin and layer, and turns chosen layers of it into
 * radius limits and a smooth size distribution. SIZFIL fills the shared SizeDistribution and has
 * DEFRAD add the bin radii. Later calls sum the bins over a range of file layers: SIZTOT counts
 * particles, while SIZLIM and SIZLIMH find the radius limits and record the outer occupied bins.
 * SIZSPL fits the spline between those bins, so one of the two limit routines must run before it
 * with the same range; SIZVAL then evaluates the fit.
 */
#include "particles/size_distribution_file.hpp"

#include <cmath>

#include "particles/stop_messages.hpp"
#include "base/message_text.hpp"
#include "base/stop.hpp"
#include "numerics/tension_spline.hpp"

namespace rt::particles {

namespace {

// Cuts or pads to exactly 80 characters, so that a line whose trailing blanks are missing still
// compares equal to the 80-character ruler.
std::string first80(const std::string& line) {
    std::string s = line.substr(0, 80);
    s.resize(80, ' ');
    return s;
}

// The bin ruler that stands above the first block of numbers.
const std::string& ruler() {
    static const std::string r = std::string(9, ' ') + "1" + std::string(8, ' ') + "2" + std::string(8, ' ') + "3" +
                                 std::string(8, ' ') + "4" + std::string(8, ' ') + "5" + " " + "6" +
                                 std::string(8, ' ') + "7" + std::string(8, ' ') + "8" + std::string(14, ' ');
    return r;
}

// Searches on for a line holding `key` and reads the integer in the three
// characters after it; false at the end of the file.
bool find_count(text::LineReader& in, const std::string& key, int& value) {
    std::string line;
    while (in.next(line)) {
        // Lines already read are not searched again, so the layer count must stand on an earlier
        // line than the bin count.
        const std::string s = first80(line);
        const auto at = s.find(key);
        if (at == std::string::npos) continue;
        const std::string field = s.substr(at + key.size(), 3);
        std::string digits;
        // Blanks are dropped wherever they stand: ' 12' and '12 ' both give 12, and an empty field
        // gives 0.
        for (char c : field)
            if (c != ' ') digits += c;
        try {
            std::size_t used = 0;
            value = digits.empty() ? 0 : std::stoi(digits, &used);
            // stoi stops at the first character it cannot use; for '1.5' it takes one of three, so
            // the field is refused. The catch below turns this into the reader's own error.
            if (used != digits.size()) throw std::invalid_argument(digits);
        } catch (const std::exception&) {
            throw in.error("'" + field + "' after '" + key + "' is not a whole number");
        }
        return true;
    }
    return false;
}

void skip_lines(text::LineReader& in, int n) {
    std::string line;
    for (int k = 0; k < n; ++k)
        if (!in.next(line)) throw in.error("the file ends inside its blocks of bin values");
}

// One block: NLAYS lines of a layer number and the values of bins first .. last.
void read_block(text::LineReader& in, SizeDistribution& sd, int first, int last) {
    // The position of the line decides the layer L; the layer number on it is read only to get
    // past its field.
    for (int L = 1; L <= sd.NLAYS; ++L) {
        double layer_number = 0;
        double v[12] = {};
        std::vector<text::Target> targets{&layer_number};
        for (int j = first; j <= last; ++j) targets.emplace_back(&v[j - first]);
        if (!text::read(in, "(1X, F4.0, 12E9.2)", targets))
            throw in.error("the file ends inside its blocks of bin values");
        for (int j = first; j <= last; ++j) {
            // Written as a negated test so that a NaN is refused as well.
            if (!(v[j - first] >= 0))
                throw in.error("bin " + std::to_string(j) + " of file layer " + std::to_string(L) + " holds " +
                               number(v[j - first]) + " particles; a number of particles cannot be negative");
            sd.DEN(j, L) = v[j - first];
        }
    }
}

// Both bounds must be layers of the file; a reversed range is an empty sum.
void check_range(const SizeDistribution& sd, const SizeRange& r) {
    if (r.LAYER1 < 1 || r.LAYER1 > sd.NLAYS || r.LAYER2 < 1 || r.LAYER2 > sd.NLAYS)
        throw stop_message(" Layer " + std::to_string(r.LCUR) + " spans file layers " + std::to_string(r.LAYER1) +
                           " to " + std::to_string(r.LAYER2) + ", but size-distribution file " + trimmed(sd.SIZFN) +
                           " has layers 1 to " + std::to_string(sd.NLAYS));
}

// Particles of bin j summed over the current layer's file layers.
double bin_sum(const SizeDistribution& sd, const SizeRange& r, int j) {
    // Stays 0 for a reversed range, as the loop then does not run.
    double sum = 0;
    for (int L = r.LAYER1; L <= r.LAYER2; ++L) sum += sd.DEN(j, L);
    return sum;
}

// JLO/JHI: the outer bins holding at least 1e-4 of the largest; IFIRST/ILAST:
// the outer bins holding any particles.
void limits(SizeDistribution& sd, const double* B, double BMAX, int& JLO, int& JHI) {
    // BMAX must be above zero. For bins 0, 0.00005, 1, 0.5 with BMAX = 1, JLO is 3 but IFIRST is
    // 2: the radius limits leave out the sparse bin, the spline keeps it.
    JLO = JHI = 0;
    sd.IFIRST = sd.ILAST = 0;
    for (int j = 1; j <= sd.NBINS; ++j) {
        if (B[j] / BMAX >= 0.0001) {
            if (JLO == 0) JLO = j;
            JHI = j;
        }
        if (B[j] > 0) {
            if (sd.IFIRST == 0) sd.IFIRST = j;
            sd.ILAST = j;
        }
    }
}

}  // namespace

// Volumes double from bin to bin, so radii grow by the cube root of 2 and bin 4 has twice the
// centre radius of bin 1. The lower edge is 2/3 and the upper edge 4/3 of the centre volume, which
// makes RHI(j) equal to RLO(j + 1). Needs at least one bin.
void DEFRAD(SizeDistribution& sd) {
    const double k = 0.23873241463784325;  // 3 / (4 pi)
    sd.VCEN(1) = 4.1887902E-6;             // bin 1 has centre radius 0.01
    sd.VEDGE(1) = 2.7925268E-6;
    for (int j = 2; j <= sd.NBINS; ++j) {
        sd.VCEN(j) = 2.0 * sd.VCEN(j - 1);
        sd.VEDGE(j) = 2.0 * sd.VEDGE(j - 1);
    }
    sd.VEDGE(sd.NBINS + 1) = 2.0 * sd.VEDGE(sd.NBINS);
    for (int j = 1; j <= sd.NBINS; ++j) {
        sd.RLOGC(j) = std::log10(std::pow(k * sd.VCEN(j), 1.0 / 3.0));
        sd.RLO(j) = std::pow(k * sd.VEDGE(j), 1.0 / 3.0);
        sd.RHI(j) = std::pow(k * sd.VEDGE(j + 1), 1.0 / 3.0);
    }
}

void SIZFIL(const std::string& SIZFN, SizeDistribution& sd, text::Sink& console) {
    if (trimmed(SIZFN).empty()) throw stop_message(" SIZFN is blank, but a layer takes its particles from the size-distribution file");
    // Clears the whole structure, so no counts, limits or spline of an earlier file survive.
    sd = SizeDistribution{};
    sd.SIZFN = SIZFN;
    text::LineReader in(trimmed(SIZFN), "the size-distribution file named by SIZFN");
    if (!find_count(in, "# OF LAYERS=", sd.NLAYS)) {
        text::write(console, "(' # OF LAYERS was not found in file ', A)", {SIZFN});
        throw stop_message("Number of layers not found");
    }
    if (!find_count(in, "# VOL BINS=", sd.NBINS)) {
        text::write(console, "(' # VOL BINS was not found in file ', A)", {SIZFN});
        throw stop_message("Number of volume bins not found");
    }
    // Checked before any block is read, since both counts are used as array bounds.
    if (sd.NLAYS < 0 || sd.NLAYS > MAX_FILE_LAYERS || sd.NBINS < 0 || sd.NBINS > MAX_BINS)
        throw stop_message(" Size-distribution file " + trimmed(SIZFN) + " gives " + std::to_string(sd.NLAYS) +
                           " layers and " + std::to_string(sd.NBINS) + " volume bins; at most " +
                           std::to_string(MAX_FILE_LAYERS) + " layers and " + std::to_string(MAX_BINS) +
                           " bins are supported");
    std::string line;
    for (;;) {
        if (!in.next(line)) throw in.error("the bin ruler line was not found");
        if (first80(line) == ruler()) break;
    }
    skip_lines(in, 1);
    // A file without bins still has its lines of layer numbers; it holds no particles.
    if (sd.NLAYS > 0) {
        // Each block holds up to 12 bins: 30 bins come as 1 to 12, 13 to 24 and 25 to 30, with
        // three lines skipped between blocks. With no bins the upper bound is 0 and only layer
        // numbers are read.
        read_block(in, sd, 1, std::min(sd.NBINS, 12));
        if (sd.NBINS > 12) {
            skip_lines(in, 3);
            read_block(in, sd, 13, std::min(sd.NBINS, 24));
        }
        if (sd.NBINS > 24) {
            skip_lines(in, 3);
            read_block(in, sd, 25, sd.NBINS);
        }
    }
    // The end of the file is accepted in place of the 'end' line; any other text means that the
    // counts do not match the blocks.
    if (in.next(line) && line.substr(0, 3) != "end") {
        text::write(console,
                    "(' File ', A, ' was not read completely.  Read ', /, 1X, A, /, ' when end was expected.  Run "
                    "aborted.')",
                    {SIZFN, first80(line.substr(0, 3))});
        throw stop_message("File length wrong");
    }
    if (sd.NBINS > 0) DEFRAD(sd);
}

double SIZTOT(const SizeDistribution& sd, const SizeRange& r) {
    // Returns before the range check, so a file without bins counts as holding no particles
    // whatever the range.
    if (sd.NBINS <= 0) return 0.0;
    check_range(sd, r);
    double TOT = 0;
    for (int j = 1; j <= sd.NBINS; ++j) TOT += bin_sum(sd, r, j);
    return TOT;
}

void SIZLIM(SizeDistribution& sd, const SizeRange& r, double& RMIN, double& RMAX) {
    check_range(sd, r);
    double B[MAX_BINS + 1] = {};
    double BMAX = 0;
    for (int j = 1; j <= sd.NBINS; ++j) {
        B[j] = bin_sum(sd, r, j);
        BMAX = std::max(BMAX, B[j]);
    }
    // Stops here because limits divides by BMAX.
    if (BMAX == 0)
        throw stop_message(" Layer " + std::to_string(r.LCUR) + " has no particles in size-distribution file " +
                           trimmed(sd.SIZFN));
    int JLO, JHI;
    limits(sd, B, BMAX, JLO, JHI);
    RMIN = sd.RLO(JLO);
    RMAX = sd.RHI(JHI);
}

void SIZLIMH(SizeDistribution& sd, const SizeRange& r, double& RMIN, double& RMAX, double& RPEAK) {
    check_range(sd, r);
    double B[MAX_BINS + 1] = {};
    double BMAX = 0;
    for (int j = 1; j <= sd.NBINS; ++j) {
        const double rc = std::pow(10.0, sd.RLOGC(j));
        // The count is weighted by the squared radius and divided by the bin width, so peak and
        // limits follow the particles' cross-section per unit radius, not their number.
        B[j] = rc * rc * bin_sum(sd, r, j) / (sd.RHI(j) - sd.RLO(j));
        // The strict comparison keeps the smallest of equally high bins as the peak.
        if (B[j] > BMAX) {
            BMAX = B[j];
            sd.JPEAK = j;
        }
    }
    // Unlike SIZLIM, an empty range is reported to the caller by three zero radii.
    if (BMAX == 0) {
        RMIN = RMAX = RPEAK = 0;
        return;
    }
    int JLO, JHI;
    limits(sd, B, BMAX, JLO, JHI);
    RMIN = sd.RLO(JLO);
    RMAX = sd.RHI(JHI);
    RPEAK = std::pow(10.0, sd.RLOGC(sd.JPEAK));
}

void SIZSPL(SizeDistribution& sd, const SizeRange& r) {
    check_range(sd, r);
    sd.NPTS = sd.ILAST - sd.IFIRST + 1;
    // IFIRST is still 0 if no limit routine has found particles since the file was read.
    if (sd.IFIRST < 1 || sd.NPTS < 2)
        throw stop_message(" Layer " + std::to_string(r.LCUR) + ": fewer than two bins of size-distribution file " +
                           trimmed(sd.SIZFN) + " hold particles; the distribution cannot be fitted");
    const int NL = r.LAYER2 - r.LAYER1 + 1;
    for (int k = 1; k <= sd.NPTS; ++k) {
        const int j = sd.IFIRST + k - 1;
        sd.XSPL(k) = sd.RLOGC(j);
        // Mean over the file layers, per unit radius: a sum of 60 over layers 2 to 4 in a bin
        // 0.002 wide gives 60 / 3 / 0.002 = 10000. Empty bins between the outer ones enter as
        // zeros.
        sd.YSPL(k) = bin_sum(sd, r, j) / NL / (sd.RHI(j) - sd.RLO(j));
    }
    // Both end slopes from the data, tension 1; the abscissae ascend by construction.
    int IERR = 0;
    CURV1(sd.NPTS, sd.XSPL.data(), sd.YSPL.data(), 0.0, 0.0, 3, sd.YPP.data(), sd.WK.data(), 1.0, IERR);
}

double SIZVAL(const SizeDistribution& sd, double R) {
    // The abscissa is log10 of the radius, as in the fit, so R must be positive; the tension must
    // equal the 1.0 given to CURV1.
    return CURV2(std::log10(R), sd.NPTS, sd.XSPL.data(), sd.YSPL.data(), sd.YPP.data(), 1.0);
}

}  // namespace rt::particles
