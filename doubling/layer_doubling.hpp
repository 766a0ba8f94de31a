#pragma once
// Doubling driver: from the current layer's phase function, albedo and
// optical depth, the reflection and transmission matrices of every Fourier
// term, written to the layer database as one phase-function record and
// NCOEF term records.
#include "layerbuild/current_layer.hpp"
#include "phase/angular_tables.hpp"
#include "shared/layer_database.hpp"
#include "shared/text_layout.hpp"

namespace rt::doubling {

// Where the doubling driver reports: the run report SINGLE.OUT and the console.
struct Reports {
    text::Sink& single_out;
    text::Sink& console;
};

// TAUREQ: the layer's optical depth; L: its slot. Reads PFUNC, WLAYER and
// NCOEF of `layer`; builds `tables` on first use; writes at db.NREC.
void DOUBLE(double TAUREQ, int L, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
            const Reports& reports);

}  // namespace rt::doubling
