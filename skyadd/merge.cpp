// The merge of a split run: the cases' parts, taken in the run's order,
// pass through the same band logic and band reports as the cases of a
// serial run, so INTENSI.OUT and INTENSI.ALB come out as the serial run
// writes them (the date line aside).
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "shared/split_run.hpp"
#include "shared/stop.hpp"
#include "skyadd/sky_run.hpp"

namespace rt::sky {

namespace {

void enter_folder(const std::string& dir) {
    std::error_code ec;
    std::filesystem::current_path(dir, ec);
    if (ec) throw InputError(dir, 0, "the folder of the split run cannot be entered: " + ec.message());
}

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
void require_parts(const std::vector<std::string>& folders, CasePart& part) {
    std::string missing;
    int n = 0;
    for (const std::string& folder : folders)
        if (!std::filesystem::exists(part_path(folder))) {
            missing += (n++ ? ", " : "") + folder;
        }
    if (n > 0)
        throw InputError(split::CASE_LIST, 0,
                         (n == 1 ? "case " : "cases ") + missing + (n == 1 ? " has" : " have") +
                             " no results (" + split::CASE_PART +
                             "): run or rerun them before the merge (skyrt-sweep status lists why)");
    for (const std::string& folder : folders) read_case_part(part_path(folder), part);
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

// The case into its band, as the serial run adds it: the first case of a
// band assigns the albedo sums and later ones add to them; fluxes, depth
// sums and intensities are added level by level.
void add_to_band(const CasePart& part, BandSums& band) {
    const BandSums& c = part.sums;
    if (!band.SAMEBAND) {
        band.SPHSUM = c.SPHSUM;
        band.GEOSUM = c.GEOSUM;
        band.F0SUM = c.F0SUM;
    } else {
        band.SPHSUM += c.SPHSUM;
        band.GEOSUM += c.GEOSUM;
        band.F0SUM += c.F0SUM;
    }
    for (int I = 1; I <= part.NLEV; ++I) {
        band.DFD(I) += c.DFD(I);
        band.FD(I) += c.FD(I);
        band.FU(I) += c.FU(I);
        band.FNET(I) += c.FNET(I);
        band.WSUM(I) += c.WSUM(I);
        band.TAUSUM(I) += c.TAUSUM(I);
        for (int k = 1; k <= NMU; ++k)
            for (int J = 1; J <= NAZ; ++J) {
                band.UPINT(I)(J, k) += c.UPINT(I)(J, k);
                band.DNINT(I)(J, k) += c.DNINT(I)(J, k);
            }
    }
    band.NLEV = part.NLEV;
    band.MMAX = part.MMAX;
}

}  // namespace

int SkyRun::merge(const std::string& dir) {
    enter_folder(dir);
    const std::vector<std::string> folders = case_folders(dir);
    auto part = std::make_unique<CasePart>();  // large: one at a time
    require_parts(folders, *part);
    read_geometry();
    start_reports();
    for (const std::string& folder : folders) {
        read_case_part(part_path(folder), *part);
        close_band_before(part->WAVLMIN);
        write_section(intensi_out, part->report, folder);
        enter_band(band, part->WAVLMIN, part->WAVLMAX);
        add_to_band(*part, band);
        // The band report takes the depths of the last case of its band.
        cs.TAUC = part->TAUC;
    }
    close_band_before(0.0);  // the end of the cases, as the end record reads
    finish();
    return 0;
}

}  // namespace rt::sky
