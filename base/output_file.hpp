#pragma once
// Output files that are complete or absent. Every output of both programs is
// written under a temporary name beside its final one (the name followed by
// ".partial", in the same folder, so that the rename stays on one file
// system) and takes its final name only once every byte is written, flushed
// to the device and the file is closed without error. Until then the file of
// an earlier run stays as it was, whole.
//
// Every write, the flush and the close are checked: a failure (a full disk,
// a quota, a read-only folder, an I/O error) throws an OutputError that names
// the file and gives the system's reason, and the run stops with status 1. A
// temporary that is not committed is removed when its owner goes, and on
// SIGTERM, SIGINT, SIGHUP and SIGXCPU (a Slurm time limit) before the
// process ends; SIGKILL alone leaves it, and the next run replaces it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/stop.hpp"

namespace rt {

// A file that cannot be created, written, closed or put in place: status 1,
// the file, what failed and the system's reason (strerror).
class OutputError : public Stop {
public:
    OutputError(const std::string& file, const std::string& action, int error);
    const std::string& file() const { return file_; }
    // The system's error number.
    int error() const { return error_; }

private:
    std::string file_;
    int error_;
};

// The temporary name of a file written by another library (the netCDF
// results): the name to give the library, the rename into place, and the
// removal when the file is not completed.
class TemporaryName {
public:
    TemporaryName() = default;
    explicit TemporaryName(const std::string& final_path) { take(final_path); }
    ~TemporaryName() { discard(); }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    // Reserves `final_path` + ".partial"; a temporary left by a killed run is
    // replaced. A folder at `final_path` is an OutputError at once.
    void take(const std::string& final_path);
    const std::string& path() const { return final_; }
    const std::string& temporary() const { return temporary_; }
    bool pending() const { return slot_ >= 0; }
    // Renames the temporary to the final name (throws OutputError).
    void commit();
    // Removes the temporary, if there is one.
    void discard() noexcept;

private:
    void release_slot() noexcept;
    std::string final_;
    std::string temporary_;
    int slot_ = -1;  // entry in the table the signal handler clears
};

class OutputFile {
public:
    OutputFile() = default;
    explicit OutputFile(const std::string& path) { create(path); }
    ~OutputFile() { abandon(); }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary of `path` (throws OutputError).
    void create(const std::string& path);
    bool is_open() const { return fd_ >= 0; }
    // The final name.
    const std::string& path() const { return name_.path(); }
    // Bytes appended so far.
    std::uint64_t size() const { return appended_; }

    // Appends, through a buffer of the object's own.
    void write(std::string_view bytes);
    // Writes at a byte offset, at once, past the buffer: for files of
    // records, whose writer collects its own pieces.
    void write_at(std::uint64_t offset, const void* bytes, std::size_t n);
    // Everything appended so far into the file.
    void flush();
    // Flushes, puts the bytes on the device, closes and renames the file to
    // its final name: complete() and put_in_place() in one. A run with
    // several outputs completes them all before it puts any in place, so
    // that a failure leaves all of the earlier run's files.
    void commit();
    void complete();
    void put_in_place() { name_.commit(); }
    // Closes and removes the temporary; the earlier file stays.
    void abandon() noexcept;

private:
    void write_all(const char* p, std::size_t n, std::uint64_t offset, bool positioned);
    int fd_ = -1;
    TemporaryName name_;
    std::vector<char> buffer_;
    std::uint64_t appended_ = 0;
};

// A whole file written at once, complete or absent.
void write_whole_file(const std::string& path, std::string_view bytes);

// Installs the handler that removes the uncommitted temporaries when the
// process is ended by SIGTERM, SIGINT, SIGHUP or SIGXCPU, and then lets the
// signal end it as it would have.
void remove_temporaries_on_signals();

}  // namespace rt
