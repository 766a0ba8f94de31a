/*
 * Computes the Fourier terms of a case on several threads and adds them up on the calling thread.
 * start comes first: it sizes the workers and the term slots. add_terms then copies the loader
 * state to each worker it uses, lets compute fill one slot per term, and adds the slots in term
 * order, so neither the text nor the order of summation depends on which thread finished first.
 */
#include "skyadd/term_loop.hpp"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "skyadd/fluxes.hpp"

namespace rt::sky {

int available_cores() {
    cpu_set_t set;
    // The affinity mask counts just the cores this process may use. hardware_concurrency may
    // return 0, hence the lower bound of 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void TermLoop::start(int threads, const std::string& database_path) {
    workers_ = std::vector<TermWorker>(static_cast<std::size_t>(std::max(1, threads)));
    // Each worker opens its own reader, so threads do not share one.
    for (TermWorker& w : workers_)
        if (!w.database.open(database_path))
            throw InputError(database_path, 0, "cannot be opened a second time for reading");
    terms_ = std::vector<TermOutput>(MAX_TERMS);
}

// Each worker takes the next term not yet taken. After a term has failed, no
// worker starts a later one; the earlier ones all finish.
void TermLoop::compute(const CaseView& view, int workers) {
    const int MMAX = view.cs.MMAX;
    std::atomic<int> next{1};
    // MMAX + 1 stands for no failure.
    std::atomic<int> first_failure{MMAX + 1};
    auto work = [&](TermWorker& worker) {
        for (;;) {
            const int M = next.fetch_add(1);
            if (M > MMAX || M > first_failure.load()) return;
            TermOutput& term = terms_[static_cast<std::size_t>(M - 1)];
            run_fourier_term(view, worker, M, term);
            if (!term.failure) continue;
            // Keeps the lowest failed term: if 5 fails and then 3, the value ends at 3; if 3 came
            // first, 5 leaves it alone.
            int seen = first_failure.load();
            while (M < seen && !first_failure.compare_exchange_weak(seen, M)) {
            }
        }
    };
    // Declared after the counters and the lambda, so the threads are joined before those are
    // destroyed.
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(workers - 1));
    for (int t = 1; t < workers; ++t) helpers.emplace_back(work, std::ref(workers_[static_cast<std::size_t>(t)]));
    work(workers_[0]);
}  // the helpers join here

void TermLoop::add_terms(const CaseView& view, const LoaderState& loader, CaseResults& res, BandSums& band,
                         text::Sink& out, text::Sink& console) {
    const int MMAX = view.cs.MMAX;
    const int workers = std::min(static_cast<int>(workers_.size()), MMAX);
    for (int t = 0; t < workers; ++t) workers_[static_cast<std::size_t>(t)].loader = loader;
    compute(view, workers);
    for (int M = 1; M <= MMAX; ++M) {
        const TermOutput& term = terms_[static_cast<std::size_t>(M - 1)];
        for (const std::string& line : term.out.lines) out.put_line(line);
        for (const std::string& line : term.console.lines) console.put_line(line);
        // The failed term's text is already out, and later terms are dropped.
        if (term.failure) std::rethrow_exception(term.failure);
        add_term(term, view.cs, res, band, M);
    }
}

}  // namespace rt::sky
