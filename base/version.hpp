#pragma once
// The version of both programs, printed by --version and written into the results.
namespace rt {
inline constexpr const char* VERSION = "1.0.0";
}  // namespace rt
