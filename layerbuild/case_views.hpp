#pragma once
// The viewing directions a case asks for (EMISANG): the entries that hold an
// emission angle, in the order of their index. layerbuild carries their
// cosines as extra directions after the run's suns.
#include <vector>

#include "layerbuild/case_variables.hpp"

namespace rt::layerbuild {

// The emission angles in degrees (0 <= e < 90 once checked).
std::vector<double> view_angles(const CaseVariables& v);

// Their cosines, as the extra directions carry them.
std::vector<double> view_cosines(const CaseVariables& v);

}  // namespace rt::layerbuild
