/*
 * Describes the case variables in one constant table, so that other code can reach a value by name
 * and running number instead of by member. A name lookup yields a descriptor, and the descriptor
 * with an element number yields a typed pointer into the caller's block. Setting the start values
 * takes the same path over the whole table. The descriptors are shared and hold no case's values.
 */
#include "layerbuild/case_variable_table.hpp"

#include <array>
#include <cctype>

namespace rt::layerbuild {

namespace {

using V = CaseVariables;

// Cuts a longer text and fills a shorter one, so the result has exactly `length` characters:
// "titan" at 8 gets three blanks.
std::string padded(std::string_view s, int length, char pad) {
    std::string out(s.substr(0, static_cast<std::size_t>(length)));
    out.resize(static_cast<std::size_t>(length), pad);
    return out;
}

constexpr int S = NSLOTS;
constexpr int K = NABSORB;

// The initialisers here and below give name, type, text length, rows, columns, rank, member and
// start value, in that order. A scalar has rank 0 but still one row and one column, so loops over
// elements visit it once.
CaseVariable integer(std::string_view n, int V::*m, int start) {
    return {n, VarType::integer, 0, 1, 1, 0, m, start};
}
CaseVariable real(std::string_view n, double V::*m, double start) {
    return {n, VarType::real, 0, 1, 1, 0, m, start};
}
CaseVariable text(std::string_view n, std::string V::*m, int length, std::string start) {
    return {n, VarType::text, length, 1, 1, 0, m, std::move(start)};
}
CaseVariable per_layer(std::string_view n, SlotReals V::*m, double start = 0.0) {
    return {n, VarType::real, 0, S, 1, 1, m, start};
}
CaseVariable per_absorber_and_layer(std::string_view n, AbsorberReals V::*m) {
    return {n, VarType::real, 0, K, S, 2, m, 0.0};
}

const std::array<CaseVariable, 53>& table() {
    // Built on the first call and kept until the program ends, so pointers to entries stay valid.
    // The order of the entries is the order of the echo. Each start value must have the element
    // type of its member (0 for int, 0.0 for double), because it is fetched by that exact type.
    static const std::array<CaseVariable, 53> t = {
        text("PLANET", &V::PLANET, 8, padded("titan", 8, ' ')),
        integer("NCOEFS", &V::NCOEFS, MAX_NCOEFS),
        real("WAVL", &V::WAVL, 0.0),
        per_layer("DELTAP", &V::DELTAP),
        per_layer("SPABND", &V::SPABND),
        per_layer("NMIE", &V::NMIE),
        per_layer("F1", &V::F1),
        per_layer("G1", &V::G1),
        per_layer("G2", &V::G2),
        per_layer("WP", &V::WP),
        per_layer("A", &V::A),
        per_layer("B", &V::B),
        per_layer("AMU1", &V::AMU1),
        per_layer("AMU2", &V::AMU2),
        per_layer("WMIE", &V::WMIE),
        per_absorber_and_layer("MRABSORB", &V::MRABSORB),
        text("OUTPUT", &V::OUTPUT, 255, padded("SINGLE.OUT", 255, '\0')),
        text("TITLE", &V::TITLE, 132, std::string(132, '\0')),
        text("REGION", &V::REGION, 3, std::string(3, '\0')),
        {"ABSCOEF", VarType::real, 0, K, 1, 1, &V::ABSCOEF, 0.0},
        real("LAT", &V::LAT, 0.0),
        per_layer("TAURAY", &V::TAURAY),
        per_layer("TAUHG", &V::TAUHG),
        per_layer("TAUMIE", &V::TAUMIE),
        per_absorber_and_layer("TAUABS", &V::TAUABS),
        integer("NMIEPTS", &V::NMIEPTS, 0),
        per_layer("RSURFACE", &V::RSURFACE),
        per_layer("XLARGE", &V::XLARGE),
        per_layer("G", &V::G),
        per_layer("THETA_MIN", &V::THETA_MIN, 1.0E30),
        per_layer("TAUTAB", &V::TAUTAB),
        per_layer("WTAB", &V::WTAB),
        {"PHASETAB", VarType::text, 20, S, 1, 1, &V::PHASETAB, NOTAB},
        text("SIZFN", &V::SIZFN, 20, std::string(20, ' ')),
        text("STRUCFN", &V::STRUCFN, 20, std::string(20, ' ')),
        {"LAYERDEF", VarType::integer, 0, 2 * S, 1, 1, &V::LAYERDEF, 0},
        real("WAVLMIN", &V::WAVLMIN, 0.0),
        real("WAVLMAX", &V::WAVLMAX, 0.0),
        real("GR", &V::GR, 0.0),
        real("F0", &V::F0, 0.0),
        real("CH4FAC", &V::CH4FAC, 1.0),
        real("HAPKE_B0", &V::HAPKE_B0, 0.0),
        real("HAPKE_B", &V::HAPKE_B, 0.0),
        real("HAPKE_C", &V::HAPKE_C, 0.0),
        real("HAPKE_H", &V::HAPKE_H, 0.0),
        text("AGG_FN", &V::AGG_FN, 255, std::string(255, '\0')),
        per_layer("TAUAGG", &V::TAUAGG),
        per_layer("WAGG", &V::WAGG),
        integer("RAINLAYER", &V::RAINLAYER, 0),
        per_layer("KABS", &V::KABS),
        integer("NTES", &V::NTES, 0),
        integer("IES", &V::IES, 0),
        {"EMISANG", VarType::real, 0, NVIEWS, 1, 1, &V::EMISANG, NO_VIEW, false},
    };
    return t;
}

// Lengths are compared first, so G does not match GR. The casts keep toupper defined for
// characters with negative codes.
bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k])))
            return false;
    return true;
}

}  // namespace

std::span<const CaseVariable> case_variable_table() { return table(); }

// Expects the bare name without a subscript; an unknown name gives a null pointer.
const CaseVariable* find_case_variable(std::string_view name) {
    for (const CaseVariable& d : table())
        if (same_name(d.name, name)) return &d;
    return nullptr;
}

// The element number k counts from 1 and is not checked here. The pointer refers into `v`, so it
// is good only as long as that block lives.
Element element(CaseVariables& v, const CaseVariable& d, int k) {
    return std::visit(
        [&](auto member) -> Element {
            auto& x = v.*member;
            using X = std::remove_reference_t<decltype(x)>;
            // A type with rows() is addressed by its storage position, k - 1, which takes one
            // running number for both subscripts; the other arrays take k as their own subscript.
            if constexpr (std::is_same_v<X, int> || std::is_same_v<X, double> || std::is_same_v<X, std::string>)
                return &x;
            else if constexpr (requires { x.rows(); })
                return &x.data()[k - 1];
            else
                return &x(k);
        },
        d.where);
}

// std::get throws if a table entry's start value is not of its element's type, so a wrong entry
// shows at the first call.
void set_start_values(CaseVariables& v) {
    for (const CaseVariable& d : table())
        for (int k = 1; k <= d.elements(); ++k)
            std::visit(
                [&](auto* target) {
                    using T = std::remove_pointer_t<decltype(target)>;
                    *target = std::get<T>(d.start);
                },
                element(v, d, k));
}

std::string element_name(const CaseVariable& d, int k) {
    std::string n(d.name);
    if (d.rank == 1) n += "(" + std::to_string(k) + ")";
    // The first subscript runs fastest: with 3 rows, k = 5 gives 4 % 3 + 1 = 2 and 4 / 3 + 1 = 2,
    // hence "(2, 2)".
    if (d.rank == 2) n += "(" + std::to_string((k - 1) % d.rows + 1) + ", " + std::to_string((k - 1) / d.rows + 1) + ")";
    return n;
}

}  // namespace rt::layerbuild
