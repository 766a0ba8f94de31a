/*
 * Adds up the scattering and absorption of a layer's aggregates, one structure line at a time, and
 * turns the sums into optical depth, albedo and phase function. The table has to be loaded first,
 * because the range and line checks read it or quote its file name. Each line that carries
 * aggregates is checked before the optical model runs, and failures of the model are rethrown with
 * the layer and line added.
 */
#include "particles/agg2.hpp"

#include <cmath>

#include "particles/mie_series.hpp"
#include "particles/stop_messages.hpp"
#include "base/stop.hpp"

namespace rt::particles {

namespace {

std::string layer_and_line(int L, int j) {
    return " Layer " + std::to_string(L) + ", structure line " + std::to_string(j) + ":";
}

// The unset range (0, 0) and an empty range inside the table have no lines;
// any other bound outside 1 .. 47 would read past the table.
bool has_lines(int L, int LAYER1, int LAYER2, const AggregateTable& table) {
    if (LAYER1 == 0 && LAYER2 == 0) return false;
    const bool inside = LAYER1 >= 0 && LAYER2 >= 0 && LAYER1 <= AGG_LINES && LAYER2 <= AGG_LINES &&
                        (LAYER2 < LAYER1 || LAYER1 >= 1);
    if (!inside)
        throw stop_message(" Layer " + std::to_string(L) + " spans structure lines " + std::to_string(LAYER1) +
                           " to " + std::to_string(LAYER2) + ", but the aggregate table of structure file " +
                           table.STRUCFN + " holds lines 1 to " + std::to_string(AGG_LINES));
    return LAYER2 >= LAYER1;
}

// A line that carries aggregates must describe real ones.
void check_line(int L, int j, const AggregateTable& t) {
    // The first fault found is the one reported. A thickness of zero is accepted and contributes
    // zero optical depth.
    const double DZ = t.ZTOP(j) - t.ZBOT(j);
    std::string fault;
    if (t.NAGG(j) < 0)
        fault = "the aggregate number density NAGG = " + number(t.NAGG(j)) + " is negative";
    else if (t.NMON(j) < 1)
        fault = "NAGG = " + number(t.NAGG(j)) + " aggregates need at least one monomer each, but NMON = " +
                std::to_string(t.NMON(j));
    else if (!(t.RMON(j) > 0))
        fault = "NAGG = " + number(t.NAGG(j)) + " aggregates need a positive monomer radius, but RMON = " +
                number(t.RMON(j));
    else if (DZ < 0)
        fault = "the line's thickness ZTOP - ZBOT = " + number(DZ) + " is negative";
    if (!fault.empty())
        throw stop_message(layer_and_line(L, j) + " " + fault + " (structure file " + t.STRUCFN + ")");
}

}  // namespace

void AGG2(int L, double WAVL, double AMU1, double AMU2, const std::string& STRUCFN, int LAYER1, int LAYER2,
          AggregateTable& table, double& TAGG, double& WAGGL, PhaseTable& PAGG, Agg2Work& work,
          text::Sink& console) {
    // Once the table is marked as loaded, STRUCFN is no longer looked at.
    if (!table.loaded) read_aggregate_table(STRUCFN, L, table);
    if (!(WAVL > 0))
        throw stop_message(" Layer " + std::to_string(L) +
                           ": the fractal-aggregate optics need a positive wavelength, but WAVL = " + number(WAVL));

    double TS = 0, TA = 0;
    // The work storage outlives the call, so the sum must start from zero.
    work.PA.fill(0.0);
    if (has_lines(L, LAYER1, LAYER2, table)) {
        for (int j = LAYER1; j <= LAYER2; ++j) {
            // Skipping comes before the check, so an empty line may hold any radius or monomer
            // count.
            if (table.NAGG(j) == 0) continue;  // no aggregates: nothing to add
            check_line(L, j, table);
            const double DZ = table.ZTOP(j) - table.ZBOT(j);
            const double r = table.RMON(j);
            const double x = r * 6.28318530717958 / WAVL;
            const int NMON = table.NMON(j);
            double QSAGG = 0, QAAGG = 0;
            try {
                AGG_MAKE_271(NMON, x, AMU1, AMU2, QSAGG, QAAGG, work.P, work.PPOL, work.PS11, work.PS33, work.make,
                             console);
            } catch (const AggregateModelStop& e) {
                throw stop_message(e.message(layer_and_line(L, j)));
            } catch (const MieSphereRefused& e) {
                throw stop_message(layer_and_line(L, j) + " the monomer: " + e.what() + ". Run aborted.");
            }
            // Cross-sections in um^2 over the equal-volume sphere; 1e-8 turns them into cm^2.
            const double r2 = r * r;
            // Undoes the division by NMON^(2/3) in AGG_MAKE_271: 8 monomers have the volume of one
            // sphere of radius 2 r, whose cross-section is 4 pi r^2.
            const double N23 = std::pow(static_cast<double>(NMON), 0.6666666666666666);
            const double CS = QSAGG * 3.14159265358979 * r2 * N23;
            const double CA = QAAGG * 3.14159265358979 * r2 * N23;
            const double taus = CS * table.NAGG(j) * DZ * 1e-8;
            const double taua = CA * table.NAGG(j) * DZ * 1e-8;
            TS = TS + taus;
            TA = TA + taua;
            // Weighting by taus lets strongly scattering lines dominate the shape; absorption has
            // no part in it.
            for (int i = 1; i <= NANG; ++i) work.PA(i) = work.PA(i) + taus * work.P(i);
        }
    }

    TAGG = TS + TA;
    WAGGL = TAGG > 0 ? TS / TAGG : 0.0;
    // Without lines, or with zero thickness throughout, the integral would be 0 and the division
    // undefined.
    if (TS > 0) {
        // Dividing by the integral also cancels the total of the weights, so PA needs no separate
        // division by TS.
        const double norm = SIMP(work.PA, work.angles.SIN_AGG2);
        for (int i = 1; i <= NANG; ++i) PAGG(i) = 2.0 * work.PA(i) / norm;
    } else {
        PAGG.fill(0.0);
    }
}

}  // namespace rt::particles
