#pragma once
// The results file INTENSI.nc: the run's case and band records as a
// netCDF-4 file with named dimensions (case, band, level, azimuth, mu),
// coordinate variables, units and long names in the CF conventions, and the
// program version and the whole case file as global attributes.
#include <memory>
#include <string>

#include "results/run_results.hpp"
#include "base/output_file.hpp"

namespace rt::sky {

class NcFile;

// The file is created when a run starts, under a temporary name beside its
// own (base/output_file), so that a file that cannot be written stops the
// run before the work; it is written whole when the run ends and only then
// renamed, replacing an earlier run's. Every failure is an InputError naming
// the file; a file left unfinished (a failure, a run that stops early or is
// ended by a signal) is aborted in the library and its temporary removed.
class ResultsFile {
public:
    ResultsFile();
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Creates or replaces the file.
    void create(const std::string& path);
    // Writes the results and closes the file, under its temporary name.
    void write(const RunResults& r);
    // Gives the written file its name.
    void put_in_place();
    // Aborts and removes the file unless it has been written.
    void abandon() noexcept;

private:
    // Closes the written file.
    void complete();
    std::unique_ptr<NcFile> file_;
    TemporaryName name_;
};

}  // namespace rt::sky
