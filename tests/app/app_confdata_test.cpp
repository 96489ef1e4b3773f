// The parameter store: range checks of set and get, defaults, the layout upgrade, and the store on
// "MAIN.bin": commits, bank verification, interrupted and resumed commits, the identity check.
#include "app_confdata.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "confdata_test_support.h"

namespace {

using confdata_test::PageCheckHolds;
using confdata_test::PageOffset;
using confdata_test::PatchFile;
using Page = std::array<std::uint8_t, 256>;

// The store on a fresh image in a folder of the test's own.
class AppConfdataFile : public confdata_test::StoreOnFile {};

Page RamPage(std::uint32_t page) {
    Page copy{};
    APP_CONFDATA_CopyPage_i(page, copy);
    return copy;
}

// A value of the parameter's kind built from a number, as a 4-byte buffer.
std::array<std::uint8_t, 4> Encode(std::uint32_t id, double number) {
    std::array<std::uint8_t, 4> bytes{};
    switch (ParamDescriptorTable[id].value_type) {
        case ParamValueType::kFloat: {
            auto value = static_cast<float>(number);
            std::memcpy(bytes.data(), &value, 4);
            break;
        }
        case ParamValueType::kU16: {
            auto value = static_cast<std::uint16_t>(number);
            std::memcpy(bytes.data(), &value, 2);
            break;
        }
        case ParamValueType::kU32: {
            auto value = static_cast<std::uint32_t>(number);
            std::memcpy(bytes.data(), &value, 4);
            break;
        }
        case ParamValueType::kByte:
            bytes[0] = static_cast<std::uint8_t>(number);
            break;
    }
    return bytes;
}

TEST(AppConfdata, SetRefusesOutOfRangeValuesAndHandsBackTheBound) {
    struct Case {
        std::uint32_t id;
        double value;
        std::uint8_t result;
        double handed_back;  // the buffer afterwards
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Ranges from the layout; a NaN counts as below the minimum.
    const Case kCases[] = {
        {273, 2000, 0, 1669}, {273, -2000, 0, -1652}, {273, 1669, 1, 1669}, {273, nan, 0, -1652},
        {79, 22, 0, 21},      {79, 21, 1, 21},        {322, 0, 0, 1},       {62, 1025, 0, 1024},
        {142, 4, 0, 5},       {317, 10000, 0, 9999},  {317, 9999, 1, 9999}, {214, 0.3, 0, 0.255},
        {22, 1e30, 1, 1e30},  {404, 65535, 1, 65535},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("parameter " + std::to_string(c.id) + " value " + std::to_string(c.value));
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        std::uint8_t page = 0;
        std::uint8_t offset = 0;
        ASSERT_EQ(APP_CONFDATA_LocateElement(c.id, 0, &page, &offset), 1);
        Page before = RamPage(page);
        std::array<std::uint8_t, 4> buffer = Encode(c.id, c.value);
        EXPECT_EQ(APP_CONFDATA_SetParam(c.id, 255, buffer.data(), buffer.size()), c.result);
        EXPECT_EQ(buffer, Encode(c.id, c.handed_back));
        if (c.result == 0) {
            EXPECT_EQ(RamPage(page), before);  // nothing stored, no page marked
            EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(page), 0);
        } else {
            EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(page), 1);
            std::array<std::uint8_t, 4> back{};
            EXPECT_EQ(APP_CONFDATA_GetParam(c.id, 0, back.data(), back.size()), 1);
            EXPECT_EQ(back, buffer);
        }
    }
}

TEST(AppConfdata, CallsOutsideAParameterChangeNothing) {
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    std::uint8_t text[32] = "abcdefghijklmnopqrstuvwxyz";
    // Parameter 3 is a 30-byte text: a shorter buffer is refused, not read past its end.
    EXPECT_EQ(APP_CONFDATA_SetParam(3, 255, text, 29), 0);
    EXPECT_EQ(APP_CONFDATA_SetParam(3, 255, nullptr, 30), 0);
    EXPECT_EQ(APP_CONFDATA_SetParam(3, 1, text, 30), 0);  // room of one element
    EXPECT_EQ(APP_CONFDATA_SetParam(419, 0, text, 30), 0);
    EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(0), 0);
    EXPECT_EQ(APP_CONFDATA_SetParam(3, 255, text, 30), 1);
    std::uint8_t back[32];
    std::memset(back, 0xEE, sizeof back);
    EXPECT_EQ(APP_CONFDATA_GetParam(3, 0, back, 29), 0);
    EXPECT_EQ(back[0], 0xEE);  // untouched
    EXPECT_EQ(APP_CONFDATA_GetParam(3, 0, back, 30), 1);
    EXPECT_EQ(std::memcmp(back, text, 30), 0);
    EXPECT_EQ(back[30], 0xEE);  // only the element's bytes are written
    // 381 and 382 share two bytes as stored: a write of 382 changes the end of 381.
    std::uint8_t eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t twelve[12] = {'a', 'b'};
    ASSERT_EQ(APP_CONFDATA_SetParam(381, 255, eight, 8), 1);
    ASSERT_EQ(APP_CONFDATA_SetParam(382, 255, twelve, 12), 1);
    std::uint8_t read[8];
    EXPECT_EQ(APP_CONFDATA_GetParam(381, 255, read, 8), 1);
    EXPECT_EQ(read[5], 6);
    EXPECT_EQ(read[6], 'a');
}

TEST(AppConfdata, DefaultsAreWrittenWithoutMarkingThePage) {
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    std::uint16_t sixteen = 77;
    ASSERT_EQ(APP_CONFDATA_SetParam(384, 0, &sixteen, 2), 1);  // default count 0: stays 77
    std::uint32_t wide = 1234;
    ASSERT_EQ(APP_CONFDATA_SetParam(397, 0, &wide, 4), 1);
    struct Case {
        std::uint32_t id;
        std::uint32_t expected;  // element 0 afterwards
    };
    constexpr Case kCases[] = {{142, 5}, {329, 20}, {128, 0}, {397, 0}, {384, 77}, {396, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("parameter " + std::to_string(c.id));
        const ParamDescriptor& row = ParamDescriptorTable[c.id];
        EXPECT_EQ(APP_CONFDATA_SetDefault(row.page + 1, c.id), 0);  // not its page
        std::uint8_t dirty_before = APP_CONFDATA_IsPageDirty_i(row.page);
        EXPECT_EQ(APP_CONFDATA_SetDefault(row.page, c.id), 1);
        EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(row.page), dirty_before);
        std::uint32_t value = 0;
        ASSERT_EQ(APP_CONFDATA_GetParam(c.id, 0, &value, sizeof value), 1);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(AppConfdata, FrontEndReadsTheVersionWhileTheStoreIsWritten) {
    // The dialog thread reads without a lock while the application writes page 0 (run under
    // ThreadSanitizer too): every byte read is one that was written, never anything undefined.
    ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
    char version[4] = {'V', '0', '0', '3'};
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_STORE_VERSION, 255, version, 4), 1);
    std::thread dialog([] {
        for (int i = 0; i < 20000; ++i) {
            char read[4] = {};
            ASSERT_EQ(APP_CONFDATA_GetParam(PARAM_STORE_VERSION, 255, read, 4), 1);
            ASSERT_TRUE(read[3] == '3' || read[3] == '4');
            ASSERT_EQ(std::memcmp(read, "V00", 3), 0);
        }
    });
    for (int i = 0; i < 20000; ++i) {
        version[3] = (i % 2 == 0) ? '4' : '3';
        APP_CONFDATA_SetParam(PARAM_STORE_VERSION, 255, version, 4);
        std::uint8_t other = static_cast<std::uint8_t>(i);
        APP_CONFDATA_SetParam(20, 0, &other, 1);
    }
    dialog.join();
}

TEST_F(AppConfdataFile, FreshImageCommittedWithAllPagesDirtyHoldsTwoCompleteBanks) {
    char version[4] = {'V', '0', '0', '3'};
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_STORE_VERSION, 255, version, 4), 1);
    CommitEveryPage();
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_EQ(APP_CONFDATA_GetCommitPhase_i(), 0u);
    std::vector<std::uint8_t> file = File();
    ASSERT_EQ(file.size(), 65536u);
    for (std::uint32_t at = 0xD000; at < 0xD0D0; ++at) {
        ASSERT_EQ(file[at], 'F') << "state byte " << at;
    }
    for (std::uint32_t at = 0xD0D0; at < 0x10000; ++at) {
        ASSERT_EQ(file[at], 0xFF) << "unused byte " << at;
    }
    for (std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
        for (std::uint32_t page = 0; page < 104; ++page) {
            ASSERT_TRUE(PageCheckHolds(file, PageOffset(bank, page))) << bank << page;
        }
    }
    // Page 30 holds no parameter: 254 zero bytes, whose check an independent script of the
    // check's definition (table over 0x1021, start 0xFFFF, byte XORed after) gives as 0x592D.
    EXPECT_EQ(file[PageOffset('B', 30) + 254], 0x59);
    EXPECT_EQ(file[PageOffset('B', 30) + 255], 0x2D);

    Restart();
    char back[4] = {};
    EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_STORE_VERSION, 255, back, 4), 1);
    EXPECT_NE(std::memcmp(back, "V003", 4), 0);  // a fresh RAM image until a bank is loaded
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_STORE_VERSION, 255, back, 4), 1);
    EXPECT_EQ(std::memcmp(back, "V003", 4), 0);
}

TEST_F(AppConfdataFile, StartStateIsPublishedForTheFrontEnd) {
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_STARTING);
    APP_CONFDATA_SetStartState(APP_START_STATE_INITIALISED);
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
}

TEST_F(AppConfdataFile, DamagedBankAFailsAndBankBIsLoadedAndCopiedOverIt) {
    struct Damage {
        const char* name;
        std::uint32_t offset;
        std::uint8_t byte;  // XORed in
    };
    constexpr Damage kDamages[] = {
        {"page 40 state W", 0xD000 + 40, 'F' ^ 'W'},
        {"byte of page 5 flipped", PageOffset('A', 5) + 17, 0x01},
        {"check of page 103 flipped", PageOffset('A', 103) + 255, 0x80},
    };
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.name);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(Set(79, 3, std::uint8_t{7}), 1);  // page 5
        CommitEveryPage();
        std::vector<std::uint8_t> file = File();
        PatchFile(ImagePath(), damage.offset,
                  {static_cast<std::uint8_t>(file[damage.offset] ^ damage.byte)});
        Restart();
        EXPECT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 0);
        ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B), 1);
        EXPECT_EQ(Get<std::uint8_t>(79, 3), 7);
        std::vector<std::uint8_t> repaired = File();
        EXPECT_TRUE(
            std::equal(repaired.begin(), repaired.begin() + 0x6800, repaired.begin() + 0x6800));
        Restart();
        EXPECT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    }
}

TEST_F(AppConfdataFile, CommitWithoutSettingsDirtyTouchesNothing) {
    CommitEveryPage();
    std::vector<std::uint8_t> before = File();
    ASSERT_EQ(Set(22, 255, 2.5f), 1);
    EXPECT_EQ(APP_CONFDATA_Commit(), 2);
    EXPECT_EQ(APP_CONFDATA_CommitRetry(), 3);  // nothing to do is done, not retried for ever
    EXPECT_EQ(File(), before);
    EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(1), 1);
    // Asked for with nothing dirty, a commit writes nothing and clears the request.
    APP_CONFDATA_InitImage();
    APP_CONFDATA_SetSettingsDirty(1);
    EXPECT_EQ(APP_CONFDATA_Commit(), 1);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);
    EXPECT_EQ(File(), before);
}

TEST_F(AppConfdataFile, InterruptedCommitLeavesOneCompleteBank) {
    // A commit of one page makes 12 writes (states, flush, page, flush, states, flush for bank A;
    // the same for bank B; a flush counts as a write). Failing after k of them leaves the file as
    // a kill after the k-th write would.
    for (std::int32_t k = 0; k <= 13; ++k) {
        SCOPED_TRACE("writes before the failure: " + std::to_string(k));
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        ASSERT_EQ(Set(317, 255, std::uint32_t{100}), 1);
        CommitEveryPage();
        ASSERT_EQ(Set(317, 255, std::uint32_t{200}), 1);
        APP_CONFDATA_SetSettingsDirty(1);
        APP_EEPROM_FailWritesAfter_i(k);
        EXPECT_EQ(APP_CONFDATA_Commit(), k >= 12 ? 1 : 0);
        APP_EEPROM_FailWritesAfter_i(-1);
        Restart();
        bool bank_a = APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1;
        if (!bank_a) {
            ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B), 1);
        }
        std::uint32_t value = Get<std::uint32_t>(317, 0);
        // Bank A is 'W' from its first write until its 'F' marks are out (the fifth write).
        EXPECT_EQ(value, k >= 5 ? 200u : 100u);
        EXPECT_EQ(bank_a, k == 0 || k >= 5);
    }
}

TEST_F(AppConfdataFile, ResumedCommitNeverWritesAStaleCheck) {
    // The first attempt takes pages 5 and 6 and fails after k writes; page 6 changes again before
    // the resumed attempt. Both banks must end complete with every page's check right, page 5
    // with the first value and page 6 with the second.
    for (std::int32_t k = 0; k <= 14; ++k) {
        SCOPED_TRACE("writes before the failure: " + std::to_string(k));
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        CommitEveryPage();
        ASSERT_EQ(Set(79, 0, std::uint8_t{11}), 1);  // page 5
        ASSERT_EQ(Set(87, 0, std::uint8_t{1}), 1);   // page 6
        APP_CONFDATA_SetSettingsDirty(1);
        APP_EEPROM_FailWritesAfter_i(k);
        APP_CONFDATA_Commit();
        APP_EEPROM_FailWritesAfter_i(-1);
        ASSERT_EQ(Set(87, 0, std::uint8_t{2}), 1);
        ASSERT_EQ(Set(87, 1, std::uint8_t{3}), 1);
        APP_CONFDATA_SetSettingsDirty(1);
        ASSERT_EQ(APP_CONFDATA_Commit(), 1);
        EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 0u);

        std::vector<std::uint8_t> file = File();
        for (std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
            for (std::uint32_t page = 0; page < 104; ++page) {
                ASSERT_TRUE(PageCheckHolds(file, PageOffset(bank, page))) << bank << page;
            }
            EXPECT_EQ(file[PageOffset(bank, 5) + 16], 11);
            EXPECT_EQ(file[PageOffset(bank, 6) + 0], 2);
            EXPECT_EQ(file[PageOffset(bank, 6) + 1], 3);
        }
        for (std::uint32_t at = 0xD000; at < 0xD0D0; ++at) {
            ASSERT_EQ(file[at], 'F') << "state byte " << at;
        }
    }
}

TEST_F(AppConfdataFile, DirectStoreIsNotUndoneByTheCommitThatHeldAnOlderCopy) {
    CommitEveryPage();
    char first[2] = {'1', '1'};
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_BOARD_CONFIG, 255, first, 2), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    APP_EEPROM_FailWritesAfter_i(2);  // bank A states out, page 0 not yet
    ASSERT_EQ(APP_CONFDATA_Commit(), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    char second[2] = {'0', '5'};
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_BOARD_CONFIG, 255, second, 2), 1);
    ASSERT_EQ(APP_CONFDATA_StorePageDirect(0), 1);
    EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(0), 0);
    ASSERT_EQ(APP_CONFDATA_Commit(), 1);  // resumes with page 0 of the commit copy
    std::vector<std::uint8_t> file = File();
    for (std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
        EXPECT_EQ(file[PageOffset(bank, 0) + 2], '0');
        EXPECT_EQ(file[PageOffset(bank, 0) + 3], '5');
        EXPECT_TRUE(PageCheckHolds(file, PageOffset(bank, 0)));
    }
}

TEST_F(AppConfdataFile, FailedDirectStoreLeavesThePageToTheNextCommit) {
    CommitEveryPage();
    ASSERT_EQ(Set(20, 0, std::uint8_t{9}), 1);
    APP_EEPROM_FailWritesAfter_i(1);  // bank A written, bank B not
    EXPECT_EQ(APP_CONFDATA_StorePageDirect(0), 0);
    EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(0), 1);
    EXPECT_EQ(APP_CONFDATA_GetSettingsDirty(), 1u);
    APP_EEPROM_FailWritesAfter_i(-1);
    ASSERT_EQ(APP_CONFDATA_Commit(), 1);
    EXPECT_EQ(File()[PageOffset('B', 0) + 222], 9);
}

TEST_F(AppConfdataFile, StatesLeftWritingAreLoadedBeforeAnyCommit) {
    // An earlier commit was interrupted in bank A: page 7 is 'W' there and holds a newer,
    // complete page; bank B is complete. A commit at start-up, before any bank is verified, must
    // not mark page 7 valid in bank A.
    CommitEveryPage();
    ASSERT_EQ(Set(136, 0, std::uint8_t{2}), 1);  // page 7
    APP_CONFDATA_SetSettingsDirty(1);
    APP_EEPROM_FailWritesAfter_i(3);  // bank A states and page 7 written, no 'F' for it
    ASSERT_EQ(APP_CONFDATA_Commit(), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    Restart();
    EXPECT_EQ(APP_CONFDATA_GetBankState_i(APP_CONFDATA_BANK_A, 7), 'W');
    EXPECT_EQ(APP_CONFDATA_GetBankState_i(APP_CONFDATA_BANK_B, 7), 'F');
    ASSERT_EQ(Set(22, 255, 1.0f), 1);  // page 1, like the first calibration defaults
    APP_CONFDATA_SetSettingsDirty(1);
    ASSERT_EQ(APP_CONFDATA_CommitRetry(), 3);
    EXPECT_EQ(File()[0xD000 + 7], 'W');
    Restart();
    EXPECT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 0);
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B), 1);
    EXPECT_EQ(Get<std::uint8_t>(136, 0), 0);
    EXPECT_EQ(Get<float>(22, 0), 1.0f);
}

TEST_F(AppConfdataFile, LayoutUpgradeGivesNewParametersTheirDefaults) {
    CommitEveryPage();
    EXPECT_EQ(APP_CONFDATA_UpgradeLayout(), 3);  // a zeroed image: every count was 0
    EXPECT_EQ(Get<std::uint16_t>(142, 0), 5);
    EXPECT_EQ(Get<std::uint16_t>(329, 0), 20);
    std::vector<std::uint8_t> file = File();
    for (std::uint32_t page = 0; page < 104; ++page) {
        EXPECT_EQ(file[PageOffset('A', page) + 253], APP_CONFDATA_GetPageRowCount(page));
        EXPECT_EQ(file[PageOffset('B', page) + 253], APP_CONFDATA_GetPageRowCount(page));
    }
    EXPECT_EQ(file[PageOffset('A', 0) + 253], 22);
    EXPECT_EQ(file[PageOffset('A', 6) + 253], 42);
    EXPECT_EQ(file[PageOffset('A', 63) + 253], 15);
    EXPECT_EQ(APP_CONFDATA_UpgradeLayout(), 2);

    // An image stored when page 7 had 13 parameters (129-141): 142 and 143 are new.
    ASSERT_EQ(Set(141, 0, std::uint8_t{44}), 1);
    ASSERT_EQ(Set(142, 0, std::uint16_t{100}), 1);
    ASSERT_EQ(Set(143, 0, std::uint16_t{100}), 1);
    CommitEveryPage();
    Restart();
    std::vector<std::uint8_t> old = File();
    for (std::uint8_t bank : {APP_CONFDATA_BANK_A, APP_CONFDATA_BANK_B}) {
        std::uint32_t at = PageOffset(bank, 7);
        old[at + 253] = 13;
        std::uint16_t check = LinkCrc16(old.data() + at, 254);
        PatchFile(ImagePath(), at + 253,
                  {13, static_cast<std::uint8_t>(check >> 8), static_cast<std::uint8_t>(check)});
    }
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    EXPECT_EQ(APP_CONFDATA_UpgradeLayout(), 3);
    EXPECT_EQ(Get<std::uint8_t>(141, 0), 44);
    EXPECT_EQ(Get<std::uint16_t>(142, 0), 5);
    EXPECT_EQ(Get<std::uint16_t>(143, 0), 5);
    EXPECT_EQ(File()[PageOffset('B', 7) + 253], 15);
}

TEST_F(AppConfdataFile, GetHandsBackBoundsForStoredValuesOutsideTheirRange) {
    CommitEveryPage();
    // Bank A as another firmware might have stored it: parameter 273 at 2000, parameter 86 a
    // text starting with 0x07, parameter 79 element 2 at 30.
    std::vector<std::uint8_t> file = File();
    float big = 2000.0f;
    std::memcpy(&file[PageOffset('A', 13) + 124], &big, 4);
    const std::uint8_t text[7] = {0x07, 'a', 0x01, 'b', 0x7F, 'c', 0x05};
    std::memcpy(&file[PageOffset('A', 5) + 95], text, 7);
    file[PageOffset('A', 5) + 18] = 30;
    for (std::uint32_t page : {5u, 13u}) {
        std::uint32_t at = PageOffset('A', page);
        std::uint16_t check = LinkCrc16(file.data() + at, 254);
        file[at + 254] = static_cast<std::uint8_t>(check >> 8);
        file[at + 255] = static_cast<std::uint8_t>(check);
    }
    PatchFile(ImagePath(), 0, file);
    Restart();
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    float value = 0;
    EXPECT_EQ(APP_CONFDATA_GetParam(273, 0, &value, 4), 0);
    EXPECT_EQ(value, 1669.0f);
    std::uint8_t byte = 0;
    EXPECT_EQ(APP_CONFDATA_GetParam(79, 2, &byte, 1), 0);
    EXPECT_EQ(byte, 21);
    std::uint8_t read[7];
    EXPECT_EQ(APP_CONFDATA_GetParam(86, 255, read, 7), 0);
    const std::uint8_t cleaned[7] = {0, 'a', 0, 'b', 0, 'c', 0x05};  // the last byte not walked
    EXPECT_EQ(std::memcmp(read, cleaned, 7), 0);
}

TEST_F(AppConfdataFile, IdentityCheckTakesPageZeroFromABankWhoseCheckHolds) {
    struct Case {
        const char* name;
        bool damage_a;
        bool damage_b;
        char expected_serial;  // first byte of parameter 4 afterwards
        std::uint8_t result;
    };
    constexpr Case kCases[] = {
        {"both good: bank A", false, false, 'A', 1},
        {"bank A damaged: bank B", true, false, 'B', 1},
        {"both damaged: bank A as read, nothing written", true, true, 'A', 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(APP_CONFDATA_InitImage(), 1);
        char serial_a[11] = "A123456789";
        char serial_b[11] = "B123456789";
        char version[12] = "2.1.00";
        char mainboard_id[17] = "1234567890123456";
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, 255, serial_b, 11), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_SW_VERSION, 255, version, 12), 1);
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_MAINBOARD_ID, 255, mainboard_id, 17), 1);
        CommitEveryPage();
        ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, 255, serial_a, 11), 1);
        APP_CONFDATA_SetSettingsDirty(1);
        APP_EEPROM_FailWritesAfter_i(6);  // bank A complete with serial A, bank B still B
        ASSERT_EQ(APP_CONFDATA_Commit(), 0);
        APP_EEPROM_FailWritesAfter_i(-1);
        if (c.damage_a) {
            PatchFile(ImagePath(), PageOffset('A', 0) + 200, {0x42});
        }
        if (c.damage_b) {
            PatchFile(ImagePath(), PageOffset('B', 0) + 200, {0x42});
        }
        Restart();
        const std::vector<std::uint8_t> before = File();
        ASSERT_EQ(APP_CONFDATA_CheckIdentity(), c.result);
        EXPECT_EQ(APP_CONFDATA_IsPageDirty_i(0), 0);
        char serial[11] = {};
        EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_DEVICE_SERIAL, 255, serial, 11), 1);
        EXPECT_EQ(serial[0], c.expected_serial);
        if (c.result == 2) {
            EXPECT_TRUE(File() == before) << "a page 0 damaged in both banks was written";
            continue;
        }
        char text[17] = {};
        EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_SW_VERSION, 255, text, 12), 1);
        EXPECT_STREQ(text, "2.2.00");
        EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_MAINBOARD_ID, 255, text, 17), 1);
        EXPECT_STREQ(text, "1234567890123456");  // printable: kept
        std::vector<std::uint8_t> file = File();
        EXPECT_TRUE(
            std::equal(file.begin(), file.begin() + 256, file.begin() + PageOffset('B', 0)));
        EXPECT_TRUE(PageCheckHolds(file, 0));
    }
}

// A commit of round 2 (pages 0 and 18) cut right after bank A's page 0 was written: that page
// has a good check but is still marked 'W'. The start-up must load round 1 whole.
TEST_F(AppConfdataFile, IdentityCheckNeverTakesAPageZeroOfAnUnfinishedCommit) {
    char serial[11] = "R000000001";
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, 255, serial, 11), 1);
    ASSERT_EQ(Set(317, 255, std::uint32_t{1}), 1);
    CommitEveryPage();
    serial[9] = '2';
    ASSERT_EQ(APP_CONFDATA_SetParam(PARAM_DEVICE_SERIAL, 255, serial, 11), 1);
    ASSERT_EQ(Set(317, 255, std::uint32_t{2}), 1);
    APP_CONFDATA_SetSettingsDirty(1);
    APP_EEPROM_FailWritesAfter_i(3);  // bank A's states, their flush, bank A's page 0
    ASSERT_EQ(APP_CONFDATA_Commit(), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    ASSERT_EQ(File()[PageOffset('A', 0) + 43 + 9], '2') << "the cut did not fall after page 0";

    Restart();
    ASSERT_EQ(APP_CONFDATA_CheckIdentity(), 1);
    EXPECT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 0);  // pages 0 and 18 still 'W'
    ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B), 1);
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start == 0 ? "loaded from bank B" : "next start, from bank A");
        char loaded[11] = {};
        EXPECT_EQ(APP_CONFDATA_GetParam(PARAM_DEVICE_SERIAL, 255, loaded, 11), 1);
        EXPECT_STREQ(loaded, "R000000001");
        EXPECT_EQ(Get<std::uint32_t>(317, 0), 1u);
        Restart();
        ASSERT_EQ(APP_CONFDATA_CheckIdentity(), 1);
        ASSERT_EQ(APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A), 1);
    }
}

TEST_F(AppConfdataFile, IdentityCheckOfANewImageWritesTheFactoryTexts) {
    ASSERT_EQ(APP_CONFDATA_CheckIdentity(), 1);  // both banks 0xFF: bank A's bytes, repaired
    struct Case {
        std::uint32_t id;
        const char* text;
    };
    const Case kCases[] = {{6, "0000000000000001"},
                           {7, APP_CONFDATA_FACTORY_MAINBOARD_NUMBER},
                           {9, "2.2.00"},
                           {10, "A   "}};
    for (const Case& c : kCases) {
        SCOPED_TRACE("parameter " + std::to_string(c.id));
        char text[17] = {};
        EXPECT_EQ(APP_CONFDATA_GetParam(c.id, 255, text, ParamDescriptorTable[c.id].element_size),
                  1);
        EXPECT_STREQ(text, c.text);
    }
    std::vector<std::uint8_t> file = File();
    EXPECT_TRUE(PageCheckHolds(file, PageOffset('A', 0)));
    EXPECT_TRUE(PageCheckHolds(file, PageOffset('B', 0)));
    EXPECT_EQ(file[0xD000], 0xFF);  // direct stores leave the page states alone
}

}  // namespace
