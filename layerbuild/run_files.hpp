#pragma once
// Small services of the run driver: removing an old output file before it is
// created again (RENEW), the date-and-time stamp of the title (DATETIME), and
// the open of the case file.
#include <ctime>
#include <fstream>
#include <string>

#include "text/text_layout.hpp"
#include "threads/background_lane.hpp"

namespace rt::layerbuild {

// Gives back the space of removed files on a background lane: closing the
// last reference to a large file frees its blocks, which takes some file
// systems tens of milliseconds, and the run need not wait for it.
class FileRelease {
public:
    explicit FileRelease(BackgroundLane& lane) : lane_(lane) {}
    ~FileRelease() { finish(); }
    FileRelease(const FileRelease&) = delete;
    FileRelease& operator=(const FileRelease&) = delete;
    // Closes the descriptor of a file whose name is already removed.
    void release(int fd);
    // Returns once every file handed over is closed.
    void finish() { lane_.wait(); }

private:
    BackgroundLane& lane_;
};

// Opens the named file for writing, creating it, and removes it again, so
// that on return no file of that name exists. When the file cannot be
// created: ('Could not open ', A20) on the console and a stop. An old file's
// space is given back by `release` when there is one, else before return.
void RENEW(const std::string& file_name, text::Sink& console, FileRelease* release = nullptr);

// "21-DEC-24 09:16:05": day, month abbreviation, year modulo 100, then
// hours, minutes, seconds; every number two digits with a leading zero.
std::string DATETIME();
std::string date_time_stamp(const std::tm& t);

// Opens namlist.int. When it cannot be opened the error line goes to the
// console and the run stops with the system's reason; it never waits at the
// terminal, so that a run in a batch job or a pipeline cannot hang.
void open_case_file(std::ifstream& in, const std::string& file_name, text::Sink& console);

}  // namespace rt::layerbuild
