#include "skyadd/sky_run.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "shared/split_run.hpp"
#include "shared/stop.hpp"
#include "skyadd/fluxes.hpp"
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
const char* const REPORT_FILE = "INTENSI.OUT";
const char* const CASE_FILE = "namlist.int";
const char* const STRUCTURE_FILE = "atmos.new";
const char* const ALBEDO_FILE = "INTENSI.ALB";
const char* const DONE_FILE = "model_done";

// A marker left by an earlier run must not announce this one.
void remove_old_marker() {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status st = fs::symlink_status(DONE_FILE, ec);
    if (!ec && (fs::is_regular_file(st) || fs::is_symlink(st))) fs::remove(DONE_FILE, ec);
}

}  // namespace

int SkyRun::run() {
    start_up();
    if (case_part) part_recorder.start(intensi_out);
    for (;;) {
        for (int I = 1; I <= MAX_LEVELS; ++I) {
            results.UPCASE(I).fill(0.0);
            results.DNCASE(I).fill(0.0);
        }
        int IEND = 0;
        LOADER(database, loader, cs, IEND);
        close_band_before(cs.WAVLMIN);
        if (IEND == -1) break;
        require_solar_angles();
        begin_case();
        add_case();
        if (case_part) part_recorder.take(intensi_out, cs, loader, band);
    }
    finish();
    return 0;
}

// A case of another band, or the end of the cases (WAVLMIN = 0), closes the
// open band.
void SkyRun::close_band_before(double WAVLMIN) {
    if (band.WLPREV != -99.0 && band.WLPREV != WAVLMIN) {
        write_band_report(intensi_alb, intensi_out, quad, sun, tables, cs, band, line_values);
        reset_band(band);
    }
}

void SkyRun::close_files() {
    intensi_out.close();
    intensi_alb.close();
}

void SkyRun::start_up() {
    read_geometry();
    open_database(database, DATABASE_FILE);
    start_reports();
}

void SkyRun::read_geometry() {
    line_values.reserve(2 + NMU);  // the longest report line: an azimuth row
    remove_old_marker();
    read_solar_angles(GEOMETRY_FILE, sun);
}

// The head of INTENSI.OUT and of INTENSI.ALB.
void SkyRun::start_reports() {
    open_report(intensi_out, REPORT_FILE);
    write_date_line(intensi_out);
    copy_text_file(intensi_out, CASE_FILE);
    copy_text_file(intensi_out, STRUCTURE_FILE);
    renew_report(intensi_alb, ALBEDO_FILE);
    text::write(intensi_alb, "('     MIN     MAX     CTR     SPH    GEOM')");
    build_fixed_tables(tables);
    set_up_quadrature(quad);
    write_gauss_report(intensi_out, quad);
}

// Every level of the case needs the sun above its horizon.
void SkyRun::require_solar_angles() const {
    const int first_record = loader.LREC(1) - 3;
    for (int I = 1; I <= cs.NLAY; ++I) {
        if (I > sun.NTHETA)
            throw InputError(GEOMETRY_FILE, 0,
                             "no solar zenith angle for level " + std::to_string(I) + "; the case at record " +
                                 std::to_string(first_record) + " of " + DATABASE_FILE + " has " +
                                 std::to_string(cs.NLAY) + " levels");
        if (!(sun.XMU0(I) > 0.0))
            throw InputError(GEOMETRY_FILE, sun.line(I),
                             "the solar zenith angle of level " + std::to_string(I) +
                                 " puts the sun at or below the horizon (its cosine must be positive)");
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
    for (int L = 1; L <= cs.NLAY; ++L) {
        LOADM(database, loader, cs, 1, L, sweep.S, sweep.T, sweep.SS, sweep.TS, cs.WL(L), cs.TAUL(L));
        if (cs.TAUL(L) == 0.0) cs.LAMBERT_GROUND = is_lambert_reflection(sweep.S, cs.GR, quad.XMU);
        LOADP(database, loader, cs, L);
        cs.TAUC(L + 1) = cs.TAUC(L) + cs.TAUL(L);
        text::write(intensi_out, "(1X, I5, F15.6, F15.4)", {L, cs.WL(L), cs.TAUL(L)});
    }
}

void SkyRun::add_case() {
    for (int M = 1; M <= cs.MMAX; ++M) run_term(M);
    geometric_albedo(quad, tables, cs, loader.hapke, results, band);
    add_single_scattering(quad, sun, tables, cs, loader.hapke, results, band);
    band.NLEV = cs.NLEV;
    band.MMAX = cs.MMAX;
}

void SkyRun::run_term(int M) {
    ReportSinks report{intensi_out, console};
    upward_sweep(database, loader, quad, cs, levels, sweep, addup_work, report, M);
    if (M == 1) spherical_albedo(quad, cs, levels, band);
    store_diagonals(levels, results, M);
    top_level_field(quad, sun, cs, levels, results, M);

    start_downward_sweep(database, loader, cs, levels, sweep, M);
    for (int I = 2; I <= cs.NLAY; ++I) {
        BETWEEN(quad, between_work, report, 0.0, cs.TAUC(I), 0.0, 0.0, sweep.X2, sweep.X1, levels.RBELOW(I), sweep.D,
                sweep.U, M);
        inner_level_field(quad, sun, cs, levels, sweep.D, sweep.U, results, I, M);
        if (I == cs.NLAY) break;
        add_block_below(database, loader, quad, cs, levels, sweep, adddn_work, I, M);
    }
    if (M == 1) add_case_fluxes(cs, results, band);
}

void SkyRun::finish() {
    close_files();
    if (case_part) part_recorder.write(REPORT_FILE, split::CASE_PART);
    std::ofstream marker(DONE_FILE, std::ios::out | std::ios::app);
    if (!marker.is_open()) throw InputError(DONE_FILE, 0, "the marker of a normal end cannot be created");
}

}  // namespace rt::sky
