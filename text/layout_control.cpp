/*
 * Walks a layout's items in order, expanding repeated items and nested groups, and returns null at
 * the end until revert moves back to the reversion point.
 */
#include "text/layout_control.hpp"

namespace rt::text::layout {

const Item* Cursor::next() {
    const auto& items = layout_.items;
    if (repeats_left_ > 0) {
        --repeats_left_;
        return &items[current_];
    }
    while (index_ < static_cast<int>(items.size())) {
        const Item& item = items[index_];
        if (item.kind == Kind::group_open) {
            groups_[depth_++] = {index_, item.repeat};
            ++index_;
        } else if (item.kind == Kind::group_close) {
            OpenGroup& group = groups_[depth_ - 1];
            // A group with repeat 2 jumps back at its first close and is left at the second.
            if (--group.left > 0) {
                index_ = group.open + 1;
            } else {
                --depth_;
                ++index_;
            }
        } else {
            current_ = index_++;
            // This return counts as the first use, so repeat 3 leaves two.
            repeats_left_ = item.repeat - 1;
            return &item;
        }
    }
    return nullptr;
}

void Cursor::revert() {
    index_ = layout_.reversion;
    repeats_left_ = 0;
    depth_ = 0;
}

}  // namespace rt::text::layout
