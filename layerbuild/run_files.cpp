/*
 * Provides the run's file clearing, time stamp and case-file opening. Failures to open are written
 * to the console first and then thrown as a stop. Descriptors of removed files can be handed to a
 * background lane, which does the slow closing.
 */
#include "layerbuild/run_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/stop.hpp"

namespace rt::layerbuild {

// The descriptor is captured by value, since the lane may close it after this call has returned;
// the caller must not use or close it again.
void FileRelease::release(int fd) {
    lane_.post([fd] { ::close(fd); });
}

void RENEW(const std::string& file_name, text::Sink& console, FileRelease* release) {
    // Opened without truncation: an old file's blocks are freed only when
    // the last descriptor is closed, after its name is gone.
    const int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        text::write(console, "('Could not open ', A20)", {file_name});
        throw stop_message("");
    }
    std::remove(file_name.c_str());
    if (release)
        release->release(fd);
    else
        ::close(fd);
}

// A tm_year of 124 gives (124 + 1900) % 100 = 24, and a tm_mon of 11 gives DEC.
std::string date_time_stamp(const std::tm& t) {
    static constexpr const char* MONTHS[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%s-%02d %02d:%02d:%02d", t.tm_mday, MONTHS[t.tm_mon % 12],
                  (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string DATETIME() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return date_time_stamp(local);
}

void open_case_file(std::ifstream& in, const std::string& file_name, text::Sink& console) {
    // Cleared so that an older error cannot be reported as the reason; if the failed open sets
    // none, ENOENT stands in.
    errno = 0;
    in.open(file_name);
    if (in.is_open()) return;
    const int error = errno != 0 ? errno : ENOENT;
    text::write(console, "(' ERROR ', I3, ' OPENING namlist.int')", {error});
    throw stop_message(" The case file " + file_name + " cannot be opened: " + std::strerror(error) +
                       ". Put it in the working folder (or name the folder with -C) and run layerbuild again.");
}

}  // namespace rt::layerbuild
