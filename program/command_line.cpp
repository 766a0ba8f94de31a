/*
 * Turns the arguments into calls of the matching options' setters, and the outcome into a Request.
 * The built-in and the program's own options share one list, from which parsing, the usage line
 * and the help text all work. Reading leaves the working folder alone: the caller passes the
 * folder of the Request to enter_folder.
 */
#include "program/command_line.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>

#include "base/stop.hpp"
#include "base/version.hpp"

namespace rt::cli {

namespace {

// "-C DIR", "--help"
std::string label(const Option& o) { return o.value.empty() ? o.name : o.name + ' ' + o.value; }

std::string usage(const Program& program, const std::vector<Option>& options) {
    std::string s = "Usage: " + program.name;
    for (const Option& o : options) s += " [" + label(o) + ']';
    return s + '\n';
}

std::string help(const Program& program, const std::vector<Option>& options) {
    std::size_t width = 0;
    // The widest label sets the column, so the subtraction below cannot wrap: at width 11, "-C
    // DIR" gets 7 blanks and the widest label 2.
    for (const Option& o : options) width = std::max(width, label(o).size());
    std::string s = usage(program, options) + '\n' + program.purpose + "\nOptions:\n";
    for (const Option& o : options) s += "  " + label(o) + std::string(width + 2 - label(o).size(), ' ') + o.help + '\n';
    return s + '\n' + program.files +
           "\nExit status:\n"
           "  0    normal end\n"
           "  1    the run stopped early, or bad input: the message on standard error says why\n"
           "  2    usage error: nothing was read or written\n" +
           program.stop_codes;
}

// Looks both ways, so it is enough for one option of a pair to name the other.
bool excludes(const Option& a, const Option& b) {
    const auto named = [](const Option& x, const Option& y) {
        return std::find(x.excludes.begin(), x.excludes.end(), y.name) != x.excludes.end();
    };
    return named(a, b) || named(b, a);
}

// Setters run as the arguments are met, so those before a faulty argument have already taken
// effect. An option may be repeated unless it excludes itself.
void parse(const std::vector<Option>& options, int argc, const char* const* argv) {
    std::vector<const Option*> given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto o = std::find_if(options.begin(), options.end(), [&](const Option& x) { return x.name == arg; });
        if (o == options.end())
            throw UsageError(arg.starts_with('-') ? "unknown option '" + arg + "'" : "unexpected argument '" + arg + "'");
        for (const Option* g : given)
            if (excludes(*g, *o)) throw UsageError("options " + g->name + " and " + o->name + " exclude each other");
        given.push_back(&*o);
        std::string value;
        if (!o->value.empty()) {
            // The value is taken whatever it looks like: "-C --help" names a folder "--help". The
            // end of the arguments is tested first, before the next one is read.
            if (i + 1 == argc || argv[i + 1][0] == '\0') throw UsageError("option " + arg + " needs a " + o->value);
            value = argv[++i];
        }
        o->set(value);
    }
}

}  // namespace

// The setter keeps a reference to `threads`, which must outlive the returned option.
Option threads_option(int& threads) {
    return {"--threads", "N", "worker threads (default: one per 8 Fourier terms, at most the cores available); the results do not "
                           "depend on N",
            [&threads](const std::string& value) {
                std::size_t used = 0;
                int n = 0;
                try {
                    n = std::stoi(value, &used);
                } catch (const std::exception&) {
                    used = 0;
                }
                // stoi stops at the first character it cannot use: "4x" gives n = 4 with used = 1
                // of 2, and is refused here. Text without a number, or a number too large for int,
                // throws and arrives with n still 0.
                if (used != value.size() || n < 1 || n > 1024)
                    throw UsageError("--threads needs a whole number from 1 to 1024, not '" + value + "'");
                threads = n;
            }};
}

Request read_command_line(const Program& program, int argc, const char* const* argv) {
    Request request;
    bool show_help = false, show_version = false;
    // A repeated -C builds on the one before: "-C a -C b" gives a/b, while an absolute folder
    // replaces what came earlier.
    std::vector<Option> options{{"-C", "DIR", "run in the folder DIR: read and write the files there",
                                 [&](const std::string& dir) { request.folder /= dir; }}};
    options.insert(options.end(), program.options.begin(), program.options.end());
    options.push_back({"--help", "", "print this help and end", [&](const std::string&) { show_help = true; }});
    options.push_back({"--version", "", "print the version and end", [&](const std::string&) { show_version = true; }});
    try {
        parse(options, argc, argv);
    } catch (const UsageError& e) {
        std::cerr << program.name << ": " << e.what() << '\n'
                  << usage(program, options) << "Try '" << program.name << " --help' for more.\n";
        request.status = 2;
        return request;
    }
    // Printed only after all arguments have parsed, so "--help" followed by an unknown option is
    // still a usage error. With both flags given, help wins.
    if (show_help) std::cout << help(program, options);
    else if (show_version) std::cout << program.name << ' ' << VERSION << '\n';
    // Otherwise the status stays unset, which tells the caller to go on with the run.
    if (show_help || show_version) request.status = 0;
    return request;
}

void enter_folder(const std::filesystem::path& folder, const std::string& option) {
    if (folder.empty()) return;
    std::error_code ec;
    // The error_code form reports failure without throwing, so the message can name the option.
    // The change holds for the whole process: relative file names opened later resolve in this
    // folder.
    std::filesystem::current_path(folder, ec);
    if (ec) throw InputError(folder.string(), 0, "cannot run in this folder (" + option + "): " + ec.message());
}

}  // namespace rt::cli
