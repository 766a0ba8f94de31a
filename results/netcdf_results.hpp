#pragma once
// The results file INTENSI.nc: the run's case and band records as a
// netCDF-4 file with named dimensions (case, band, level, azimuth, mu),
// coordinate variables, units and long names in the CF conventions, and the
// program version and the whole case file as global attributes.
#include <memory>
#include <string>

#include "results/run_results.hpp"

namespace rt::sky {

class NcFile;

// The file is created when a run starts, so that a file that cannot be
// written stops the run before the work, and is written whole when the run
// ends. Every failure is an InputError naming the file; a file left
// unfinished (a failure, a run that stops early) is removed.
class ResultsFile {
public:
    ResultsFile();
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Creates or replaces the file.
    void create(const std::string& path);
    // Writes the results and closes the file.
    void write(const RunResults& r);
    // Closes and removes the file unless it has been written.
    void abandon();

private:
    std::unique_ptr<NcFile> file_;
};

}  // namespace rt::sky
