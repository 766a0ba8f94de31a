/*
 * Tests the variables of one case against the ranges the model can work with and throws a stop
 * message at the first fault, so one call reports one fault. The values that belong to the whole
 * case are tested first, then the slots in rising order, each with its numbers before the files it
 * names. The test for finite numbers has to lead, because most range tests here are comparisons
 * that a NaN would pass. The set of files already read outlives a call, so one checker object
 * carried through a run reads a file shared by several cases once.
 */
#include "layerbuild/case_checks.hpp"

#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "layerbuild/case_variable_table.hpp"
#include "layerbuild/layer_assembly.hpp"
#include "layerbuild/layer_loop.hpp"
#include "particles/size_distribution_file.hpp"
#include "particles/stop_messages.hpp"
#include "phase/phaze.hpp"
#include "base/message_text.hpp"
#include "base/stop.hpp"

namespace rt::layerbuild {

namespace {

std::string slot(const char* name, int L) { return std::string(name) + "(" + std::to_string(L) + ")"; }

[[noreturn]] void refuse(const std::string& what) { throw stop_message(" " + what + ". Run aborted."); }
[[noreturn]] void refuse(int L, const std::string& what) { refuse("Layer " + std::to_string(L) + ": " + what); }

// A Henyey-Greenstein haze: its own optical depth, or one from the gas
// column and SPABND.
bool has_haze(const CaseVariables& v, int L) {
    // Only a slot with a haze has its asymmetry parameters tested in check_layer_values. Both
    // bounds on SPABND are exclusive: with TAUHG at 0, a SPABND of 0 or of 10000 gives no haze
    // here.
    return v.TAUHG(L) > 0.0 || (v.SPABND(L) > 0.0 && v.SPABND(L) < 10000.0);
}

// The length 2 is given because the second character is a NUL, at which a plain literal would end.
// A text of blanks and NULs is blank, and so is an empty one.
bool is_blank(const std::string& s) { return s.find_first_not_of(std::string(" \0", 2)) == std::string::npos; }

// Covers the reals of the whole variable table, also those of slots below the ground that
// check_layer_values does not visit.
void require_finite(CaseVariables& v) {
    for (const CaseVariable& d : case_variable_table()) {
        if (d.type != VarType::real) continue;
        for (int k = 1; k <= d.elements(); ++k) {
            // Elements count from 1 in storage order, whatever the rank. The type test above
            // guarantees that the variant holds a double*; for another type std::get would throw.
            const double x = *std::get<double*>(element(v, d, k));
            if (!std::isfinite(x)) refuse(element_name(d, k) + " = " + number(x) + " is not a finite number");
        }
    }
}

// Both ends are allowed: 0 absorbs all intercepted light and 1 scatters all of it. A NaN would
// pass this test, so require_finite has to run before it.
void require_albedo(int L, const char* name, double w, const char* of) {
    if (w < 0.0 || w > 1.0)
        refuse(L, slot(name, L) + " = " + number(w) + " lies outside [0, 1]: the single-scattering albedo of " + of +
                      " is a fraction of the light it intercepts");
}

void require_not_negative(int L, const std::string& name, double x, const char* what) {
    if (x < 0.0) refuse(L, name + " = " + number(x) + ": " + what + " cannot be negative");
}

// Wavelengths are in micrometres; the programs' models cover the
// ultraviolet to the far infrared.
constexpr double MAX_WAVELENGTH = 50.0;
// Far below the largest double, about 1.8e308, so that products with F0 have room.
constexpr double MAX_F0 = 1e30;

// The tests build on each other: signs first, then the order of the ends, then the upper limit,
// then the place of WAVL in the interval. A WAVL of 550, meant in nm, fails at the limit of 50 and
// gets the message that explains the unit.
void check_wavelengths(const CaseVariables& v) {
    const char* const UNIT = ": wavelengths are in micrometres (um), and a value in nm is 1000 times too large";
    if (v.WAVLMIN < 0.0 || v.WAVLMAX < 0.0)
        refuse("WAVLMIN = " + number(v.WAVLMIN) + ", WAVLMAX = " + number(v.WAVLMAX) +
               ": the ends of the wavelength interval cannot be negative");
    // Together with the sign test this means that WAVLMAX = 0 implies WAVLMIN = 0, so the interval
    // test below, which is skipped for WAVLMAX = 0, skips only an interval of zeros.
    if (v.WAVLMAX < v.WAVLMIN)
        refuse("WAVLMIN = " + number(v.WAVLMIN) + " lies above WAVLMAX = " + number(v.WAVLMAX) +
               ": the ends of the wavelength interval are reversed");
    // WAVLMIN needs no test of its own, as it is no larger than WAVLMAX by now.
    for (const auto& [name, x] : {std::pair{"WAVL", v.WAVL}, {"WAVLMAX", v.WAVLMAX}})
        if (x > MAX_WAVELENGTH)
            refuse(std::string(name) + " = " + number(x) + " is beyond " + number(MAX_WAVELENGTH) + " um" + UNIT);
    // The results are labelled with the interval; the optics use WAVL.
    if (v.WAVL > 0.0 && v.WAVLMAX > 0.0 && (v.WAVL < v.WAVLMIN || v.WAVL > v.WAVLMAX))
        refuse("WAVL = " + number(v.WAVL) + " lies outside its interval WAVLMIN = " + number(v.WAVLMIN) +
               " to WAVLMAX = " + number(v.WAVLMAX) + " um, under which its results are reported" + UNIT +
               " (give all three in um)");
}

// The Hapke ground (Hapke 1981, 1986): a two-lobe phase function
// c P(b) + (1 - c) P(-b), non-negative for 0 <= c <= 1 and |b| < 1, and an
// opposition surge of amplitude 0 <= B0 <= 1 and width H > 0.
void check_hapke_values(const CaseVariables& v) {
    if (v.HAPKE_C < 0.0 || v.HAPKE_C > 1.0)
        refuse("HAPKE_C = " + number(v.HAPKE_C) + " lies outside [0, 1]: it weights the two lobes of the Hapke "
                                                  "phase function, which is negative outside");
    // At an asymmetry of exactly 1 or -1 the lobe degenerates into a spike in a single direction,
    // so the ends are excluded here, unlike those of HAPKE_C.
    if (std::fabs(v.HAPKE_B) >= 1.0)
        refuse("HAPKE_B = " + number(v.HAPKE_B) + ": the asymmetry of the Hapke lobes lies between -1 and 1 "
                                                  "(both excluded)");
    if (v.HAPKE_B0 < 0.0 || v.HAPKE_B0 > 1.0)
        refuse("HAPKE_B0 = " + number(v.HAPKE_B0) + " lies outside [0, 1]: the amplitude of the opposition surge");
    // Without a surge the width has no effect, so HAPKE_H may then hold any finite value, 0
    // included.
    if (v.HAPKE_B0 != 0.0 && !(v.HAPKE_H > 0.0))
        refuse("HAPKE_H = " + number(v.HAPKE_H) + ": the width of the opposition surge must be positive when "
                                                  "HAPKE_B0 is not 0");
}

// A view is an emission angle from the zenith to short of the horizon,
// where its cosine, the direction's weight in every path, vanishes.
void check_views(const CaseVariables& v) {
    for (int k = 1; k <= NVIEWS; ++k) {
        const double e = v.EMISANG(k);
        // NO_VIEW is compared exactly, as a flag and not as an angle. 0 is accepted and 90 is
        // refused; 89.9 still passes.
        if (e != NO_VIEW && !(e >= 0.0 && e < 90.0))
            refuse("EMISANG(" + std::to_string(k) + ") = " + number(e) +
                   ": an emission angle lies from 0 (looking down from the zenith) to below 90 degrees, or is " +
                   number(NO_VIEW) + " for no view");
    }
}

// The values that belong to the case and not to a layer. They are tested once per case, also when
// slot 1 is already the ground and no layer is checked.
void check_run_values(const CaseVariables& v) {
    check_views(v);
    if (v.NCOEFS < 1)
        refuse("NCOEFS = " + std::to_string(v.NCOEFS) + ": a layer needs at least one Fourier term");
    // The database's end record is recognised by these ten characters.
    if (v.TITLE.compare(0, 10, "end of run") == 0)
        refuse("A TITLE that begins with 'end of run' would read as the end of the layer database");
    if (!(v.F0 > 0.0))
        refuse("F0 = " + number(v.F0) + ": the solar flux of the case must be positive; the adding program "
                                        "scales every intensity and flux by it");
    if (v.GR < 0.0 || v.GR > 1.0)
        refuse("GR = " + number(v.GR) + " lies outside [0, 1]: the ground's albedo (the Lambert reflectivity or "
                                        "the Hapke single-scattering albedo) is a fraction of the light it receives");
    if (v.WAVL < 0.0) refuse("WAVL = " + number(v.WAVL) + ": a wavelength cannot be negative");
    // Catches wavelengths that are positive but tiny: 6.28 / 1e-308 exceeds the largest double and
    // becomes infinite. WAVL = 0 is let through without the division.
    if (v.WAVL > 0.0 && !std::isfinite(6.28318530717958 / v.WAVL))
        refuse("WAVL = " + number(v.WAVL) + ": the wave number 2 pi / WAVL is not a finite number");
    if (v.F0 > MAX_F0)
        refuse("F0 = " + number(v.F0) + " is beyond " + number(MAX_F0) +
               ": the intensities and fluxes, F0 times the reflection of the atmosphere, would overflow");
    if (v.LAT < -90.0 || v.LAT > 90.0)
        refuse("LAT = " + number(v.LAT) + ": a latitude lies between -90 and 90 degrees");
    check_wavelengths(v);
    check_hapke_values(v);
}

// Expects a slot above the ground. The albedos and optical depths are tested even when their
// component is absent from the layer, whereas G1 and G2 are tested only where they count.
void check_layer_values(const CaseVariables& v, int L) {
    require_albedo(L, "WP", v.WP(L), "the Henyey-Greenstein haze");
    require_albedo(L, "WMIE", v.WMIE(L), "the particles");
    require_albedo(L, "WTAB", v.WTAB(L), "the tabulated component");
    require_albedo(L, "WAGG", v.WAGG(L), "the aggregates");
    if (v.AMU2(L) < 0.0)
        refuse(L, slot("AMU2", L) + " = " + number(v.AMU2(L)) +
                      ": the imaginary part of the refractive index m = AMU1 - i AMU2 cannot be negative (the "
                      "particles would emit light instead of absorbing it)");
    require_not_negative(L, slot("TAUMIE", L), v.TAUMIE(L), "an optical depth");
    require_not_negative(L, slot("NMIE", L), v.NMIE(L), "a particle column number");
    require_not_negative(L, slot("TAUTAB", L), v.TAUTAB(L), "an optical depth");
    require_not_negative(L, slot("TAUAGG", L), v.TAUAGG(L), "an optical depth");
    for (int k = 1; k <= NABSORB; ++k) {
        const std::string kL = "(" + std::to_string(k) + ", " + std::to_string(L) + ")";
        require_not_negative(L, "TAUABS" + kL, v.TAUABS(k, L), "an optical depth");
        if (v.MRABSORB(k, L) < 0.0 || v.MRABSORB(k, L) > 1.0)
            refuse(L, "MRABSORB" + kL + " = " + number(v.MRABSORB(k, L)) +
                          " lies outside [0, 1]: a mixing ratio is a fraction of the gas");
    }
    if (v.F1(L) < 0.0 || v.F1(L) > 1.0)
        refuse(L, slot("F1", L) + " = " + number(v.F1(L)) +
                      " lies outside [0, 1]: it weights the first of the two Henyey-Greenstein terms");
    // The third entry tells whether the term has weight: G1 is weighted by F1 and G2 by 1 - F1.
    // With F1 = 1 a G2 of 1.0 passes, as its term drops out, but with F1 = 0.5 it is refused.
    for (const auto& [name, g, used] : {std::tuple{"G1", v.G1(L), v.F1(L) != 0.0}, {"G2", v.G2(L), v.F1(L) != 1.0}})
        if (has_haze(v, L) && used && !(std::fabs(g) < 1.0))
            refuse(L, slot(name, L) + " = " + number(g) +
                          ": a Henyey-Greenstein asymmetry parameter lies strictly between -1 and 1");
}

}  // namespace

// The name goes into files_read_ only after the conditions before it hold, because && stops early;
// a file that one layer does not need is still read for a later layer that does. The prefixes
// "table " and "sizes " keep one path used in both roles as two entries, so both readers see it.
void CaseChecker::check_files(const CaseVariables& v, int L) {
    // A tabulated component that scatters is read by the phase-function
    // composition; its reader gives the documented stops and checks the table.
    if (v.TAUTAB(L) > 0 && v.WTAB(L) > 0 && files_read_.insert("table " + v.PHASETAB(L)).second) {
        // The table is thrown away after the read; what counts is whether the reader stops the
        // run. The unique_ptr frees it in both cases.
        auto table = std::make_unique<phase::PhaseFunctionTable>();
        phase::read_phase_function_table(v.PHASETAB(L), *table, console_);
    }
    // A blank SIZFN is reported by the particle optics, which name the layer.
    if (reads_size_file(v, L) && !is_blank(v.SIZFN) && files_read_.insert("sizes " + v.SIZFN).second) {
        auto sizes = std::make_unique<particles::SizeDistribution>();
        particles::SIZFIL(v.SIZFN, *sizes, console_);
    }
}

// Throws on the first fault and returns nothing otherwise; v itself is not changed.
void CaseChecker::check(const CaseVariables& v) {
    CaseVariables copy = v;  // the table hands out pointers to the elements
    require_finite(copy);
    check_run_values(v);
    // The slots above the first one marked as the ground are the atmosphere
    // the layer loop may reach; the slots below it are never read.
    for (int L = 1; L <= NSLOTS && !marks_ground(v, L); ++L) {
        // The numbers come before the files, so a layer with a bad value is refused without
        // opening the files it names.
        check_layer_values(v, L);
        check_files(v, L);
    }
}

}  // namespace rt::layerbuild
