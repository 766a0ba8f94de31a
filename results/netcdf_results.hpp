#pragma once
// The results file INTENSI.nc: the run's case and band records as a
// netCDF-4 file with named dimensions (case, band, level, azimuth, mu, and
// the Fourier terms, incidence cosines and scattering angles of the
// reflection at the top), coordinate variables, units and long names in the
// CF conventions, and the program version and the whole case file as
// global attributes.
#include <cstddef>
#include <memory>
#include <string>

#include "results/run_results.hpp"
#include "base/output_file.hpp"

namespace rt::sky {

class NcFile;

// The file is created when a run starts, under a temporary name beside its
// own (base/output_file), so that a file that cannot be written stops the
// run before the work; each case and each band is written into it as soon
// as it is complete (the case, band, level and Fourier-term dimensions grow
// with them), so a run holds none of its cases in memory; it takes its name
// only when put in place at the end of the run, replacing an earlier run's. Every failure is an
// InputError naming the file; a file left unfinished (a failure, a run that
// stops early or is ended by a signal) is aborted in the library and its
// temporary removed.
class ResultsFile {
public:
    ResultsFile();
    ~ResultsFile();
    ResultsFile(const ResultsFile&) = delete;
    ResultsFile& operator=(const ResultsFile&) = delete;

    // Creates or replaces the file.
    void create(const std::string& path);
    // Defines every variable and writes the run's grids and attributes.
    void begin(const RunHead& head);
    // The next case, numbered from 1 in the order of the calls.
    void add_case(const CaseRecord& c);
    // The next band; its cases have been added.
    void add_band(const BandRecord& b);
    // Closes the file, complete, under its temporary name.
    void finish();
    // begin, every case, every band and finish.
    void write(const RunResults& r);
    // Gives the finished file its name.
    void put_in_place();
    // Aborts and removes the file unless it has been put in place.
    void abandon() noexcept;

    std::size_t cases() const { return cases_; }
    std::size_t bands() const { return bands_; }

private:
    // A failure abandons the file and is rethrown.
    template <class Step>
    void guarded(Step step);
    // Closes the written file.
    void complete();

    std::unique_ptr<NcFile> file_;
    TemporaryName name_;
    std::size_t cases_ = 0, bands_ = 0;
};

}  // namespace rt::sky
