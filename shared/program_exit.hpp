#pragma once
// How both programs end: a documented stop prints its text and returns its
// status, bad input prints the file, line and problem and returns 1, and any
// other failure is reported as an internal error with status 1. The caller's
// `close_files` runs on every path, so everything written stays on disk.
#include <exception>
#include <functional>
#include <iostream>

#include "shared/stop.hpp"

namespace rt {

inline int run_program(const char* program, const std::function<int()>& body,
                       const std::function<void()>& close_files) {
    int status = 1;
    try {
        status = body();
    } catch (const Stop& s) {
        std::cout << s.what() << '\n';
        status = s.status();
    } catch (const InputError& e) {
        std::cout << ' ' << program << ": " << e.what() << '\n';
        status = 1;
    } catch (const std::exception& e) {
        std::cout << ' ' << program << ": internal error: " << e.what() << '\n';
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
