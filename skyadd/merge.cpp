// The merge of a split run: the cases' parts, taken in the run's order,
// pass through the same band logic, band sums, band reports and results
// file as the cases of a serial run, so INTENSI.OUT, INTENSI.ALB and
// INTENSI.nc come out as the serial run writes them (the date line and the
// title stamps aside).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "program/command_line.hpp"
#include "database/split_run.hpp"
#include "base/stop.hpp"
#include "skyadd/sky_run.hpp"

namespace rt::sky {

namespace {

std::vector<std::string> case_folders(const std::string& dir) {
    if (!std::filesystem::exists(split::CASE_LIST))
        throw InputError(dir, 0,
                         std::string("is not a split run: it has no list '") + split::CASE_LIST +
                             "' of its cases (layerbuild --split DIR writes one)");
    text::LineReader in(split::CASE_LIST);
    std::vector<std::string> names;
    std::string line;
    while (in.next(line))
        if (!line.empty()) names.push_back(line);
    if (names.empty()) throw in.error("names no case: the split run is empty");
    return names;
}

std::string part_path(const std::string& folder) { return folder + "/" + split::CASE_PART; }

// Every case must have run to its end, and every part must read, before the
// reports are touched.
std::vector<CasePart> read_parts(const std::vector<std::string>& folders) {
    std::string missing;
    int n = 0;
    for (const std::string& folder : folders)
        if (!std::filesystem::exists(part_path(folder))) missing += (n++ ? ", " : "") + folder;
    if (n > 0)
        throw InputError(split::CASE_LIST, 0,
                         (n == 1 ? "case " : "cases ") + missing + (n == 1 ? " has" : " have") +
                             " no results (" + split::CASE_PART +
                             "): run or rerun them before the merge (skyrt-sweep status lists why)");
    std::vector<CasePart> parts;
    for (const std::string& folder : folders) parts.push_back(read_case_part(part_path(folder)));
    return parts;
}

// The case's lines of INTENSI.OUT, each with the CR LF the report sink adds.
void write_section(text::Sink& out, const std::string& section, const std::string& folder) {
    std::size_t pos = 0;
    while (pos < section.size()) {
        const std::size_t end = section.find("\r\n", pos);
        if (end == std::string::npos)
            throw InputError(part_path(folder), 0, "holds a report section that does not end a line");
        out.put_line(std::string_view(section).substr(pos, end - pos));
        pos = end + 2;
    }
}

}  // namespace

int SkyRun::merge(const std::string& dir) {
    cli::enter_folder(dir, "--merge");
    remove_done_marker();
    const std::vector<std::string> folders = case_folders(dir);
    std::vector<CasePart> parts = read_parts(folders);
    read_geometry();
    start_reports();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        CaseRecord& c = parts[k].record;
        if (band.WLPREV != -99.0 && band.WLPREV != c.WAVLMIN) close_band();
        write_section(intensi_out, parts[k].report, folders[k]);
        enter_band(band, c.WAVLMIN, c.WAVLMAX);
        // The band report takes the depths of the last case of its band.
        for (int I = 1; I <= c.levels(); ++I) cs.TAUC(I) = c.TAUC[static_cast<std::size_t>(I - 1)];
        add_to_band(std::move(c));
    }
    close_band();
    finish();
    return 0;
}

}  // namespace rt::sky
