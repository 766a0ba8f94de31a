#pragma once
// The folder of a split run, the contract between `layerbuild --split DIR`,
// the runs of its cases and `skyadd --merge DIR`:
//
//   DIR/cases                   the case folders' names, one a line, in the run's order
//   DIR/namlist.int, atmos.new  the whole run's inputs, copied into the merged report
//   DIR/THETAS_LAYER.DAT        the solar zenith angles of every case
//   DIR/<case>/                 one case: its namlist.int with every variable resolved,
//                               the files it names, THETAS_LAYER.DAT and atmos.new;
//                               after its run also case.part, its results for the merge
namespace rt::split {

inline constexpr const char* CASE_LIST = "cases";
inline constexpr const char* CASE_PART = "case.part";

}  // namespace rt::split
