/*
 * Gives a test its own temporary directory, fills it with files, runs programs there through the
 * shell and reads the results back. Both run methods build a command line that first enters the
 * directory, and run_shell executes it and collects output and exit status. The directory is
 * removed together with its ScratchDir object, so results must be read while that object is still
 * in scope.
 */
#include "support/test_support.hpp"

#include "database/layer_database.hpp"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>

namespace rt::testing {

namespace fs = std::filesystem;

fs::path fixture_path(const std::string& name) { return fs::path(SKYRT_FIXTURES) / name; }

ScratchDir::ScratchDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = fs::temp_directory_path() / ("skyrt-test-" + std::to_string(rd()));
        // create_directory returns false for a name already in use, which leads to another random
        // name; other failures, such as a missing parent, throw at once.
        if (fs::create_directory(candidate)) {
            dir_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the test run.
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

void ScratchDir::write(const std::string& name, const std::string& content) const {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << content;
}

void ScratchDir::copy_fixture(const std::string& fixture, const std::string& as) const {
    fs::copy_file(fixture_path(fixture), dir_ / (as.empty() ? fs::path(fixture).filename().string() : as),
                  fs::copy_options::overwrite_existing);
}

namespace {

// The stamps of the database's titles and of the reports have one form.
constexpr std::size_t STAMP_LENGTH = rt::db::TITLE_STAMP_LENGTH;

bool stamp_at(const std::string& s, std::size_t i) {
    static const char pattern[] = "99-AAA-99 99:99:99";
    static_assert(sizeof pattern - 1 == STAMP_LENGTH);
    if (i + STAMP_LENGTH > s.size()) return false;
    for (std::size_t k = 0; k < STAMP_LENGTH; ++k) {
        const char c = s[i + k], p = pattern[k];
        // In the pattern 9 accepts a digit and A a letter of either case; dashes, colons and the
        // blank match only themselves.
        const bool ok = p == '9'   ? (c >= '0' && c <= '9')
                        : p == 'A' ? ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))
                                   : c == p;
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::string unstamped(std::string text) {
    // The replacement is also 18 characters long, so the columns and the length of the text stay
    // as they were.
    for (std::size_t i = 0; i + STAMP_LENGTH <= text.size(); ++i)
        if (stamp_at(text, i)) text.replace(i, STAMP_LENGTH, "<date and time>   ");
    return text;
}

std::string ScratchDir::read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(dir_ / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool ScratchDir::exists(const std::string& name) const { return fs::exists(dir_ / name); }

std::vector<std::string> ScratchDir::lines(const std::string& name) const {
    std::vector<std::string> out;
    std::istringstream in(read(name));
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
    }
    return out;
}

namespace {

// A word for the shell, in apostrophes.
std::string quoted(const std::string& word) {
    std::string q = "'";
    // An apostrophe closes the word, adds an escaped one and reopens it: it's becomes 'it'\''s'.
    for (char c : word) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs a shell command; its standard output and exit status.
ScratchDir::Result run_shell(const std::string& cmd) {
    ScratchDir::Result r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + cmd);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.console.append(buf, n);
    const int raw = pclose(pipe);
    // A shell ended by a signal has no exit status, so signal 9 is reported as 137.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return r;
}

}  // namespace

ScratchDir::Result ScratchDir::run(const std::string& program) const {
    // The && keeps the program from starting in the wrong directory when the cd fails.
    return run_shell("cd " + quoted(dir_.string()) + " && " + quoted(program) + " </dev/null 2>&1");
}

ScratchDir::Streams ScratchDir::run(const std::string& program, const std::vector<std::string>& args) const {
    // A second scratch directory holds standard error; the return value is built from it before it
    // is deleted at the end of the scope.
    const ScratchDir capture;
    std::string cmd = "cd " + quoted(dir_.string()) + " && " + quoted(program);
    for (const std::string& a : args) cmd += ' ' + quoted(a);
    const Result r = run_shell(cmd + " </dev/null 2>" + quoted(capture.file("stderr").string()));
    return {r.status, r.console, capture.read("stderr")};
}

std::string full_precision(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace rt::testing
