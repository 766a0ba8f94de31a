// Placeholder until the Lambert ground lands: it is replaced as a whole.
#include "surface/lambert.hpp"

#include <stdexcept>

namespace rt::surface {

void LAMBERT(double, double, db::Writer&) { throw std::logic_error("the Lambert ground is not yet available"); }

}  // namespace rt::surface
