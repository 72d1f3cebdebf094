#include "engine/core/ScratchStack.h"

#include <gtest/gtest.h>

namespace {

// A list lent inside another lease is a different one, and a list lent again starts empty on the
// storage it had.
TEST(ScratchStack, NestedLeasesGetTheirOwnListsAndALaterLeaseStartsEmpty) {
    engine::ScratchStack<int> stack;
    const int* outerStorage = nullptr;
    {
        const auto outer = stack.Borrow();
        outer->assign({1, 2, 3});
        outerStorage = outer->data();
        {
            const auto inner = stack.Borrow();
            EXPECT_NE(&*inner, &*outer);
            EXPECT_TRUE(inner->empty());
            inner->push_back(9);
        }
        EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3})) << "the inner lease leaves the outer list alone";
    }
    const auto again = stack.Borrow();
    EXPECT_TRUE(again->empty());
    EXPECT_GE(again->capacity(), 3u);
    EXPECT_EQ(again->data(), outerStorage);
}

} // namespace
