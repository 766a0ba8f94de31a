/*
 * Condenses cases into band records through a running tally of F0-weighted albedo sums, and looks
 * up cases and bands held in memory. Closing a tally also empties it, so the same one can gather
 * the next band.
 */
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

void BandTally::add(const CaseRecord& c) {
    SPHSUM_ += c.F0 * c.SPHALB;
    GEOSUM_ += c.F0 * c.GEOALB;
    F0SUM_ += c.F0;
    WAVLMIN_ = c.WAVLMIN;
    WAVLMAX_ = c.WAVLMAX;
    ++count_;
}

BandRecord BandTally::close(int cases_added) {
    RT_CHECK_GE(count_, 1, "close_band: a band without cases");
    BandRecord band;
    // With 7 cases added and 3 of them in the tally, the band starts at case 7 - 3 + 1 = 5.
    band.first_case = cases_added - count_ + 1;
    band.case_count = count_;
    band.WAVLMIN = WAVLMIN_;
    band.WAVLMAX = WAVLMAX_;
    band.SPH = SPHSUM_ / F0SUM_;
    band.GEOM = GEOSUM_ / F0SUM_;
    // F0SUM_ cancels, so this is SPH / GEOM apart from rounding.
    band.PHASE_INTEGRAL = SPHSUM_ / GEOSUM_;
    *this = BandTally{};
    return band;
}

void close_band(RunResults& r) {
    // Bands follow without gaps: after one with first_case 5 and case_count 3, the next starts at
    // 8.
    const int first = r.bands.empty() ? 1 : r.bands.back().first_case + r.bands.back().case_count;
    BandTally tally;
    for (int c = first; c <= static_cast<int>(r.cases.size()); ++c) tally.add(r.cases[static_cast<std::size_t>(c - 1)]);
    r.bands.push_back(tally.close(static_cast<int>(r.cases.size())));
}

}  // namespace rt::sky
