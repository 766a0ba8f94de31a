/*
 * Prepares a run of the adding program: it reads the suns, opens the layer database and the
 * report, fills the quadrature and the fixed angle and altitude tables, and writes the head of the
 * report. The functions share no state of their own; each fills or reads the object it is given.
 * set_up_quadrature has to run before write_gauss_report, which prints what it stored. A database
 * or report that cannot be opened ends in open_failure, which throws a stop_message for the caller
 * to let through.
 */
#include "skyadd/startup.hpp"

#include <cerrno>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "numerics/gauss_legendre.hpp"
#include "text/solar_angle_file.hpp"
#include "base/stop.hpp"

namespace rt::sky {

namespace {

constexpr double RAD = 0.017453292519943278;  // radians per degree
constexpr int COPY_COLUMNS = 132;
constexpr int COPY_LINES = 10000;

// Stops the run with " ERROR nnn OPENING <file>" (and a line of advice,
// if any) and status 1.
[[noreturn]] void open_failure(const std::string& layout, int code, const std::string& advice = "") {
    // Joins the rendered lines with newlines between them and none at the end. With code 2 the I3
    // field gives " ERROR   2 OPENING TAPE10I.DAT".
    std::string text;
    for (const std::string& line : text::render(layout, {code})) {
        if (!text.empty()) text += '\n';
        text += line;
    }
    if (!advice.empty()) text += '\n' + advice;
    throw stop_message(text);
}

}  // namespace

void read_solar_angles(const std::string& path, SolarGeometry& sun) {
    // NTHETA is both the count and the 1-based index of the last angle stored, so it is reset
    // before reading.
    sun.NTHETA = 0;
    for (const text::LevelAngle& a : text::read_level_angles(path, MAX_LEVELS)) {
        const int I = ++sun.NTHETA;
        sun.THETA0(I) = a.degrees;
        sun.XMU0(I) = std::cos(a.degrees * RAD);
        sun.line(I) = a.line;
    }
}

bool copy_text_file_if_any(text::Sink& out, const std::string& path) {
    // With an error_code, exists does not throw; a path that cannot be examined counts as absent.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    copy_text_file(out, path);
    return true;
}

void open_database(db::Reader& database, const std::string& path) {
    int code = 0;
    if (!database.open(path, &code))
        open_failure("(' ERROR ', I3, ' OPENING TAPE10I.DAT')", code,
                     code == ENOENT ? " There is no layer database in this folder: run layerbuild here first; it "
                                      "writes TAPE10I.DAT from namlist.int."
                                    : "");
}

// The report is written under a temporary name and replaces an earlier
// run's only when the run ends normally (base/output_file).
void open_report(text::FileSink& file, const std::string& path, const std::string& layout) {
    namespace fs = std::filesystem;
    // The temporary name would let a folder at the final path go unnoticed until the replacement,
    // so it is refused here. A missing path gives false and goes on to open.
    std::error_code ec;
    if (fs::is_directory(path, ec))
        open_failure(layout, EISDIR, " " + path + " is a folder; the report cannot take its place.");
    try {
        file.open(path);
    } catch (const OutputError& e) {
        open_failure(layout, e.error(), e.what());
    }
}

void write_date_line(text::Sink& out) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Room for "07-Mar-25" and "14:05:09" with their terminating nulls; the widths match A9 and
    // A8.
    char date[16];
    char clock[16];
    std::strftime(date, sizeof date, "%d-%b-%y", &local);
    std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    text::write(out, "(1X, A9, 1X, A8)", {std::string(date), std::string(clock)});
}

void copy_text_file(text::Sink& out, const std::string& path) {
    text::LineReader in(path);
    std::string line;
    // The count is tested first, so no line past the limit is read.
    for (int n = 1; n <= COPY_LINES && in.next(line); ++n) {
        // Pads and cuts alike: 100 characters gain 32 blanks, and 140 lose the last 8.
        line.resize(COPY_COLUMNS, ' ');
        text::write(out, "(A)", {line});
    }
}

void set_up_quadrature(Quadrature& q) {
    q.NMU = NMU;
    q.SCRIT = 0.003;
    q.NTERMS = 11;
    GAULEG(0.0, 1.0, q.XMU, q.WT, q.NMU);
    for (int k = 1; k <= q.NMU; ++k) {
        // Gauss points lie strictly inside 0 to 1, so the division is never by zero. A weight of
        // 0.1 at cosine 0.5 gives 0.1 here and 0.05 in QWTOMU.
        q.HWTOMU(k) = q.WT(k) * 0.5 / q.XMU(k);
        q.QWTOMU(k) = q.HWTOMU(k) * 0.5;
        q.THMU(k) = std::acos(q.XMU(k)) / RAD;
    }
}

void build_fixed_tables(FixedTables& tab) {
    // Steps of 0.1 degree up to 10 degrees at k = 101, then whole degrees: k = 102 is 11 and k =
    // 271 is 180.
    for (int k = 1; k <= NANG; ++k)
        tab.ANGR(k) = k <= 101 ? (k - 1) * 0.1 * RAD : (10 + (k - 101)) * RAD;
    const double PHIDEG[NAZ] = {0,  1,  2,  3,   4,   5,   6,   8,   10,  12,  13,  14,  15,
                                17, 18, 20, 25,  30,  35,  40,  50,  60,  70,  80,  90,  100,
                                110, 120, 130, 140, 150, 155, 160, 165, 170, 175, 178, 180};
    for (int J = 1; J <= NAZ; ++J) {
        tab.PHIDEG(J) = PHIDEG[J - 1];
        tab.AZR(J) = J == 1 ? 0.0 : PHIDEG[J - 1] * RAD;
    }
    // Altitudes descend, so index 1 is the top and the last is the ground. A list shorter than its
    // bound would be filled with zeros silently; change both together.
    const double ALT[MAX_BLOCKS] = {404, 298, 208, 200, 192, 184, 176, 168, 160, 152, 144,
                                    136, 128, 120, 112, 104, 96,  88,  80,  72,  64,  56,
                                    48,  42,  36,  30,  24,  18,  12,  6,   0};
    for (int I = 1; I <= MAX_BLOCKS; ++I) tab.ALT(I) = ALT[I - 1];
}

void write_gauss_report(text::Sink& out, const Quadrature& q) {
    text::write(out,
                "(/, /, /, 10X, I2, ' GAUSSIAN POINTS AND WEIGHTS', /, /, /, 12X, 'I', 23X, 'MU', 23X, 'WT', 13X, "
                "'THETA', 19X, 'HWTOMU', 19X, 'QWTOMU', /)",
                {q.NMU});
    for (int k = 1; k <= q.NMU; ++k)
        text::write(out, "(10X, I3, 2(5X, 0P, E20.13), 10X, F8.4, 2(5X, E20.13))",
                    {k, q.XMU(k), q.WT(k), q.THMU(k), q.HWTOMU(k), q.QWTOMU(k)});
}

}  // namespace rt::sky
