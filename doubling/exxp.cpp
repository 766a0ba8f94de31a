/*
 * Exponential with its far negative tail cut to zero.
 */
#include "doubling/exxp.hpp"

#include <cmath>

namespace rt::doubling {

// NaN fails the comparison, so it also yields 0.
double EXXP(double X) { return X > -179.0 ? std::exp(X) : 0.0; }

}  // namespace rt::doubling
