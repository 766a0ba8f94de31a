#pragma once
// Parsed form of a text layout: a flat list of descriptor values in which a
// group is bracketed by an opening and a closing item that point at each
// other. A layout text is parsed once; later uses find it in a cache.
#include <string>
#include <string_view>
#include <vector>

namespace rt::text::layout {

enum class Kind {
    literal,      // 'text'
    integer,      // Iw
    fixed,        // Fw.d
    exponent,     // Ew.d
    general,      // Gw.d
    characters,   // A (width 0) or Aw
    scale,        // kP
    skip,         // nX
    tab,          // Tn
    slash,        // /
    group_open,   // r(
    group_close,  // )
};

inline bool is_data(Kind kind) {
    return kind == Kind::integer || kind == Kind::fixed || kind == Kind::exponent ||
           kind == Kind::general || kind == Kind::characters;
}

struct Item {
    Kind kind = Kind::literal;
    int repeat = 1;    // data descriptors, '/' and groups
    int width = 0;     // w; n of nX and Tn; k of kP; 0 for a plain A
    int decimals = 0;  // d of F, E and G
    int partner = -1;  // index of the matching bracket of a group
    std::string text;  // the characters of a literal
};

// Deepest nesting of groups inside the outer parentheses.
inline constexpr int max_group_depth = 16;

struct Layout {
    std::string source;       // the layout as written
    std::vector<Item> items;  // the outer parentheses are not items
    int reversion = 0;        // where format control resumes when values remain
    bool reversion_has_data = false;  // whether a reverted pass can take a value
};

// Parses a layout; std::logic_error names the fault and its column.
Layout parse_layout(std::string_view source);

// The parsed layout for this text, parsed on its first use.
const Layout& cached_layout(std::string_view source);

}  // namespace rt::text::layout
