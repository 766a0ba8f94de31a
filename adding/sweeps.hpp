#pragma once
// The two adding sweeps of one Fourier term. The upward sweep adds the
// blocks one by one from the ground up and keeps the reflection of
// everything below each level; the downward sweep adds them from the top
// down and keeps the slab above the current level.
#include "database/layer_database.hpp"
#include "adding/adding.hpp"
#include "adding/loader.hpp"
#include "adding/report_sinks.hpp"
#include "adding/sky_state.hpp"
#include "adding/sun_columns.hpp"

namespace rt::sky {

struct SweepState {
    Matrix11 RB{}, R1{}, T1{}, SS{}, TS{};  // upward sweep: below the level; the block read
    Matrix11 R{}, X2{}, X1{};                // downward sweep: the slab above the level
    Matrix11 S{}, T{};                       // the block being added below the slab
    Matrix11 D{}, U{};                       // the field of the current level
    int NCOTOP = 0;  // Fourier terms of the block that started the slab
    double W = 0, TAU = 0;  // albedo and depth of the term record last read
};

// Fills RBELOW and SSBELOW of every level for term M. With `suns`, also the
// columns of the true suns of RBELOW(1) and SSBELOW(1) in x.RB and x.SSB.
void upward_sweep(db::Reader& database, LoaderState& ld, const Quadrature& q, const CaseData& cs, LevelStores& lv,
                  SweepState& sw, AddupWork& wk, ReportSinks& report, int M, const SunDirections* suns = nullptr,
                  SunColumnWork* x = nullptr);

// The slab of block 1 alone, for term M, and SSABOVE(1).
void start_downward_sweep(db::Reader& database, LoaderState& ld, const CaseData& cs, LevelStores& lv,
                          SweepState& sw, int M, const SunDirections* suns = nullptr, SunColumnWork* x = nullptr);

// Adds block I below the slab of blocks 1 .. I-1, for term M, and fills
// SSABOVE(I). A block or slab without term M contributes nothing to it.
void add_block_below(db::Reader& database, LoaderState& ld, const Quadrature& q, const CaseData& cs,
                     LevelStores& lv, SweepState& sw, AdddnWork& wk, int I, int M,
                     const SunDirections* suns = nullptr, SunColumnWork* x = nullptr);

}  // namespace rt::sky
