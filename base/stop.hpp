#pragma once
// The three ways a run ends early, kept apart:
//  - Stop: a documented stop of the model ("Run aborted", stop code 16, ...),
//    with its console text and exit status;
//  - InputError: bad user input, naming the file, the line and what is wrong
//    (exit status 1);
//  - CheckFailure (a std::logic_error raised by the checks of base/check.hpp)
//    or any other exception: a broken invariant, a bug.
// main() catches them, prints the text, closes the files and returns the status.
#include <stdexcept>
#include <string>

namespace rt {

class Stop : public std::runtime_error {
public:
    Stop(std::string console_text, int status)
        : std::runtime_error(std::move(console_text)), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

// A stop with a stop code: the code is printed and is the exit status.
inline Stop stop_code(int code) { return Stop(std::to_string(code), code); }
// The same with the lines that say what stopped and what to change before it;
// the code stays the last line.
inline Stop stop_code(int code, const std::string& why) { return Stop(why + "\n" + std::to_string(code), code); }
// A stop with the place where it happened put before its text.
inline Stop stop_in(const Stop& s, const std::string& where) { return Stop(where + "\n" + s.what(), s.status()); }
// A stop with a message that ends a run early: status 1.
inline Stop stop_message(std::string text) { return Stop(std::move(text), 1); }

class InputError : public std::runtime_error {
public:
    // line 0 means "no particular line" (for example a file that cannot be opened).
    InputError(std::string file, long line, std::string what)
        : std::runtime_error(compose(file, line, what)), file_(std::move(file)), line_(line), detail_(what) {}
    const std::string& file() const { return file_; }
    long line() const { return line_; }
    // What is wrong, without the file and the line.
    const std::string& detail() const { return detail_; }

private:
    static std::string compose(const std::string& file, long line, const std::string& what) {
        return line > 0 ? file + ", line " + std::to_string(line) + ": " + what : file + ": " + what;
    }
    std::string file_;
    long line_;
    std::string detail_;
};

}  // namespace rt
