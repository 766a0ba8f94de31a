#include "text/layout_parse.hpp"

#include <cctype>
#include <functional>
#include <stdexcept>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

#include "base/check.hpp"

namespace rt::text::layout {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_quote(char c) { return c == '\'' || c == '"'; }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
bool is_data_letter(char c) { return c == 'I' || c == 'F' || c == 'E' || c == 'G' || c == 'A'; }

Item make_item(Kind kind, int width = 0, int repeat = 1) {
    Item item;
    item.kind = kind;
    item.width = width;
    item.repeat = repeat;
    return item;
}

// Recursive-descent parser over the layout text. Blanks outside literals are
// insignificant, so every look-ahead skips them.
class Parser {
public:
    explicit Parser(std::string_view source) : src_(source) {}

    // layout := '(' list ')'
    Layout parse() {
        expect('(');
        parse_list(0);
        expect(')');
        if (peek() != '\0') fail("text after the closing parenthesis");
        out_.source = std::string(src_);
        set_reversion();
        return std::move(out_);
    }

private:
    // Next significant character (upper case), '\0' at the end.
    char peek() {
        while (pos_ < src_.size() && is_blank(src_[pos_])) ++pos_;
        return pos_ < src_.size() ? upper(src_[pos_]) : '\0';
    }
    char take() {
        char c = peek();
        if (c != '\0') ++pos_;
        return c;
    }
    void expect(char c) {
        if (take() != c) fail(std::string("expected '") + c + "'");
    }
    [[noreturn]] void fail(const std::string& what) const {
        RT_FAIL("malformed layout \"" + std::string(src_) + "\": " + what + " at column " + std::to_string(pos_ + 1));
    }

    // number := digit {digit}        (blanks between the digits are insignificant)
    int number() {
        if (!is_digit(peek())) fail("expected a number");
        long value = 0;
        while (is_digit(peek())) {
            value = value * 10 + (take() - '0');
            if (value > 1000000) fail("number too large");
        }
        return static_cast<int>(value);
    }
    int positive_number(const char* what) {
        int n = number();
        if (n < 1) fail(std::string(what) + " must be at least 1");
        return n;
    }

    // list := [item {[','] item}]    (the comma may be left out next to '/',
    //                                 next to a literal and after kP)
    void parse_list(int depth) {
        if (peek() == ')') return;
        Kind last = parse_item(depth);
        for (;;) {
            char c = peek();
            if (c == ')') return;
            if (c == ',') {
                take();
                c = peek();
                if (c == ')' || c == ',' || c == '\0') fail("expected an item after the comma");
            } else if (c == '\0') {
                fail("missing closing parenthesis");
            } else if (!(last == Kind::slash || last == Kind::literal || last == Kind::scale ||
                         c == '/' || is_quote(c))) {
                fail("expected a comma");
            }
            last = parse_item(depth);
        }
    }

    // item := literal | [r] '/' | [r] data | [r] '(' list ')' | [sign] k 'P' | n 'X' | 'T' n
    // Returns the kind of the item (group_close for a group).
    Kind parse_item(int depth) {
        char c = peek();
        if (is_quote(c)) return parse_literal();
        if (c == '(' || c == '/' || is_data_letter(c)) return parse_repeatable(1, depth);
        if (c == 'T') {
            take();
            add(make_item(Kind::tab, positive_number("the column of T")));
            return Kind::tab;
        }
        if (c == '+' || c == '-') {
            take();
            int k = number();
            if (take() != 'P') fail("a sign is allowed only before P");
            add(make_item(Kind::scale, c == '-' ? -k : k));
            return Kind::scale;
        }
        if (!is_digit(c)) fail("unknown descriptor");
        int n = number();
        switch (peek()) {
            case 'P':
                take();
                add(make_item(Kind::scale, n));
                return Kind::scale;
            case 'X':
                take();
                if (n < 1) fail("the count of X must be at least 1");
                add(make_item(Kind::skip, n));
                return Kind::skip;
            default:
                if (n < 1) fail("a repeat count must be at least 1");
                return parse_repeatable(n, depth);
        }
    }

    // literal := quote {character | quote quote} quote    (blanks are kept)
    Kind parse_literal() {
        const char quote = src_[pos_++];
        std::string text;
        for (;;) {
            if (pos_ >= src_.size()) fail("unterminated literal");
            char c = src_[pos_++];
            if (c == quote) {
                if (pos_ < src_.size() && src_[pos_] == quote) {
                    text += quote;
                    ++pos_;
                    continue;
                }
                break;
            }
            text += c;
        }
        Item literal = make_item(Kind::literal);
        literal.text = std::move(text);
        add(std::move(literal));
        return Kind::literal;
    }

    // repeatable := '/' | '(' list ')' | 'I' w | ('F'|'E'|'G') w '.' d | 'A' [w]
    Kind parse_repeatable(int repeat, int depth) {
        char c = take();
        if (c == '/') {
            add(make_item(Kind::slash, 0, repeat));
            return Kind::slash;
        }
        if (c == '(') {
            if (depth + 1 > max_group_depth) fail("groups nested too deeply");
            int open = add(make_item(Kind::group_open, 0, repeat));
            if (peek() == ')') fail("empty group");
            parse_list(depth + 1);
            expect(')');
            int close = add(make_item(Kind::group_close));
            out_.items[close].partner = open;
            out_.items[open].partner = close;
            return Kind::group_close;
        }
        Item item = make_item(Kind::literal, 0, repeat);
        switch (c) {
            case 'I':
                item.kind = Kind::integer;
                item.width = positive_number("a field width");
                break;
            case 'F':
            case 'E':
            case 'G':
                item.kind = c == 'F' ? Kind::fixed : c == 'E' ? Kind::exponent : Kind::general;
                item.width = positive_number("a field width");
                expect('.');
                item.decimals = number();
                if (c == 'G' && item.decimals < 1) fail("G needs at least one significant digit");
                break;
            case 'A':
                item.kind = Kind::characters;
                item.width = is_digit(peek()) ? positive_number("a field width") : 0;
                break;
            default:
                fail("a repeat count must be followed by a data descriptor, '/' or a group");
        }
        const Kind kind = item.kind;
        add(std::move(item));
        return kind;
    }

    int add(Item item) {
        out_.items.push_back(std::move(item));
        return static_cast<int>(out_.items.size()) - 1;
    }

    // Format reversion resumes at the last group of the first nesting level
    // (with its repeat count), or at the start when there is none.
    void set_reversion() {
        const auto& items = out_.items;
        int depth = 0;
        for (int i = 0; i < static_cast<int>(items.size()); ++i) {
            if (items[i].kind == Kind::group_open && depth++ == 0) out_.reversion = i;
            if (items[i].kind == Kind::group_close) --depth;
        }
        for (int i = out_.reversion; i < static_cast<int>(items.size()); ++i)
            if (is_data(items[i].kind)) out_.reversion_has_data = true;
    }

    std::string_view src_;
    std::size_t pos_ = 0;
    Layout out_;
};

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

}  // namespace

Layout parse_layout(std::string_view source) { return Parser(source).parse(); }

// The cache holds only parsed layouts, a pure function of their text, so it
// carries no state of a run. Threads that write reports share it: lookups
// under a shared lock, a new layout under an exclusive one. An entry never
// moves once made, so the reference stays valid after the lock is released.
const Layout& cached_layout(std::string_view source) {
    static std::unordered_map<std::string, Layout, TextHash, std::equal_to<>> cache;
    static std::shared_mutex guard;
    {
        std::shared_lock lock(guard);
        auto found = cache.find(source);
        if (found != cache.end()) return found->second;
    }
    Layout parsed = parse_layout(source);
    std::unique_lock lock(guard);
    return cache.emplace(std::string(source), std::move(parsed)).first->second;
}

}  // namespace rt::text::layout
