/*
 * Copies the adding run's working state into records that no longer depend on it. The grids are
 * taken once for the run; a case's record is built while the loader, sun, case data and results
 * all still hold that same case. The solver's one-based arrays become flat vectors with the last
 * index running fastest, the layout in which the results file and the case part store them.
 */
#include "results/collect_results.hpp"

#include <fstream>
#include <iterator>

#include "base/stop.hpp"
#include "base/version.hpp"

namespace rt::sky {

namespace {

std::string whole_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw InputError(path, 0, "cannot open the file to keep it with the results");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A title record is blank-padded to 132 characters.
std::string trimmed(const std::string& title) {
    // The length 2 is given because the literal would otherwise end at its zero byte and only
    // blanks would be stripped. A title of nothing but padding becomes an empty string.
    const std::size_t end = title.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : title.substr(0, end + 1);
}

}  // namespace

void begin_results(RunHead& r, const Quadrature& q, const FixedTables& tab, const std::string& case_file_path) {
    r.version = VERSION;
    r.case_file = whole_file(case_file_path);
    r.XMU = q.XMU;
    r.WT = q.WT;
    r.THMU = q.THMU;
    r.PHIDEG = tab.PHIDEG;
}

CaseRecord case_record(const LoaderState& loader, const SolarGeometry& sun, const CaseData& cs, const CaseResults& res) {
    const db::HapkeRecord& hapke = loader.hapke;
    CaseRecord c;
    c.title = trimmed(loader.TITLE);
    c.WAVLMIN = cs.WAVLMIN;
    c.WAVLMAX = cs.WAVLMAX;
    c.GR = cs.GR;
    c.F0 = cs.F0;
    c.MMAX = cs.MMAX;
    c.SPHALB = res.SPHALB;
    c.GEOALB = res.GEOALB;
    c.HAPKE_B0 = hapke.HAPKE_B0;
    c.HAPKE_B = hapke.HAPKE_B;
    c.HAPKE_C = hapke.HAPKE_C;
    c.HAPKE_H = hapke.HAPKE_H;
    // The single scattering takes the ground for a Lambert surface only when
    // the case has no Hapke parameter.
    c.LAMBERT_GROUND = cs.LAMBERT_GROUND && hapke.HAPKE_B0 == 0.0 && hapke.HAPKE_B == 0.0 && hapke.HAPKE_C == 0.0 &&
                       hapke.HAPKE_H == 0.0;
    // The level is the outer loop, though it is the second index of PL: angle k of level L lands
    // at (L - 1) * NANG + k - 1.
    for (int L = 1; L <= cs.NLEV; ++L)
        for (int k = 1; k <= NANG; ++k) c.PHASE.push_back(cs.PL(k, L));
    for (int M = 1; M <= cs.MMAX; ++M)
        for (int i = 1; i <= NMU; ++i)
            for (int j = 1; j <= NMU; ++j) c.TOP_MS.push_back(res.TOP_MS(M)(i, j));
    for (int M = 1; M <= cs.MMAX; ++M)
        for (int i = 1; i <= NMU; ++i) c.TOP_SUN.push_back(res.TOP_SUN(M)(i));
    // Sized beforehand because the loop below stores by computed index, unlike the vectors that
    // grow by push_back.
    c.UP.resize(static_cast<std::size_t>(cs.NLEV) * NAZ * NMU);
    c.DN.resize(c.UP.size());
    for (int I = 1; I <= cs.NLEV; ++I) {
        c.THETA0.push_back(sun.THETA0(I));
        c.TAUC.push_back(cs.TAUC(I));
        c.WL.push_back(cs.WL(I));
        c.TAUL.push_back(cs.TAUL(I));
        c.DFD.push_back(res.DFD(I));
        c.FD.push_back(res.FD(I));
        c.FU.push_back(res.FU(I));
        c.FNET.push_back(res.FNET(I));
        // Left empty when the case has no pressures: the band sums and the case part take an empty
        // vector as that sign.
        if (cs.HAS_PRESSURE) c.PRESSURE.push_back(cs.PRESSURE(I));
        c.TAUCSS.push_back(untruncated_depth_above(cs, I));
        c.WSS.push_back(untruncated_albedo(cs, I));
        c.TAUSS.push_back(untruncated_depth(cs, I));
        for (int J = 1; J <= NAZ; ++J)
            for (int k = 1; k <= NMU; ++k) {
                c.UP[CaseRecord::index(I, J, k)] = res.UPCASE(I)(J, k);
                c.DN[CaseRecord::index(I, J, k)] = res.DNCASE(I)(J, k);
            }
    }
    return c;
}

}  // namespace rt::sky
