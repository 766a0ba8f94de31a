#include "results/netcdf_results.hpp"

#include <hdf5.h>
#include <sys/statvfs.h>
#include <netcdf.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

#include "base/check.hpp"
#include "base/stop.hpp"

namespace rt::sky {

using Sizes = std::vector<std::size_t>;

namespace {

bool no_space_left(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::absolute(path, ec).parent_path();
    struct statvfs fs {};
    return ::statvfs(folder.c_str(), &fs) == 0 && fs.f_bavail == 0;
}

}  // namespace

// One netCDF file being written; variables are known by name. Every library
// call is checked, and a failure throws the InputError of the file.
class NcFile {
public:
    // Created under `temporary`; the messages name the file by `path`.
    NcFile(const std::string& temporary, std::string path) : path_(std::move(path)) {
        // HDF5 closes at the exit of the process whatever files it still
        // holds, and one that a failed write (a full disk) left behind
        // crashes it there: the program closes or aborts its file itself,
        // so the library's own handler is not installed. (No effect once
        // the library has started.)
        H5dont_atexit();
        errno = 0;
        check(nc_create(temporary.c_str(), NC_NETCDF4 | NC_CLOBBER, &id_), "create");
        open_ = true;
    }
    ~NcFile() { abort(); }
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;

    // A dimension of fixed length, or one that grows with what is written
    // (NC_UNLIMITED).
    void dim(const char* name, std::size_t length) {
        int d = 0;
        check(nc_def_dim(id_, name, length, &d), std::string("dimension ") + name);
        dims_[name] = d;
    }

    void var(const char* name, nc_type type, const std::vector<const char*>& dims, const char* units,
             const char* long_name) {
        std::vector<int> ids;
        for (const char* d : dims) ids.push_back(dims_.at(d));
        int v = 0;
        check(nc_def_var(id_, name, type, static_cast<int>(ids.size()), ids.data(), &v), std::string("variable ") + name);
        vars_[name] = v;
        if (units) att(name, "units", units);  // none for a string
        att(name, "long_name", long_name);
    }

    // A text attribute of a variable, or a global one when `var` is null.
    void att(const char* var, const char* name, const std::string& value) {
        const int v = var ? vars_.at(var) : NC_GLOBAL;
        check(nc_put_att_text(id_, v, name, value.size(), value.data()), std::string("attribute ") + name);
    }

    // Entries left unwritten (levels a case does not have) read as NaN.
    void fill_with_nan(const char* var) {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        check(nc_def_var_fill(id_, vars_.at(var), 0, &nan), std::string("fill value of ") + var);
    }
    void fill_with(const char* var, int value) {
        check(nc_def_var_fill(id_, vars_.at(var), 0, &value), std::string("fill value of ") + var);
    }

    // Stored in chunks of the given extents (at most one case of a variable
    // that grows case by case), uncompressed: a chunk never written (a level
    // or Fourier term the case does not have) takes no room and reads as
    // the fill value, so the file holds little beyond the values themselves,
    // and deflating them would cost more than all the text reports. The cases are written in order and never read
    // back, so a chunk is finished once the writing has passed it: the
    // library keeps room for two of them, and the memory of a run does not
    // grow with its cases.
    void chunk(const char* var, const Sizes& extents) {
        check(nc_def_var_chunking(id_, vars_.at(var), NC_CHUNKED, extents.data()), std::string("chunks of ") + var);
        std::size_t bytes = sizeof(double);
        for (std::size_t n : extents) bytes *= n;
        check(nc_set_var_chunk_cache(id_, vars_.at(var), 2 * bytes, 3, 1.0f), std::string("chunk cache of ") + var);
    }

    void put(const char* var, const std::vector<double>& v) { put_at(var, {0}, {v.size()}, v); }
    void put(const char* var, const std::vector<int>& v) {
        if (v.empty()) return;
        const std::size_t start = 0, count = v.size();
        check(nc_put_vara_int(id_, vars_.at(var), &start, &count, v.data()), std::string("values of ") + var);
    }
    void put(const char* var, const std::vector<std::string>& v) {
        if (v.empty()) return;
        std::vector<const char*> p;
        for (const std::string& s : v) p.push_back(s.c_str());
        const std::size_t start = 0, count = v.size();
        check(nc_put_vara_string(id_, vars_.at(var), &start, &count, p.data()), std::string("values of ") + var);
    }
    // The block of values starting at `start` with the extents `count`.
    void put_at(const char* var, const Sizes& start, const Sizes& count, const std::vector<double>& v) {
        if (v.empty()) return;
        check(nc_put_vara_double(id_, vars_.at(var), start.data(), count.data(), v.data()),
              std::string("values of ") + var);
    }
    void put_at(const char* var, const Sizes& start, const Sizes& count, const std::vector<int>& v) {
        if (v.empty()) return;
        check(nc_put_vara_int(id_, vars_.at(var), start.data(), count.data(), v.data()),
              std::string("values of ") + var);
    }
    void put_one(const char* var, std::size_t at, double v) { put_at(var, {at}, {1}, std::vector<double>{v}); }
    void put_one(const char* var, std::size_t at, int v) { put_at(var, {at}, {1}, std::vector<int>{v}); }
    void put_one(const char* var, std::size_t at, const std::string& v) {
        const char* p = v.c_str();
        const std::size_t start = at, count = 1;
        check(nc_put_vara_string(id_, vars_.at(var), &start, &count, &p), std::string("values of ") + var);
    }

    // The data are put on disk first: a sync that fails (a full disk)
    // leaves the file open in the library, which can then abort it
    // cleanly; a close that failed would leave HDF5's handles of the file
    // behind for its exit handler, which crashes on them.
    void close() {
        check(nc_sync(id_), "sync");
        open_ = false;
        check(nc_close(id_), "close");
    }

    // After a failure: the file is given up without a last flush.
    void abort() {
        if (open_) nc_abort(id_);
        open_ = false;
    }

private:
    void check(int status, const std::string& what) const {
        if (status == NC_NOERR) {
            errno = 0;  // so that a later failure's errno is its own
            return;
        }
        // HDF5's failures carry the system's reason in errno only, and a
        // file that cannot be created on a full disk is reported as a
        // permission the folder does not lack: the free space tells.
        const int error = errno;
        std::string reason = nc_strerror(status);
        if (no_space_left(path_))
            reason += " (" + std::string(std::strerror(ENOSPC)) + ")";
        else if (status < 0 && error != 0)
            reason += " (" + std::string(std::strerror(error)) + ")";
        throw InputError(path_, 0, "cannot write the results (" + what + "): " + reason);
    }

    std::string path_;
    int id_ = -1;
    bool open_ = false;
    std::map<std::string, int> dims_, vars_;
};

namespace {

constexpr double PI = 3.14159265358979;
constexpr double RAD = 0.017453292519943278;  // radians per degree

template <int N>
std::vector<double> values(const Vec<double, N>& a) {
    return std::vector<double>(a.begin(), a.end());
}

std::vector<int> numbers(std::size_t n) {
    std::vector<int> v;
    for (std::size_t i = 1; i <= n; ++i) v.push_back(static_cast<int>(i));
    return v;
}

// A variable with one value per record (per case or per band): its name,
// type, units, long name and the value it takes from a record.
template <class Record>
struct ScalarVariable {
    const char* name;
    nc_type type;
    const char* units;
    const char* long_name;
    double (*value)(const Record&);
};

const ScalarVariable<CaseRecord> CASE_VARIABLES[] = {
    {"wavelength_min", NC_DOUBLE, "um", "lower limit of the case's wavelength interval",
     [](const CaseRecord& c) { return c.WAVLMIN; }},
    {"wavelength_max", NC_DOUBLE, "um", "upper limit of the case's wavelength interval",
     [](const CaseRecord& c) { return c.WAVLMAX; }},
    {"wavelength", NC_DOUBLE, "um", "centre of the case's wavelength interval",
     [](const CaseRecord& c) { return (c.WAVLMIN + c.WAVLMAX) * 0.5; }},
    {"solar_flux", NC_DOUBLE, "W m-2", "solar flux F0 through a surface normal to the beam",
     [](const CaseRecord& c) { return c.F0; }},
    {"ground_reflectivity", NC_DOUBLE, "1", "ground reflectivity GR of the case", [](const CaseRecord& c) { return c.GR; }},
    {"level_count", NC_INT, "1", "levels of the case; its entries at deeper levels are fill values",
     [](const CaseRecord& c) { return double(c.levels()); }},
    {"fourier_terms", NC_INT, "1", "azimuthal Fourier terms summed for the case",
     [](const CaseRecord& c) { return double(c.MMAX); }},
    {"spherical_albedo", NC_DOUBLE, "1", "spherical albedo of the case", [](const CaseRecord& c) { return c.SPHALB; }},
    {"geometric_albedo", NC_DOUBLE, "1", "geometric albedo of the case", [](const CaseRecord& c) { return c.GEOALB; }},
    {"hapke_b0", NC_DOUBLE, "1", "Hapke opposition-surge amplitude B0 of the ground (0 for a Lambert ground)",
     [](const CaseRecord& c) { return c.HAPKE_B0; }},
    {"hapke_b", NC_DOUBLE, "1", "Hapke phase-function parameter b of the ground", [](const CaseRecord& c) { return c.HAPKE_B; }},
    {"hapke_c", NC_DOUBLE, "1", "Hapke phase-function parameter c of the ground", [](const CaseRecord& c) { return c.HAPKE_C; }},
    {"hapke_h", NC_DOUBLE, "1", "Hapke opposition-surge width h of the ground", [](const CaseRecord& c) { return c.HAPKE_H; }},
    {"lambert_ground", NC_INT, "1",
     "1 when the ground reflects as a Lambert surface of reflectivity ground_reflectivity, 0 otherwise",
     [](const CaseRecord& c) { return c.LAMBERT_GROUND ? 1.0 : 0.0; }},
};

const ScalarVariable<BandRecord> BAND_VARIABLES[] = {
    {"band_wavelength_min", NC_DOUBLE, "um", "lower limit of the band", [](const BandRecord& b) { return b.WAVLMIN; }},
    {"band_wavelength_max", NC_DOUBLE, "um", "upper limit of the band (that of its last case)",
     [](const BandRecord& b) { return b.WAVLMAX; }},
    {"band_wavelength", NC_DOUBLE, "um", "centre of the band",
     [](const BandRecord& b) { return (b.WAVLMIN + b.WAVLMAX) * 0.5; }},
    {"band_spherical_albedo", NC_DOUBLE, "1", "spherical albedo of the band", [](const BandRecord& b) { return b.SPH; }},
    {"band_geometric_albedo", NC_DOUBLE, "1", "geometric albedo of the band", [](const BandRecord& b) { return b.GEOM; }},
    {"band_phase_integral", NC_DOUBLE, "1", "phase integral of the band: spherical over geometric albedo",
     [](const BandRecord& b) { return b.PHASE_INTEGRAL; }},
    {"band_first_case", NC_INT, "1", "case number of the band's first case",
     [](const BandRecord& b) { return double(b.first_case); }},
    {"band_case_count", NC_INT, "1", "number of consecutive cases the band holds",
     [](const BandRecord& b) { return double(b.case_count); }},
};

// Records are appended one at a time along a dimension that grows; the
// chunks hold many of them.
constexpr std::size_t RECORDS_PER_CHUNK = 512;

template <class Record, std::size_t N>
void define_scalars(NcFile& f, const char* dim, const ScalarVariable<Record> (&table)[N]) {
    for (const ScalarVariable<Record>& v : table) {
        f.var(v.name, v.type, {dim}, v.units, v.long_name);
        f.chunk(v.name, {RECORDS_PER_CHUNK});
    }
}

template <class Record, std::size_t N>
void write_scalars(NcFile& f, std::size_t at, const Record& rec, const ScalarVariable<Record> (&table)[N]) {
    for (const ScalarVariable<Record>& v : table) {
        if (v.type == NC_INT)
            f.put_one(v.name, at, static_cast<int>(v.value(rec)));
        else
            f.put_one(v.name, at, v.value(rec));
    }
}

// The per-level variables and the member of the case record holding each.
struct LevelVariable {
    const char* name;
    const char* units;
    const char* long_name;
    std::vector<double> CaseRecord::*values;
};

const LevelVariable LEVEL_VARIABLES[] = {
    {"solar_zenith_angle", "degree", "solar zenith angle at the level", &CaseRecord::THETA0},
    {"optical_depth", "1", "optical depth from the top of the atmosphere down to the level", &CaseRecord::TAUC},
    {"pressure", "hPa", "pressure at the level (NaN for a case that does not give the pressure of every layer)",
     &CaseRecord::PRESSURE},
    {"layer_single_scattering_albedo", "1",
     "single-scattering albedo of the layer block below the level (for the ground block, the albedo of its record)",
     &CaseRecord::WL},
    {"layer_optical_depth", "1", "optical depth of the layer block below the level (0 for the ground)",
     &CaseRecord::TAUL},
    {"untruncated_optical_depth", "1",
     "optical depth from the top down to the level of the untruncated layers, which the exact single scattering "
     "and the direct beam take (optical_depth but for blocks whose forward peak was cut off)",
     &CaseRecord::TAUCSS},
    {"layer_untruncated_single_scattering_albedo", "1",
     "single-scattering albedo of the untruncated layer block below the level", &CaseRecord::WSS},
    {"layer_untruncated_optical_depth", "1", "optical depth of the untruncated layer block below the level",
     &CaseRecord::TAUSS},
    {"direct_flux", "W m-2", "direct solar flux through a horizontal surface at the level", &CaseRecord::DFD},
    {"diffuse_downward_flux", "W m-2", "diffuse downward flux at the level", &CaseRecord::FD},
    {"upward_flux", "W m-2", "upward flux at the level", &CaseRecord::FU},
    {"net_flux", "W m-2", "net downward flux at the level: direct plus diffuse downward minus upward", &CaseRecord::FNET},
};

struct IntensityVariable {
    const char* name;
    const char* long_name;
    std::vector<double> CaseRecord::*values;
};

const IntensityVariable INTENSITY_VARIABLES[] = {
    {"upward_intensity", "upward intensity (radiance) at the level", &CaseRecord::UP},
    {"downward_intensity", "diffuse downward intensity (radiance) at the level, the direct beam excluded",
     &CaseRecord::DN},
};

// What an intensity becomes in the units of planetary photometry, with pi F
// the solar flux F0 through a surface normal to the beam.
enum class Photometry {
    i_over_f,     // pi I / F0, the radiance factor I/F
    reflectance,  // pi I / (mu0 F0), the reflectance factor: r for a Lambert surface of albedo r
};

// The photometric form of intensities laid out level by level (the same
// number of values at every level), with mu0 the solar cosine of each
// level. Any intensity variable of the file converts with one call.
std::vector<double> photometric(const std::vector<double>& I, const CaseRecord& c, Photometry kind) {
    std::vector<double> v(I.size());
    const std::size_t levels = c.THETA0.size();
    const std::size_t per_level = levels ? I.size() / levels : 0;
    for (std::size_t L = 0; L < levels; ++L) {
        const double scale = kind == Photometry::i_over_f ? PI / c.F0 : PI / (std::cos(c.THETA0[L] * RAD) * c.F0);
        for (std::size_t n = L * per_level; n < (L + 1) * per_level; ++n) v[n] = I[n] * scale;
    }
    return v;
}

struct PhotometryVariable {
    const char* name;
    const char* long_name;
    std::vector<double> CaseRecord::*intensity;
    Photometry kind;
};

const PhotometryVariable PHOTOMETRY_VARIABLES[] = {
    {"upward_i_over_f", "I/F of the upward intensity: pi I / solar_flux, the radiance factor of planetary photometry",
     &CaseRecord::UP, Photometry::i_over_f},
    {"upward_reflectance",
     "reflectance factor of the upward intensity: pi I / (mu0 solar_flux) with mu0 the cosine of the level's "
     "solar zenith angle; r for a Lambert surface of albedo r",
     &CaseRecord::UP, Photometry::reflectance},
};

// CF standard names of the variables that have one.
const std::pair<const char*, const char*> STANDARD_NAMES[] = {
    {"wavelength", "radiation_wavelength"},
    {"solar_flux", "solar_irradiance"},
    {"solar_zenith_angle", "solar_zenith_angle"},
    {"pressure", "air_pressure"},
    {"upward_flux", "upwelling_shortwave_flux_in_air"},
    {"diffuse_downward_flux", "diffuse_downwelling_shortwave_flux_in_air"},
    {"net_flux", "net_downward_shortwave_flux_in_air"},
    {"toa_bidirectional_reflectance", "toa_bidirectional_reflectance"},
};

void define_global_attributes(NcFile& f, const RunHead& r) {
    f.att(nullptr, "Conventions", "CF-1.8");
    f.att(nullptr, "title", "Intensities, fluxes and albedos of a plane-parallel atmosphere by doubling and adding");
    f.att(nullptr, "source", "skyadd of skyrt " + r.version);
    f.att(nullptr, "skyrt_version", r.version);
    f.att(nullptr, "references",
          "Hansen, J. E. and Travis, L. D. (1974), Light scattering in planetary atmospheres, "
          "Space Science Reviews 16, 527-610");
    f.att(nullptr, "comment",
          "One entry per case of the layer database; a band sums consecutive cases of one wavelength "
          "interval, as INTENSI.OUT and INTENSI.ALB report it. Its intensities and fluxes are the sums over "
          "its cases, its albedos the means weighted by solar_flux.");
    f.att(nullptr, "case_file", r.case_file);
}

void define_coordinates(NcFile& f) {
    f.dim("case", NC_UNLIMITED);
    f.dim("band", NC_UNLIMITED);
    f.dim("level", NC_UNLIMITED);
    f.dim("fourier_term", NC_UNLIMITED);
    f.dim("azimuth", NAZ);
    f.dim("mu", NMU);
    f.dim("mu_incident", NMU);
    f.dim("scattering_angle", NANG);
    f.var("case", NC_INT, {"case"}, "1", "case number, in the order of the layer database");
    f.var("band", NC_INT, {"band"}, "1", "wavelength band number, in the order of INTENSI.ALB");
    f.var("level", NC_INT, {"level"}, "1", "level number from the top of the atmosphere (level I is the top of layer block I)");
    f.var("fourier_term", NC_INT, {"fourier_term"}, "1",
          "azimuthal Fourier term m: the coefficient of cos((m - 1) azimuth)");
    for (const char* name : {"case", "band", "level", "fourier_term"}) f.chunk(name, {RECORDS_PER_CHUNK});
    f.att("level", "positive", "down");
    f.var("azimuth", NC_DOUBLE, {"azimuth"}, "degree",
          "azimuth of the direction of travel relative to the sunlight: 0 forward scattering, 180 back towards the sun");
    f.var("mu", NC_DOUBLE, {"mu"}, "1",
          "cosine of the angle between the direction of travel and the vertical (Gauss-Legendre points on 0 to 1)");
    f.var("emission_angle", NC_DOUBLE, {"mu"}, "degree",
          "angle between the direction of travel and the vertical, arccos(mu): the emission angle of upward light");
    f.var("mu_weight", NC_DOUBLE, {"mu"}, "1", "Gauss-Legendre weight of mu on 0 to 1 (the weights sum to 1)");
    f.var("mu_incident", NC_DOUBLE, {"mu_incident"}, "1",
          "cosine of the solar zenith angle of the incident sunlight (the Gauss-Legendre points of mu)");
    f.var("scattering_angle", NC_DOUBLE, {"scattering_angle"}, "degree",
          "scattering angle of the phase functions: 0 to 10 in steps of 0.1, then 11 to 180 in steps of 1");
}

void write_grids(NcFile& f, const RunHead& r) {
    f.put("azimuth", values(r.PHIDEG));
    f.put("mu", values(r.XMU));
    f.put("emission_angle", values(r.THMU));
    f.put("mu_weight", values(r.WT));
    f.put("mu_incident", values(r.XMU));
    std::vector<double> angles;
    for (int k = 1; k <= NANG; ++k) angles.push_back(k <= 101 ? (k - 1) * 0.1 : 10.0 + (k - 101));
    f.put("scattering_angle", angles);
}

void define_case_variables(NcFile& f) {
    f.var("title", NC_STRING, {"case"}, nullptr, "title record of the case, with the date stamp of the layer program");
    f.chunk("title", {RECORDS_PER_CHUNK});
    define_scalars(f, "case", CASE_VARIABLES);
    f.var("case_band", NC_INT, {"case"}, "1", "number of the band holding the case (0: no reported band)");
    f.chunk("case_band", {RECORDS_PER_CHUNK});
    f.fill_with("case_band", 0);
}

// Chunks of one level of one case, and of TERMS_PER_CHUNK Fourier terms:
// a case fills whole chunks, and its missing levels and terms leave none.
const Sizes INTENSITY_CHUNK = {1, 1, NAZ, NMU};
constexpr std::size_t TERMS_PER_CHUNK = 16;

void define_intensity(NcFile& f, const char* name, const char* units, const char* long_name) {
    f.var(name, NC_DOUBLE, {"case", "level", "azimuth", "mu"}, units, long_name);
    f.fill_with_nan(name);
    f.att(name, "coordinates", "emission_angle mu_weight pressure");
    f.chunk(name, INTENSITY_CHUNK);
}

void define_level_variables(NcFile& f) {
    for (const LevelVariable& v : LEVEL_VARIABLES) {
        f.var(v.name, NC_DOUBLE, {"case", "level"}, v.units, v.long_name);
        f.fill_with_nan(v.name);
        f.chunk(v.name, {RECORDS_PER_CHUNK / MAX_LEVELS, MAX_LEVELS});
        // The pressure is the vertical coordinate of every level variable.
        if (std::string(v.name) != "pressure") f.att(v.name, "coordinates", "pressure");
    }
    f.att("pressure", "positive", "down");
    for (const IntensityVariable& v : INTENSITY_VARIABLES) define_intensity(f, v.name, "W m-2 sr-1", v.long_name);
    for (const PhotometryVariable& v : PHOTOMETRY_VARIABLES) define_intensity(f, v.name, "1", v.long_name);
}

// What the reflection of the whole planet at any geometry needs at the top
// of the atmosphere.
void define_top_variables(NcFile& f) {
    f.var("toa_bidirectional_reflectance", NC_DOUBLE, {"case", "azimuth", "mu"}, "1",
          "reflectance factor of the atmosphere at the top, for the sun of level 1: upward_reflectance at level 1");
    f.att("toa_bidirectional_reflectance", "coordinates", "emission_angle");
    f.chunk("toa_bidirectional_reflectance", {1, NAZ, NMU});
    f.var("toa_multiple_scattering_reflection", NC_DOUBLE, {"case", "fourier_term", "mu", "mu_incident"}, "1",
          "Fourier term of the reflection matrix of the whole atmosphere and its ground, 4 mu mu0 R(mu, mu0), "
          "less its single-scattering part; the single scattering follows exactly from layer_phase_function");
    f.fill_with_nan("toa_multiple_scattering_reflection");
    f.chunk("toa_multiple_scattering_reflection", {1, TERMS_PER_CHUNK, NMU, NMU});
    f.var("toa_multiple_scattering_reflection_sun", NC_DOUBLE, {"case", "fourier_term", "mu"}, "1",
          "toa_multiple_scattering_reflection for the true sun of level 1 (solar_zenith_angle at level 1), "
          "computed for that incidence rather than interpolated between the mu_incident");
    f.fill_with_nan("toa_multiple_scattering_reflection_sun");
    f.chunk("toa_multiple_scattering_reflection_sun", {1, TERMS_PER_CHUNK, NMU});
    f.var("layer_phase_function", NC_DOUBLE, {"case", "level", "scattering_angle"}, "1",
          "phase function (mean 1 over the sphere) of the layer block below the level, untruncated; for a Hapke "
          "ground the ground's phase function");
    f.fill_with_nan("layer_phase_function");
    f.chunk("layer_phase_function", {1, 1, NANG});
}

void define_standard_names(NcFile& f) {
    for (const auto& [name, standard] : STANDARD_NAMES) f.att(name, "standard_name", standard);
}

void write_case_variables(NcFile& f, std::size_t c, const CaseRecord& cr) {
    f.put_one("case", c, static_cast<int>(c + 1));
    f.put_one("title", c, cr.title);
    write_scalars(f, c, cr, CASE_VARIABLES);
    const std::size_t n = static_cast<std::size_t>(cr.levels());
    f.put_at("level", {0}, {n}, numbers(n));
    for (const LevelVariable& v : LEVEL_VARIABLES) f.put_at(v.name, {c, 0}, {1, (cr.*v.values).size()}, cr.*v.values);
    for (const IntensityVariable& v : INTENSITY_VARIABLES)
        f.put_at(v.name, {c, 0, 0, 0}, {1, n, NAZ, NMU}, cr.*v.values);
    for (const PhotometryVariable& v : PHOTOMETRY_VARIABLES)
        f.put_at(v.name, {c, 0, 0, 0}, {1, n, NAZ, NMU}, photometric(cr.*v.intensity, cr, v.kind));
    if (n > 0) {
        std::vector<double> top = photometric(cr.UP, cr, Photometry::reflectance);
        top.resize(static_cast<std::size_t>(NAZ) * NMU);
        f.put_at("toa_bidirectional_reflectance", {c, 0, 0}, {1, NAZ, NMU}, top);
    }
    const std::size_t terms = cr.TOP_MS.size() / (NMU * NMU);
    f.put_at("fourier_term", {0}, {terms}, numbers(terms));
    f.put_at("toa_multiple_scattering_reflection", {c, 0, 0, 0}, {1, terms, NMU, NMU}, cr.TOP_MS);
    f.put_at("toa_multiple_scattering_reflection_sun", {c, 0, 0}, {1, terms, NMU}, cr.TOP_SUN);
    f.put_at("layer_phase_function", {c, 0, 0}, {1, cr.PHASE.size() / NANG, NANG}, cr.PHASE);
}

}  // namespace

ResultsFile::ResultsFile() = default;
ResultsFile::~ResultsFile() { abandon(); }

void ResultsFile::create(const std::string& path) {
    abandon();
    name_.take(path);
    cases_ = bands_ = 0;
    try {
        file_ = std::make_unique<NcFile>(name_.temporary(), path);
    } catch (...) {
        abandon();
        throw;
    }
}

template <class Step>
void ResultsFile::guarded(Step step) {
    RT_CHECK(file_ != nullptr, "ResultsFile: written before create");
    try {
        step(*file_);
    } catch (...) {
        abandon();
        throw;
    }
}

void ResultsFile::begin(const RunHead& head) {
    guarded([&](NcFile& f) {
        define_global_attributes(f, head);
        define_coordinates(f);
        define_case_variables(f);
        define_level_variables(f);
        define_top_variables(f);
        define_scalars(f, "band", BAND_VARIABLES);
        define_standard_names(f);
        write_grids(f, head);
    });
}

void ResultsFile::add_case(const CaseRecord& c) {
    guarded([&](NcFile& f) { write_case_variables(f, cases_, c); });
    ++cases_;
}

void ResultsFile::add_band(const BandRecord& b) {
    guarded([&](NcFile& f) {
        f.put_one("band", bands_, static_cast<int>(bands_ + 1));
        write_scalars(f, bands_, b, BAND_VARIABLES);
        const std::size_t first = static_cast<std::size_t>(b.first_case - 1);
        const std::size_t count = static_cast<std::size_t>(b.case_count);
        f.put_at("case_band", {first}, {count}, std::vector<int>(count, static_cast<int>(bands_ + 1)));
    });
    ++bands_;
}

void ResultsFile::finish() { guarded([this](NcFile&) { complete(); }); }

void ResultsFile::complete() {
    file_->close();
    file_.reset();
}

void ResultsFile::put_in_place() { name_.commit(); }

void ResultsFile::write(const RunResults& r) {
    begin(r);
    for (const CaseRecord& c : r.cases) add_case(c);
    for (const BandRecord& b : r.bands) add_band(b);
    finish();
}

void ResultsFile::abandon() noexcept {
    if (file_) file_->abort();
    file_.reset();
    name_.discard();
}

}  // namespace rt::sky
