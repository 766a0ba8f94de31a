#include "support/test_support.hpp"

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
        if (fs::create_directory(candidate)) {
            dir_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot create a scratch directory");
}

ScratchDir::~ScratchDir() {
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

std::string ScratchDir::read(const std::string& name) const {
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

ScratchDir::Result ScratchDir::run(const std::string& program) const { return run(program, {}); }

ScratchDir::Result ScratchDir::run(const std::string& program, const std::vector<std::string>& args) const {
    std::string cmd = "cd '" + dir_.string() + "' && '" + program + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    cmd += " </dev/null 2>&1";
    Result r{-1, {}};
    FILE* pipe = popen(cmd.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + program);
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) r.console.append(buf, n);
    const int raw = pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return r;
}

}  // namespace rt::testing
