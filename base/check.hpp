#pragma once
// Internal checks: a broken invariant is a bug of the program, neither bad
// input nor a stop of the model. A check that fails throws CheckFailure, a
// std::logic_error, which main reports as an internal error with status 1.
// Its text names the source line, the condition as written and the values
// that broke it, then what the check is about when the call says so:
//
//   RT_CHECK_LE(N, NMU, "RENORMG");   // N = 12
//   -> "check failed at phase/renormg.cpp:33: N <= NMU with N = 12, NMU = 11 (RENORMG)"
//
// RT_CHECK(condition[, about]) checks a condition with no values to show;
// RT_CHECK_EQ, _NE, _LT, _LE, _GT, _GE(a, b[, about]) compare two values,
// each evaluated once; RT_FAIL(about) reports a broken invariant found
// another way. `about` is anything that converts to std::string and is
// built only when the check fails.
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

namespace rt {

class CheckFailure : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

namespace check_detail {

// A compared value as the message shows it: reals with every digit that
// tells them apart, text in quotes, enumerations as their numbers.
template <class T>
std::string shown(const T& v) {
    if constexpr (std::is_same_v<T, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_floating_point_v<T>) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", static_cast<double>(v));
        return buf;
    } else if constexpr (std::is_enum_v<T>) {
        return std::to_string(static_cast<long long>(v));
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return '"' + std::string(std::string_view(v)) + '"';
    } else {
        std::ostringstream out;
        out << v;
        return out.str();
    }
}

[[noreturn]] void fail(const char* file, int line, const std::string& what, const std::string& about = {});
[[noreturn]] void fail_compare(const char* file, int line, const char* a_text, const char* op, const char* b_text,
                               const std::string& a, const std::string& b, const std::string& about = {});

}  // namespace check_detail
}  // namespace rt

#define RT_CHECK(condition, ...)                                                                     \
    do {                                                                                             \
        if (!(condition)) ::rt::check_detail::fail(__FILE__, __LINE__, #condition __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

#define RT_FAIL(about) ::rt::check_detail::fail(__FILE__, __LINE__, {}, about)

#define RT_CHECK_OP_(op, a, b, ...)                                                                  \
    do {                                                                                             \
        const auto& rt_check_a_ = (a);                                                               \
        const auto& rt_check_b_ = (b);                                                               \
        if (!(rt_check_a_ op rt_check_b_))                                                           \
            ::rt::check_detail::fail_compare(__FILE__, __LINE__, #a, #op, #b,                        \
                                             ::rt::check_detail::shown(rt_check_a_),                 \
                                             ::rt::check_detail::shown(rt_check_b_) __VA_OPT__(, ) __VA_ARGS__); \
    } while (0)

#define RT_CHECK_EQ(a, b, ...) RT_CHECK_OP_(==, a, b __VA_OPT__(, ) __VA_ARGS__)
#define RT_CHECK_NE(a, b, ...) RT_CHECK_OP_(!=, a, b __VA_OPT__(, ) __VA_ARGS__)
#define RT_CHECK_LT(a, b, ...) RT_CHECK_OP_(<, a, b __VA_OPT__(, ) __VA_ARGS__)
#define RT_CHECK_LE(a, b, ...) RT_CHECK_OP_(<=, a, b __VA_OPT__(, ) __VA_ARGS__)
#define RT_CHECK_GT(a, b, ...) RT_CHECK_OP_(>, a, b __VA_OPT__(, ) __VA_ARGS__)
#define RT_CHECK_GE(a, b, ...) RT_CHECK_OP_(>=, a, b __VA_OPT__(, ) __VA_ARGS__)
