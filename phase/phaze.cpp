#include "phase/phaze.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cmath>
#include <optional>

#include "phase/henyey_greenstein.hpp"
#include "numerics/gauss_legendre.hpp"
#include "base/stop.hpp"

namespace rt::phase {

namespace {

// A file name as the case file gives it: trailing blanks (and the NULs of an
// entry no case has set) are not part of it.
std::string file_name_of(const std::string& PHTAB) {
    const std::size_t end = PHTAB.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : PHTAB.substr(0, end + 1);
}

text::LineReader open_table_file(const std::string& PHTAB, text::Sink& console) {
    const std::string name = file_name_of(PHTAB);
    int error = 0;
    std::optional<text::LineReader> in = text::LineReader::try_open(name, &error);
    if (in) return std::move(*in);
    if (error == ENOENT) {
        text::write(console, "('Could not open file ', A, '.')", {PHTAB});
        // The documented text, then the file, on standard error.
        throw stop_message("Phase function file missing\n The phase-function table '" + name +
                           "' named by PHASETAB is not in the working folder.");
    }
    text::write(console, "(' Error ', I3, 'opening file ', A)", {error, PHTAB});
    text::write(console, "(' Run aborted.')");
    throw stop_message("Run aborted\n The phase-function table '" + name + "' cannot be opened: " +
                       std::strerror(error) + ".");
}

// Four-point interpolation needs four distinct, ascending abscissae.
void check_interpolable(const std::string& name, const PhaseFunctionTable& t, const Vec<long, MAXTAB>& line_of) {
    if (t.NTAB < 4)
        throw InputError(name, 0,
                         "holds " + std::to_string(t.NTAB) +
                             " angle-value pairs; the interpolation of a phase function needs at least 4");
    for (int i = 2; i <= t.NTAB; ++i)
        if (!(t.XTAB(i) > t.XTAB(i - 1)))
            throw InputError(name, line_of(i),
                             "the angles must ascend, but " + std::to_string(t.XTAB(i)) + " follows " +
                                 std::to_string(t.XTAB(i - 1)));
    // The cubic continued beyond the table's ends is no phase function
    // (a table ending at 11 degrees extrapolates to thousands at 180).
    if (t.XTAB(1) > 1.0 || t.XTAB(t.NTAB) < 179.0)
        throw InputError(name, 0,
                         "its angles run from " + std::to_string(t.XTAB(1)) + " to " +
                             std::to_string(t.XTAB(t.NTAB)) +
                             " degrees; a phase-function table must reach within 1 degree of 0 and of 180");
    // A phase function is a probability density of the scattering angle.
    for (int i = 1; i <= t.NTAB; ++i)
        if (!(t.YTAB(i) >= 0.0))
            throw InputError(name, line_of(i),
                             "the phase function at " + std::to_string(t.XTAB(i)) + " degrees is " +
                                 std::to_string(t.YTAB(i)) + "; a phase function cannot be negative");
}

struct Weights {
    double HG = 0, PART = 0, TAB = 0, AGG = 0;
};

// Each component's share of the layer's scattering optical depth. A layer
// that does not scatter at all has no shares.
Weights weights_of(const Components& c, double WPART) {
    const double SHG = c.THG * c.WHG;
    const double SPART = c.TPART * WPART;
    const double STAB = c.TTAB * c.WTB;
    const double SAGG = c.TAGG * c.WAGGL;
    const double S = c.TRAY + SHG + SPART + STAB + SAGG;
    if (S == 0) return {};
    return {SHG / S, SPART / S, STAB / S, SAGG / S};
}

void check_asymmetry(int L, const char* name, double g) {
    if (!(std::fabs(g) < 1))
        throw stop_message(" Layer " + std::to_string(L) + ": the Henyey-Greenstein asymmetry parameter " + name +
                           " = " + std::to_string(g) + " must lie strictly between -1 and 1.");
}

}  // namespace

double grid_angle(int i) {
    const int k = i - 101;
    return std::max(k, 0) + 0.1 * std::min(k + 100, 100);
}

void read_phase_function_table(const std::string& PHTAB, PhaseFunctionTable& t, text::Sink& console) {
    text::LineReader in = open_table_file(PHTAB, console);
    Vec<long, MAXTAB> line_of{};
    t.NTAB = 0;
    for (int i = 1; i <= MAXTAB; ++i) {
        // The end of the file ends the table, also after half a pair.
        if (!text::read_free_until_end(in, {&t.XTAB(i), &t.YTAB(i)})) break;
        t.NTAB = i;
        line_of(i) = in.line_number();
    }
    if (t.NTAB == MAXTAB && t.XTAB(MAXTAB) < 179.999) {
        text::write(console, "(' Too many entries in file ', A, '.  Max is 361.', '  Run aborted.')", {PHTAB});
        throw stop_message("Run aborted");
    }
    check_interpolable(in.name(), t, line_of);
}

void PHAZE(int L, const Components& c, const ParticleParameters& particles, CurrentLayer& layer,
           text::Sink& single_out, text::Sink& console) {
    const Weights w = weights_of(c, layer.WPART);
    text::write(single_out,
                "(' Phase function for layer ', I2, 'consists of:', /, ' Type                Weight    Parameters', "
                "/, ' Rayleigh           ', F8.3, 2X, /, ' Henyey-Greenstein  ', F8.3, 2X, 'F1 = ', F5.3, "
                "'  G1 = ', F5.3, '  G2 = ', F6.3, /, ' Mie                ', F8.3, 2X, 'A = ', F7.3, '  B = ', "
                "F8.5, '  AMU1 = ', F6.4, '  AMU2 = ', G12.5, /, ' Tabular            ', F8.3, 2X, 'File = ', A, "
                "/, ' Aggregate = ', F8.3)",
                {L, layer.FGL, w.HG, layer.F1L, layer.G1L, layer.G2L, w.PART, particles.A, particles.B,
                 particles.AMU1, particles.AMU2, w.TAB, c.PHTAB, w.AGG});

    PhaseFunctionTable table;
    if (w.TAB > 0) read_phase_function_table(c.PHTAB, table, console);
    if (w.HG > 0) {
        if (layer.F1L != 0) check_asymmetry(L, "G1", layer.G1L);
        if (layer.F1L != 1) check_asymmetry(L, "G2", layer.G2L);
    }

    text::write(single_out, "(/, 'Combined phase function for layer ', I2)", {L});
    text::write(single_out, "(' Scat Ang       P')");
    const bool scatters = w.HG != 0 || layer.FGL != 0 || w.PART != 0 || w.TAB != 0 || w.AGG != 0;
    for (int i = 1; i <= NANG; ++i) {
        const double theta = grid_angle(i);
        const double thetar = theta / 57.29578;
        double PHG1 = 0, PHG2 = 0, PRAY = 0, PPART = 0, PTAB = 0, PAG = 0;
        if (w.HG > 0) {
            PHASE(layer.F1L, layer.G1L, thetar, PHG1);
            PHASE(1 - layer.F1L, layer.G2L, thetar, PHG2);
        }
        if (layer.FGL > 0) PRAY = 0.75 * (1 + std::cos(thetar) * std::cos(thetar));
        if (w.PART > 0) PPART = layer.PFUNC(i);
        if (w.TAB > 0) PTAB = LAGRN2(table.XTAB.data(), table.YTAB.data(), table.NTAB, theta);
        if (w.AGG > 0) PAG = c.PAGG(i);
        // A layer that does not scatter gets the isotropic function, so that
        // its normalisation stays defined; its albedo of 0 makes it irrelevant.
        layer.PFUNC(i) = scatters ? w.HG * PHG1 + layer.FGL * PRAY + w.HG * PHG2 + w.PART * PPART + w.TAB * PTAB +
                                        w.AGG * PAG
                                  : 1.0;
        text::write(single_out, "(1X, F8.2, 2X, 1P, G13.6)", {theta, layer.PFUNC(i)});
    }
}

}  // namespace rt::phase
