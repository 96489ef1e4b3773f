// The start-up on a damaged or unusable parameter image: what it says (the memory error and its
// console text), what it repairs, and that it writes nothing where it cannot repair; and the images
// of instances that share a folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "../support/file_size_limit.h"
#include "app_main_test_support.h"
#include "vt_win32_main.h"

namespace {

using app_main_test::BanksGoodAndEqual;
using app_main_test::g_pages_loaded;

class AppMainDamage : public app_main_test::StartUpFolder {
  protected:
    // A first start, then a setting of our own committed: the reference image.
    std::vector<std::uint8_t> MakeReference() {
        APP_MAIN_InitApplication();
        Set<std::uint32_t>(kParamBrightness, kReferenceBrightness);
        Commit();
        APP_EEPROM_CloseImage();
        return File();
    }
    void WriteImage(const std::vector<std::uint8_t>& bytes) const {
        std::ofstream file(ImagePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    bool MemoryErrorPageLoaded() const {
        return std::find(g_pages_loaded.begin(), g_pages_loaded.end(),
                         APP_MAIN_MEMORY_ERROR_PAGE) != g_pages_loaded.end();
    }

    static constexpr std::uint16_t kParamBrightness = 333;
    static constexpr std::uint32_t kReferenceBrightness = 7;
    static constexpr std::uint32_t kFactoryBrightness = 32;
};

struct Flip {
    std::uint8_t bank;
    std::uint32_t page;
};

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> image, std::vector<Flip> flips) {
    for (const Flip& flip : flips) {
        image[confdata_test::PageOffset(flip.bank, flip.page) + 17] ^= 0xA5;
    }
    return image;
}

TEST_F(AppMainDamage, DamagedImagesAreSaidAndRepairedWhereEveryPageHasAGoodTwin) {
    const std::vector<std::uint8_t> reference = MakeReference();
    const std::string image = ImagePath().string();
    const std::string banks_fail = "Memory error: neither bank of parameter image " + image +
                                   " verifies; settings may be damaged";
    // A file cut to 256 bytes keeps bank A's page 0 (its state is gone with the rest); the open
    // extends it with 0xFF and the identity check stores that page into both banks.
    std::vector<std::uint8_t> cut_after_open(reference.begin(), reference.begin() + 256);
    cut_after_open.resize(65536, 0xFF);
    std::copy(reference.begin(), reference.begin() + 256,
              cut_after_open.begin() + confdata_test::kBankB);

    struct Case {
        const char* name;
        std::vector<std::uint8_t> damaged;
        AppMemoryError error;
        std::uint32_t repaired;
        std::string text;                 // what the console shows after the start state
        std::vector<std::uint8_t> after;  // the image after the start; empty: the reference
        std::uint8_t start_state;
    };
    const Case kCases[] = {
        {"both banks, every page with a good twin",
         Flipped(reference, {{'A', 5}, {'A', 30}, {'A', 60}, {'B', 10}, {'B', 40}, {'B', 103}}),
         AppMemoryError::kNone,
         6,
         "Parameter image " + image + ": repaired 6 pages from the other bank",
         {},
         APP_START_STATE_LOADED},
        {"one page bad in both banks",
         Flipped(reference, {{'A', 5}, {'A', 30}, {'B', 30}, {'B', 90}}), AppMemoryError::kBanks, 0,
         banks_fail, Flipped(reference, {{'A', 5}, {'A', 30}, {'B', 30}, {'B', 90}}),
         APP_START_STATE_LOADED},
        {"bank A only",
         Flipped(reference, {{'A', 5}, {'A', 77}}),
         AppMemoryError::kNone,
         0,
         "",
         {},
         APP_START_STATE_LOADED},
        {"bank B only",
         Flipped(reference, {{'B', 0}, {'B', 50}}),
         AppMemoryError::kNone,
         0,
         "",
         {},
         APP_START_STATE_LOADED},
        {"file of 256 bytes", std::vector<std::uint8_t>(reference.begin(), reference.begin() + 256),
         AppMemoryError::kBanks, 0,
         "Memory error: parameter image " + image +
             " is damaged (256 of 65536 bytes); its bytes "
             "are kept in " +
             image + ".damaged; " + banks_fail,
         cut_after_open, APP_START_STATE_LOADED},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteImage(c.damaged);
        g_pages_loaded.clear();
        APP_MAIN_InitApplication();
        APP_EEPROM_CloseImage();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), c.start_state);
        EXPECT_EQ(APP_MAIN_GetMemoryError(), c.error);
        EXPECT_EQ(APP_MAIN_GetRepairedPages(), c.repaired);
        EXPECT_EQ(APP_MAIN_GetMemoryErrorText(), c.text);
        EXPECT_EQ(MemoryErrorPageLoaded(), c.error != AppMemoryError::kNone);
        if (c.after.empty()) {
            EXPECT_TRUE(File() == reference) << "not repaired to the reference";
            EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kReferenceBrightness);
        } else {
            EXPECT_TRUE(File() == c.after) << "a store it could not repair was written";
        }
    }
}

// The identity page (page 0) changed by one byte in both banks is damage, said like damage
// elsewhere: nothing is written (the damage stays visible in the image), the settings of the other
// pages are loaded, and the start is no first start. One bank's page 0 alone is loaded from the
// other bank as before. Byte 6 is the configuration code, whose change once rewrote every default;
// byte 17 lies in a text that a fresh check would have made permanent.
TEST_F(AppMainDamage, IdentityPageDamagedInBothBanksIsSaidAndLeftAlone) {
    const std::vector<std::uint8_t> reference = MakeReference();
    const std::string damaged_text = "Memory error: the identity page of parameter image " +
                                     ImagePath().string() +
                                     " is damaged in both banks; settings may be damaged";
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    const std::uint32_t random_byte = static_cast<std::uint32_t>(std::rand()) % 256;
    struct Case {
        std::uint32_t byte;
        bool bank_a;
        bool bank_b;
    };
    const Case kCases[] = {
        {6, true, true},  {17, true, true},  {random_byte, true, true},
        {6, true, false}, {17, false, true}, {random_byte, false, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("byte " + std::to_string(c.byte) + (c.bank_a ? " A" : "") +
                     (c.bank_b ? " B" : ""));
        std::vector<std::uint8_t> damaged = reference;
        if (c.bank_a) {
            damaged[confdata_test::PageOffset('A', 0) + c.byte] ^= 0x5A;
        }
        if (c.bank_b) {
            damaged[confdata_test::PageOffset('B', 0) + c.byte] ^= 0x5A;
        }
        WriteImage(damaged);
        g_pages_loaded.clear();
        APP_MAIN_InitApplication();
        APP_EEPROM_CloseImage();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
        EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kReferenceBrightness);
        if (c.bank_a && c.bank_b) {
            EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kIdentityDamaged);
            EXPECT_EQ(APP_MAIN_GetMemoryErrorText(), damaged_text);
            EXPECT_TRUE(MemoryErrorPageLoaded());
            EXPECT_TRUE(File() == damaged) << "the damaged image was written";
        } else {
            EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
            EXPECT_FALSE(MemoryErrorPageLoaded());
            EXPECT_TRUE(File() == reference) << "not loaded from the other bank";
        }
    }
}

// An image of zeros has no identity in either bank: the start-up treats it as a new image, as it
// treats one of 0xFF, and ends with a complete store of factory settings.
TEST_F(AppMainDamage, AnImageOfZerosIsNewlyInitialised) {
    MakeReference();
    WriteImage(std::vector<std::uint8_t>(65536, 0));
    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
    EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
    EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kFactoryBrightness);
    APP_EEPROM_CloseImage();
    EXPECT_TRUE(BanksGoodAndEqual(File()));
}

// An image cut to 0 or 1 byte holds nothing the store can load, so the start begins afresh; it is
// damage all the same: said on the console like other damage, and its bytes kept beside it before
// the new image is written over them. A copy kept before is never replaced; where no copy can be
// kept, the image is not touched and settings are not kept.
TEST_F(AppMainDamage, AShortImageIsSaidAndItsBytesKeptAsideBeforeAFreshStart) {
    const std::vector<std::uint8_t> reference = MakeReference();
    const std::string image = ImagePath().string();
    struct Case {
        const char* name;
        std::vector<std::uint8_t> cut;
        const char* kept_in;  // suffix of the copy, after the ones the earlier cases kept
    };
    const Case kCases[] = {
        {"no byte", {}, ".damaged"},
        {"the first byte", {reference[0]}, ".damaged.2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteImage(c.cut);
        g_pages_loaded.clear();
        APP_MAIN_InitApplication();
        APP_EEPROM_CloseImage();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
        EXPECT_EQ(APP_MAIN_GetMemoryErrorText(),
                  "Memory error: parameter image " + image + " is damaged (" +
                      std::to_string(c.cut.size()) + " of 65536 bytes); its bytes are kept in " +
                      image + c.kept_in);
        std::ifstream kept(image + c.kept_in, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(kept)),
                                              std::istreambuf_iterator<char>());
        EXPECT_TRUE(bytes == c.cut) << "the copy does not hold the cut image's bytes";
        EXPECT_TRUE(BanksGoodAndEqual(File()));
        EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kFactoryBrightness);
        // The next start loads the new image and has nothing to say.
        APP_MAIN_InitApplication();
        APP_EEPROM_CloseImage();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
        EXPECT_EQ(APP_MAIN_GetMemoryErrorText(), "");
    }
    // Every name for a copy taken: the cut image stays as it is.
    for (int n = 3; n <= 99; ++n) {
        std::ofstream(image + ".damaged." + std::to_string(n));
    }
    WriteImage({0x5A});
    APP_MAIN_InitApplication();
    APP_EEPROM_CloseImage();
    EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kImageUnusable);
    EXPECT_EQ(APP_MAIN_GetMemoryErrorText(),
              "Memory error: parameter image " + image +
                  " is damaged (1 of 65536 bytes) and its bytes cannot be kept aside: File exists; "
                  "removing old copies (" +
                  image + ".damaged to " + image +
                  ".damaged.99) lets the next start keep one; settings will not be kept");
    EXPECT_TRUE(File() == std::vector<std::uint8_t>{0x5A}) << "the cut image was written";
    // Which is so: one copy less, and the next start keeps one.
    std::filesystem::remove(image + ".damaged.50");
    APP_MAIN_InitApplication();
    APP_EEPROM_CloseImage();
    // (a byte of another image: its identity page fails as well, said after it)
    EXPECT_THAT(APP_MAIN_GetMemoryErrorText(),
                ::testing::StartsWith("Memory error: parameter image " + image +
                                      " is damaged (1 of "
                                      "65536 bytes); its bytes are kept in " +
                                      image + ".damaged.50;"));
}

// A short image on a full disk: its copy could be kept (an empty or short file needs no room) but
// the image cannot be extended. Nothing was written over its bytes, so the copy goes again: start
// after start leaves no more copies, the image stays as it was, and the line says that no copy
// was kept and why the image cannot be used.
TEST_F(AppMainDamage, AShortImageOnAFullDiskLeavesNoCopyAndSaysSo) {
    const std::string image = ImagePath().string();
    for (const std::vector<std::uint8_t>& cut :
         {std::vector<std::uint8_t>{}, std::vector<std::uint8_t>{0x5A, 0x5B}}) {
        SCOPED_TRACE(cut.size());
        WriteImage(cut);
        for (int start = 0; start < 2; ++start) {
            {
                test_support::FileSizeLimit full(1024);
                APP_MAIN_InitApplication();
            }
            APP_EEPROM_CloseImage();
            EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kImageUnusable);
            EXPECT_EQ(APP_MAIN_GetMemoryErrorText(),
                      "Memory error: parameter image " + image + " is damaged (" +
                          std::to_string(cut.size()) +
                          " of 65536 bytes) and cannot be extended: File too large; no copy of its "
                          "bytes was kept (the file still holds them); settings will not be kept");
            EXPECT_TRUE(File() == cut) << "the image was changed";
            EXPECT_FALSE(std::filesystem::exists(image + ".damaged")) << "a copy was left";
        }
    }
    // Room again: the next start keeps the copy and extends the image.
    APP_MAIN_InitApplication();
    APP_EEPROM_CloseImage();
    // (a byte of another image: its identity page fails as well, said after it)
    EXPECT_THAT(APP_MAIN_GetMemoryErrorText(),
                ::testing::StartsWith("Memory error: parameter image " + image +
                                      " is damaged (2 of "
                                      "65536 bytes); its bytes are kept in " +
                                      image + ".damaged;"));
}

// A first start on a full disk: the new image cannot be filled, so its staging file goes again
// (the next start would otherwise begin with a partial file) and the line names that file. With
// room again the next start makes the image.
TEST_F(AppMainDamage, AFirstStartOnAFullDiskLeavesNoStagingFileAndNamesIt) {
    const std::string image = ImagePath().string();
    std::filesystem::remove(ImagePath());
    {
        test_support::FileSizeLimit full(1024);
        APP_MAIN_InitApplication();
    }
    APP_EEPROM_CloseImage();
    EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kImageUnusable);
    EXPECT_EQ(APP_MAIN_GetMemoryErrorText(),
              "Memory error: parameter image " + image + " cannot be created: staging file " +
                  image + ".new cannot be written: File too large; settings will not be kept");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(image + ".new")));
    EXPECT_FALSE(std::filesystem::exists(ImagePath()));

    APP_MAIN_InitApplication();
    APP_EEPROM_CloseImage();
    EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kNone);
    EXPECT_EQ(std::filesystem::file_size(ImagePath()), 65536u);
}

// A path that cannot hold the image: the start-up says which file and why, that settings will not
// be kept, loads the memory error page, and never replaces what is there.
TEST_F(AppMainDamage, AnUnusableImagePathIsSaidAndLeftAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        const char* reason;
    };
    const Case kCases[] = {
        {"directory",
         [](const std::filesystem::path& path) {
             std::filesystem::create_directory(path);
             std::ofstream(path / "kept.txt") << "kept";
         },
         "is a directory"},
        {"FIFO", [](const std::filesystem::path& path) { ::mkfifo(path.c_str(), 0600); },
         "is not a regular file"},
        {"broken link",
         [](const std::filesystem::path& path) {
             std::filesystem::create_symlink(path.parent_path() / "elsewhere.bin", path);
         },
         "is a link to a file that does not exist"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(ImagePath());
        c.make(ImagePath());
        const auto type = std::filesystem::symlink_status(ImagePath()).type();
        g_pages_loaded.clear();
        APP_MAIN_InitApplication();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_INITIALISED);
        EXPECT_EQ(APP_MAIN_GetMemoryError(), AppMemoryError::kImageUnusable);
        EXPECT_EQ(APP_MAIN_GetMemoryErrorText(), "Memory error: parameter image " +
                                                     ImagePath().string() + " " + c.reason +
                                                     "; settings will not be kept");
        EXPECT_TRUE(MemoryErrorPageLoaded());
        EXPECT_EQ(std::filesystem::symlink_status(ImagePath()).type(), type);
        EXPECT_FALSE(std::filesystem::exists(folder_ / "elsewhere.bin"));
        if (type == std::filesystem::file_type::directory) {
            EXPECT_TRUE(std::filesystem::exists(ImagePath() / "kept.txt"));
        }
    }
}

// A stop between a commit's two bank writes (the program ended by a signal or killed there):
// both banks are good and hold different rounds. Bank A, which every commit writes whole first,
// holds the newer one: the start loads it and copies it into bank B.
TEST_F(AppMainDamage, AStopBetweenACommitsBanksLoadsTheNewerBankA) {
    const std::vector<std::uint8_t> older = MakeReference();
    APP_MAIN_InitApplication();
    Set<std::uint32_t>(kParamBrightness, kReferenceBrightness + 2);
    Commit();
    APP_EEPROM_CloseImage();
    const std::vector<std::uint8_t> newer = File();
    ASSERT_TRUE(BanksGoodAndEqual(older));
    ASSERT_TRUE(BanksGoodAndEqual(newer));
    ASSERT_FALSE(newer == older);
    std::vector<std::uint8_t> stopped = newer;
    std::copy(older.begin() + confdata_test::kBankB, older.begin() + 2 * confdata_test::kBankB,
              stopped.begin() + confdata_test::kBankB);
    WriteImage(stopped);

    APP_MAIN_InitApplication();
    EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
    EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), kReferenceBrightness + 2);
    EXPECT_FALSE(MemoryErrorPageLoaded());
    APP_EEPROM_CloseImage();
    EXPECT_TRUE(File() == newer) << "bank B was not made the twin of bank A";
}

// Instances that share a folder keep their settings apart: each has an image of its own.
TEST_F(AppMainDamage, InstancesInOneFolderKeepTheirSettingsApart) {
    constexpr std::size_t kInstances = 3;
    for (std::size_t instance = 0; instance < kInstances; ++instance) {
        VT_WIN32_MAIN_SetInstance_i(instance, 2);
        APP_MAIN_InitApplication();
        Set<std::uint32_t>(kParamBrightness, static_cast<std::uint32_t>(10 + instance));
        Commit();
    }
    for (std::size_t instance = 0; instance < kInstances; ++instance) {
        SCOPED_TRACE("instance " + std::to_string(instance));
        VT_WIN32_MAIN_SetInstance_i(instance, 2);
        APP_MAIN_InitApplication();
        EXPECT_EQ(APP_CONFDATA_GetStartState(), APP_START_STATE_LOADED);
        EXPECT_EQ(Get<std::uint32_t>(kParamBrightness), 10 + instance);
        APP_EEPROM_CloseImage();
        EXPECT_TRUE(BanksGoodAndEqual(
            confdata_test::ReadFile(folder_ / APP_EEPROM_ImageFileName(instance))));
    }
    VT_WIN32_MAIN_SetInstance_i(0, 2);
    APP_EEPROM_SetInstance(0);
}

}  // namespace
