#pragma once
// The Fourier terms of a case, computed on up to a given number of threads
// and added to the case in increasing order: reports, console lines and
// every sum over the terms are the same bytes for every number of threads.
// A term that stops the run stops it after the terms before it have been
// added, as when the terms run one after the other.
#include <functional>
#include <string>
#include <vector>

#include "text/text_layout.hpp"
#include "adding/fourier_term.hpp"
#include "threads/worker_pool.hpp"

namespace rt::sky {

class TermLoop {
public:
    // Before the first case: `threads` workers (at least 1), each with its
    // own reader of the database at `database_path`, and the storage of every
    // term's output.
    void start(int threads, const std::string& database_path, const std::string& extra_path = "");

    // Adds the terms 1 .. MMAX of the case into its results; their report
    // lines go to `out` and `console`.
    void add_terms(const CaseView& view, const LoaderState& loader, CaseResults& res, text::Sink& out,
                   text::Sink& console);

    // level(I) for I = 1 .. NLEV, levels side by side on the workers;
    // each call may change only what belongs to its level. A failure is
    // rethrown, that of the lowest level when several fail.
    void for_each_level(int NLEV, const std::function<void(int)>& level);

private:
    void compute(const CaseView& view, const LoaderState& loader);
    WorkerPool pool_;
    std::vector<TermWorker> workers_;  // worker w's at w
    std::vector<char> loaded_;         // per worker: has the case's loader state
    std::vector<TermOutput> terms_;  // term M at M - 1
};

}  // namespace rt::sky
