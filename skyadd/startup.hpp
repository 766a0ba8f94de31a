#pragma once
// Start-up of the adding program: the solar geometry, the files, the fixed
// grids and the quadrature, and the head of the main report.
#include <string>

#include "database/layer_database.hpp"
#include "text/text_layout.hpp"
#include "adding/sky_state.hpp"

namespace rt::sky {

// Up to 32 solar zenith angles in degrees, one per level, in free form; the
// file may end earlier, and a file of one angle means that sun at every
// level. XMU0 follows from each angle.
void read_solar_angles(const std::string& path, SolarGeometry& sun);

// The layer database, read-only. A failure stops the run with the
// documented " ERROR nnn OPENING ..." line.
void open_database(db::Reader& database, const std::string& path);

// A report file created, to replace an earlier one at the normal end. A
// failure stops like open_database, with `layout` (" ERROR nnn OPENING
// INTENSI.OUT") and a line that names the system's reason.
void open_report(text::FileSink& file, const std::string& path, const std::string& layout);

// The local date (dd-Mon-yy) and time (hh:mm:ss) as the report's first line.
void write_date_line(text::Sink& out);

// Copies the first 10000 lines of a text file, each as 132 columns.
void copy_text_file(text::Sink& out, const std::string& path);
// The same for a file that may be absent (nothing is copied then); true
// when it was there.
bool copy_text_file_if_any(text::Sink& out, const std::string& path);

// Gauss-Legendre cosines, weights and product weights; the phase-function
// angles, the azimuths and the level altitudes.
void set_up_quadrature(Quadrature& q);
void build_fixed_tables(FixedTables& tab);

// The quadrature as a table in the report.
void write_gauss_report(text::Sink& out, const Quadrature& q);

}  // namespace rt::sky
