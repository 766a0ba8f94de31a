/*
 * Reads the groups of a case file one at a time, each a list of assignments between &PFUNCS or
 * $PFUNCS and an end marker. CaseFileReader owns the current line, the position in it and the line
 * number; GroupParser moves that position and asks for the next line when the current one is used
 * up. Because the position outlasts a group, several groups may share a line. Values go into a
 * copy of the caller's variables that replaces them only when the group is complete, so an
 * InputError leaves the caller's case as it was.
 */
#include "layerbuild/case_file_reader.hpp"

#include <cctype>
#include <charconv>
#include <limits>

#include "layerbuild/case_variable_table.hpp"
#include "base/stop.hpp"

namespace rt::layerbuild {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
// The cast is needed here and in the functions below: a char above 127 may be negative, and the
// <cctype> functions are undefined for negative values other than EOF.
bool is_name_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

std::string upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// integer := [sign] digit {digit}
bool parse_integer(std::string_view s, int& out) {
    // std::from_chars accepts a leading '-' but not a '+'.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || (s.size() == 1 && s[0] == '-')) return false;
    long long v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text has to be used: for 12.5 the conversion stops at the point and the text is
    // refused. A number too long even for long long is refused through ec.
    if (ec != std::errc() || p != s.data() + s.size()) return false;
    // The wider type makes this comparison possible: 3000000000 fits a long long but not an int,
    // and is refused instead of wrapping.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(v);
    return true;
}

// real := [sign] (digits [. {digit}] | . digits) [(E|D) [sign] digits]
bool is_real_literal(std::string_view s) {
    // The form is checked by hand because std::from_chars also accepts words such as inf and nan,
    // and does not know the exponent letter D. 1.5D-3, 5. and .5 pass; a lone point, 1E and 1.5x
    // do not.
    std::size_t k = 0;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    std::size_t mantissa_digits = 0;
    while (k < s.size() && is_digit(s[k])) ++k, ++mantissa_digits;
    if (k < s.size() && s[k] == '.') {
        ++k;
        while (k < s.size() && is_digit(s[k])) ++k, ++mantissa_digits;
    }
    if (mantissa_digits == 0) return false;
    if (k < s.size() && std::string_view("EeDd").find(s[k]) != std::string_view::npos) {
        ++k;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        std::size_t exponent_digits = 0;
        while (k < s.size() && is_digit(s[k])) ++k, ++exponent_digits;
        if (exponent_digits == 0) return false;
    }
    // Anything left over after the exponent makes the text malformed.
    return k == s.size();
}

// Keeps a well-formed number too large for a double, such as 1E400, apart from a text that is no
// number, so that the two get different messages.
enum class RealResult { ok, malformed, out_of_range };

// Rewrites the text into the form std::from_chars takes: +1.5D+3 becomes 1.5E+3, which gives 1500.
// Only a plus at the very start is dropped, as one in the exponent is accepted.
RealResult parse_real(std::string_view s, double& out) {
    if (!is_real_literal(s)) return RealResult::malformed;
    std::string t;
    for (char c : s) {
        if (c == '+' && t.empty()) continue;
        t += (c == 'D' || c == 'd') ? 'E' : c;
    }
    if (t.size() > 1 && t[0] == '-' && t[1] == '+') t.erase(1, 1);
    auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), out);
    if (ec == std::errc::result_out_of_range) return RealResult::out_of_range;
    if (ec != std::errc() || p != t.data() + t.size()) return RealResult::malformed;
    return RealResult::ok;
}

}  // namespace

// Parses one group from the reader's current position into a staged copy of
// the case variables.
class GroupParser {
public:
    // Both objects are held by reference and must outlive the parser. The parser has no position
    // of its own, so what it consumes stays consumed for the next group.
    GroupParser(CaseFileReader& r, CaseVariables& v) : r_(r), v_(v) {}

    // Skips blank and comment lines up to the next group marker; false at the
    // end of the file.
    // Starts with what is left of the current line (another group may follow
    // the end marker of the last one on the same line).
    bool find_group() {
        for (;;) {
            skip_blanks();
            if (at_line_end()) {
                if (!r_.next_line()) return false;
                continue;
            }
            const char c = peek();
            if (c == '&' || c == '$') {
                ++r_.pos_;
                const std::string word = read_word();
                if (upper(word) == "PFUNCS") {
                    // Remembers the line of the opening marker, as line_no_ moves on while the
                    // group is read.
                    r_.group_line_ = r_.line_no_;
                    return true;
                }
                fail("'" + std::string(1, c) + word + "' found where a group &PFUNCS or $PFUNCS should start");
            }
            fail("text outside a group: a group starts with &PFUNCS or $PFUNCS");
        }
    }

    // assignment { assignment } end-marker
    void read_assignments() {
        // Each turn reads one name with its values. read_values stops in front of the next name or
        // end marker without consuming it, so this loop sees it next; only the end marker leads
        // out normally.
        for (;;) {
            if (!skip_to_token(true)) fail_inside_group_at_end();
            const char c = peek();
            if (c == '/') {
                ++r_.pos_;
                return;
            }
            if (c == '&' || c == '$') {
                ++r_.pos_;
                const std::string word = read_word();
                if (upper(word) == "END") return;
                fail("'" + std::string(1, c) + word + "' found inside group PFUNCS, which ends with / or &END");
            }
            if (!is_letter(c)) fail(std::string("unexpected character '") + c + "' where a variable name should stand");
            const std::string name = read_word();
            const CaseVariable* d = find_case_variable(name);
            if (!d) fail("unknown variable " + name + ": group PFUNCS has no such variable");
            skip_blanks();
            // Without a subscript the values fill the variable from its first element. The line
            // end is tested before peek, which must not be called there.
            const int start = (!at_line_end() && peek() == '(') ? read_subscripts(*d) : 1;
            skip_blanks();
            // The '=' has to stand on the line of its name, since skip_blanks does not go on to
            // the next line; the values after it may.
            if (at_line_end() || peek() != '=') fail("'=' expected after " + name);
            ++r_.pos_;
            read_values(*d, start);
        }
    }

private:
    // ---- characters of the current line ----
    bool at_line_end() const { return r_.pos_ >= r_.line_.size() || r_.line_[r_.pos_] == '!'; }
    // Does not check the position, so callers first make sure that a character is left on the
    // line.
    char peek() const { return r_.line_[r_.pos_]; }
    void skip_blanks() {
        while (r_.pos_ < r_.line_.size() && is_blank(r_.line_[r_.pos_])) ++r_.pos_;
    }
    // Moves to the next token across blanks, comments, line ends and, at the
    // level of assignments, commas. False at the end of the file.
    bool skip_to_token(bool commas) {
        for (;;) {
            while (r_.pos_ < r_.line_.size() && (is_blank(peek()) || (commas && peek() == ','))) ++r_.pos_;
            // at_line_end is also true at a '!', so the rest of a comment is dropped together with
            // its line.
            if (!at_line_end()) return true;
            if (!r_.next_line()) return false;
        }
    }
    // '&' and '$' do not end a token: 5/ closes the group after the 5, but 5&END is read as one
    // malformed number, so &END needs a blank, a comma or a new line before it.
    bool at_separator() const {
        return at_line_end() || is_blank(peek()) || peek() == ',' || peek() == '/';
    }
    std::string read_word() {
        const std::size_t from = r_.pos_;
        while (r_.pos_ < r_.line_.size() && is_name_char(peek())) ++r_.pos_;
        return r_.line_.substr(from, r_.pos_ - from);
    }
    // Characters up to the next separator.
    std::string read_token() {
        const std::size_t from = r_.pos_;
        while (!at_separator()) ++r_.pos_;
        return r_.line_.substr(from, r_.pos_ - from);
    }

    [[noreturn]] void fail(const std::string& what) const { throw InputError(r_.name_, r_.line_no_, what); }
    [[noreturn]] void fail_inside_group_at_end() const {
        fail("the file ends inside group PFUNCS: the group has no end marker (/ or &END)");
    }

    // '(' int [',' int] ')' -> storage index of the element
    int read_subscripts(const CaseVariable& d) {
        // Entered with the position on '(' and left just after ')'. The subscripts must end on the
        // line they start on.
        const std::string name(d.name);
        if (d.rank == 0) fail(name + " is not an array and takes no subscript");
        ++r_.pos_;
        int sub[2] = {0, 0};
        int given = 0;
        for (;;) {
            skip_blanks();
            const std::size_t from = r_.pos_;
            while (r_.pos_ < r_.line_.size() && (is_digit(peek()) || peek() == '-' || peek() == '+')) ++r_.pos_;
            int value = 0;
            // The test of given comes first, so that a third subscript is refused before it could
            // be written past the end of sub. Empty parentheses fail too, as an empty text is no
            // integer.
            if (given == 2 || !parse_integer(std::string_view(r_.line_).substr(from, r_.pos_ - from), value))
                fail("malformed subscript of " + name);
            sub[given++] = value;
            skip_blanks();
            if (at_line_end()) fail("malformed subscript of " + name + ": ')' expected");
            if (peek() == ',') { ++r_.pos_; continue; }
            if (peek() == ')') { ++r_.pos_; break; }
            fail("malformed subscript of " + name);
        }
        if (given != d.rank)
            fail(name + " takes " + std::to_string(d.rank) + (d.rank == 1 ? " subscript" : " subscripts") + ", not " +
                 std::to_string(given));
        // For an array of rank 1 only the first extent is used.
        const int extent[2] = {d.rows, d.cols};
        for (int s = 0; s < given; ++s)
            if (sub[s] < 1 || sub[s] > extent[s]) {
                std::string written = name + "(" + std::to_string(sub[0]);
                if (given == 2) written += ", " + std::to_string(sub[1]);
                fail("subscript out of bounds in " + written + "): subscript " + std::to_string(s + 1) +
                     " runs from 1 to " + std::to_string(extent[s]) + ")");
            }
        // The first subscript varies fastest. In an array of 3 rows, (2, 4) is element 2 + 3 * 3 =
        // 11.
        return given == 1 ? sub[0] : sub[0] + d.rows * (sub[1] - 1);
    }

    // value { separator value }, filling elements from `start` in storage order
    void read_values(const CaseVariable& d, int start) {
        // k is the element that the next value goes to; start is kept only for the message about
        // too many values.
        int k = start;
        bool expect_value = true;  // right after '=' or after a comma
        for (;;) {
            if (!skip_to_token(false)) fail_inside_group_at_end();
            const char c = peek();
            if (c == ',') {
                ++r_.pos_;
                // For 1,,3 the first comma only follows the 1, and the second finds a value still
                // expected and passes over element 2, so the 3 goes to element 3. A comma right
                // before the end marker passes over nothing.
                if (expect_value) skip_elements(d, start, k, 1);  // an empty place: a null value
                expect_value = true;
                continue;
            }
            // The marker stays in place for read_assignments, which consumes it.
            if (c == '/' || c == '&' || c == '$') return;
            if (is_letter(c)) {
                // No value of this format starts with a letter, so the word is either the next
                // variable or a mistake. Looking ahead decides which message a mistake gets.
                if (next_assignment_follows()) return;
                const std::string word = read_token();
                if (d.type == VarType::text)
                    fail("the value of " + std::string(d.name) +
                         " must be a text in apostrophes or quotation marks, not " + word);
                fail("malformed number '" + word + "' for " + element_name(d, k));
            }
            read_item(d, start, k);
            expect_value = false;
        }
    }

    // A name followed by '=' or '(' starts the next assignment; any other
    // word is a value written without quotes.
    bool next_assignment_follows() const {
        // Works on its own index, so the reader's position does not move. A word that ends its
        // line counts as a name too, and read_assignments then reports what is wrong with it.
        std::size_t p = r_.pos_;
        while (p < r_.line_.size() && is_name_char(r_.line_[p])) ++p;
        while (p < r_.line_.size() && is_blank(r_.line_[p])) ++p;
        return p == r_.line_.size() || r_.line_[p] == '=' || r_.line_[p] == '(';
    }

    // [r '*'] value | r '*'
    void read_item(const CaseVariable& d, int start, int& k) {
        // 3*0.5 sets three elements to 0.5, and 3* passes over three. Digits without a '*' after
        // them are the start of the value itself.
        int repeat = 1;
        const std::size_t from = r_.pos_;
        while (r_.pos_ < r_.line_.size() && is_digit(peek())) ++r_.pos_;
        if (r_.pos_ > from && r_.pos_ < r_.line_.size() && peek() == '*') {
            if (!parse_integer(std::string_view(r_.line_).substr(from, r_.pos_ - from), repeat) || repeat < 1)
                fail("the repeat count before '*' must be a positive integer (" + std::string(d.name) + ")");
            ++r_.pos_;
            if (at_separator()) {  // r* alone: r null values
                skip_elements(d, start, k, repeat);
                return;
            }
        } else {
            // Goes back to the first digit: in 12.5 the 12 has been passed while looking for a
            // '*'.
            r_.pos_ = from;
        }
        // A quoted text may run over several lines, so the line is noted before it is read and a
        // message can name where the value starts.
        const long line_of_value = r_.line_no_;
        if (peek() == '\'' || peek() == '"') {
            if (d.type != VarType::text)
                fail(std::string(d.name) + " takes numbers, not a text value");
            std::string value = read_quoted();
            // Brings the text to the declared length, padding a short one with blanks and cutting
            // a long one.
            value.resize(static_cast<std::size_t>(d.length), ' ');
            // Must come before the loop: it covers all the repeats at once, so element is not
            // asked for a place past the end of the variable.
            check_room(d, start, k, repeat, line_of_value);
            for (int n = 0; n < repeat; ++n) *std::get<std::string*>(element(v_, d, k++)) = value;
            return;
        }
        const std::string token = read_token();
        if (d.type == VarType::text)
            fail("the value of " + std::string(d.name) + " must be a text in apostrophes or quotation marks, not " +
                 token);
        // Standing before the conversion, this makes sure that the element named in the messages
        // below exists. A surplus value is therefore reported as surplus even when it is malformed
        // too.
        check_room(d, start, k, repeat, line_of_value);
        if (d.type == VarType::integer) {
            int value = 0;
            if (!parse_integer(token, value))
                fail("malformed integer '" + token + "' for " + element_name(d, k) +
                     " (an integer, without a decimal point)");
            for (int n = 0; n < repeat; ++n) *std::get<int*>(element(v_, d, k++)) = value;
        } else {
            double value = 0;
            const RealResult res = parse_real(token, value);
            if (res == RealResult::malformed) fail("malformed number '" + token + "' for " + element_name(d, k));
            if (res == RealResult::out_of_range)
                fail("the number '" + token + "' for " + element_name(d, k) + " is out of range");
            for (int n = 0; n < repeat; ++n) *std::get<double*>(element(v_, d, k++)) = value;
        }
    }

    // Text in apostrophes or quotation marks; a doubled delimiter stands for
    // itself. A text may go on over line ends, which add nothing to it.
    std::string read_quoted() {
        // Entered with the position on the opening delimiter, which alone can close the text; the
        // other kind of quote is an ordinary character inside.
        const char quote = peek();
        const long first_line = r_.line_no_;
        ++r_.pos_;
        std::string out;
        for (;;) {
            while (r_.pos_ < r_.line_.size()) {
                // Reads the line directly and not through at_line_end, so '!' and '/' inside a
                // text are kept as characters.
                const char c = r_.line_[r_.pos_++];
                if (c != quote) {
                    out += c;
                } else if (r_.pos_ < r_.line_.size() && r_.line_[r_.pos_] == quote) {
                    // 'it''s' gives it's: the first of the two delimiters finds the second behind
                    // it, and both are consumed for one character.
                    out += quote;
                    ++r_.pos_;
                } else {
                    // The position is already past the closing delimiter, so this looks at what
                    // follows it. A text directly followed by another word is refused.
                    if (!at_separator()) fail("unexpected character after the closing " + std::string(1, quote));
                    return out;
                }
            }
            if (!r_.next_line())
                fail("the file ends inside the text value that starts on line " + std::to_string(first_line));
        }
    }

    // A null value leaves the element as it is in the staged copy, that is, with the value the
    // caller's variables had or one set earlier in the group. It still takes up room, so too many
    // null values are refused as well.
    void skip_elements(const CaseVariable& d, int start, int& k, int n) {
        check_room(d, start, k, n, r_.line_no_);
        k += n;
    }

    // The last element written would be k + n - 1. With 10 elements and k = 9, two values end at
    // 10 and fit, while three would end at 11 and are refused.
    void check_room(const CaseVariable& d, int start, int k, int n, long line) const {
        // In 64 bits: a repeat count may be as large as an int holds.
        if (static_cast<long long>(k) + n - 1 <= d.elements()) return;
        const std::string name(d.name);
        std::string what = "too many values for " + name + ": ";
        if (d.rank == 0)
            what += "it takes one value";
        else if (start == 1)
            what += "it has " + std::to_string(d.elements()) + " elements";
        else
            what += "from " + element_name(d, start) + " on it has " + std::to_string(d.elements() - start + 1) +
                    " elements";
        // Throws directly and not through fail, which would name the current line, whereas the
        // value may have started on an earlier one.
        throw InputError(r_.name_, line, what);
    }

    CaseFileReader& r_;
    CaseVariables& v_;
};

CaseFileReader::CaseFileReader(std::istream& in, std::string file_name) : in_(in), name_(std::move(file_name)) {}

// Moves to the start of the next line and counts it. A last line without a newline is still
// delivered, because getline fails only when it finds nothing more to read.
bool CaseFileReader::next_line() {
    // A failure without end of file, as on a stream that could not be opened, is an error and not
    // the end of the input. The line named is the one that was to be read, as line_no_ has not
    // moved yet.
    if (!at_end_ && !std::getline(in_, line_) && (in_.bad() || !in_.eof()))
        throw InputError(name_, line_no_ + 1, "the file cannot be read");
    if (at_end_ || !in_) {
        // Once set, later calls return false without touching the stream. The cleared line keeps
        // the position valid and makes at_line_end true.
        at_end_ = true;
        line_.clear();
        pos_ = 0;
        return false;
    }
    // Files with CR LF line ends leave the CR on the line, where it would otherwise become part of
    // the last token.
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    pos_ = 0;
    ++line_no_;
    return true;
}

// Returns false at the end of the file with v unchanged. The copy starts from v, so variables that
// the group does not mention keep the values the caller passed in, for instance those of the case
// before.
bool CaseFileReader::read_group(CaseVariables& v) {
    CaseVariables staged = v;
    GroupParser parser(*this, staged);
    if (!parser.find_group()) return false;
    parser.read_assignments();
    // Reached only after the end marker, since every error before it throws.
    v = std::move(staged);
    // The rest of the end marker's line is not read, as a remark may stand
    // there, unless the next group starts on it.
    while (pos_ < line_.size() && is_blank(line_[pos_])) ++pos_;
    // Keeps the position at a '&' or '$', where find_group will resume; after "/ a remark" it
    // moves to the end of the line, as find_group would refuse the remark as text outside a group.
    if (pos_ < line_.size() && line_[pos_] != '&' && line_[pos_] != '$') pos_ = line_.size();
    return true;
}

}  // namespace rt::layerbuild
