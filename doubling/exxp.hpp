#pragma once
// Guarded exponential: exp(X), or exactly 0 at and below -179.

namespace rt::doubling {

double EXXP(double X);

}  // namespace rt::doubling
