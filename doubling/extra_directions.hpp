#pragma once
// Directions outside the quadrature carried through the doubling: the true
// solar cosines of the run and the viewing directions of a case. They are
// directions of zero quadrature weight: every integral over directions stays
// the 11-point sum, so the 11 x 11 matrices are exactly those of the layer
// without them, and the rows and columns of an extra direction follow from
// products of its row with the 11 x 11 blocks (the usual treatment of
// non-quadrature directions in doubling-adding). Costs grow with the number
// of extra directions, not with the cube of the full matrix size.
//
// A matrix over all directions (DirMatrix) holds the 11 quadrature cosines
// at 1 .. 11 and the extra directions at 12 .. N; its 11 x 11 block is a
// copy of the quadrature matrix. Layer matrices are symmetric, so an extra
// direction's row gives its column too.
#include <vector>

#include "database/extra_directions_file.hpp"
#include "doubling/doubling_state.hpp"
#include "phase/angular_tables.hpp"
#include "phase/fourier.hpp"
#include "numerics/fixed_array.hpp"

namespace rt::doubling {

// 16 viewing directions and up to 32 solar cosines (one per level).
inline constexpr int MAXEXTRA = db::MAX_EXTRA;
inline constexpr int MAXDIR = NMU + MAXEXTRA;
using DirMatrix = Mat<double, MAXDIR, MAXDIR>;
using DirCosines = Vec<double, MAXDIR>;

// The directions of a run or case: MU(1 .. 11) the quadrature, MU(12 .. N)
// the extra cosines (0 < mu <= 1, any order, repeats allowed).
struct Directions {
    int N = NMU;
    DirCosines MU{};
    int extra() const { return N - NMU; }
};

// The directions from the quadrature and a list of extra cosines; a logic
// error beyond MAXEXTRA or for a cosine outside (0, 1].
Directions make_directions(const Cosines& XMU, const std::vector<double>& extra);

// The rows of the extra directions of a layer's four term matrices (S, T,
// SS, TS), e = 1 .. N - 11 at direction 11 + e, over all N directions.
using ExtraRows = db::ExtraTermRecord;

// The part of the doubling that every term of a layer reads: the
// directions, and the Fourier coefficients of the phase function for every
// pair (a, b) with a extra and b <= a, in the reflection (R) and the
// transmission (T) geometry, already renormalised with the factors of the
// quadrature interpolated to the extra cosines.
struct ExtraLayer {
    Directions dirs;
    std::vector<phase::FourierTerms> R, T;  // pair_index(a, b)
};

// Index of the pair a > 11, b <= a among the extra pairs.
inline int extra_pair(int a, int b) { return (a - NMU - 1) * (NMU + 1) + (a - NMU - 1) * (a - NMU) / 2 + b - 1; }

// Working state of the extra directions of one term, owned by a worker with
// its DoublingState.
struct ExtraWork {
    const Directions* dirs = nullptr;
    DirMatrix S{}, T{};         // phase matrices, then the layer being grown
    DirMatrix QO{}, QE{};       // multiple-reflection sums of a step
    DirMatrix X1{}, X3{}, X4{}, X6{}, X7{};  // transmission products of a step
    Vec<DirMatrix, 7> WORK{};   // powers of the reflection
    DirCosines E{};             // direct transmission of one half
};

// The coefficients of the extra pairs of `layer.dirs` for the phase function
// PFUNC (NCOEF terms), scaled by 1 / (1 - F) and renormalised like the
// quadrature pairs (RF on the transmission, or on the reflection for a
// back-peaked phase function): the factors of an extra cosine interpolated
// from those of the quadrature, then scaled so that each extra row of the
// azimuth mean is normalised over the quadrature weights WT.
void extra_phase_matrices(int NCOEF, const PhaseTable& PFUNC, const phase::AngularTables& tables, double F,
                          const Matrix11& RF, bool reflection_peak, const Cosines& WT, ExtraLayer& layer);

// Term MTERM's phase matrices over all directions into x.S, x.T (the
// quadrature block from st.S, st.T, which must hold the term's phase
// matrices).
void extra_term_matrices(const ExtraLayer& layer, int MTERM, const DoublingState& st, ExtraWork& x);

// The single scattering of the whole layer (albedo WSC, depth TAU) for the
// rows of the extra directions, from the phase matrices in x.
void extra_single_scattering(const ExtraWork& x, double WSC, double TAU, ExtraRows& rows);

// The starting layer of the extra directions: first plus FAC times second
// order, thickness st.TAU0, albedo st.WSC, from the phase matrices in x;
// st.S and st.T must already hold the quadrature block of the start.
void extra_starting_layer(const DoublingState& st, double FAC, ExtraWork& x);

// One doubling step of the extra directions, in three parts around the
// quadrature's step: the multiple-reflection sums (after the quadrature's QO
// and QE; `series` when they were summed by the power series, whose
// element-wise tail the extra rows then share), the transmission products
// (after the quadrature's), and the combination of the halves (after the
// quadrature's S and T are the doubled layer).
void extra_reflection_sums(const DoublingState& st, double f, bool series, ExtraWork& x);
void extra_transmission_products(const DoublingState& st, double f, ExtraWork& x);
void extra_combine_halves(const DoublingState& st, ExtraWork& x);

// The rows of the extra directions of the doubled layer, from x.S and x.T.
void extra_layer_rows(const ExtraWork& x, ExtraRows& rows);

}  // namespace rt::doubling
