#include "layerbuild/layer_loop.hpp"

#include "layerbuild/layer_assembly.hpp"
#include "layerbuild/layer_lines.hpp"
#include "phase/phasd.hpp"
#include "phase/phasd_check.hpp"
#include "phase/phaze.hpp"
#include "base/stop.hpp"
#include "surface/hapke.hpp"

namespace rt::layerbuild {

namespace {

// The first empty slot ends the atmosphere (exact comparisons): no haze or
// tabulated albedo that would keep it, no optical depth of any kind, and no
// TAUHG = -1 marker. A slot with a negative SPABND is never empty: such a
// slot sets the ground flag, so it must get its ground block and its MAXCO
// entry whatever else it holds. Another negative TAUHG on an empty slot
// ends the atmosphere without a ground.
bool ends_atmosphere(const CaseVariables& v, int L, const LayerOptics& o) {
    return v.TAUHG(L) != -1 && !(v.SPABND(L) < 0) && v.WTAB(L) == 0 && v.WP(L) == 0 && total_depth(o) == 0;
}

void write_both(LayerRun& run, std::string_view layout, std::initializer_list<text::Value> values) {
    text::write(*run.console_lines, layout, values);
    text::write(*run.tau_w_lines, layout, values);
}

void ground_slot(LayerRun& run, int L) {
    const CaseVariables& v = run.vars;
    CaseTables& t = run.tables;
    if (is_lambert_ground(v, L)) {
        t.MAXCO(L) = 1;
        run.layer.NCOEF = 1;
        write_both(run, "('GROUND IS A LAMBERT SURFACE OF REFLECTIVITY ', F5.3, ' AT WAVELENGTH ', F6.4)",
                   {v.GR, v.WAVL});
    } else {
        t.MAXCO(L) = v.NCOEFS;
        run.layer.NCOEF = v.NCOEFS;
        write_both(run,
                   "(' GROUND IS A HAPKE SURFACE WITH W = ', F5.3, ' B0 = ', 1P, G11.3, ' B = ', 1P, G11.3, "
                   "' C = ', 1P, G11.3, ' AND H = ', 1P, G11.3, ' AT WAVELENGTH ', 0P, F6.4)",
                   {v.GR, v.HAPKE_B0, v.HAPKE_B, v.HAPKE_C, v.HAPKE_H, v.WAVL});
        // Refused here, before any record of the case is written.
        surface::check_hapke_ground(v.GR, {v.HAPKE_B0, v.HAPKE_B, v.HAPKE_C, v.HAPKE_H});
    }
    t.NBOT = L - 1;
    t.TAUL(L) = -1;
}

void atmospheric_layer(LayerRun& run, int L, const LayerOptics& o) {
    const CaseVariables& v = run.vars;
    CaseTables& t = run.tables;
    CurrentLayer& cur = run.layer;
    check_layer_optics(L, o, cur.WPART);
    // Without haze, particles, tabulated component or aggregates the layer
    // scatters by Rayleigh alone, whose azimuth dependence has three terms.
    cur.NCOEF = (o.c.THG + o.c.TPART + o.c.TTAB + o.c.TAGG == 0) ? 3 : v.NCOEFS;
    write_layer_lines(run, L, o);
    cur.WLAYER = t.WL(L);
    t.MAXCO(L) = cur.NCOEF;
    cur.FGL = t.FG(L);
    phase::PHAZE(L, o.c, {v.A(L), v.B(L), v.AMU1(L), v.AMU2(L)}, cur, *run.single_lines, *run.console_lines);
    t.PHLAY(L) = cur.PFUNC;
    // The phase function of a layer that will be doubled must be one, at
    // most without a forward peak: checked before any record of the case.
    if (t.TAUL(L) > 0 && cur.WLAYER != 0) {
        const bool tabulated = o.c.TTAB * o.c.WTB > 0;
        phase::check_scatter_fraction(phase::PHASD(cur.PFUNC, run.angular), cur.PFUNC, L,
                                      tabulated ? o.c.PHTAB : "", *run.console_lines);
    }
}

}  // namespace

bool marks_ground(const CaseVariables& v, int L) { return v.SPABND(L) < 0 || v.TAUHG(L) < 0; }

bool is_lambert_ground(const CaseVariables& v, int L) {
    return v.HAPKE_H == 0 && v.HAPKE_C == 0 && v.HAPKE_B == 0 && v.HAPKE_B0 == 0 && v.PHASETAB(L) == NOTAB;
}

bool layer_loop(LayerRun& run) {
    const CaseVariables& v = run.vars;
    CaseTables& t = run.tables;
    LayerOptics o;
    for (int L = 1; L <= NSLOTS; ++L) {
        t.LAYER1(L) = v.LAYERDEF(2 * L - 1);
        t.LAYER2(L) = v.LAYERDEF(2 * L);
        assemble_layer(run, L, o);
        if (ends_atmosphere(v, L, o)) return false;
        t.NBOT = L;
        form_totals(run, L, o);
        if (marks_ground(v, L)) {
            ground_slot(run, L);
            return true;
        }
        atmospheric_layer(run, L, o);
    }
    throw stop_message(" All 32 layer slots of the case hold atmospheric layers: a case has at most 31 layer "
                       "blocks, 30 layers and the ground or 31 layers and an empty slot. Run aborted.");
}

}  // namespace rt::layerbuild
