#include "layerbuild/layerbuild.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "layerbuild/case_checks.hpp"
#include "layerbuild/case_file_writer.hpp"
#include "layerbuild/case_records.hpp"
#include "layerbuild/case_sequence.hpp"
#include "layerbuild/case_variable_table.hpp"
#include "layerbuild/case_views.hpp"
#include "layerbuild/layer_lines.hpp"
#include "layerbuild/layer_loop.hpp"
#include "layerbuild/layer_rehearsal.hpp"
#include "layerbuild/run_files.hpp"
#include "layerbuild/taumol.hpp"
#include "base/stop.hpp"
#include "database/solar_angles.hpp"
#include "base/output_file.hpp"
#include "database/layer_database.hpp"
#include "database/layerbuild_marker.hpp"

namespace rt::layerbuild {

namespace {

const char* const CASE_FILE = "namlist.int";
const char* const DATABASE_FILE = "TAPE10I.DAT";

void open_report(text::FileSink& sink, const std::string& name) { sink.open(name); }

// The case file as it stands, kept in the database after its end record.
std::string case_file_bytes() {
    std::ifstream in(CASE_FILE, std::ios::binary);
    if (!in.is_open()) throw InputError(CASE_FILE, 0, "cannot be opened");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const char* const EXTRA_DATABASE = "TAPE10X.DAT";

// The run's true solar directions: the distinct angles of THETAS_LAYER.DAT,
// each above the horizon.
std::vector<double> read_suns() {
    const std::vector<double> suns = db::distinct_angles(db::read_solar_angles_file(db::SOLAR_ANGLES_FILE));
    for (double THETA : suns)
        if (!(THETA >= 0.0 && db::solar_cosine(THETA) > 0.0))
            throw InputError(db::SOLAR_ANGLES_FILE, 0,
                             "a solar zenith angle of " + std::to_string(THETA) +
                                 " degrees: the sun must be above the horizon, at an angle from 0 (overhead) "
                                 "to below 90");
    return suns;
}

// Created before the first output is opened and removed after the outputs
// are in place: a run that fails or is killed leaves it for skyadd to see.
// (A run stopped by bad input before that changes nothing in the folder.)
void mark_unfinished() {
    write_whole_file(LAYERBUILD_UNFINISHED,
                     "layerbuild started at " + DATETIME() +
                         " and has not finished: TAPE10I.DAT need not belong to namlist.int.\r\n");
}

// The outputs are written under temporary names and replace an earlier
// run's files only at the normal end (base/output_file).
void open_output_files(LayerRun& run, const std::vector<double>& suns) {
    run.db.open(DATABASE_FILE, "tape10_rec_nos");
    run.db.NREC = 1;
    run.db.extra.open(EXTRA_DATABASE, suns);
    for (double THETA : suns) run.sun_cosines.push_back(db::solar_cosine(THETA));
    // Another thread writes the collected records while the doubling goes on.
    run.db.write_behind(run.threads > 1 ? &run.doubling.pool.background() : nullptr);
    open_report(run.tau_w, "TAU&W.wpd");
    open_report(run.single_out, "SINGLE.OUT");
    if (!run.accurate)
        text::write(run.single_out,
                    "(' CLASSIC DOUBLING: THE AZIMUTH MEAN STARTS FROM AN OPTICAL THICKNESS OF 2**-10 TO 2**-9 ', "
                    "'AND THE OTHER FOURIER TERMS FROM ONE 16 TIMES THICKER (LAYERS OF SCALED DEPTH 16 OR MORE ', "
                    "'START THINNER),', /, ' AND THE MULTIPLE REFLECTIONS OF A DOUBLING STEP ARE SUMMED BY A ', "
                    "'POWER SERIES (EXACTLY IN THOSE THICK LAYERS).')");
}

// Columns 109 to 126 of the title get the date stamp, 127 to 130 blanks.
void stamp_title(std::string& TITLE) {
    TITLE.replace(db::TITLE_STAMP_AT, db::TITLE_STAMP_LENGTH + db::TITLE_STAMP_BLANKS,
                  DATETIME() + std::string(db::TITLE_STAMP_BLANKS, ' '));
}

bool is_blank(const std::string& s) { return s.find_first_not_of(std::string(" \0", 2)) == std::string::npos; }

void report_planet(const CaseVariables& v, text::Sink& console) {
    if (planet_of(v.PLANET) != Planet::none || is_blank(v.PLANET)) return;
    const std::string name = v.PLANET.substr(0, v.PLANET.find_last_not_of(std::string(" \0", 2)) + 1);
    text::write(console, "(' PLANET = ''', A, ''' is not Titan, Saturn or Jupiter: the case has no molecular model.')",
                {name});
}

void start_case(LayerRun& run) {
    CaseVariables& v = run.vars;
    text::write_list(run.console, {"NAMLIST read OK"});
    if (limit_fourier_terms(v)) text::write(run.console, "(' NCOEFS set to ', I3, 'by program.')", {MAX_NCOEFS});
    report_planet(v, run.console);
    stamp_title(v.TITLE);
    run.tables.clear();
    text::write(run.single_out, "(1X, A)", {v.TITLE.substr(0, 130)});
    text::write(run.single_out, "('0')");
    run.echo_views = run.echo_views || !view_angles(v).empty();
    write_group(run.single_out, v, run.echo_views);
    for (text::Sink* out : {static_cast<text::Sink*>(&run.console), static_cast<text::Sink*>(&run.single_out),
                            static_cast<text::Sink*>(&run.tau_w)})
        text::write(*out, "(' BEGINNING WAVELENGTH INTERVAL ', F6.3, ' TO ', F6.3)", {v.WAVLMIN, v.WAVLMAX});
    write_layer_heading(run);
}

// Runs one step for case n. A stop of status 1 or an input error raised in it
// names the case as well, after its own text: the messages of the layers and
// files say what is wrong, this says in which group of the case file.
template <class Step>
void for_case(int n, const CaseInput& c, const std::string& after, Step step) {
    const std::string where =
        "case " + std::to_string(n) + " of " + CASE_FILE + " (the group on line " + std::to_string(c.line) + ")";
    try {
        step();
    } catch (const Stop& s) {
        // A stop code stays the last line of its text.
        if (s.status() != 1) throw stop_in(s, " The run stopped in " + where + ".");
        throw Stop(std::string(s.what()) + "\n The run stopped in " + where + after, 1);
    } catch (const InputError& e) {
        throw InputError(e.file(), e.line(), e.detail() + "; the run stopped in " + where + after);
    }
}

// The most Fourier terms a layer of the run is decomposed into: NCOEFS as
// the run limits it, and 3 for a Rayleigh layer whatever NCOEFS.
int most_fourier_terms(const std::vector<CaseInput>& cases) {
    int terms = 3;
    for (const CaseInput& c : cases) terms = std::max(terms, std::min(c.vars.NCOEFS, MAX_NCOEFS));
    return terms;
}

}  // namespace

// The case's extra directions: the run's suns, then the case's views.
void set_extra_directions(LayerRun& run) {
    std::vector<double> cosines = run.sun_cosines;
    for (double mu : view_cosines(run.vars)) cosines.push_back(mu);
    run.db.extra.set_cosines(cosines);
}

void process_case(LayerRun& run) {
    set_extra_directions(run);
    start_case(run);
    const bool ground = layer_loop(run);
    write_case_records(run, ground);
}

void LayerRun::close_files() {
    tau_w.complete();
    single_out.complete();
    db.complete();
    tau_w.put_in_place();
    single_out.put_in_place();
    // The old database's blocks are freed on a thread of their own once the
    // new one has taken its name (see FileRelease).
    const int old = ::open(DATABASE_FILE, O_RDONLY | O_CLOEXEC);
    db.put_in_place();
    if (old >= 0) old_database.release(old);
    old_database.finish();
}

void LAYERBUILD(LayerRun& run) {
    // The whole case file is read and checked before any output is opened:
    // bad input anywhere in it leaves the files of an earlier run as they were.
    const std::vector<CaseInput> cases = read_case_file(CASE_FILE, CASE_FILE, run.console);
    // A run of nothing would replace an earlier run's files with empty ones.
    if (cases.empty())
        throw InputError(CASE_FILE, 0,
                         "holds no PFUNCS group: there is no case to run, and the files of an earlier run are "
                         "left as they were");
    const std::string case_file = case_file_bytes();
    CaseChecker checker(run.console);
    LayerRehearsal rehearsal(run.console);
    for (std::size_t k = 0; k < cases.size(); ++k)
        for_case(static_cast<int>(k + 1), cases[k], ", before any output was written; the files of an earlier run "
                 "are left as they were.", [&] {
                     checker.check(cases[k].vars);
                     rehearsal.check(cases[k].vars);
                 });

    const std::vector<double> suns = read_suns();

    run.angular.terms = most_fourier_terms(cases);
    if (run.threads == 0) run.threads = threads_for_terms(run.angular.terms);
    run.doubling.start(run.threads, run.angular.terms);
    mark_unfinished();
    open_output_files(run, suns);
    for (std::size_t k = 0; k < cases.size(); ++k) {
        run.vars = cases[k].vars;
        for_case(static_cast<int>(k + 1), cases[k], ".", [&] { process_case(run); });
        // A full disk shows at the end of the case it stops.
        run.flush_files();
    }
    run.db.put_end("(I4, '  end of run')", &case_file);
    run.close_files();
    if (std::remove(LAYERBUILD_UNFINISHED) != 0 && errno != ENOENT)
        throw OutputError(LAYERBUILD_UNFINISHED, "cannot be removed", errno);
    run.console.put_line("NORMAL EXIT");
}

}  // namespace rt::layerbuild
