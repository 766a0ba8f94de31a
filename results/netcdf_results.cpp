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
        att(name, "units", units);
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

    // Lossless deflate in chunks of one case.
    void compress(const char* var, const Sizes& chunk) {
        check(nc_def_var_chunking(id_, vars_.at(var), NC_CHUNKED, chunk.data()), std::string("chunks of ") + var);
        check(nc_def_var_deflate(id_, vars_.at(var), 1, 1, 4), std::string("compression of ") + var);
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

// One value of every record, in record order.
template <class T, class Record, class Value>
std::vector<T> each(const std::vector<Record>& records, Value value) {
    std::vector<T> v;
    for (const Record& rec : records) v.push_back(static_cast<T>(value(rec)));
    return v;
}

std::vector<int> numbers(std::size_t n) {
    std::vector<int> v;
    for (std::size_t i = 1; i <= n; ++i) v.push_back(static_cast<int>(i));
    return v;
}

template <int N>
std::vector<double> values(const Vec<double, N>& a) {
    return std::vector<double>(a.begin(), a.end());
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

template <class Record, std::size_t N>
void define_scalars(NcFile& f, const char* dim, const ScalarVariable<Record> (&table)[N]) {
    for (const ScalarVariable<Record>& v : table) f.var(v.name, v.type, {dim}, v.units, v.long_name);
}

template <class Record, std::size_t N>
void write_scalars(NcFile& f, const std::vector<Record>& records, const ScalarVariable<Record> (&table)[N]) {
    for (const ScalarVariable<Record>& v : table) {
        if (v.type == NC_INT)
            f.put(v.name, each<int>(records, v.value));
        else
            f.put(v.name, each<double>(records, v.value));
    }
}

void write_global_attributes(NcFile& f, const RunResults& r) {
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

void define_coordinates(NcFile& f, const RunResults& r) {
    f.dim("case", r.cases.size());
    f.dim("band", r.bands.size());
    f.dim("level", static_cast<std::size_t>(r.max_levels()));
    f.dim("azimuth", NAZ);
    f.dim("mu", NMU);
    f.var("case", NC_INT, {"case"}, "1", "case number, in the order of the layer database");
    f.var("band", NC_INT, {"band"}, "1", "wavelength band number, in the order of INTENSI.ALB");
    f.var("level", NC_INT, {"level"}, "1", "level number from the top of the atmosphere (level I is the top of layer block I)");
    f.var("azimuth", NC_DOUBLE, {"azimuth"}, "degree",
          "azimuth of the direction of travel relative to the sunlight: 0 forward scattering, 180 back towards the sun");
    f.var("mu", NC_DOUBLE, {"mu"}, "1",
          "cosine of the angle between the direction of travel and the vertical (Gauss-Legendre points on 0 to 1)");
    f.var("emission_angle", NC_DOUBLE, {"mu"}, "degree",
          "angle between the direction of travel and the vertical, arccos(mu): the emission angle of upward light");
    f.var("mu_weight", NC_DOUBLE, {"mu"}, "1", "Gauss-Legendre weight of mu on 0 to 1 (the weights sum to 1)");
}

void write_coordinates(NcFile& f, const RunResults& r) {
    f.put("case", numbers(r.cases.size()));
    f.put("band", numbers(r.bands.size()));
    f.put("level", numbers(static_cast<std::size_t>(r.max_levels())));
    f.put("azimuth", values(r.PHIDEG));
    f.put("mu", values(r.XMU));
    f.put("emission_angle", values(r.THMU));
    f.put("mu_weight", values(r.WT));
}

void define_case_variables(NcFile& f) {
    f.var("title", NC_STRING, {"case"}, "1", "title record of the case, with the date stamp of the layer program");
    define_scalars(f, "case", CASE_VARIABLES);
    f.var("case_band", NC_INT, {"case"}, "1", "number of the band holding the case (0: no reported band)");
}

void write_case_variables(NcFile& f, const RunResults& r) {
    f.put("title", each<std::string>(r.cases, [](const CaseRecord& c) { return c.title; }));
    write_scalars(f, r.cases, CASE_VARIABLES);
    std::vector<int> band_of;
    for (std::size_t c = 1; c <= r.cases.size(); ++c) band_of.push_back(r.band_of_case(static_cast<int>(c)));
    f.put("case_band", band_of);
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
    {"layer_single_scattering_albedo", "1",
     "single-scattering albedo of the layer block below the level (for the ground block, the albedo of its record)",
     &CaseRecord::WL},
    {"layer_optical_depth", "1", "optical depth of the layer block below the level (0 for the ground)",
     &CaseRecord::TAUL},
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

void define_level_variables(NcFile& f, const RunResults& r) {
    for (const LevelVariable& v : LEVEL_VARIABLES) {
        f.var(v.name, NC_DOUBLE, {"case", "level"}, v.units, v.long_name);
        f.fill_with_nan(v.name);
    }
    f.att("solar_zenith_angle", "standard_name", "solar_zenith_angle");
    for (const IntensityVariable& v : INTENSITY_VARIABLES) {
        f.var(v.name, NC_DOUBLE, {"case", "level", "azimuth", "mu"}, "W m-2 sr-1", v.long_name);
        f.fill_with_nan(v.name);
        f.att(v.name, "coordinates", "emission_angle mu_weight");
        if (!r.cases.empty()) f.compress(v.name, {1, static_cast<std::size_t>(r.max_levels()), NAZ, NMU});
    }
}

void write_level_variables(NcFile& f, const RunResults& r) {
    for (std::size_t c = 0; c < r.cases.size(); ++c) {
        const CaseRecord& cr = r.cases[c];
        const std::size_t n = static_cast<std::size_t>(cr.levels());
        for (const LevelVariable& v : LEVEL_VARIABLES) f.put_at(v.name, {c, 0}, {1, n}, cr.*v.values);
        for (const IntensityVariable& v : INTENSITY_VARIABLES)
            f.put_at(v.name, {c, 0, 0, 0}, {1, n, NAZ, NMU}, cr.*v.values);
    }
}

}  // namespace

ResultsFile::ResultsFile() = default;
ResultsFile::~ResultsFile() { abandon(); }

void ResultsFile::create(const std::string& path) {
    abandon();
    name_.take(path);
    try {
        file_ = std::make_unique<NcFile>(name_.temporary(), path);
    } catch (...) {
        abandon();
        throw;
    }
}

void ResultsFile::complete() {
    file_->close();
    file_.reset();
}

void ResultsFile::put_in_place() { name_.commit(); }

void ResultsFile::write(const RunResults& r) {
    RT_CHECK(file_ != nullptr, "ResultsFile::write before create");
    try {
        write_global_attributes(*file_, r);
        define_coordinates(*file_, r);
        define_case_variables(*file_);
        define_level_variables(*file_, r);
        define_scalars(*file_, "band", BAND_VARIABLES);
        write_coordinates(*file_, r);
        write_case_variables(*file_, r);
        write_level_variables(*file_, r);
        write_scalars(*file_, r.bands, BAND_VARIABLES);
        complete();
    } catch (...) {
        abandon();
        throw;
    }
}

void ResultsFile::abandon() noexcept {
    if (file_) file_->abort();
    file_.reset();
    name_.discard();
}

}  // namespace rt::sky
