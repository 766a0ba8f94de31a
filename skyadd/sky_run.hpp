#pragma once
// The adding program's run: one object owns every state block, the files
// and the work matrices; it reads the layer database case by case, adds the
// layers for every Fourier term and reports each wavelength band.
#include <string>

#include "threads/cores.hpp"
#include "database/layer_database.hpp"
#include "text/text_layout.hpp"
#include "results/band_report.hpp"
#include "results/case_part.hpp"
#include "adding/loader.hpp"
#include "results/netcdf_results.hpp"
#include "results/run_results.hpp"
#include "adding/sky_state.hpp"
#include "adding/sun_columns.hpp"
#include "adding/term_loop.hpp"

namespace rt::sky {

class SkyRun {
public:
    // Runs the program in the current directory; returns 0 at a normal end.
    // Stops and input errors are thrown (see base/stop.hpp).
    int run();
    // Merges the cases of the split run in folder `dir` (see
    // database/split_run.hpp) into the reports and results file the serial
    // run writes.
    int merge(const std::string& dir);
    // After a failure: drops every output not yet complete, so that the
    // files of an earlier run stay; safe on every path and more than once.
    void abandon_files() noexcept;

    // Threads that add the Fourier terms of a case (1: one after the other
    // on the calling thread); 0 until chosen by the first case's terms. The
    // results are the same bytes for every count.
    int threads = 0;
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
    TermLoop terms;
    SunDirections suns;  // the true suns of the levels
    LineValues line_values;
    RunHead head;          // what every case of the results file shares
    BandTally band_tally;  // the albedo sums of the open band, for the results file
    CaseRecord last_case;  // the case of a case part
    CasePartRecorder part_recorder;

    db::Reader database;
    text::FileSink intensi_out;
    text::FileSink intensi_alb;
    text::ConsoleSink console;
    ResultsFile results_file;  // written case by case; removed when the run ends before its end

private:
    void start_up();
    void read_geometry();
    void start_reports();
    void add_cases();
    void add_to_band(CaseRecord record);
    void close_band();
    void require_solar_angles() const;
    void require_database_suns() const;
    void begin_case();
    void add_case();
    void finish();
    void close_reports();
    void remove_done_marker() const;
};

}  // namespace rt::sky
