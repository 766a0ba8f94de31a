#include "adding/term_loop.hpp"

#include <algorithm>

#include "adding/fluxes.hpp"

namespace rt::sky {

void TermLoop::start(int threads, const std::string& database_path, const std::string& extra_path) {
    pool_.start(threads);
    workers_ = std::vector<TermWorker>(static_cast<std::size_t>(pool_.size()));
    loaded_.assign(workers_.size(), 0);
    for (TermWorker& w : workers_) {
        if (!w.database.open(database_path))
            throw InputError(database_path, 0, "cannot be opened a second time for reading");
        if (!extra_path.empty()) w.sun_columns.open(extra_path);
    }
    terms_ = std::vector<TermOutput>(MAX_TERMS);
}

// Each worker takes the next term not yet taken, with the case's loader
// state copied before its first term of the case. After a term has failed,
// no worker starts a later one; the earlier ones all finish.
void TermLoop::compute(const CaseView& view, const LoaderState& loader) {
    std::fill(loaded_.begin(), loaded_.end(), 0);
    pool_.ordered(
        view.cs.MMAX,
        [&](int w, int M) {
            TermWorker& worker = workers_[static_cast<std::size_t>(w)];
            if (!loaded_[static_cast<std::size_t>(w)]) {
                worker.loader = loader;
                loaded_[static_cast<std::size_t>(w)] = 1;
            }
            TermOutput& term = terms_[static_cast<std::size_t>(M - 1)];
            run_fourier_term(view, worker, M, term);
            return !term.failure;
        },
        [](int) {});
}

void TermLoop::for_each_level(int NLEV, const std::function<void(int)>& level) {
    pool_.for_each(NLEV, [&](int, int I) { level(I); });
}

void TermLoop::add_terms(const CaseView& view, const LoaderState& loader, CaseResults& res, text::Sink& out,
                         text::Sink& console) {
    const CaseData& cs = view.cs;
    compute(view, loader);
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
