// Package version list.
#include "vt_version.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Resets the package list before and after each test, so every test starts empty and the list
// keeps no pointer to a record that lived on a finished test's stack.
class VtVersion : public ::testing::Test {
  protected:
    void SetUp() override { VT_VERSION_ResetForTest_i(); }
    void TearDown() override { VT_VERSION_ResetForTest_i(); }

    // Follows next from the head to the end, so the names come out in the order the list keeps,
    // not the order they were registered in.
    static std::vector<std::string> Names() {
        std::vector<std::string> names;
        for (const VtPackageInfo* info = VT_VERSION_GetPackageInfoListHead(); info != nullptr;
             info = info->next) {
            names.emplace_back(info->name);
        }
        return names;
    }
};

TEST_F(VtVersion, ListStaysSortedByNameAndRefusesDuplicateNames) {
    VtPackageInfo b{"B", "1", nullptr};
    VtPackageInfo a{"A", "2", nullptr};
    VtPackageInfo c{"C", "3", nullptr};
    VtPackageInfo second_b{"B", "4", nullptr};
    VT_VERSION_SetPackageInfo(&b);
    VT_VERSION_SetPackageInfo(&a);
    VT_VERSION_SetPackageInfo(&c);
    // A second record named "B" is refused rather than replacing the first: the lookup below still
    // returns &b, and the count stays 3.
    VT_VERSION_SetPackageInfo(&second_b);
    VT_VERSION_SetPackageInfo(&a);  // the same record again: no loop in the list
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(VT_VERSION_PackageInfoCount(), 3u);
    EXPECT_EQ(VT_VERSION_PackageInfoLookup("B"), &b);
    // Lookup compares names exactly, so case matters, and a null name finds nothing.
    EXPECT_EQ(VT_VERSION_PackageInfoLookup("b"), nullptr);
    EXPECT_EQ(VT_VERSION_PackageInfoLookup(nullptr), nullptr);
}

TEST_F(VtVersion, OrderIsByteOrderNotAlphabetical) {
    // Byte order puts upper case before lower case and a prefix before its extensions.
    VtPackageInfo lower{"alpha", "1", nullptr};
    VtPackageInfo upper{"Zulu", "1", nullptr};
    VtPackageInfo longer{"Zulu2", "1", nullptr};
    VtPackageInfo high{"\xC3\x84rger", "1", nullptr};  // a byte above 127 sorts last
    VT_VERSION_SetPackageInfo(&high);
    VT_VERSION_SetPackageInfo(&longer);
    VT_VERSION_SetPackageInfo(&lower);
    VT_VERSION_SetPackageInfo(&upper);
    // Traced by bytes: 'Z' (0x5A) is below 'a' (0x61), "Zulu" ends where "Zulu2" goes on, and 0xC3
    // is above every ASCII letter.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Zulu", "Zulu2", "alpha", "\xC3\x84rger"}));
}

TEST_F(VtVersion, IncompleteRecordsAreNotListed) {
    VtPackageInfo no_name{nullptr, "1", nullptr};
    VtPackageInfo no_version{"X", nullptr, nullptr};
    // A null record, a null name and a null version are each skipped, leaving the head null.
    VT_VERSION_SetPackageInfo(nullptr);
    VT_VERSION_SetPackageInfo(&no_name);
    VT_VERSION_SetPackageInfo(&no_version);
    EXPECT_EQ(VT_VERSION_PackageInfoCount(), 0u);
    EXPECT_EQ(VT_VERSION_GetPackageInfoListHead(), nullptr);
}

TEST_F(VtVersion, KernelRecordCarriesTheBannerVersionAndBuildDate) {
    vantor::RegisterKernelPackageInfo();
    // Registering the kernel twice still leaves one record, since its name is already listed.
    vantor::RegisterKernelPackageInfo();
    ASSERT_EQ(VT_VERSION_PackageInfoCount(), 1u);
    const VtPackageInfo* kernel = VT_VERSION_PackageInfoLookup("Vantor RTOS");
    ASSERT_NE(kernel, nullptr);
    EXPECT_STREQ(kernel->version, "2.18.0.20220531");
    EXPECT_STREQ(VT_VERSION_KERNEL_PACKAGE_VERSION, "2.18.0.20220531");
    EXPECT_STREQ(VT_VERSION_PACKAGE_NAME, "Corvane_RTOS");
    EXPECT_STREQ(VT_VERSION_PACKAGE_VERSION, "2.18.0");
    EXPECT_EQ(std::strlen(VT_VERSION_PACKAGE_CODE), 10u);
}

TEST_F(VtVersion, BuildDateAndTimeHaveTheCompilerForms) {
    // "Mmm dd yyyy" and "hh:mm:ss".
    ASSERT_EQ(std::strlen(VT_VERSION_BuildDate), 11u);
    // Offsets 3 and 6 are the spaces after the month and the day; the time's colons sit at 2 and
    // 5.
    EXPECT_EQ(VT_VERSION_BuildDate[3], ' ');
    EXPECT_EQ(VT_VERSION_BuildDate[6], ' ');
    ASSERT_EQ(std::strlen(VT_VERSION_BuildTime), 8u);
    EXPECT_EQ(VT_VERSION_BuildTime[2], ':');
    EXPECT_EQ(VT_VERSION_BuildTime[5], ':');
}

}  // namespace
