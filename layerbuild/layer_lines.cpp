/*
 * Formats one layer's depths and albedos for the reports, through the sink pointers of LayerRun,
 * so that a rehearsal can redirect them. Totals come from the case tables, so form_totals must
 * have run for the layer.
 */
#include "layerbuild/layer_lines.hpp"

namespace rt::layerbuild {

void write_layer_heading(LayerRun& run) {
    for (text::Sink* out : {run.console_lines, run.tau_w_lines})
        text::write(*out, "('Layer      Rayleigh      Mie  Aggregate        H-G    ', 'Tabular    Absorption       Layer')");
}

void write_layer_lines(LayerRun& run, int L, const LayerOptics& o) {
    const CaseTables& t = run.tables;
    const double WPART = run.layer.WPART;
    // The fixed 1.0 and 0.0 are the albedos of Rayleigh scattering and absorption; they keep each
    // albedo under its depth.
    for (text::Sink* out : {run.console_lines, run.tau_w_lines})
        text::write(*out,
                    "(I3, 2X, 'TAU: ', 1P, 6G11.3, 4X, 1P, G11.3, /, I3, 2X, 'W  : ', 1P, 6G11.3, 4X, 1P, 4G11.3)",
                    {L, o.c.TRAY, o.c.TPART, o.c.TAGG, o.c.THG, o.c.TTAB, o.TABS, t.TAUL(L), L, 1.0, WPART,
                     o.c.WAGGL, o.c.WHG, o.c.WTB, 0.0, t.WL(L)});
    text::write(*run.single_lines, "('0', 128('='), /, /, '  LAYER ', I2)", {L});
    text::write(*run.single_lines,
                "(/, '    TAU(R)    TAU(MIE)   TAU(AGG)   TAU(HG)', '   TAU(TAB)   TAU(ABS)   W(MIE) W(AGG) "
                "W(HG)  W(TAB) FG', '     WL     TAU')");
    // 0P cancels the 1P scale, which would print an albedo of 0.3 as 3.000 under F7.3.
    text::write(*run.single_lines, "(1X, 1P, 6G11.3, 0P, 7F7.3)",
                {o.c.TRAY, o.c.TPART, o.c.TAGG, o.c.THG, o.c.TTAB, o.TABS, WPART, o.c.WAGGL, o.c.WHG, o.c.WTB,
                 t.FG(L), t.WL(L), t.TAUL(L)});
}

}  // namespace rt::layerbuild
