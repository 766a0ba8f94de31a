/*
 * Finds its way through the layer database by computing record numbers. A case is a title, a
 * ground and an interval record, then for each block one phase record followed by its MAXCO term
 * records. LOADER must have read the head before LOADM or LOADP can locate a block.
 */
#include "skyadd/loader.hpp"

#include <stdexcept>

namespace rt::sky {

void LOADER(db::Reader& database, LoaderState& ld, CaseData& cs, int& IEND) {
    // IREC stays on this record at the end, and end_record_of relies on that.
    if (!database.read_title(ld.IREC, ld.TITLE) || ld.TITLE.compare(0, 10, "end of run") == 0) {
        IEND = -1;
        cs.WAVLMIN = 0.0;
        return;
    }
    // Every case carries its own ground's parameters: a run may change its
    // ground from case to case.
    ld.hapke = database.read_hapke(ld.IREC + 1);
    // read_interval has checked NLAY and every MAXCO against the table sizes.
    const db::IntervalRecord iv = database.read_interval(ld.IREC + 2);
    // Checked before cs receives any of the interval's values.
    if (iv.MMAX < 1 || iv.MMAX > MAX_TERMS)
        throw InputError(database.path(), 0,
                         "interval record " + std::to_string(ld.IREC + 2) + " gives MMAX = " +
                             std::to_string(iv.MMAX) + "; 1 to " + std::to_string(MAX_TERMS) + " are allowed");
    cs.WAVLMIN = iv.WAVLMIN;
    cs.WAVLMAX = iv.WAVLMAX;
    cs.GR = iv.GR;
    cs.F0 = iv.F0;
    cs.NLAY = iv.NLAY;
    cs.MMAX = iv.MMAX;
    for (int L = 1; L <= cs.NLAY; ++L) cs.MAXCO(L) = iv.MAXCO(L);

    // With IREC = 1 and MAXCO = 3 and 2, the blocks start at records 4 and 8, and the next title
    // is record 11.
    ld.LREC(1) = ld.IREC + 3;
    for (int L = 2; L <= cs.NLAY; ++L) ld.LREC(L) = ld.LREC(L - 1) + cs.MAXCO(L - 1) + 1;
    ld.IREC = ld.LREC(cs.NLAY) + cs.MAXCO(cs.NLAY) + 1;
}

void LOADM(db::Reader& database, LoaderState& ld, const CaseData& cs, int M, int L, Matrix11& S, Matrix11& T,
           Matrix11& SS, Matrix11& TS, double& W, double& TAU) {
    // In that example term 4 of block 1 would be record 8, the phase record of block 2, hence the
    // limit on M.
    if (L < 1 || L > cs.NLAY || M < 1 || M > cs.MAXCO(L))
        throw std::logic_error("LOADM: term " + std::to_string(M) + " of block " + std::to_string(L) +
                               " does not exist in a case of " + std::to_string(cs.NLAY) + " blocks");
    database.read_term(ld.LREC(L) + M, ld.term);
    S = ld.term.S;
    T = ld.term.T;
    SS = ld.term.SS;
    TS = ld.term.TS;
    W = ld.term.W;
    TAU = ld.term.TAU;
}

void LOADP(db::Reader& database, LoaderState& ld, CaseData& cs, int L) {
    if (L < 1 || L > cs.NLAY)
        throw std::logic_error("LOADP: block " + std::to_string(L) + " does not exist in a case of " +
                               std::to_string(cs.NLAY) + " blocks");
    database.read_phase(ld.LREC(L), ld.phase);
    for (int k = 1; k <= NANG; ++k) cs.PL(k, L) = ld.phase(k);
}

}  // namespace rt::sky
