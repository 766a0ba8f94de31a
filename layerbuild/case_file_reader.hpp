#pragma once
// Reader of the case file: one PFUNCS group per call, in namelist syntax.
//
//   group      := ('&' | '$') PFUNCS { assignment } ( '/' | ('&' | '$') END )
//   assignment := name [ '(' int [ ',' int ] ')' ] '=' value { separator value }
//   value      := [ r '*' ] ( number | quoted-text ) | r '*' | <empty between commas>
//
// Names and the group marker are read in either case; separators are commas,
// blanks and line ends; text after '!' is a comment; whatever follows the end
// marker on its line is ignored. Between groups only blank and comment lines
// may stand. Every fault of the file is an InputError naming the file, the
// line and what is wrong; the case in progress is then not processed.
#include <istream>
#include <string>

#include "layerbuild/case_variables.hpp"

namespace rt::layerbuild {

class CaseFileReader {
public:
    CaseFileReader(std::istream& in, std::string file_name);

    // Reads the next group into `v`, changing only what it assigns. Returns
    // false, with `v` untouched, at the end of the file.
    bool read_group(CaseVariables& v);

    const std::string& file_name() const { return name_; }
    // Line of the marker of the group last read.
    long group_line() const { return group_line_; }

private:
    friend class GroupParser;
    bool next_line();

    std::istream& in_;
    std::string name_;
    std::string line_;
    std::size_t pos_ = 0;
    long line_no_ = 0;
    long group_line_ = 0;
    bool at_end_ = false;
};

}  // namespace rt::layerbuild
