#pragma once
// Synthetic layer databases for the adding tests, written with the shared
// record writer, and helpers to read the reports back.
#include <string>
#include <vector>

#include "database/layer_database.hpp"
#include "support/test_support.hpp"

namespace skytest {

struct Block {
    bool ground = false;
    rt::PhaseTable P{};
    std::vector<rt::db::TermRecord> terms;  // one per Fourier term
};

struct Case {
    std::string title = "synthetic case";
    double WAVLMIN = 0.5, WAVLMAX = 0.6, GR = 0.0, F0 = 1.0;
    rt::db::HapkeRecord hapke{};
    std::vector<Block> blocks;
    int MMAX = 0;  // 0: the largest term count of the blocks
};

// Writes the cases to `path` (and a record log beside it), followed by the
// end record unless `end_record` is false.
void write_database(const std::string& path, const std::vector<Case>& cases, bool end_record = true);

rt::PhaseTable constant_phase(double value);

// A Lambert ground block of reflectivity r.
Block lambert_block(double r);
// A block of isotropic scatterers (term 1 only).
Block isotropic_block(double tau, double omega);

// Writes THETAS_LAYER.DAT with the angle `theta` for `levels` levels,
// namlist.int and atmos.new (one line each) into the folder.
void write_inputs(const rt::testing::ScratchDir& dir, double theta = 60.0, int levels = 32);

// Index of the first line equal to `text` at or after `from`; -1 if none.
int find_line(const std::vector<std::string>& lines, const std::string& text, int from = 0);
// Index of the first line starting with `prefix` at or after `from`; -1 if none.
int find_prefix(const std::vector<std::string>& lines, const std::string& prefix, int from = 0);

// Rows of the flux table of the n-th band report (0-based): for each level
// the values DFD, FD, FU, FNET parsed from their columns.
struct FluxRow {
    int level = 0;
    double TAUA = 0, DFD = 0, FD = 0, FU = 0, FNET = 0;
    std::string text;
};
std::vector<FluxRow> flux_table(const std::vector<std::string>& lines, int band = 0);

// The 11 values of an intensity row "(2X, I2, 1X, 0P, F5.1, 1X, 1P, 51E11.3)".
std::vector<double> intensity_values(const std::string& row);

}  // namespace skytest
