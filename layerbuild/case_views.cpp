#include "layerbuild/case_views.hpp"

#include "database/solar_angles.hpp"

namespace rt::layerbuild {

std::vector<double> view_angles(const CaseVariables& v) {
    std::vector<double> angles;
    for (int k = 1; k <= NVIEWS; ++k)
        if (v.EMISANG(k) != NO_VIEW) angles.push_back(v.EMISANG(k));
    return angles;
}

// Formed as the suns' cosines are, so that a view along a sun's angle is
// that sun's direction.
std::vector<double> view_cosines(const CaseVariables& v) {
    std::vector<double> cosines;
    for (double e : view_angles(v)) cosines.push_back(db::solar_cosine(e));
    return cosines;
}

}  // namespace rt::layerbuild
