#include "layerbuild/case_split.hpp"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <system_error>
#include <utility>

#include "layerbuild/case_file_writer.hpp"
#include "layerbuild/case_sequence.hpp"
#include "database/split_run.hpp"
#include "base/stop.hpp"
#include "base/output_file.hpp"

namespace rt::layerbuild {

namespace fs = std::filesystem;

namespace {

const char* const CASE_FILE = "namlist.int";
// The adding program's inputs, the same for every case.
const char* const SKYADD_INPUTS[] = {"THETAS_LAYER.DAT", "atmos.new"};

// One file of a case folder: where it goes and what it holds.
struct CaseFile {
    fs::path name;
    std::string bytes;
};
using FileSet = std::vector<CaseFile>;

std::optional<std::string> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open()) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    write_whole_file(path.string(), bytes);
}

// A file name of the case file as the programs open it: trailing blanks and
// NUL characters are not part of it.
std::string file_name_of(const std::string& value) {
    const std::size_t end = value.find_last_not_of(std::string(" \0", 2));
    return end == std::string::npos ? std::string() : value.substr(0, end + 1);
}

// The files a case names, with the variable that names each.
std::vector<std::pair<std::string, std::string>> named_files(const CaseVariables& v) {
    std::vector<std::pair<std::string, std::string>> names = {{"STRUCFN", file_name_of(v.STRUCFN)},
                                                              {"SIZFN", file_name_of(v.SIZFN)}};
    for (int L = 1; L <= NSLOTS; ++L)
        if (v.PHASETAB(L) != NOTAB) names.emplace_back("PHASETAB(" + std::to_string(L) + ")", file_name_of(v.PHASETAB(L)));
    return names;
}

bool leaves_folder(const fs::path& p) {
    return std::any_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

// The case's own namlist.int: the whole state as one group.
std::string case_file_text(const CaseVariables& v) {
    text::StringSink sink;
    write_group(sink, v);
    std::string s;
    for (const std::string& line : sink.lines) s += line + "\r\n";
    return s;
}

// Everything a case needs to run on its own. A named file that does not exist
// is left out: the case may never open it (a PHASETAB that only selects a
// Hapke ground), and if it does, its run stops as the serial run would.
FileSet case_files(const CaseVariables& v, const fs::path& run_dir) {
    FileSet files{{CASE_FILE, case_file_text(v)}};
    std::set<fs::path> taken{CASE_FILE};
    for (const auto& [variable, name] : named_files(v)) {
        const fs::path p = fs::path(name).lexically_normal();
        if (name.empty() || p.is_absolute() || taken.count(p)) continue;
        std::optional<std::string> bytes = file_bytes(run_dir / p);
        if (!bytes) continue;
        if (leaves_folder(p))
            throw InputError(CASE_FILE, 0,
                             variable + " = '" + name +
                                 "' lies outside the run's folder, where a case folder cannot hold it; give the "
                                 "file a name inside the folder, or its absolute path");
        taken.insert(p);
        files.push_back({p, std::move(*bytes)});
    }
    for (const char* input : SKYADD_INPUTS)
        if (std::optional<std::string> bytes = file_bytes(run_dir / input)) files.push_back({input, std::move(*bytes)});
    return files;
}

bool holds(const fs::path& folder, const FileSet& files) {
    return std::all_of(files.begin(), files.end(),
                       [&](const CaseFile& f) { return file_bytes(folder / f.name) == f.bytes; });
}

// Writes the case folder unless it holds these inputs already. Returns true
// when it was written.
bool place_case(const fs::path& folder, const FileSet& files) {
    if (fs::is_directory(folder) && holds(folder, files)) return false;
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (ec) throw InputError(folder.string(), 0, "cannot be replaced: " + ec.message());
    fs::create_directories(folder, ec);
    if (ec) throw InputError(folder.string(), 0, "cannot be created: " + ec.message());
    for (const CaseFile& f : files) write_file(folder / f.name, f.bytes);
    return true;
}

// Case folders are numbered in the run's order, with the same width for all.
std::string case_name(int k, int count) {
    const int width = std::max<int>(4, static_cast<int>(std::to_string(count).size()));
    std::string digits = std::to_string(k);
    return std::string(static_cast<std::size_t>(width) - digits.size(), '0') + digits;
}

bool is_case_name(const std::string& name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void remove_unused_cases(const fs::path& dir, const std::set<std::string>& used) {
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (e.is_directory() && is_case_name(name) && !used.count(name)) fs::remove_all(e.path());
    }
}

void require_separate(const fs::path& run_dir, const fs::path& dir) {
    std::error_code ec;
    if (fs::exists(dir, ec) && fs::equivalent(run_dir, dir, ec))
        throw InputError(dir.string(), 0, "is the run's own folder; the split needs a folder of its own");
}

}  // namespace

int split_run(const fs::path& run_dir, const fs::path& dir, text::Sink& console) {
    const std::vector<CaseInput> cases = read_case_file((run_dir / CASE_FILE).string(), CASE_FILE, console);
    if (cases.empty()) throw InputError(CASE_FILE, 0, "holds no PFUNCS group: there is no case to split");
    const std::optional<std::string> whole_file = file_bytes(run_dir / CASE_FILE);
    if (!whole_file) throw InputError(CASE_FILE, 0, "cannot be read");
    require_separate(run_dir, dir);

    std::vector<FileSet> sets;
    for (const CaseInput& c : cases) sets.push_back(case_files(c.vars, run_dir));
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) throw InputError(dir.string(), 0, "cannot be created: " + ec.message());

    const int count = static_cast<int>(cases.size());
    std::string list;
    std::set<std::string> used;
    int unchanged = 0;
    for (int k = 1; k <= count; ++k) {
        const std::string name = case_name(k, count);
        if (!place_case(dir / name, sets[static_cast<std::size_t>(k - 1)])) ++unchanged;
        used.insert(name);
        // LF alone: the list is read by shell loops and GNU parallel, which
        // would keep a CR as part of the name.
        list += name + "\n";
    }
    remove_unused_cases(dir, used);
    // The whole run's inputs, for the head of the merged report.
    write_file(dir / CASE_FILE, *whole_file);
    for (const char* input : SKYADD_INPUTS)
        if (std::optional<std::string> bytes = file_bytes(run_dir / input)) write_file(dir / input, *bytes);
    // The list last: a split run is complete once it names its cases.
    write_file(dir / split::CASE_LIST, list);

    text::write(console, "(1X, A)",
                {std::to_string(count) + (count == 1 ? " case" : " cases") + " of namlist.int in " + dir.string() +
                 ", " + std::to_string(unchanged) + " of them unchanged since the last split"});
    return count;
}

}  // namespace rt::layerbuild
