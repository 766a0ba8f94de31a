#pragma once
// What every harness shares: the input written to a scratch file for the
// readers that open a file by name, a console that discards its lines, and
// the rule that separates normal outcomes from findings. A reader may end
// with the documented failures (InputError for bad input, Stop for a
// documented stop of the model); any other exception escaping, a broken
// property of the result, a crash or a sanitizer report is a finding.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "base/stop.hpp"
#include "text/text_layout.hpp"

namespace rt::fuzz {

// Writes the bytes to this process's scratch file (one per harness
// process) and returns its path.
const std::string& scratch_file(std::string_view bytes);

// Reports a finding on standard error and aborts, so that libFuzzer keeps
// the input as a crash artefact.
[[noreturn]] void finding(const std::string& what);

// With SKYRT_FUZZ_VERBOSE set, prints the message of a documented failure
// (for checking that a seed reaches past the first check it meets).
void note_outcome(const std::exception& e);

// Runs `read`; the documented failures are normal outcomes (false), any
// other exception is a finding. True when `read` ran to its end.
template <class Read>
bool documented_outcome(Read&& read) {
    try {
        read();
        return true;
    } catch (const InputError& e) {
        note_outcome(e);
        return false;
    } catch (const Stop& e) {
        note_outcome(e);
        return false;
    } catch (const std::exception& e) {
        finding(std::string("an exception other than InputError or Stop escaped: ") + e.what());
    }
}

// The input as text.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

}  // namespace rt::fuzz
