#pragma once
// The layer loop of every case run ahead of the outputs, without doubling:
// the same assembly, structure, size-distribution and aggregate files,
// particle optics, phase functions, ground and block count as the run, so
// that whatever stops a case there stops it before any output is opened, and
// a check and the run cannot disagree. The cases go in the order of the run,
// on state of their own, so that what one case leaves for the next (the
// tables read once per run, the last gas column) is as in the run.
#include <memory>

#include "layerbuild/case_variables.hpp"
#include "layerbuild/layer_run.hpp"
#include "text/text_layout.hpp"

namespace rt::layerbuild {

class LayerRehearsal {
public:
    // `console` receives the lines the layer loop writes to the console
    // before a stop, as the run would write them.
    explicit LayerRehearsal(text::Sink& console);

    // The layer loop of the next case; a stop of the loop is passed on.
    void check(const CaseVariables& v);

private:
    text::Sink& console_;
    text::StringSink held_;  // the console lines of the case in progress
    text::DiscardSink reports_;
    std::unique_ptr<LayerRun> run_;
};

}  // namespace rt::layerbuild
