/*
 * Decides whether two netCDF files hold the same content by turning each part into a string of
 * text or raw bytes and comparing the strings. netcdf_difference opens both files, then goes from
 * the dimensions through the global attributes and the variable count to each variable in turn,
 * and returns at the first mismatch. Dimensions, attributes and variables are matched by index, so
 * the same items in another order count as a difference. A failed read or inquiry throws instead
 * of being reported as a difference.
 */
#include "netcdf_compare.hpp"

#include <netcdf.h>

#include <stdexcept>
#include <vector>

namespace skytest {

namespace {

class File {
public:
    // If the open fails the constructor throws and the destructor does not run, so nc_close is not
    // given an id that was not opened.
    explicit File(const std::string& path) : path_(path) {
        if (nc_open(path.c_str(), NC_NOWRITE, &id) != NC_NOERR) throw std::runtime_error("cannot open " + path);
    }
    ~File() { nc_close(id); }
    // A copy would close the same id a second time.
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    void ok(int status, const std::string& what) const {
        if (status != NC_NOERR) throw std::runtime_error(path_ + ": " + what + ": " + nc_strerror(status));
    }
    int count(int (*inq)(int, int*)) const {
        int n = 0;
        ok(inq(id, &n), "count");
        return n;
    }
    int id = -1;

private:
    std::string path_;
};

// The name, type and bytes of attribute k of variable v (NC_GLOBAL for the
// file), strings as their text.
std::string attribute(const File& f, int v, int k) {
    char name[NC_MAX_NAME + 1];
    f.ok(nc_inq_attname(f.id, v, k, name), "attribute name");
    nc_type type = 0;
    std::size_t len = 0;
    f.ok(nc_inq_att(f.id, v, name, &type, &len), name);
    std::string s = std::string(name) + " type " + std::to_string(type) + ": ";
    if (type == NC_STRING) {
        std::vector<char*> p(len);
        f.ok(nc_get_att_string(f.id, v, name, p.data()), name);
        // The closing null keeps string boundaries in the comparison: {"ab", "c"} and {"a", "bc"}
        // would otherwise give the same text.
        for (char* x : p) s += std::string(x) + '\0';
        // The library allocated the strings; the vector owns only the pointers to them.
        nc_free_string(len, p.data());
        return s;
    }
    std::size_t size = 0;
    f.ok(nc_inq_type(f.id, type, nullptr, &size), name);
    std::string bytes(len * size, '\0');
    f.ok(nc_get_att(f.id, v, name, bytes.data()), name);
    return s + bytes;
}

std::string attributes(const File& f, int v) {
    int n = 0;
    f.ok(v == NC_GLOBAL ? nc_inq_natts(f.id, &n) : nc_inq_varnatts(f.id, v, &n), "attribute count");
    std::string s;
    for (int k = 0; k < n; ++k) s += attribute(f, v, k) + '\n';
    return s;
}

// Variable v's name, type, dimensions (names and lengths) and values.
struct Variable {
    std::string head, values;
};

Variable variable(const File& f, int v) {
    char name[NC_MAX_NAME + 1];
    nc_type type = 0;
    int ndims = 0;
    int dims[NC_MAX_VAR_DIMS];
    f.ok(nc_inq_var(f.id, v, name, &type, &ndims, dims, nullptr), "variable");
    Variable var{std::string(name) + " type " + std::to_string(type) + " (", {}};
    // A scalar has no dimensions, so n stays 1 and one value is read; a 2 by 3 variable gives 6.
    std::size_t n = 1;
    for (int d = 0; d < ndims; ++d) {
        char dim[NC_MAX_NAME + 1];
        std::size_t len = 0;
        f.ok(nc_inq_dim(f.id, dims[d], dim, &len), "dimension");
        var.head += std::string(dim) + ' ' + std::to_string(len) + ' ';
        n *= len;
    }
    var.head += ')';
    // A dimension of length 0, such as an unlimited one without records, leaves values empty; head
    // still holds the type and shape.
    if (n == 0) return var;
    if (type == NC_STRING) {
        std::vector<char*> p(n);
        f.ok(nc_get_var_string(f.id, v, p.data()), name);
        for (char* x : p) var.values += std::string(x) + '\0';
        nc_free_string(n, p.data());
        return var;
    }
    std::size_t size = 0;
    f.ok(nc_inq_type(f.id, type, nullptr, &size), name);
    var.values.assign(n * size, '\0');
    f.ok(nc_get_var(f.id, v, var.values.data()), name);
    return var;
}

std::string dimensions(const File& f) {
    std::string s;
    for (int d = 0; d < f.count(nc_inq_ndims); ++d) {
        char name[NC_MAX_NAME + 1];
        std::size_t len = 0;
        f.ok(nc_inq_dim(f.id, d, name, &len), "dimension");
        s += std::string(name) + ' ' + std::to_string(len) + '\n';
    }
    return s;
}

}  // namespace

std::string netcdf_difference(const std::string& a, const std::string& b) {
    const File fa(a), fb(b);
    if (dimensions(fa) != dimensions(fb)) return "the dimensions differ:\n" + dimensions(fa) + "against\n" + dimensions(fb);
    if (attributes(fa, NC_GLOBAL) != attributes(fb, NC_GLOBAL)) return "the global attributes differ";
    if (fa.count(nc_inq_nvars) != fb.count(nc_inq_nvars)) return "the number of variables differs";
    // The counts are equal here, so index v exists in both files.
    for (int v = 0; v < fa.count(nc_inq_nvars); ++v) {
        const Variable va = variable(fa, v), vb = variable(fb, v);
        if (va.head != vb.head) return "variable " + va.head + " against " + vb.head;
        if (attributes(fa, v) != attributes(fb, v)) return "the attributes of " + va.head + " differ";
        if (va.values != vb.values) return "the values of " + va.head + " differ";
    }
    return "";
}

}  // namespace skytest
