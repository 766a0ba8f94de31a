#include "adding/term_loop.hpp"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "adding/fluxes.hpp"

namespace rt::sky {

void TermLoop::start(int threads, const std::string& database_path, const std::string& extra_path) {
    workers_ = std::vector<TermWorker>(static_cast<std::size_t>(std::max(1, threads)));
    for (TermWorker& w : workers_) {
        if (!w.database.open(database_path))
            throw InputError(database_path, 0, "cannot be opened a second time for reading");
        if (!extra_path.empty()) w.sun_columns.open(extra_path);
    }
    terms_ = std::vector<TermOutput>(MAX_TERMS);
}

void TermLoop::on_workers(int count, const std::function<void(TermWorker&)>& body) {
    std::vector<std::jthread> helpers;
    helpers.reserve(static_cast<std::size_t>(count - 1));
    for (int t = 1; t < count; ++t) helpers.emplace_back(body, std::ref(workers_[static_cast<std::size_t>(t)]));
    body(workers_[0]);
}  // the helpers join here

// Each worker takes the next term not yet taken. After a term has failed, no
// worker starts a later one; the earlier ones all finish.
void TermLoop::compute(const CaseView& view, int workers) {
    const int MMAX = view.cs.MMAX;
    std::atomic<int> next{1};
    std::atomic<int> first_failure{MMAX + 1};
    on_workers(workers, [&](TermWorker& worker) {
        for (;;) {
            const int M = next.fetch_add(1);
            if (M > MMAX || M > first_failure.load()) return;
            TermOutput& term = terms_[static_cast<std::size_t>(M - 1)];
            run_fourier_term(view, worker, M, term);
            if (!term.failure) continue;
            int seen = first_failure.load();
            while (M < seen && !first_failure.compare_exchange_weak(seen, M)) {
            }
        }
    });
}

void TermLoop::for_each_level(int NLEV, const std::function<void(int)>& level) {
    std::atomic<int> next{1};
    std::mutex guard;
    int failed_level = NLEV + 1;
    std::exception_ptr failure;
    on_workers(std::min(static_cast<int>(workers_.size()), NLEV), [&](TermWorker&) {
        for (int I = next.fetch_add(1); I <= NLEV; I = next.fetch_add(1)) {
            try {
                level(I);
            } catch (...) {
                const std::lock_guard lock(guard);
                if (I < failed_level) {
                    failed_level = I;
                    failure = std::current_exception();
                }
            }
        }
    });
    if (failure) std::rethrow_exception(failure);
}

void TermLoop::add_terms(const CaseView& view, const LoaderState& loader, CaseResults& res, text::Sink& out,
                         text::Sink& console) {
    const CaseData& cs = view.cs;
    const int workers = std::min(static_cast<int>(workers_.size()), cs.MMAX);
    for (int t = 0; t < workers; ++t) workers_[static_cast<std::size_t>(t)].loader = loader;
    compute(view, workers);
    // In increasing order: the lines of each term, then the term's sums, up
    // to the first term that failed.
    int added = 0;
    std::exception_ptr failure;
    for (int M = 1; M <= cs.MMAX && !failure; ++M) {
        const TermOutput& term = terms_[static_cast<std::size_t>(M - 1)];
        for (const std::string& line : term.out.lines) out.put_line(line);
        for (const std::string& line : term.console.lines) console.put_line(line);
        failure = term.failure;
        if (failure) break;
        add_term(term, cs, res, M);
        added = M;
    }
    // The intensities of each level, summed over the terms in increasing order.
    for_each_level(cs.NLEV, [&](int I) {
        for (int M = 1; M <= added; ++M) add_term_intensities(terms_[static_cast<std::size_t>(M - 1)], cs, res, I, M);
    });
    if (failure) std::rethrow_exception(failure);
}

}  // namespace rt::sky
