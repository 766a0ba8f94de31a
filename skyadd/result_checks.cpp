/*
 * Screens one finished case before its numbers reach the band sums and the results file. The
 * intensities, fluxes and albedos are tested in turn, and the first bad value throws a stop that
 * names the case and quantity, so later ones go unreported. Nothing in the record is changed.
 */
#include "skyadd/result_checks.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/message_text.hpp"
#include "base/stop.hpp"

namespace rt::sky {

namespace {

// Rounding in sums of terms of both signs: relative to the largest value.
constexpr double ROUNDING = 1e-9;

struct Where {
    int case_number, title_record;
    std::string text() const {
        return "case " + std::to_string(case_number) + " (title record " + std::to_string(title_record) +
               " of TAPE10I.DAT)";
    }
};

[[noreturn]] void refuse(const Where& w, const std::string& what) {
    throw stop_message(" The results of " + w.text() + " are impossible: " + what +
                       ". The layer database holds records that no atmosphere gives; run layerbuild again.");
}

// A NaN compares false inside std::max and is passed over, so the scale comes from the other
// values; an empty vector gives 0.
double largest(const std::vector<double>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
}

// Values per level (index I - 1) or per level, azimuth and direction.
void check_values(const Where& w, const char* name, const std::vector<double>& v, bool non_negative,
                  std::size_t per_level) {
    // The tolerance scales with the profile: a largest flux of 500 allows values down to -5e-7.
    const double floor = -ROUNDING * largest(v);
    for (std::size_t k = 0; k < v.size(); ++k) {
        const bool bad = !std::isfinite(v[k]) || (non_negative && v[k] < floor);
        if (!bad) continue;
        // Integer division drops azimuth and direction: with per_level = 1, k = 4 is level 5.
        refuse(w, std::string(name) + " at level " + std::to_string(k / per_level + 1) + " is " + number(v[k]) +
                      (std::isfinite(v[k]) ? ", below zero beyond rounding" : ""));
    }
}

}  // namespace

void check_case_results(const CaseRecord& c, int case_number, int title_record) {
    const Where w{case_number, title_record};
    const std::size_t directions = static_cast<std::size_t>(NAZ) * NMU;
    check_values(w, "the upward intensity", c.UP, false, directions);
    check_values(w, "the downward intensity", c.DN, false, directions);
    check_values(w, "the direct flux", c.DFD, true, 1);
    check_values(w, "the diffuse downward flux", c.FD, true, 1);
    check_values(w, "the upward flux", c.FU, true, 1);
    check_values(w, "the net flux", c.FNET, false, 1);
    // The finiteness test is needed because a NaN would pass both range comparisons.
    if (!std::isfinite(c.SPHALB) || c.SPHALB < -ROUNDING || c.SPHALB > 1.0 + 1e-6)
        refuse(w, "the spherical albedo is " + number(c.SPHALB) + ", outside [0, 1]");
    if (!std::isfinite(c.GEOALB)) refuse(w, "the geometric albedo is " + number(c.GEOALB));
}

}  // namespace rt::sky
