#pragma once
// Doubling driver: from the current layer's phase function, albedo and
// optical depth, the reflection and transmission matrices of every Fourier
// term, written to the layer database as one phase-function record and
// NCOEF term records.
#include "doubling/doubling_state.hpp"
#include "doubling/reports.hpp"
#include "doubling/thickness_schedule.hpp"
#include "layerbuild/current_layer.hpp"
#include "phase/angular_tables.hpp"
#include "shared/layer_database.hpp"
#include "shared/text_layout.hpp"

namespace rt::doubling {

// TAUREQ: the layer's optical depth (> 0); L: its slot (not used). Reads
// PFUNC, WLAYER and NCOEF of `layer`; builds `tables` on first use; writes at
// db.NREC and advances it by NCOEF + 1. Allocates its doubling state.
// The layer is delta-scaled by the scatter fraction F of its phase function,
// and the records describe the scaled layer: the phase function P / (1 - F),
// then per term the albedo w', the depth tau', the doubled S and T and the
// single scattering SS and TS that they contain. `accurate`: thinner
// starting layers and exact sums of the multiple reflections for every term.
void DOUBLE(double TAUREQ, int L, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
            const Reports& reports, bool accurate = false);

// The same with a doubling state owned by the caller; on return `st` holds
// the quadrature, the phase matrices and the last term's layer.
void DOUBLE(double TAUREQ, int L, const CurrentLayer& layer, phase::AngularTables& tables, db::Writer& db,
            const Reports& reports, DoublingState& st, bool accurate = false);

// One Fourier term (st.MTERM): the starting layer from the phase matrices
// in st.S and st.T (first plus FAC times second order, of albedo st.WSC),
// doubled to the layer's depth; on return st.S and st.T describe the layer.
void start_and_double(DoublingState& st, const StartingLayer& start, const Reports& reports);

}  // namespace rt::doubling
