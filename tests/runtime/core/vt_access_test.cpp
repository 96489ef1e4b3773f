// Access-right bits.
#include "vt_access.h"

#include <gtest/gtest.h>

namespace {

TEST(VtAccess, RightsAreSetAndClearedBitByBit) {
    ASSERT_EQ(VT_ACCESS_Initialize(), 0);
    EXPECT_TRUE(VT_ACCESS_IsNoneAccessible());
    // 0x0005 sets bits 0 and 2, so 0x0004 matches, while 0x8002 (bits 15 and 1) does not.
    VT_ACCESS_EnableAccessright(0x0005);
    EXPECT_TRUE(VT_ACCESS_IsAccessible(0x0004));
    EXPECT_TRUE(VT_ACCESS_IsAccessible(0x0006));  // any of the bits
    EXPECT_FALSE(VT_ACCESS_IsAccessible(0x8002));
    EXPECT_FALSE(VT_ACCESS_IsNoneAccessible());
    VT_ACCESS_DisableAccessright(0x0001);
    EXPECT_FALSE(VT_ACCESS_IsAccessible(0x0001));
    EXPECT_TRUE(VT_ACCESS_IsAccessible(0x0004));
    VT_ACCESS_EnableAccessright(0x8000);
    // Initialize again clears every right, the bit 15 just set included, so even the full mask
    // 0xFFFF matches nothing.
    VT_ACCESS_Initialize();
    EXPECT_TRUE(VT_ACCESS_IsNoneAccessible());
    EXPECT_FALSE(VT_ACCESS_IsAccessible(0xFFFF));
}

}  // namespace
