#pragma once
// Small services of the run driver: removing an old output file before it is
// created again (RENEW), the date-and-time stamp of the title (DATETIME), and
// the open of the case file.
#include <ctime>
#include <fstream>
#include <string>

#include "shared/text_layout.hpp"

namespace rt::layerbuild {

// Opens the named file for writing, creating it, and removes it again, so
// that on return no file of that name exists. When the file cannot be
// created: ('Could not open ', A20) on the console and a stop.
void RENEW(const std::string& file_name, text::Sink& console);

// "21-DEC-24 09:16:05": day, month abbreviation, year modulo 100, then
// hours, minutes, seconds; every number two digits with a leading zero.
std::string DATETIME();
std::string date_time_stamp(const std::tm& t);

// Opens namlist.int. When it cannot be opened the error line goes to the
// console; with a person at the terminal the run waits for Enter and tries
// again, without one it stops, since nothing would ever change.
void open_case_file(std::ifstream& in, const std::string& file_name, text::Sink& console);

}  // namespace rt::layerbuild
