/*
 * Builds small layer databases and input files for tests, and parses text reports back into
 * numbers. lambert_block and isotropic_block make blocks that a caller can put in a Case, and
 * write_database turns the cases into records in a fixed order. On the reading side, flux_table
 * finds its header through find_prefix and then cuts fixed columns, as intensity_values does, so
 * both depend on the exact report layout.
 */
#include "sky_test_db.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "exact_adding.hpp"

namespace skytest {

void write_database(const std::string& path, const std::vector<Case>& cases, bool end_record) {
    rt::db::Writer w;
    w.open(path, path + ".log");
    for (const Case& c : cases) {
        w.put_title(c.title, "(I4, '  TITLE')");
        w.put_hapke(c.hapke, "(I4, '  Hapke B0, B, C, and H')");
        rt::db::IntervalRecord iv;
        iv.WAVLMIN = c.WAVLMIN;
        iv.WAVLMAX = c.WAVLMAX;
        iv.GR = c.GR;
        iv.F0 = c.F0;
        iv.NLAY = static_cast<int>(c.blocks.size());
        int mmax = 0;
        for (std::size_t L = 0; L < c.blocks.size(); ++L) {
            iv.MAXCO(static_cast<int>(L) + 1) = static_cast<int>(c.blocks[L].terms.size());
            mmax = std::max(mmax, static_cast<int>(c.blocks[L].terms.size()));
        }
        // Blocks with 1 and 3 terms give 3 here; a nonzero c.MMAX replaces that count even if it
        // disagrees with the blocks.
        iv.MMAX = c.MMAX != 0 ? c.MMAX : mmax;
        w.put_interval(iv, "(I4, '  WAVLMIN, WAVLMAX, GR, F0, NBOT, MMAX, MAXCO')");
        for (const Block& b : c.blocks) {
            w.put_phase(b.P, "(I4, '  P')");
            for (const rt::db::TermRecord& t : b.terms) w.put_term(t, "(I4, '  WOTRU, TAUREQ, S, T, SS, TS')");
        }
    }
    if (end_record) w.put_end("(I4, '  end of run')");
    w.close();
}

rt::PhaseTable constant_phase(double value) {
    rt::PhaseTable p;
    p.fill(value);
    return p;
}

Block lambert_block(double r) {
    const rt::sky::Quadrature q = standard_quadrature();
    Block b;
    b.ground = true;
    b.P = constant_phase(1.0);
    rt::db::TermRecord t;
    t.W = r;
    t.TAU = 0.0;
    t.S = lambert(r, q.XMU);
    // The ground reflects once, so its single-scattering part is the whole reflection.
    t.SS = t.S;
    b.terms.push_back(t);
    return b;
}

Block isotropic_block(double tau, double omega) {
    const rt::sky::Quadrature q = standard_quadrature();
    Block b;
    b.P = constant_phase(1.0);
    b.terms.push_back(isotropic_layer(tau, omega, q));
    return b;
}

void write_inputs(const rt::testing::ScratchDir& dir, double theta, int levels) {
    std::string angles;
    for (int I = 1; I <= levels; ++I) angles += std::to_string(theta) + "\n";
    dir.write("THETAS_LAYER.DAT", angles);
    dir.write("namlist.int", " &PFUNCS TITLE='synthetic' /\n");
    dir.write("atmos.new", "structure line\n");
}

int find_line(const std::vector<std::string>& lines, const std::string& text, int from) {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)] == text) return i;
    return -1;
}

int find_prefix(const std::vector<std::string>& lines, const std::string& prefix, int from) {
    for (int i = std::max(from, 0); i < static_cast<int>(lines.size()); ++i)
        if (lines[static_cast<std::size_t>(i)].rfind(prefix, 0) == 0) return i;
    return -1;
}

std::vector<FluxRow> flux_table(const std::vector<std::string>& lines, int band) {
    int at = -1;
    for (int n = 0; n <= band; ++n) {
        at = find_prefix(lines, " LEVEL     ", at + 1);
        if (at < 0) throw std::runtime_error("no flux table " + std::to_string(band));
    }
    std::vector<FluxRow> rows;
    // Header text, one empty line, then "(1X, I5, F10.3, F11.4, 1P, 4E12.5, ...)" rows.
    for (int i = at + 2; i < static_cast<int>(lines.size()); ++i) {
        const std::string& s = lines[static_cast<std::size_t>(i)];
        // The fields read below end at column 1 + 5 + 10 + 11 + 4 * 12 = 75; a shorter line ends
        // the table.
        if (s.size() < 75) break;
        FluxRow r;
        r.text = s;
        r.level = std::stoi(s.substr(1, 5));
        // Below an opaque layer the slant depth does not fit its field.
        const std::string taua = s.substr(16, 11);
        // std::stod would throw on a field of asterisks, so it becomes NaN, which compares unequal
        // even to itself.
        r.TAUA = taua.find('*') == std::string::npos ? std::stod(taua) : std::nan("");
        r.DFD = std::stod(s.substr(27, 12));
        r.FD = std::stod(s.substr(39, 12));
        r.FU = std::stod(s.substr(51, 12));
        r.FNET = std::stod(s.substr(63, 12));
        rows.push_back(r);
    }
    return rows;
}

std::vector<double> intensity_values(const std::string& row) {
    std::vector<double> v;
    // The row label takes 2 + 2 + 1 + 5 + 1 = 11 characters, so value k = 2 starts at 33; a
    // missing field makes substr or std::stod throw.
    for (int k = 0; k < rt::NMU; ++k) v.push_back(std::stod(row.substr(11 + 11 * static_cast<std::size_t>(k), 11)));
    return v;
}

}  // namespace skytest
