#pragma once
// One descriptor per case variable: its name, type, shape, where it lives in
// CaseVariables and its start value. The reader, the echo and the defaults
// are all driven by this table, in the order in which the group declares
// the variables (which is also the order of the echo).
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "layerbuild/case_variables.hpp"

namespace rt::layerbuild {

enum class VarType { integer, real, text };

// Where a variable lives, by its C++ shape.
using Location = std::variant<int CaseVariables::*, double CaseVariables::*, std::string CaseVariables::*,
                              SlotReals CaseVariables::*, Vec<double, NABSORB> CaseVariables::*,
                              AbsorberReals CaseVariables::*, Vec<int, 2 * NSLOTS> CaseVariables::*,
                              Vec<std::string, NSLOTS> CaseVariables::*, ViewReals CaseVariables::*>;

// Start value of every element of a variable (a text start value has the
// variable's full length).
using StartValue = std::variant<int, double, std::string>;

struct CaseVariable {
    std::string_view name;
    VarType type;
    int length;  // characters of a text variable, 0 otherwise
    int rows;    // extent of the first subscript; 1 for a scalar
    int cols;    // extent of the second subscript; 1 for a scalar or a vector
    int rank;    // number of subscripts: 0, 1 or 2
    Location where;
    StartValue start;
    // False for a real variable the echo leaves out while every element keeps
    // its start value (the views, which most cases never set).
    bool echoed_at_start = true;

    int elements() const { return rows * cols; }
};

// A reference to one element of a variable.
using Element = std::variant<int*, double*, std::string*>;

// The 53 case variables in declaration order.
std::span<const CaseVariable> case_variable_table();

// The descriptor of the named variable (either case), or nullptr.
const CaseVariable* find_case_variable(std::string_view name);

// Element k (1-based, in storage order: the first subscript runs fastest).
Element element(CaseVariables& v, const CaseVariable& d, int k);

// Name of element k as a user writes it: WAVL, TAUHG(3), MRABSORB(2, 5).
std::string element_name(const CaseVariable& d, int k);

// The values every variable has at the start of a run.
void set_start_values(CaseVariables& v);

}  // namespace rt::layerbuild
