#pragma once
// Helpers for end-to-end tests: a fresh working directory per test, fixture
// files copied into it, the built programs run inside it, files read back.
#include <filesystem>
#include <string>
#include <vector>

namespace rt::testing {

std::filesystem::path fixture_path(const std::string& name);

// The text with every 18-character date stamp of a run blanked out: the
// titles of the database and the reports carry "21-DEC-24 09:16:05", the top
// of INTENSI.OUT "21-Dec-24 09:16:05". Two runs of the same case then read
// the same.
std::string unstamped(std::string text);

// A real written with every digit it has (%.17g), for case and input files.
std::string full_precision(double v);

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& path() const { return dir_; }
    std::filesystem::path file(const std::string& name) const { return dir_ / name; }
    void write(const std::string& name, const std::string& content) const;
    void copy_fixture(const std::string& fixture, const std::string& as = "") const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // The file's lines with their line ends (LF or CR LF) removed.
    std::vector<std::string> lines(const std::string& name) const;

    struct Result {
        int status;
        std::string console;  // standard output and standard error together
    };
    // Runs a program inside the folder with standard input from /dev/null.
    Result run(const std::string& program) const;

    struct Streams {
        int status;
        std::string out;  // standard output
        std::string err;  // standard error
    };
    // The same with arguments, keeping the two streams apart; standard error
    // is caught outside the folder, so the folder holds only what the program writes.
    Streams run(const std::string& program, const std::vector<std::string>& args) const;

private:
    std::filesystem::path dir_;
};

}  // namespace rt::testing
