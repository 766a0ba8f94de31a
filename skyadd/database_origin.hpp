#pragma once
// Whether the layer database in the folder is the one the case file makes.
// layerbuild keeps the case file it ran after the database's end record and
// leaves its marker while a run is unfinished (database/layerbuild_marker);
// skyadd adds a database only when its run finished and the kept case file
// is namlist.int byte for byte, so that no result is reported under a case
// file that did not make it.
#include <string>

#include "database/layer_database.hpp"

namespace rt::sky {

// Stops (status 1, advice to run layerbuild again) when the marker of an
// unfinished layerbuild is in the folder.
void require_finished_layerbuild();

// Stops when the database keeps a case file other than `case_file_path`'s
// bytes. A database that keeps none (written before the case file was kept)
// and one whose end record cannot be reached (refused later, where the
// adding reaches the fault) pass.
void require_database_of_case_file(db::Reader& database, const std::string& case_file_path);

// The record number of the end record, found by walking the cases' heads;
// 0 when the walk meets a fault first.
int end_record_of(db::Reader& database);

}  // namespace rt::sky
