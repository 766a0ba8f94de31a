#pragma once
// Format control: walks a parsed layout in the order its descriptors act,
// through repeat counts and groups, and back to the reversion point when a
// write or read needs another pass.
#include <array>

#include "text/layout_parse.hpp"

namespace rt::text::layout {

class Cursor {
public:
    explicit Cursor(const Layout& layout) : layout_(layout) {}

    // The next descriptor to act (a repeated one once per repetition; group
    // brackets are never returned), or nullptr at the end of the layout.
    const Item* next();

    // Starts another pass at the reversion point of the layout.
    void revert();

private:
    struct OpenGroup {
        int open;  // index of the group's opening item
        int left;  // passes still to make, this one included
    };
    const Layout& layout_;
    int index_ = 0;        // next item to look at
    int current_ = -1;     // the item being repeated
    int repeats_left_ = 0;
    std::array<OpenGroup, max_group_depth> groups_{};
    int depth_ = 0;
};

}  // namespace rt::text::layout
