/*
 * Stops the run, by throwing a stop message, when the layer database does not belong to the case
 * file beside it. One check looks for the marker of an unfinished run; the other walks the case
 * heads with LOADER to the end record, fetches the case file kept there and compares it with the
 * present one.
 */
#include "skyadd/database_origin.hpp"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "database/layerbuild_marker.hpp"
#include "base/stop.hpp"
#include "adding/loader.hpp"
#include "adding/record_checks.hpp"

namespace rt::sky {

namespace {

const char* const RERUN = " Run layerbuild again in this folder, then skyadd.";

std::string file_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) throw InputError(path, 0, "cannot be opened");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The number of the first line where two texts differ, from 1.
long first_differing_line(const std::string& a, const std::string& b) {
    // Counts line ends in the common beginning: texts that first differ after one line end give 2.
    // If one text is the beginning of the other, the result is the line on which the shorter one
    // ends.
    long line = 1;
    for (std::size_t k = 0; k < a.size() && k < b.size() && a[k] == b[k]; ++k)
        if (a[k] == '\n') ++line;
    return line;
}

}  // namespace

void require_finished_layerbuild() {
    std::error_code ec;
    if (!std::filesystem::exists(LAYERBUILD_UNFINISHED, ec)) return;
    throw stop_message(std::string(" The last layerbuild in this folder did not finish (it failed or was stopped; ") +
                       LAYERBUILD_UNFINISHED + " is its marker), so TAPE10I.DAT need not belong to namlist.int." +
                       RERUN);
}

// Walks with a LoaderState of its own, starting at record 1, so the state of the actual run is not
// moved. LOADER leaves IREC unadvanced when it sets IEND to -1, which is why IREC is then the
// number wanted.
int end_record_of(db::Reader& database) {
    LoaderState walk;
    CaseData head;
    try {
        for (int IEND = 0;;) {
            LOADER(database, walk, head, IEND);
            if (IEND == -1) return walk.IREC;
        }
    } catch (const DatabaseFault&) {
        return 0;
    } catch (const InputError&) {
        return 0;
    }
}

void require_database_of_case_file(db::Reader& database, const std::string& case_file_path) {
    const int end = end_record_of(database);
    // Record numbers start at 1, so 0 is free to mean that no end was reached.
    if (end == 0) return;
    const std::optional<std::string> kept = database.read_case_file(end);
    if (!kept) return;
    const std::string now = file_bytes(case_file_path);
    if (now == *kept) return;
    throw stop_message(" " + case_file_path + " is not the case file " + database.path() +
                       " was made from: the two differ from line " +
                       std::to_string(first_differing_line(now, *kept)) + " on (" + case_file_path +
                       " was changed after layerbuild ran)." + RERUN);
}

}  // namespace rt::sky
