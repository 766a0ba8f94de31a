#pragma once
// The command line of both programs: -C DIR, --help and --version for both,
// and the options a program adds (one entry each). Every argument is read
// before any file is opened, so a usage error writes nothing.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace rt::cli {

// A bad option value; an option's `set` throws it to end with a usage error.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Option {
    std::string name;   // "--accurate", "-C"
    std::string value;  // the name of the argument that follows it ("DIR"); empty for a flag
    std::string help;   // its line in --help
    std::function<void(const std::string& value)> set;
    std::vector<std::string> excludes = {};  // options that cannot be given with this one
};

// What --help tells about a program, and the program's own options.
struct Program {
    std::string name;        // "layerbuild"
    std::string purpose;     // what the program does, in a few lines
    std::string files;       // the files it reads and writes
    std::string stop_codes;  // its exit statuses beyond 0, 1 and 2, one line each
    std::vector<Option> options;
};

struct Request {
    std::optional<int> status;   // set when the program ends here: 0 after --help or --version, 2 after a usage error
    std::filesystem::path folder;  // -C: the folder to run in; empty for the current one
};

// "--threads N": the number of worker threads, a whole number from 1 to
// 1024; the results are the same for every N.
Option threads_option(int& threads);

// Reads argv[1 ...]. --help and --version print to standard output, a usage
// error prints the problem and the usage to standard error.
Request read_command_line(const Program& program, int argc, const char* const* argv);

// Makes `folder` the working folder (nothing when it is empty); a folder
// that cannot be entered is an InputError naming the option that gave it.
void enter_folder(const std::filesystem::path& folder, const std::string& option = "-C");

}  // namespace rt::cli
