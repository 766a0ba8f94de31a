#pragma once
// The adding program's run: one object owns every state block, the files
// and the work matrices; it reads the layer database case by case, adds the
// layers for every Fourier term and reports each wavelength band.
#include <string>

#include "shared/layer_database.hpp"
#include "shared/text_layout.hpp"
#include "skyadd/adding.hpp"
#include "skyadd/band_report.hpp"
#include "skyadd/case_part.hpp"
#include "skyadd/between.hpp"
#include "skyadd/loader.hpp"
#include "skyadd/sky_state.hpp"
#include "skyadd/sweeps.hpp"

namespace rt::sky {

class SkyRun {
public:
    // Runs the program in the current directory; returns 0 at a normal end.
    // Stops and input errors are thrown (see shared/stop.hpp).
    int run();
    // Merges the cases of the split run in folder `dir` (see
    // shared/split_run.hpp) into the reports the serial run writes.
    int merge(const std::string& dir);
    // Closes the report files; safe to call on every path and more than once.
    void close_files();

    // The run of a one-case database also writes the case's part for the
    // merge of a split run (--case-part).
    bool case_part = false;

    Quadrature quad;
    SolarGeometry sun;
    FixedTables tables;
    LoaderState loader;
    CaseData cs;
    LevelStores levels;
    CaseResults results;
    BandSums band;
    SweepState sweep;
    AddupWork addup_work;
    AdddnWork adddn_work;
    BetweenWork between_work;
    LineValues line_values;
    CasePartRecorder part_recorder;

    db::Reader database;
    text::FileSink intensi_out;
    text::FileSink intensi_alb;
    text::ConsoleSink console;

private:
    void start_up();
    void read_geometry();
    void start_reports();
    void close_band_before(double WAVLMIN);
    void require_solar_angles() const;
    void begin_case();
    void add_case();
    void run_term(int M);
    void finish();
};

}  // namespace rt::sky
