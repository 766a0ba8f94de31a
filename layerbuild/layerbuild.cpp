#include "layerbuild/layerbuild.hpp"

#include <fstream>

#include "layerbuild/case_file_reader.hpp"
#include "layerbuild/case_file_writer.hpp"
#include "layerbuild/case_records.hpp"
#include "layerbuild/case_variable_table.hpp"
#include "layerbuild/layer_lines.hpp"
#include "layerbuild/layer_loop.hpp"
#include "layerbuild/run_files.hpp"
#include "shared/stop.hpp"

namespace rt::layerbuild {

namespace {

void open_report(text::FileSink& sink, const std::string& name) {
    if (!sink.open(name)) throw InputError(name, 0, "cannot be created");
}

void open_run_files(LayerRun& run, std::ifstream& case_file) {
    open_case_file(case_file, "namlist.int", run.console);
    RENEW("TAPE10I.DAT", run.console);
    if (!run.db.open("TAPE10I.DAT", "tape10_rec_nos"))
        throw InputError("TAPE10I.DAT", 0, "the layer database or its log tape10_rec_nos cannot be created");
    run.db.NREC = 1;
    open_report(run.tau_w, "TAU&W.wpd");
    open_report(run.single_out, "SINGLE.OUT");
    if (run.accurate)
        text::write(run.single_out,
                    "(' ACCURATE DOUBLING: EVERY FOURIER TERM STARTS FROM AN OPTICAL THICKNESS OF 2**-20 TO 2**-19 ', "
                    "'(HALF THE LAYER WHEN IT IS THINNER; 2**-25 TO 2**-24 FOR THE AZIMUTH MEAN OF A LAYER OF ', "
                    "'SCALED DEPTH 999 OR MORE)', /, ' AND SUMS THE MULTIPLE REFLECTIONS OF EVERY DOUBLING STEP ', "
                    "'EXACTLY.')");
}

// Columns 109 to 126 of the title get the date stamp, 127 to 130 blanks.
void stamp_title(std::string& TITLE) { TITLE.replace(108, 22, DATETIME() + "    "); }

void start_case(LayerRun& run) {
    CaseVariables& v = run.vars;
    text::write_list(run.console, {"NAMLIST read OK"});
    if (v.NCOEFS > MAX_NCOEFS) {
        v.NCOEFS = MAX_NCOEFS;
        text::write(run.console, "(' NCOEFS set to ', I3, 'by program.')", {MAX_NCOEFS});
    }
    if (v.NCOEFS < 1)
        throw stop_message(" NCOEFS = " + std::to_string(v.NCOEFS) +
                           ": a layer needs at least one Fourier term. Run aborted.");
    // The database's end record is recognised by these ten characters.
    if (v.TITLE.compare(0, 10, "end of run") == 0)
        throw stop_message(" A TITLE that begins with 'end of run' would read as the end of the layer database. "
                           "Run aborted.");
    stamp_title(v.TITLE);
    run.tables.clear();
    text::write(run.single_out, "(1X, A)", {v.TITLE.substr(0, 130)});
    text::write(run.single_out, "('0')");
    write_group(run.single_out, v);
    for (text::Sink* out : {static_cast<text::Sink*>(&run.console), static_cast<text::Sink*>(&run.single_out),
                            static_cast<text::Sink*>(&run.tau_w)})
        text::write(*out, "(' BEGINNING WAVELENGTH INTERVAL ', F6.3, ' TO ', F6.3)", {v.WAVLMIN, v.WAVLMAX});
    write_layer_heading(run);
}

}  // namespace

void process_case(LayerRun& run) {
    start_case(run);
    const bool ground = layer_loop(run);
    write_case_records(run, ground);
}

void LAYERBUILD(LayerRun& run) {
    std::ifstream case_file;
    open_run_files(run, case_file);
    set_start_values(run.vars);
    CaseFileReader reader(case_file, "namlist.int");
    while (reader.read_group(run.vars)) {
        process_case(run);
        run.vars.ABSCOEF.fill(0);  // the one variable that does not carry over
    }
    run.db.put_end("(I4, '  end of run')");
    run.close_files();
    throw Stop("NORMAL EXIT", 0);
}

}  // namespace rt::layerbuild
