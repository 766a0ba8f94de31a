#pragma once
// An independent evaluation of the adding equations for the tests: slabs are
// combined by solving the multiple-reflection problem with a matrix inverse
// instead of summing a series, and homogeneous layers are built by doubling
// a thin single-scattering layer with that combination.
#include "numerics/fixed_array.hpp"
#include "database/layer_database.hpp"
#include "adding/sky_state.hpp"

namespace skytest {

using rt::Cosines;
using rt::Matrix11;

// A slab in the 4 mu mu' convention: reflection for light from the top (R)
// and from below (Rb), diffuse transmission downward (T) and upward (Tb),
// and its direct transmission E along each cosine.
struct Slab {
    Matrix11 R{}, Rb{}, T{}, Tb{};
    Cosines E{};
};

// The diffuse field at the boundary between two slabs for sunlight in each
// quadrature direction at the top: downward (D) and upward (U).
struct InterfaceField {
    Matrix11 D{}, U{};
};

Matrix11 inverse(const Matrix11& m);
Matrix11 identity();
// a w b.
Matrix11 wprod(const Matrix11& a, const Cosines& w, const Matrix11& b);
Matrix11 transpose(const Matrix11& m);
Matrix11 scaled(const Matrix11& m, double f);

// Slab a above slab b; `field` receives the field at their boundary.
Slab combine(const Slab& a, const Slab& b, const Cosines& w, InterfaceField* field = nullptr);

// A homogeneous slab from its (symmetric) reflection and transmission.
Slab homogeneous(const Matrix11& S, const Matrix11& T, double tau, const Cosines& XMU);

// Term 1 of a homogeneous layer of isotropic scatterers of optical depth tau
// and albedo omega, by doubling a thin layer of single scattering.
rt::db::TermRecord isotropic_layer(double tau, double omega, const rt::sky::Quadrature& q);

// The single-scattering reflection and transmission of a homogeneous layer
// with phase function value P, for the cosines of q.
Matrix11 single_reflection(double tau, double omega, double P, const Cosines& XMU);
Matrix11 single_transmission(double tau, double omega, double P, const Cosines& XMU);

// Lambert ground of reflectivity r: 4 r mu_i mu_j.
Matrix11 lambert(double r, const Cosines& XMU);

// Largest |a - b| relative to the largest |b|.
double relative_difference(const Matrix11& a, const Matrix11& b);

rt::sky::Quadrature standard_quadrature();

}  // namespace skytest
