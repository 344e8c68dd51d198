#include "boundary/export_answer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>

#include "base/wide_string.h"

namespace {

// Whatever is thrown, of whatever type, the export's documented answer comes
// back; a body that returns passes its result through untouched.
TEST(CatchAllAs, AnyThrownErrorBecomesTheDocumentedAnswer) {
  EXPECT_EQ(boundary::CatchAllAs(uint64_t{18}, [] { return uint64_t{0x123456789ABCDEF0}; }),
            uint64_t{0x123456789ABCDEF0});
  EXPECT_EQ(boundary::CatchAllAs(uint64_t{18}, []() -> uint64_t { throw std::bad_alloc(); }), 18u);
  EXPECT_TRUE(boundary::CatchAllAs(true, []() -> bool { throw CStringInvalidArgument(); }));
  EXPECT_FALSE(boundary::CatchAllAs(true, [] { return false; }));
  EXPECT_EQ(boundary::CatchAllAs(0, []() -> int { throw std::runtime_error("x"); }), 0);
  EXPECT_EQ(boundary::CatchAllAs(0, []() -> int { throw 7; }), 0);  // not even an exception type
  auto throws = []() -> int { throw 7; };
  static_assert(noexcept(boundary::CatchAllAs(0, throws)), "the guard itself never throws");
}

}  // namespace
