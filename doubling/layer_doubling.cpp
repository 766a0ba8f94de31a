// Placeholder until the doubling engine lands: it is replaced as a whole.
#include "doubling/layer_doubling.hpp"

#include <stdexcept>

namespace rt::doubling {

void DOUBLE(double, int, const CurrentLayer&, phase::AngularTables&, db::Writer&, const Reports&) {
    throw std::logic_error("the doubling engine is not yet available");
}

}  // namespace rt::doubling
