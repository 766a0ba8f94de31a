#include "skyadd/sky_run.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "database/extra_directions_file.hpp"
#include "database/solar_angles.hpp"
#include "database/split_run.hpp"
#include "base/stop.hpp"
#include "results/collect_results.hpp"
#include "adding/fluxes.hpp"
#include "adding/record_checks.hpp"
#include "base/message_text.hpp"
#include "base/output_file.hpp"
#include "skyadd/database_origin.hpp"
#include "skyadd/result_checks.hpp"
#include "skyadd/startup.hpp"

namespace rt::sky {

namespace {

// The ground block of a Lambert reflector: its first term is S(i, j) =
// 4 GR mu_i mu_j, to rounding. A Hapke ground differs from it for any albedo
// above 0, also when the layer program chose it by a phase-function file alone.
bool is_lambert_reflection(const Matrix11& S, double GR, const Cosines& XMU) {
    for (int j = 1; j <= NMU; ++j)
        for (int i = 1; i <= NMU; ++i) {
            const double lambert = 4.0 * GR * XMU(i) * XMU(j);
            if (!(std::fabs(S(i, j) - lambert) <= 1e-12 * std::fabs(lambert))) return false;
        }
    return true;
}

const char* const GEOMETRY_FILE = "THETAS_LAYER.DAT";
const char* const DATABASE_FILE = "TAPE10I.DAT";
const char* const EXTRA_DATABASE_FILE = "TAPE10X.DAT";
const char* const REPORT_FILE = "INTENSI.OUT";
const char* const CASE_FILE = "namlist.int";
const char* const STRUCTURE_FILE = "atmos.new";
const char* const ALBEDO_FILE = "INTENSI.ALB";
const char* const DONE_FILE = "model_done";
const char* const RESULTS_FILE = "INTENSI.nc";

std::string degrees(double angle) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.3f", angle);
    return buf;
}

// A marker or results left by an earlier run must not pass for this one's.
void remove_old_output(const char* path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(path, ec);
    if (!ec && (fs::is_regular_file(st) || fs::is_symlink(st))) fs::remove(path, ec);
}

}  // namespace

int SkyRun::run() {
    start_up();
    if (case_part) part_recorder.start(intensi_out);
    try {
        add_cases();
    } catch (const Stop& s) {
        if (s.status() == 1 || loader.NCASE == 0) throw;
        throw stop_in(s, " The run stopped in case " + std::to_string(loader.NCASE) + " (title record " +
                             std::to_string(loader.TITLE_REC) + " of " + DATABASE_FILE + "), wavelength interval " +
                             number(cs.WAVLMIN) + " to " + number(cs.WAVLMAX) + ".");
    } catch (const DatabaseFault& fault) {
        // A database that ends early or holds a bad record: the band open
        // before the case it lies in is complete when that case begins
        // another band; a band whose later cases may be missing is not. The
        // reports of the complete bands are kept; the results file, which
        // describes whole runs only, and model_done are not written.
        if (band.WLPREV != -99.0 && fault.closes_band(band.WLPREV)) close_band();
        const std::size_t bands = results_file.bands();
        if (bands == 0) throw fault.with("No band is complete: nothing is reported.");
        close_reports();
        throw fault.with(std::to_string(bands) + (bands == 1 ? " complete band is" : " complete bands are") +
                         " reported in INTENSI.OUT and INTENSI.ALB; the rest is not.");
    }
    finish();
    return 0;
}

void SkyRun::add_cases() {
    for (;;) {
        for (int I = 1; I <= MAX_LEVELS; ++I) {
            results.UPCASE(I).fill(0.0);
            results.DNCASE(I).fill(0.0);
        }
        int IEND = 0;
        LOADER(database, loader, cs, IEND);
        // A case of another band, or the end of the database, closes the
        // open band. The end record reads as WAVLMIN = 0, so the end is
        // told by IEND: a last band whose cases have WAVLMIN = 0 (the case
        // file's default) is reported too.
        if (band.WLPREV != -99.0 && (IEND == -1 || band.WLPREV != cs.WAVLMIN)) close_band();
        if (IEND == -1) return;
        if (threads == 0) {
            threads = threads_for_terms(cs.MMAX);
            terms.start(threads, DATABASE_FILE, EXTRA_DATABASE_FILE);
        }
        require_solar_angles();
        begin_case();
        add_case();
        if (case_part) part_recorder.take(intensi_out);
        // A run stopped from outside keeps everything up to its last case.
        intensi_out.flush();
    }
}

void SkyRun::close_band() {
    write_band_report(intensi_alb, intensi_out, quad, sun, tables, cs, band, line_values);
    results_file.add_band(band_tally.close(static_cast<int>(results_file.cases())));
    reset_band(band);
    intensi_out.flush();
    intensi_alb.flush();
}

void SkyRun::close_reports() {
    intensi_out.close();
    intensi_alb.close();
}

void SkyRun::abandon_files() noexcept {
    intensi_out.abandon();
    intensi_alb.abandon();
    results_file.abandon();
}

// A marker left by an earlier run must not pass for this one's, also when
// this run is refused: it goes first.
void SkyRun::remove_done_marker() const { remove_old_output(DONE_FILE); }

void SkyRun::start_up() {
    remove_done_marker();
    require_finished_layerbuild();
    read_geometry();
    open_database(database, DATABASE_FILE);
    require_database_of_case_file(database, CASE_FILE);
    require_database_suns();
    start_reports();
    if (threads > 0) terms.start(threads, DATABASE_FILE, EXTRA_DATABASE_FILE);
    suns = sun_directions(sun);
}

void SkyRun::read_geometry() {
    line_values.reserve(2 + NMU);  // the longest report line: an azimuth row
    read_solar_angles(GEOMETRY_FILE, sun);
}

// The head of INTENSI.OUT and INTENSI.ALB, the results file created, and the
// run's grids.
void SkyRun::start_reports() {
    open_report(intensi_out, REPORT_FILE, "(' ERROR ', I3, ' OPENING INTENSI.OUT')");
    write_date_line(intensi_out);
    copy_text_file(intensi_out, CASE_FILE);
    // atmos.new is only copied, for the record: a run needs none.
    copy_text_file_if_any(intensi_out, STRUCTURE_FILE);
    open_report(intensi_alb, ALBEDO_FILE, "(' ERROR ', I3, ' OPENING INTENSI.ALB')");
    text::write(intensi_alb, "('     MIN     MAX     CTR     SPH    GEOM')");
    results_file.create(RESULTS_FILE);
    build_fixed_tables(tables);
    set_up_quadrature(quad);
    write_gauss_report(intensi_out, quad);
    begin_results(head, quad, tables, CASE_FILE);
    results_file.begin(head);
}

// A database whose extra directions were computed for other suns than those
// of THETAS_LAYER.DAT holds the wrong directions: refused before any
// output, naming both sets. A database without TAPE10X.DAT (from a version
// without extra directions) has none to check.
void SkyRun::require_database_suns() const {
    if (!std::filesystem::exists(EXTRA_DATABASE_FILE)) return;
    db::ExtraReader extra;
    if (!extra.open(EXTRA_DATABASE_FILE)) throw InputError(EXTRA_DATABASE_FILE, 0, "cannot be opened");
    std::vector<double> here;
    for (int I = 1; I <= sun.NTHETA; ++I) here.push_back(sun.THETA0(I));
    here = db::distinct_angles(here);
    if (here == extra.solar_angles()) return;
    auto listed = [](const std::vector<double>& angles) {
        std::string out;
        for (double a : angles) out += (out.empty() ? "" : ", ") + degrees(a);
        return out.empty() ? std::string("none") : out;
    };
    throw InputError(EXTRA_DATABASE_FILE, 0,
                     "the layer database was built for the solar zenith angles " + listed(extra.solar_angles()) +
                         " degrees, but " + GEOMETRY_FILE + " gives " + listed(here) +
                         " degrees: run layerbuild again with this " + GEOMETRY_FILE);
}

// Every level of the case needs the sun above its horizon, and no lower
// than the most oblique quadrature direction: the fields are resolved on the
// quadrature cosines only, and a sun beyond the last of them gives negative
// intensities and fluxes.
void SkyRun::require_solar_angles() const {
    const double limit = quad.THMU(1);  // zenith angle of XMU(1), the smallest cosine
    for (int I = 1; I <= cs.NLAY; ++I) {
        if (I > sun.NTHETA)
            throw InputError(GEOMETRY_FILE, 0,
                             "no solar zenith angle for level " + std::to_string(I) + "; the case at record " +
                                 std::to_string(loader.TITLE_REC) + " of " + DATABASE_FILE + " has " +
                                 std::to_string(cs.NLAY) + " levels");
        const std::string angle = "the solar zenith angle of level " + std::to_string(I);
        const std::string value = " (" + degrees(sun.THETA0(I)) + " degrees)";
        if (sun.THETA0(I) < 0.0)
            throw InputError(GEOMETRY_FILE, sun.line(I),
                             angle + value + " is negative; zenith angles run from 0, the sun overhead, upward");
        if (!(sun.XMU0(I) > 0.0))
            throw InputError(GEOMETRY_FILE, sun.line(I),
                             angle + " puts the sun at or below the horizon (its cosine must be positive)");
        if (sun.THETA0(I) > limit)
            throw InputError(GEOMETRY_FILE, sun.line(I),
                             angle + value + " lies beyond the limit of " + degrees(limit) +
                                 " degrees, the most oblique of the quadrature directions");
    }
}

void SkyRun::begin_case() {
    text::write(intensi_out, "(' BEGINNING WAVELENGTH INTERVAL ', F10.7, ' TO ', F10.7)", {cs.WAVLMIN, cs.WAVLMAX});
    text::write(intensi_out,
                "(' WAVELENGTH = ', F11.7, ' MICRONS', ' GROUND REFLECTIVITY = ', F9.6, /, ' NUMBER OF LAYERS = ', "
                "I5, /, ' SOLAR ZENITH ANGLE = ', F8.4, /, ' EARTH SOLAR FLUX = ', F11.5, '     (WATTS/SQ METER)')",
                {(cs.WAVLMIN + cs.WAVLMAX) * 0.5, cs.GR, cs.NLAY, sun.THETA0(1), cs.F0});
    enter_band(band, cs.WAVLMIN, cs.WAVLMAX);

    for (int m = 1; m <= cs.MMAX; ++m)
        for (int J = 1; J <= NAZ; ++J) cs.COSPHI(J, m) = cs.F0 * std::cos((m - 1) * tables.AZR(J));

    cs.NLEV = cs.NLAY;
    cs.TAUC(1) = 0.0;
    cs.LAMBERT_GROUND = false;
    cs.PEAKS_CUT = false;
    cs.TAUCSS(1) = 0.0;
    Matrix11 S, T, SS, TS;  // term 1 of each block, read for its albedo and depth
    for (int L = 1; L <= cs.NLAY; ++L) {
        LOADM(database, loader, cs, 1, L, S, T, SS, TS, cs.WL(L), cs.TAUL(L));
        if (cs.TAUL(L) == 0.0) cs.LAMBERT_GROUND = is_lambert_reflection(S, cs.GR, quad.XMU);
        std::optional<db::PeakCut> cut;
        LOADP(database, loader, cs, L, &cut);
        cs.PEAKS_CUT = cs.PEAKS_CUT || cut.has_value();
        cs.WSS(L) = cut ? cut->W : cs.WL(L);
        cs.TAUSS(L) = cut ? cut->TAU : cs.TAUL(L);
        cs.TAUC(L + 1) = cs.TAUC(L) + cs.TAUL(L);
        cs.TAUCSS(L + 1) = cs.TAUCSS(L) + cs.TAUSS(L);
        text::write(intensi_out, "(1X, I5, F15.6, F15.4)", {L, cs.WL(L), cs.TAUL(L)});
    }
}

void SkyRun::add_case() {
    terms.add_terms({quad, sun, cs, &suns}, loader, results, intensi_out, console);
    geometric_albedo(quad, tables, cs, loader.hapke, results);
    terms.for_each_level(cs.NLEV,
                         [&](int I) { add_single_scattering(quad, sun, tables, cs, loader.hapke, results, I); });
    CaseRecord record = case_record(loader, sun, cs, results);
    check_case_results(record, loader.NCASE, loader.TITLE_REC);
    add_to_band(std::move(record));
}

// The finished case into its band and into the results file, which keeps it
// from then on: the run holds no case beyond the one being added.
void SkyRun::add_to_band(CaseRecord record) {
    add_case_to_band(record, band);
    band_tally.add(record);
    results_file.add_case(record);
    if (case_part) last_case = std::move(record);
}

// Every output complete, then all of them in place, then the marker of a
// normal end.
void SkyRun::finish() {
    intensi_out.complete();
    intensi_alb.complete();
    results_file.finish();
    intensi_out.put_in_place();
    intensi_alb.put_in_place();
    results_file.put_in_place();
    if (case_part) part_recorder.write(REPORT_FILE, split::CASE_PART, last_case);
    write_whole_file(DONE_FILE, "");
}

}  // namespace rt::sky
