#include "results/run_results.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/check.hpp"

namespace rt::sky {

int RunResults::max_levels() const {
    int n = 0;
    for (const CaseRecord& c : cases) n = std::max(n, c.levels());
    return n;
}

int RunResults::band_of_case(int c) const {
    for (std::size_t b = 0; b < bands.size(); ++b)
        if (c >= bands[b].first_case && c < bands[b].first_case + bands[b].case_count)
            return static_cast<int>(b) + 1;
    return 0;
}

void close_band(RunResults& r) {
    BandRecord band;
    band.first_case = r.bands.empty() ? 1 : r.bands.back().first_case + r.bands.back().case_count;
    band.case_count = static_cast<int>(r.cases.size()) - band.first_case + 1;
    RT_CHECK_GE(band.case_count, 1, "close_band: a band without cases");
    double SPHSUM = 0.0, GEOSUM = 0.0, F0SUM = 0.0;
    for (int c = band.first_case; c < band.first_case + band.case_count; ++c) {
        const CaseRecord& cr = r.cases[static_cast<std::size_t>(c - 1)];
        SPHSUM += cr.F0 * cr.SPHALB;
        GEOSUM += cr.F0 * cr.GEOALB;
        F0SUM += cr.F0;
    }
    const CaseRecord& last = r.cases.back();
    band.WAVLMIN = last.WAVLMIN;
    band.WAVLMAX = last.WAVLMAX;
    band.SPH = SPHSUM / F0SUM;
    band.GEOM = GEOSUM / F0SUM;
    band.PHASE_INTEGRAL = SPHSUM / GEOSUM;
    r.bands.push_back(band);
}

}  // namespace rt::sky
