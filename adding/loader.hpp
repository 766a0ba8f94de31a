#pragma once
// Reader side of the layer database: LOADER reads the head of the next case
// and locates its layer blocks by record arithmetic, LOADM reads one term
// record of a block and LOADP its phase-function record.
#include <string>

#include "adding/record_checks.hpp"
#include "database/layer_database.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

struct LoaderState {
    int IREC = 1;                    // title record of the next case
    int NCASE = 0;                   // number of the case last read, from 1
    int TITLE_REC = 0;               // its title record
    Vec<int, MAX_BLOCKS> LREC{};     // phase-function record of each block of the case
    db::HapkeRecord hapke{};         // ground parameters of the current case
    std::string TITLE;               // title record of the case last read
    Vec<BlockTerm1, MAX_BLOCKS> TERM1{};  // term 1 of each block, read when the case begins
    db::TermRecord term{};           // private record buffers
    PhaseTable phase{};
};

// Reads the head of the case at IREC into `cs`; IEND = -1 (and WAVLMIN = 0)
// at the end record. Every record is checked as it is read (see
// record_checks.hpp); a database that ends before its end record, also one
// that ends inside the case, is a DatabaseFault naming the case.
void LOADER(db::Reader& database, LoaderState& ld, CaseData& cs, int& IEND);

// Term M of block L, checked.
void LOADM(db::Reader& database, LoaderState& ld, const CaseData& cs, int M, int L, Matrix11& S, Matrix11& T,
           Matrix11& SS, Matrix11& TS, double& W, double& TAU);

// Phase function of block L into column L of cs.PL, checked; `cut` (when
// given): the untruncated layer of a block whose forward peak was cut off.
void LOADP(db::Reader& database, LoaderState& ld, CaseData& cs, int L, std::optional<db::PeakCut>* cut = nullptr);

}  // namespace rt::sky
