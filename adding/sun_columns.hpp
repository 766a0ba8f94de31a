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
#include "adding/between.hpp"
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
    SunColumns R1{}, T1{}, SS{}, TS{};  // the block read
    SunColumns RB{};              // everything below the level
    SunColumns SSB{};             // its single-scattering part, sunlight attenuated down to the level
    Vec<SunColumns, MAX_LEVELS> RBELOW{}, SSBELOW{};  // RB and SSB of every level
    SunColumns R{}, X1{};         // the slab above the level: reflection, diffuse transmission
    SunColumns SSA{};             // the single scattering leaving the slab downward
    SunColumns D{}, U{};          // the field of the level, per 4 pi mu
    SunColumns B{}, SB{}, SQ{};   // work: multiple-reflection sums
    // The slab on entry to ADDDN and its short cuts, for the columns after it.
    Matrix11 X2_entry{}, X1_entry{};
    bool block_reflects = false, slab_reflects = false, pending = false;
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

// The slab of block 1 alone (its columns just loaded), or nothing.
void start_downward_columns(SunColumnWork& x);

// The columns of ADDDN for block I (just loaded) below the slab: the short
// cuts as ADDDN decides them (`block_reflects`: S not negligible;
// `slab_reflects`: R or X2 not), X2 the slab's reflection from below before
// ADDDN, wk its work after it.
void adddn_sun_columns(const Quadrature& q, const AdddnWork& wk, const SunDirections& sd, double TAUC, double TAU,
                       const Matrix11& X2, const Matrix11& X1, const Matrix11& T, bool block_reflects,
                       bool slab_reflects, SunColumnWork& x, int M);

// The columns of BETWEEN at a level of depth TAUC (the other depths 0), with
// RB and its columns those of the level, wk BETWEEN's work after it.
void between_sun_columns(const Quadrature& q, const BetweenWork& wk, const SunDirections& sd, double TAUC,
                         const Matrix11& X2, const Matrix11& RB, int I, SunColumnWork& x, int M);

}  // namespace rt::sky
