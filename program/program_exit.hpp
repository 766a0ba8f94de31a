#pragma once
// How both programs start and end. The command line is read first (--help,
// --version and a usage error end the program before any file is opened),
// then the run goes ahead in the folder of -C. A documented stop prints its
// text and returns its status, bad input prints the file, line and problem
// and returns 1, and any other failure is reported as an internal error with
// status 1. The caller's `close_files` runs on every path: after a failure
// it drops the outputs not yet complete, so that an earlier run's files stay
// (base/output_file).
//
// Standard output carries the console text of a run ("NORMAL EXIT" among
// it); every failure message goes to standard error, after standard output
// is flushed, so that the two read in order when they go to the same place.
#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <string>

#include "program/command_line.hpp"
#include "base/stop.hpp"
#include "base/output_file.hpp"

namespace rt {

inline void report_failure(const std::string& text) {
    std::fflush(stdout);
    std::cerr << text << '\n';
}

inline int run_program(const cli::Program& program, int argc, const char* const* argv,
                       const std::function<int()>& body, const std::function<void()>& close_files) {
    const cli::Request request = cli::read_command_line(program, argc, argv);
    if (request.status) return *request.status;
    const std::string prefix = ' ' + program.name + ": ";
    int status = 1;
    try {
        cli::enter_folder(request.folder);
        remove_temporaries_on_signals();
        status = body();
    } catch (const Stop& s) {
        status = s.status();
        if (status == 0) std::cout << s.what() << '\n';
        else report_failure(s.what());
    } catch (const InputError& e) {
        report_failure(prefix + e.what());
        status = 1;
    } catch (const std::exception& e) {
        report_failure(prefix + "internal error: " + e.what());
        status = 1;
    }
    try {
        close_files();
    } catch (...) {
        if (status == 0) status = 1;
    }
    std::cout.flush();
    return status;
}

}  // namespace rt
