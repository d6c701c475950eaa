#include "platform/core/c_ptr.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace minro::platform {
namespace {

struct Handle {
  int id = 0;
};

// What the release function was called with, in order.
std::vector<int> released;
void release(Handle* handle) { released.push_back(handle->id); }
using HandlePtr = c_ptr<Handle, release>;

// A C-style function with an out parameter: writes `made` (which may be null) and says whether it did.
bool make(Handle* made, Handle** out) {
  if (made == nullptr) return false;
  *out = made;
  return true;
}

TEST(CPtr, ReleasesEachHandleOnceWhereverItsOwnershipEnds) {
  released.clear();
  Handle a{1}, b{2}, c{3};
  {
    HandlePtr first(&a);
    HandlePtr moved(std::move(first));
    HandlePtr replaced(&b);
    replaced.reset(&c);  // b now
    EXPECT_EQ(released, std::vector<int>{2});
  }
  EXPECT_EQ(released, (std::vector<int>{2, 3, 1}));
}

TEST(CPtr, AnOutParameterIsTakenOverOnlyWhenTheFunctionWroteOne) {
  released.clear();
  Handle made{7}, kept{8};
  {
    HandlePtr owner;
    EXPECT_TRUE(make(&made, out_ptr(owner)));
    EXPECT_EQ(owner.get(), &made);

    HandlePtr untouched(&kept);
    EXPECT_FALSE(make(nullptr, out_ptr(untouched)));
    EXPECT_EQ(untouched.get(), &kept);
    EXPECT_TRUE(released.empty());
  }
  EXPECT_EQ(released, (std::vector<int>{8, 7}));
}

}  // namespace
}  // namespace minro::platform
