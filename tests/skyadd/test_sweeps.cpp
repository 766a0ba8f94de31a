// The upward and downward sweeps over blocks with different numbers of
// Fourier terms, level by level against the exact combination of the
// blocks above and below each level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "exact_adding.hpp"
#include "sky_test_db.hpp"
#include "adding/between.hpp"
#include "adding/sweeps.hpp"
#include "support/test_support.hpp"

namespace {

using rt::Matrix11;
using namespace skytest;

constexpr int N = rt::NMU;
constexpr int NLAY = 4;
// Three layers over a Lambert ground; the term counts (2, 1, 3, 2) make
// every combination of a slab and a block with and without a term occur.
const double TAUS[NLAY] = {0.4, 0.6, 1.0, 0.0};
// The entry whose TAUS is 0 is the ground, and its value here is the Lambert reflectivity instead
// of a layer albedo.
const double ALBEDOS[NLAY] = {0.98, 0.9, 0.95, 0.5};
// In term 3 only block 3 still scatters, between blocks 1 and 2 above and the ground below, which
// have run out of terms.
const int TERMS[NLAY] = {2, 1, 3, 2};
// Term m stands in as term 1 scaled by this factor, of either sign.
const double TERM_SCALE[4] = {0.0, 1.0, -0.45, 0.3};

struct SweepFixture : ::testing::Test {
    rt::testing::ScratchDir dir;
    rt::sky::Quadrature q = standard_quadrature();
    std::vector<rt::db::TermRecord> base;  // term 1 of each block
    rt::db::Reader reader;
    rt::sky::LoaderState ld;
    rt::sky::CaseData cs;
    rt::text::StringSink out, console;
    rt::sky::ReportSinks report{out, console};

    void SetUp() override {
        Case c;
        for (int L = 0; L < NLAY; ++L) {
            Block b;
            rt::db::TermRecord t;
            if (TAUS[L] > 0.0) {
                t = isotropic_layer(TAUS[L], ALBEDOS[L], q);
            } else {
                b.ground = true;
                t.W = ALBEDOS[L];
                t.S = lambert(ALBEDOS[L], q.XMU);
                t.SS = t.S;
            }
            // This has to come before the loop over terms, because term(L + 1, m) reads base[L].
            base.push_back(t);
            b.P = constant_phase(1.0);
            for (int m = 1; m <= TERMS[L]; ++m) b.terms.push_back(term(L + 1, m));
            c.blocks.push_back(b);
        }
        write_database(dir.file("TAPE10I.DAT").string(), {c});
        ASSERT_TRUE(reader.open(dir.file("TAPE10I.DAT").string()));
        int IEND = 0;
        rt::sky::LOADER(reader, ld, cs, IEND);
        ASSERT_EQ(IEND, 0);
        cs.NLEV = cs.NLAY;
        Matrix11 S, T, SS, TS;
        for (int L = 1; L <= cs.NLAY; ++L) {
            rt::sky::LOADM(reader, ld, cs, 1, L, S, T, SS, TS, cs.WL(L), cs.TAUL(L));
            // The running sum makes TAUC(I) the optical depth above level I. With TAUC(1) at 0,
            // TAUS gives 0.4, 1.0, 2.0 and 2.0 for levels 2 to 5; the ground adds nothing.
            cs.TAUC(L + 1) = cs.TAUC(L) + cs.TAUL(L);
        }
    }

    // L and m count from 1. Only the four matrices are scaled, and TERMS is not consulted, so
    // callers check has() first.
    rt::db::TermRecord term(int L, int m) const {
        const rt::db::TermRecord& b = base[static_cast<std::size_t>(L - 1)];
        rt::db::TermRecord t = b;
        t.S = scaled(b.S, TERM_SCALE[m]);
        t.T = scaled(b.T, TERM_SCALE[m]);
        t.SS = scaled(b.SS, TERM_SCALE[m]);
        t.TS = scaled(b.TS, TERM_SCALE[m]);
        return t;
    }
    bool has(int L, int m) const { return m <= TERMS[L - 1]; }

    // Block L for term m; without the term it only attenuates.
    Slab block(int L, int m) const {
        const rt::db::TermRecord t = has(L, m) ? term(L, m) : rt::db::TermRecord{};
        return homogeneous(t.S, t.T, TAUS[L - 1], q.XMU);
    }
    // Builds up from the top, each new block going beneath the slab so far. Needs from <= to; with
    // from == to it is the bare block.
    Slab blocks(int from, int to, int m) const {
        Slab s = block(from, m);
        for (int L = from + 1; L <= to; ++L) s = combine(s, block(L, m), rt::sky::product_weights(q, m));
        return s;
    }

    double e(int L, int i) const { return std::exp(-cs.TAUL(L) / q.XMU(i)); }
    double c(int I, int j) const { return std::exp(-cs.TAUC(I) / q.XMU(j)); }

    // Single scattering by the blocks at and below level I, for sunlight
    // from the top, seen at level I.
    Matrix11 single_below(int I, int m) const {
        // Sunlight of column j is attenuated down to the top of block K, and the light scattered
        // into row i from there back up to level I. For I = K the second factor is 1.
        Matrix11 s;
        for (int K = I; K <= NLAY; ++K) {
            if (!has(K, m)) continue;
            const Matrix11 SS = term(K, m).SS;
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= N; ++j)
                    s(i, j) += SS(i, j) * c(K, j) * std::exp(-(cs.TAUC(K) - cs.TAUC(I)) / q.XMU(i));
        }
        return s;
    }
    // Single scattering by blocks 1 .. I arriving at level I + 1.
    Matrix11 single_above(int I, int m) const {
        Matrix11 s;
        for (int K = 1; K <= I; ++K) {
            // Without this check term() would still return a scaled matrix, and a block lacking
            // the term would scatter.
            if (!has(K, m)) continue;
            const Matrix11 TS = term(K, m).TS;
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= N; ++j)
                    s(i, j) += TS(i, j) * c(K, j) * std::exp(-(cs.TAUC(I + 1) - cs.TAUC(K + 1)) / q.XMU(i));
        }
        return s;
    }
};

// The upward sweep runs first because BETWEEN needs RBELOW at every level it visits. The work
// objects outlive the loop over terms, so values left over from one term would show as errors in
// the next.
TEST_F(SweepFixture, EveryLevelMatchesTheExactCombinationOfTheBlocks) {
    rt::sky::LevelStores lv;
    rt::sky::SweepState sw;
    rt::sky::AddupWork up;
    rt::sky::AdddnWork down;
    rt::sky::BetweenWork between;
    for (int M = 1; M <= cs.MMAX; ++M) {
        rt::sky::upward_sweep(reader, ld, q, cs, lv, sw, up, report, M);
        for (int I = 1; I <= NLAY; ++I) {
            const Slab below = blocks(I, NLAY, M);
            // Multiple scattering gets the looser bound, 2e-4; single scattering is a finite sum
            // of exponentials and must agree to 1e-12.
            EXPECT_LT(relative_difference(lv.RBELOW(I), below.R), 2e-4) << "term " << M << " level " << I;
            EXPECT_LT(relative_difference(lv.SSBELOW(I), single_below(I, M)), 1e-12) << "term " << M << " level " << I;
        }
        rt::sky::start_downward_sweep(reader, ld, cs, lv, sw, M);
        for (int I = 2; I <= NLAY; ++I) {
            rt::sky::BETWEEN(q, between, report, 0.0, cs.TAUC(I), 0.0, 0.0, sw.X2, sw.X1, lv.RBELOW(I), sw.D, sw.U, M);
            const Slab above = blocks(1, I - 1, M);
            InterfaceField exact;
            // Called for the field at the interface, written to exact; the combined slab it
            // returns is not needed.
            combine(above, blocks(I, NLAY, M), rt::sky::product_weights(q, M), &exact);
            Matrix11 U, D;
            for (int i = 1; i <= N; ++i)
                for (int j = 1; j <= N; ++j) {
                    // Brings the exact field to the scale of sw.U and sw.D, row by row with the
                    // cosine of the outgoing direction.
                    U(i, j) = exact.U(i, j) / (12.56637061436 * q.XMU(i));
                    D(i, j) = exact.D(i, j) / (12.56637061436 * q.XMU(i));
                }
            EXPECT_LT(relative_difference(sw.U, U), 2e-4) << "term " << M << " level " << I;
            EXPECT_LT(relative_difference(sw.D, D), 2e-4) << "term " << M << " level " << I;
            EXPECT_LT(relative_difference(lv.SSABOVE(I - 1), single_above(I - 1, M)), 1e-12)
                << "term " << M << " level " << I;
            if (I == NLAY) break;
            rt::sky::add_block_below(reader, ld, q, cs, lv, sw, down, I, M);
        }
    }
    EXPECT_TRUE(console.lines.empty());
}

}  // namespace
