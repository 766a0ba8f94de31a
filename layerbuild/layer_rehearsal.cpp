/*
 * Runs a case's layer loop and block check on a private LayerRun, whose console lines are shown
 * only if something is thrown.
 */
#include "layerbuild/layer_rehearsal.hpp"

#include "layerbuild/case_records.hpp"
#include "layerbuild/layer_loop.hpp"

namespace rt::layerbuild {

LayerRehearsal::LayerRehearsal(text::Sink& console) : console_(console), run_(std::make_unique<LayerRun>()) {
    run_->threads = 1;
    run_->console_lines = &held_;
    run_->single_lines = &reports_;
    run_->tau_w_lines = &reports_;
}

void LayerRehearsal::check(const CaseVariables& v) {
    LayerRun& run = *run_;
    run.vars = v;
    limit_fourier_terms(run.vars);
    // Only the tables are cleared; GASCOL and the file tables carry over.
    run.tables.clear();
    held_.lines.clear();
    try {
        const bool ground = layer_loop(run);
        checked_case_blocks(run, ground);
    } catch (...) {
        // Shown before rethrowing, so they precede the stop message.
        for (const std::string& line : held_.lines) console_.put_line(line);
        throw;
    }
}

}  // namespace rt::layerbuild
