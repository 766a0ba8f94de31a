// skyadd's reader of the layer database: every case is located by LOADER,
// and every phase-function record and every term record of its blocks is
// read as the adding sweeps read them, until the database ends.
//
// The input holds the database in compact form: each record's first
// RECORD_CONTENT bytes (all that any reader takes from a record), each
// padded to the full record length in the file, except the last, which is
// written as it stands, so that a file may also end inside a record. Every
// file the reader can tell apart has a compact form, and no mutation is
// spent on bytes that nothing reads.
#include <algorithm>
#include <memory>

#include "fuzz/fuzz_support.hpp"
#include "adding/loader.hpp"

namespace {

constexpr std::size_t RECORD_CONTENT = rt::db::NUMBERED_TERM_BYTES;

std::string database_file(std::string_view compact) {
    std::string file;
    for (std::size_t at = 0; at < compact.size(); at += RECORD_CONTENT) {
        file.append(compact.substr(at, RECORD_CONTENT));
        if (at + RECORD_CONTENT < compact.size()) file.resize(file.size() + rt::db::RECORD_BYTES - RECORD_CONTENT, '\0');
    }
    return file;
}

struct Reading {
    rt::db::Reader database;
    rt::sky::LoaderState loader;
    rt::sky::CaseData cs;
    rt::Matrix11 S, T, SS, TS;
    double W = 0, TAU = 0;
};

// Every case of the database, every record of its blocks.
void read_every_case(Reading& r) {
    for (;;) {
        int IEND = 0;
        rt::sky::LOADER(r.database, r.loader, r.cs, IEND);
        if (IEND == -1) return;
        for (int L = 1; L <= r.cs.NLAY; ++L) {
            rt::sky::LOADP(r.database, r.loader, r.cs, L);
            for (int M = 1; M <= r.cs.MAXCO(L); ++M)
                rt::sky::LOADM(r.database, r.loader, r.cs, M, L, r.S, r.T, r.SS, r.TS, r.W, r.TAU);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = rt::fuzz::scratch_file(database_file(rt::fuzz::as_text(data, size)));
    auto reading = std::make_unique<Reading>();
    if (!reading->database.open(path)) rt::fuzz::finding("the scratch database cannot be opened");
    rt::fuzz::documented_outcome([&] { read_every_case(*reading); });
    return 0;
}
