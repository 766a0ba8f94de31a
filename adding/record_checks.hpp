#pragma once
// What the adding program accepts from the layer database. The layer
// program writes finite numbers only, albedos between 0 and 1, a positive
// optical depth for every atmospheric block and an MMAX that covers every
// block's terms and no more than a zero-depth layer adds; a record that
// breaks one of these, or a database that ends before its end record, is
// refused with the record and the case it lies in.
#include <optional>
#include <string>

#include "database/layer_database.hpp"
#include "base/stop.hpp"

namespace rt::sky {

// A database that ends early or holds a record no layer program writes.
// WAVLMIN is the band of the case in which it lies, when that case's interval
// record was sound: the band open before it is then known to be complete.
class DatabaseFault : public InputError {
public:
    DatabaseFault(const std::string& path, const std::string& what, std::optional<double> WAVLMIN = std::nullopt)
        : InputError(path, 0, what), WAVLMIN_(WAVLMIN) {}
    // True when the fault lies in a case of another band than the open band WLPREV.
    bool closes_band(double WLPREV) const { return WAVLMIN_.has_value() && *WAVLMIN_ != WLPREV; }
    // The same fault with a sentence added (what the run has reported).
    DatabaseFault with(const std::string& sentence) const {
        return DatabaseFault(file(), detail() + " " + sentence, WAVLMIN_);
    }

private:
    std::optional<double> WAVLMIN_;
};

// A record and what it is, for the messages: "record 12 (term 2 of block 1
// of case 1)".
struct RecordPlace {
    std::string path;
    int rec = 0;
    std::string what;
    std::optional<double> WAVLMIN;  // of the case, once its interval record has passed
};

// "... : layerbuild did not finish." for a database that ends early.
[[noreturn]] void database_ends(const RecordPlace& place, const std::string& how);

void check_hapke_record(const db::HapkeRecord& r, const RecordPlace& place);
// The Fourier terms of a layer that scatters by Rayleigh alone.
inline constexpr int RAYLEIGH_TERMS = 3;

// MAXCO and NLAY are checked by the reader against the table sizes; MMAX
// lies between the largest MAXCO and the larger of it and RAYLEIGH_TERMS.
void check_interval_record(const db::IntervalRecord& r, const RecordPlace& place);
// Block L of NLAY; the last block may be the ground, of optical depth 0.
void check_term_record(const db::TermRecord& r, int L, int NLAY, const RecordPlace& place);
void check_phase_record(const PhaseTable& p, const RecordPlace& place);
// The untruncated layer of a block whose forward peak was cut off: a
// fraction 0 < F < 1, an albedo, a positive depth.
void check_peak_cut(const db::PeakCut& cut, const RecordPlace& place);

// Term 1 of a block, against which its later terms are checked.
struct BlockTerm1 {
    double W = 0, TAU = 0;
    bool known = false;  // read in this case
};

// A term record that carries its number holds term M of its block: the
// terms of a block are in their order.
void check_term_number(const db::TermRecord& r, int M, const RecordPlace& place);
// Energy bounds term 1: the light reflected and transmitted for incidence
// mu_j, sum over i of WT(i) (S + T)(i, j) / (2 mu_j), is at most 1, so no
// element exceeds 2 mu_j / WT(i) <= 2 / WT(1), about 72 for 11 points; a
// margin above it. A later term m has the W and TAU of term 1 and, as a
// Fourier coefficient of a non-negative function, no element beyond twice
// that bound.
inline constexpr double MAX_TERM1_ELEMENT = 100.0;
void check_term_magnitudes(const db::TermRecord& r, int M, const BlockTerm1& first, const RecordPlace& place);

}  // namespace rt::sky
