#include "adding/loader.hpp"

#include <optional>
#include <stdexcept>
#include <string>

#include "adding/record_checks.hpp"
#include "base/check.hpp"

namespace rt::sky {

namespace {

std::string of_case(int n) { return "case " + std::to_string(n); }

// The end record ends the database: after it come only the records of the
// case file it keeps. More would be cases that the end record hides.
void require_end_at_end(db::Reader& database, int end_rec, const RecordPlace& place) {
    const std::optional<std::string> kept = database.read_case_file(end_rec);
    const std::size_t n = kept ? (kept->size() + db::RECORD_BYTES - 1) / db::RECORD_BYTES : 0;
    const int after = end_rec + static_cast<int>(n) + 1;
    if (database.bytes_of(after) == 0) return;
    throw DatabaseFault(place.path, "record " + std::to_string(end_rec) +
                                        " is the end record, but the database goes on after it (record " +
                                        std::to_string(after) + "): the cases after it would be dropped");
}

// The title record at IREC: true for a case, false for the end record. A
// database without its end record ends early; so does one whose title
// record is cut short.
bool read_title(db::Reader& database, LoaderState& ld, int n) {
    const RecordPlace place{database.path(), ld.IREC, "", std::nullopt};
    if (!database.read_title(ld.IREC, ld.TITLE)) {
        if (n == 1) database_ends(place, "the layer database holds no record, not even its end record");
        database_ends(place, "the layer database ends after " + of_case(n - 1) + " (record " +
                                 std::to_string(ld.IREC - 1) + ") without its end record");
    }
    if (ld.TITLE.compare(0, 10, "end of run") == 0) {
        require_end_at_end(database, ld.IREC, place);
        return false;
    }
    if (ld.TITLE.size() < static_cast<std::size_t>(db::TITLE_LENGTH))
        database_ends(place, "the layer database ends inside record " + std::to_string(ld.IREC) +
                                 ", the title of " + of_case(n));
    return true;
}

// Every record up to `last` must be in the file, `bytes` of the last one.
void require_records(const db::Reader& database, int last, std::size_t bytes, const std::string& where,
                     std::optional<double> WAVLMIN) {
    if (database.bytes_of(last) >= bytes) return;
    database_ends({database.path(), last, "", WAVLMIN}, "the layer database ends inside " + where);
}

}  // namespace

void LOADER(db::Reader& database, LoaderState& ld, CaseData& cs, int& IEND) {
    const int n = ld.NCASE + 1;
    if (!read_title(database, ld, n)) {
        IEND = -1;
        cs.WAVLMIN = 0.0;
        return;
    }
    // A case's head is followed by its blocks, so its interval record is
    // never the end of a sound file: all of its room must be there.
    require_records(database, ld.IREC + 2, db::offset::MAXCO + 4 * db::MAX_SLOTS,
                    "the head of " + of_case(n) + ", records " + std::to_string(ld.IREC) + " to " +
                        std::to_string(ld.IREC + 2),
                    std::nullopt);
    // Every case carries its own ground's parameters: a run may change its
    // ground from case to case.
    const db::HapkeRecord hapke = database.read_hapke(ld.IREC + 1);
    check_hapke_record(hapke, {database.path(), ld.IREC + 1, "Hapke record of " + of_case(n), std::nullopt});
    // read_interval has checked NLAY and every MAXCO against the table sizes.
    const db::IntervalRecord iv = database.read_interval(ld.IREC + 2);
    if (iv.MMAX < 1 || iv.MMAX > MAX_TERMS)
        throw DatabaseFault(database.path(), "interval record " + std::to_string(ld.IREC + 2) + " gives MMAX = " +
                                                 std::to_string(iv.MMAX) + "; 1 to " + std::to_string(MAX_TERMS) +
                                                 " are allowed");
    check_interval_record(iv, {database.path(), ld.IREC + 2, "interval record of " + of_case(n), std::nullopt});

    // The case is added only when all of it is in the file.
    Vec<int, MAX_BLOCKS> LREC{};
    LREC(1) = ld.IREC + 3;
    for (int L = 2; L <= iv.NLAY; ++L) LREC(L) = LREC(L - 1) + iv.MAXCO(L - 1) + 1;
    const int next = LREC(iv.NLAY) + iv.MAXCO(iv.NLAY) + 1;
    require_records(database, next - 1, db::TERM_BYTES,
                    of_case(n) + ", whose records run from " + std::to_string(ld.IREC) + " to " +
                        std::to_string(next - 1),
                    iv.WAVLMIN);

    cs.WAVLMIN = iv.WAVLMIN;
    cs.WAVLMAX = iv.WAVLMAX;
    cs.GR = iv.GR;
    cs.F0 = iv.F0;
    cs.NLAY = iv.NLAY;
    cs.MMAX = iv.MMAX;
    for (int L = 1; L <= cs.NLAY; ++L) cs.MAXCO(L) = iv.MAXCO(L);
    cs.HAS_PRESSURE = iv.HAS_PRESSURE;
    for (int L = 1; L <= cs.NLAY; ++L) cs.PRESSURE(L) = iv.PRESSURE(L);
    ld.hapke = hapke;
    ld.NCASE = n;
    ld.TERM1 = {};
    ld.TITLE_REC = ld.IREC;
    ld.LREC = LREC;
    ld.IREC = next;
}

void LOADM(db::Reader& database, LoaderState& ld, const CaseData& cs, int M, int L, Matrix11& S, Matrix11& T,
           Matrix11& SS, Matrix11& TS, double& W, double& TAU) {
    RT_CHECK(L >= 1 && L <= cs.NLAY && M >= 1 && M <= cs.MAXCO(L),
             "LOADM: term " + std::to_string(M) + " of block " + std::to_string(L) + " does not exist in a case of " +
                 std::to_string(cs.NLAY) + " blocks");
    const int rec = ld.LREC(L) + M;
    database.read_term(rec, ld.term);
    const RecordPlace place{database.path(), rec,
                            "term " + std::to_string(M) + " of block " + std::to_string(L) + " of " + of_case(ld.NCASE),
                            cs.WAVLMIN};
    check_term_record(ld.term, L, cs.NLAY, place);
    check_term_number(ld.term, M, place);
    if (M == 1) ld.TERM1(L) = {ld.term.W, ld.term.TAU, true};
    check_term_magnitudes(ld.term, M, ld.TERM1(L), place);
    S = ld.term.S;
    T = ld.term.T;
    SS = ld.term.SS;
    TS = ld.term.TS;
    W = ld.term.W;
    TAU = ld.term.TAU;
}

void LOADP(db::Reader& database, LoaderState& ld, CaseData& cs, int L, std::optional<db::PeakCut>* cut) {
    RT_CHECK_GE(L, 1, "LOADP: the block");
    RT_CHECK_LE(L, cs.NLAY, "LOADP: the block");
    database.read_phase(ld.LREC(L), ld.phase, cut);
    const RecordPlace place{database.path(), ld.LREC(L),
                            "phase function of block " + std::to_string(L) + " of " + of_case(ld.NCASE), cs.WAVLMIN};
    check_phase_record(ld.phase, place);
    if (cut && *cut) check_peak_cut(**cut, place);
    for (int k = 1; k <= NANG; ++k) cs.PL(k, L) = ld.phase(k);
}

}  // namespace rt::sky
