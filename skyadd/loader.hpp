#pragma once
// Reader side of the layer database: LOADER reads the head of the next case
// and locates its layer blocks by record arithmetic, LOADM reads one term
// record of a block and LOADP its phase-function record.
#include <string>

#include "shared/layer_database.hpp"
#include "skyadd/sky_state.hpp"

namespace rt::sky {

struct LoaderState {
    int IREC = 1;                    // title record of the next case
    Vec<int, MAX_BLOCKS> LREC{};     // phase-function record of each block of the case
    db::HapkeRecord hapke{};         // ground parameters of the current case
    std::string TITLE;               // title record of the case last read
    db::TermRecord term{};           // private record buffers
    PhaseTable phase{};
};

// Reads the case at IREC into `cs`; IEND = -1 (and WAVLMIN = 0) when the
// database has no further case: an end record, or a title record that
// cannot be read.
void LOADER(db::Reader& database, LoaderState& ld, CaseData& cs, int& IEND);

// Term M of block L.
void LOADM(db::Reader& database, LoaderState& ld, const CaseData& cs, int M, int L, Matrix11& S, Matrix11& T,
           Matrix11& SS, Matrix11& TS, double& W, double& TAU);

// Phase function of block L into column L of cs.PL.
void LOADP(db::Reader& database, LoaderState& ld, CaseData& cs, int L);

}  // namespace rt::sky
