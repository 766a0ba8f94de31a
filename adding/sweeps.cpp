/*
 * Builds, for one Fourier term, the reflection of everything below each level and the slab of
 * everything above it, block by block. The upward sweep starts at block NLAY, adds each higher
 * block to the running sw.RB and stores a copy per level. The downward sweep must be started at
 * block 1 and then given blocks 2, 3 and so on in order, since each step reads the slab state and
 * the SSABOVE entry left by the previous one. When sun columns are on, every step updates them
 * beside the quadrature matrices, partly from the work that ADDUP and ADDDN leave behind.
 */
#include "adding/sweeps.hpp"

#include <cmath>

#include "adding/matrix_tests.hpp"

namespace rt::sky {

namespace {

constexpr int N = NMU;

// Direct transmission exp(-tau / XMU(k)) along every quadrature cosine.
void along(const Cosines& XMU, double tau, Cosines& e) {
    for (int k = 1; k <= N; ++k) e(k) = std::exp(-tau / XMU(k));
}

}  // namespace

namespace {

// The suns' columns of the slab as add_block_below changes it: the same
// four cases, ADDDN's columns where both have the term. Runs before the
// quadrature's matrices change.
void add_block_columns(const Quadrature& q, const CaseData& cs, const SweepState& sw, AdddnWork& wk, int I, int M,
                       bool block_has_term, bool slab_has_term, const LoaderState& ld, const SunDirections& sd,
                       SunColumnWork& x) {
    load_sun_columns(x, ld, cs, sd, M, I);
    Cosines e;
    along(q.XMU, cs.TAUL(I), e);
    auto c_sun = [&](int s) { return std::exp(-cs.TAUC(I) / sd.MU0(s)); };
    SunColumns& SSA = x.SSA;
    // Single scattering needs only direct transmissions, so SSA is finished here, while x.R and
    // x.X1 stay as they were on entry until ADDDN has run.
    if (slab_has_term && block_has_term) {
        // ADDDN's columns need its work after it: the quadrature's slab on entry is kept.
        x.X2_entry = sw.X2;
        x.X1_entry = sw.X1;
        // Decided now because ADDDN replaces sw.R and sw.X2 with those of the thicker slab.
        x.block_reflects = !negligible(sw.S);
        x.slab_reflects = !(negligible(sw.R) && negligible(sw.X2));
        for (int s = 1; s <= sd.NS; ++s)
            for (int i = 1; i <= N; ++i) SSA(i, s) = e(i) * SSA(i, s) + c_sun(s) * x.TS(i, s);
        x.pending = true;
    } else if (slab_has_term) {
        // The block only dims what leaves the slab downward; x.R stays, because the block sends
        // nothing back up for this term.
        for (int s = 1; s <= sd.NS; ++s)
            for (int i = 1; i <= N; ++i) {
                SSA(i, s) = e(i) * SSA(i, s);
                x.X1(i, s) = e(i) * x.X1(i, s);
            }
    } else if (block_has_term) {
        Cosines c;
        along(q.XMU, cs.TAUC(I), c);
        for (int s = 1; s <= sd.NS; ++s)
            for (int i = 1; i <= N; ++i) {
                SSA(i, s) = c_sun(s) * x.TS(i, s);
                // Sunlight comes down along the sun's cosine and leaves upward along cosine i.
                // With TAUC = 0.2, a sun cosine of 0.5 and XMU(i) = 1, the factor is exp(-0.4) *
                // exp(-0.2), about 0.55.
                x.R(i, s) = c(i) * c_sun(s) * x.R1(i, s);
                x.X1(i, s) = c_sun(s) * x.T1(i, s);
            }
    } else {
        SSA.fill(0.0);
        x.R.fill(0.0);
        x.X1.fill(0.0);
    }
    (void)wk;
}

}  // namespace

void upward_sweep(db::Reader& database, LoaderState& ld, const Quadrature& q, const CaseData& cs, LevelStores& lv,
                  SweepState& sw, AddupWork& wk, ReportSinks& report, int M, const SunDirections* suns,
                  SunColumnWork* x) {
    const Cosines& XMU = q.XMU;
    const bool columns = suns != nullptr && x != nullptr && x->on;
    const int NS = columns ? suns->NS : 0;
    auto to_sun = [&](double tau, int s) { return std::exp(-tau / suns->MU0(s)); };
    // The lowest block; a block without term M does not reflect for it.
    int L = cs.NLAY;
    if (M <= cs.MAXCO(L)) {
        LOADM(database, ld, cs, M, L, sw.R1, sw.T1, sw.SS, sw.TS, sw.W, sw.TAU);
    } else {
        // T1 and TS can keep old values: this first step does not use them, and the loop reads T1
        // only after a fresh LOADM.
        sw.R1.fill(0.0);
        sw.SS.fill(0.0);
    }
    Matrix11& RB0 = lv.RBELOW(L);
    Matrix11& SS0 = lv.SSBELOW(L);
    Cosines to_ground;  // the sunlight's attenuation from the top to the lowest block
    along(XMU, cs.TAUC(L), to_ground);
    // R1 is mirrored from its upper triangle, so RB0 starts exactly symmetric. SS0 is not
    // symmetric, because the sunlight's attenuation goes with the column, the incident direction.
    for (int i = 1; i <= N; ++i)
        for (int j = i; j <= N; ++j) {
            RB0(i, j) = sw.R1(i, j);
            RB0(j, i) = sw.R1(i, j);
            SS0(i, j) = sw.SS(i, j) * to_ground(j);
            SS0(j, i) = sw.SS(j, i) * to_ground(i);
        }
    sw.RB = RB0;
    if (columns) {
        load_sun_columns(*x, ld, cs, *suns, M, L);
        for (int s = 1; s <= NS; ++s)
            for (int i = 1; i <= N; ++i) {
                x->RB(i, s) = x->R1(i, s);
                x->SSB(i, s) = x->SS(i, s) * to_sun(cs.TAUC(L), s);
            }
        x->RBELOW(L) = x->RB;
        x->SSBELOW(L) = x->SSB;
    }

    for (L = cs.NLAY - 1; L >= 1; --L) {
        const Matrix11& SSunder = lv.SSBELOW(L + 1);
        Matrix11& SSL = lv.SSBELOW(L);
        if (M <= cs.MAXCO(L)) {
            LOADM(database, ld, cs, M, L, sw.R1, sw.T1, sw.SS, sw.TS, sw.W, sw.TAU);
            // Both flags have to be taken before ADDUP, which overwrites sw.RB with the reflection
            // including block L.
            const bool nothing_below = any_exactly_zero(sw.RB), not_scattering = all_exactly_zero(sw.R1);
            ADDUP(q, wk, report, cs.TAUL(L), sw.R1, sw.T1, sw.RB, M);
            Cosines through, down;  // attenuation through block L and from the top to it
            along(XMU, cs.TAUL(L), through);
            along(XMU, cs.TAUC(L), down);
            // SSunder already carries the sunlight's attenuation down to its own level, so it
            // gains only the way out through block L; the block's own scattering gains the
            // sunlight's way down to it.
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= N; ++j) SSL(i, j) = through(i) * SSunder(i, j) + down(j) * sw.SS(i, j);
            if (columns) {
                load_sun_columns(*x, ld, cs, *suns, M, L);
                // Has to follow ADDUP, whose series sum wk.B it uses, and the column load. x->RB
                // still holds the level below at this point.
                addup_sun_columns(q, wk, *suns, cs.TAUL(L), sw.R1, sw.T1, nothing_below, not_scattering, *x, M);
                for (int s = 1; s <= NS; ++s)
                    for (int i = 1; i <= N; ++i)
                        x->SSB(i, s) = through(i) * x->SSB(i, s) + to_sun(cs.TAUC(L), s) * x->SS(i, s);
            }
        } else {
            // The block only attenuates the light reflected from below it.
            Cosines through;
            along(XMU, cs.TAUL(L), through);
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= N; ++j) {
                    // Light crosses the block twice, down along j and up along i. With TAUL = 0.1
                    // and both cosines 0.5 the factor is exp(-0.4), about 0.67.
                    sw.RB(i, j) = std::exp(-cs.TAUL(L) * (1.0 / XMU(i) + 1.0 / XMU(j))) * sw.RB(i, j);
                    SSL(i, j) = through(i) * SSunder(i, j);
                }
            // NS is 0 when the columns are off, so x and suns, which may be null, are not touched.
            for (int s = 1; s <= NS; ++s)
                for (int i = 1; i <= N; ++i) {
                    x->RB(i, s) = std::exp(-cs.TAUL(L) * (1.0 / XMU(i) + 1.0 / suns->MU0(s))) * x->RB(i, s);
                    x->SSB(i, s) = through(i) * x->SSB(i, s);
                }
        }
        lv.RBELOW(L) = sw.RB;
        if (columns) {
            x->RBELOW(L) = x->RB;
            x->SSBELOW(L) = x->SSB;
        }
    }
}

void start_downward_sweep(db::Reader& database, LoaderState& ld, const CaseData& cs, LevelStores& lv,
                          SweepState& sw, int M, const SunDirections* suns, SunColumnWork* x) {
    if (suns != nullptr && x != nullptr && x->on) {
        load_sun_columns(*x, ld, cs, *suns, M, 1);
        start_downward_columns(*x);
    }
    // Block 1 is read straight into the slab's R and X1, with no attenuation from above applied.
    if (M <= cs.MAXCO(1)) {
        LOADM(database, ld, cs, M, 1, sw.R, sw.X1, sw.SS, sw.TS, sw.W, sw.TAU);
    } else {
        sw.R.fill(0.0);
        sw.X1.fill(0.0);
        sw.TS.fill(0.0);
    }
    // A single block is taken to reflect alike from above and from below; R and X2 part ways once
    // blocks are added.
    sw.X2 = sw.R;
    lv.SSABOVE(1) = sw.TS;
    sw.NCOTOP = cs.MAXCO(1);
}

void add_block_below(db::Reader& database, LoaderState& ld, const Quadrature& q, const CaseData& cs,
                     LevelStores& lv, SweepState& sw, AdddnWork& wk, int I, int M, const SunDirections* suns,
                     SunColumnWork* x) {
    const bool block_has_term = M <= cs.MAXCO(I);
    // NCOTOP stands for the whole slab. For M = 5 with MAXCO(1) = 3 and MAXCO(2) = 8, block 2
    // starts the slab and sets NCOTOP to 8, so block 3 finds a slab that has the term.
    const bool slab_has_term = M <= sw.NCOTOP;
    if (block_has_term) LOADM(database, ld, cs, M, I, sw.S, sw.T, sw.SS, sw.TS, sw.W, sw.TAU);
    const bool columns = suns != nullptr && x != nullptr && x->on;
    // Placed after LOADM, because it tests sw.S, and before any change to the slab matrices, which
    // it copies and tests.
    if (columns) add_block_columns(q, cs, sw, wk, I, M, block_has_term, slab_has_term, ld, *suns, *x);
    Cosines e, c;  // direct transmission of block I and of the slab above it
    along(q.XMU, cs.TAUL(I), e);
    along(q.XMU, cs.TAUC(I), c);
    const Matrix11& SSover = lv.SSABOVE(I - 1);
    Matrix11& SSI = lv.SSABOVE(I);
    if (slab_has_term && block_has_term) {
        ADDDN(q, wk, cs.TAUC(I), sw.R, sw.X2, sw.X1, cs.TAUL(I), sw.S, sw.T, M);
        if (columns && x->pending) {
            adddn_sun_columns(q, wk, *suns, cs.TAUC(I), cs.TAUL(I), x->X2_entry, x->X1_entry, sw.T,
                              x->block_reflects, x->slab_reflects, *x, M);
            x->pending = false;
        }
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) SSI(i, j) = e(i) * SSover(i, j) + c(j) * sw.TS(i, j);
    } else if (slab_has_term) {
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                SSI(i, j) = e(i) * SSover(i, j);
                // Light from below crosses the block both ways, hence two factors; X1 leaves
                // through it once, and R does not change.
                sw.X2(i, j) = e(i) * e(j) * sw.X2(i, j);
                sw.X1(i, j) = e(i) * sw.X1(i, j);
            }
    } else if (block_has_term) {
        // The slab starts at this block, seen through the blocks above it.
        for (int i = 1; i <= N; ++i)
            for (int j = 1; j <= N; ++j) {
                SSI(i, j) = c(j) * sw.TS(i, j);
                sw.R(i, j) = c(i) * c(j) * sw.S(i, j);
                sw.X1(i, j) = c(j) * sw.T(i, j);
            }
        // Light from below meets this block first, so X2 takes no attenuation from the blocks
        // above, unlike R and X1.
        sw.X2 = sw.S;
        sw.NCOTOP = cs.MAXCO(I);
    } else {
        // NCOTOP stays below M, so the next block that has the term will start the slab.
        SSI.fill(0.0);
        sw.R.fill(0.0);
        sw.X2.fill(0.0);
        sw.X1.fill(0.0);
    }
}

}  // namespace rt::sky
