#pragma once
// The true suns in the upward sweep. The layer database's extra directions
// (TAPE10X.DAT) give every block's reflection and transmission for light
// incident along each solar cosine of the run; adding them below the
// quadrature's matrices gives the reflection of everything below a level
// for the true sun, column by column, instead of an interpolation between
// the quadrature cosines. Every sum over directions stays the quadrature's:
// a column needs only products with the 11 x 11 matrices, in the identities
// that the quadrature's own series satisfy.
#include <memory>
#include <string>

#include "adding/adding.hpp"
#include "adding/loader.hpp"
#include "adding/sky_state.hpp"
#include "database/extra_directions_file.hpp"

namespace rt::sky {

// Column s: light incident along sun s, leaving along quadrature cosine i.
using SunColumns = Mat<double, NMU, db::MAX_SUNS>;

// The suns of the run: their cosines, and which of them each level has.
struct SunDirections {
    int NS = 0;
    Vec<double, db::MAX_SUNS> MU0{};
    Vec<int, MAX_LEVELS> of_level{};
};

// The suns of THETAS_LAYER.DAT, in the order of the database's extra
// directions (the distinct angles in their order of first appearance).
SunDirections sun_directions(const SolarGeometry& sun);

// A worker's columns of the upward sweep, for the term being added.
struct SunColumnWork {
    bool on = false;  // the database has extra directions
    db::ExtraReader extra;
    std::unique_ptr<db::ExtraTermRecord> record = std::make_unique<db::ExtraTermRecord>();
    SunColumns R1{}, T1{}, SS{};  // the block read
    SunColumns RB{};              // everything below the level
    SunColumns SSB{};             // its single-scattering part, sunlight attenuated down to the level
    SunColumns B{};               // work: the multiple-reflection sum
    // Opens the extra directions of the database at `database_path` when
    // there are any (the file TAPE10X.DAT beside it).
    void open(const std::string& extra_path);
};

// Columns of block L's term M (zero when the block has no term M).
void load_sun_columns(SunColumnWork& x, const LoaderState& ld, const CaseData& cs, const SunDirections& sd, int M,
                      int L);

// The columns of ADDUP for the block just loaded: `nothing_below` and
// `not_scattering` are ADDUP's two short cuts (decided on RB before it and
// on R1), wk its work after it (the series sum B of the quadrature).
void addup_sun_columns(const Quadrature& q, const AddupWork& wk, const SunDirections& sd, double TAU,
                       const Matrix11& R1, const Matrix11& T1, bool nothing_below, bool not_scattering,
                       SunColumnWork& x, int M);

}  // namespace rt::sky
