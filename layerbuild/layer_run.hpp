#pragma once
// The state of one run of the layer program, owned by one object and passed
// by reference: the case variables, the tables of the case in progress, the
// molecular model's memory, the structure-file tables, the current layer, the angular tables of the
// phase-function quadrature, the doubling's threads and storage, the layer database and the report sinks.
#include "doubling/layer_doubling.hpp"
#include "layerbuild/case_variables.hpp"
#include "layerbuild/run_files.hpp"
#include "layerbuild/structure_files.hpp"
#include "particles/agg2.hpp"
#include "particles/irrscat.hpp"
#include "phase/angular_tables.hpp"
#include "phase/current_layer.hpp"
#include "threads/cores.hpp"
#include "numerics/fixed_array.hpp"
#include "database/layer_database.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

// Per-layer tables of the case in progress, one entry per slot.
struct CaseTables {
    int NBOT = 0;                  // atmospheric layers of the case
    SlotReals TAUL{};              // total optical depth; -1 for the ground slot
    SlotReals WL{};                // single-scattering albedo
    SlotReals FG{};                // Rayleigh share of the scattering
    Vec<int, NSLOTS> MAXCO{};      // Fourier terms
    Vec<PhaseTable, NSLOTS> PHLAY{};  // composite phase functions
    Vec<int, NSLOTS> LAYER1{}, LAYER2{};  // structure-file layers spanned

    // At the start of every case.
    void clear() {
        NBOT = 0;
        TAUL.fill(0);
        WL.fill(0);
        FG.fill(0);
        MAXCO.fill(0);
    }
};

struct LayerRun {
    CaseVariables vars;
    CaseTables tables;
    SlotReals DP{};      // pressure thickness per slot (the Titan model sums it from the top)
    StructureTable particle_structure;  // CLOUDFIL's copy of the structure file
    StructureTable gas_structure;       // CLOUDML's copy
    double GASCOL = 0;   // gas column of the layer last given one by the molecular model
    CurrentLayer layer;
    particles::IrrscatWork particle_work;  // particle optics and the size-distribution file's tables
    particles::AggregateTable aggregates;  // structure-file table of the aggregates, read once per run
    particles::Agg2Work agg_work;          // work storage of the aggregate optics
    phase::AngularTables angular;
    doubling::LayerDoubling doubling;  // threads and storage of the layers being doubled (and of the Hapke ground)
    bool accurate = true;  // thin starting layers, multiple reflections summed exactly; false after --classic
    int threads = 0;  // --threads: the doubling's worker threads; 0 until chosen by the Fourier terms
    db::Writer db;
    bool echo_views = false;  // a case of the run has asked for views: every later echo shows EMISANG
    std::vector<double> sun_cosines;  // the run's true suns, the first extra directions of every case
    // The space of the database of an earlier run, given back meanwhile.
    FileRelease old_database{doubling.pool.background()};
    text::ConsoleSink console;
    text::FileSink single_out;  // SINGLE.OUT
    text::FileSink tau_w;       // TAU&W.wpd
    // Where the layer loop writes its lines: the console and the reports,
    // or, when the loop runs ahead of the outputs to check a case, sinks
    // that hold them back.
    text::Sink* console_lines = &console;
    text::Sink* single_lines = &single_out;
    text::Sink* tau_w_lines = &tau_w;

    // Everything written so far into the files' temporaries: a full disk
    // shows at the end of the case it stops.
    void flush_files() {
        db.flush();
        single_out.flush();
        tau_w.flush();
    }

    // At a normal end: every file completed and put in place of an earlier
    // run's, the database last.
    void close_files();

    // After a failure: the run's files dropped, the earlier run's left.
    void abandon_files() noexcept {
        db.abandon();
        single_out.abandon();
        tau_w.abandon();
        old_database.finish();
    }
};

}  // namespace rt::layerbuild
