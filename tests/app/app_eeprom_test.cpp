// The parameter image file: creation, extension of a short image, errors of its accesses.
#include "app_eeprom.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "confdata_test_support.h"
#include "plat_random_file.h"

namespace {

// The folders of this run, removed when the tests are over.
class MadeFolders : public ::testing::Environment {
  public:
    void TearDown() override {
        for (const std::filesystem::path& folder : folders) {
            confdata_test::RemoveFolder(folder);
        }
    }
    std::vector<std::filesystem::path> folders;
};
MadeFolders* const g_made_folders =
    static_cast<MadeFolders*>(::testing::AddGlobalTestEnvironment(new MadeFolders));

std::filesystem::path FreshFolder(const std::string& name) {
    std::filesystem::path folder = confdata_test::UniqueFolder("eeprom_" + name);
    EXPECT_FALSE(folder.empty());
    g_made_folders->folders.push_back(folder);
    return folder;
}

TEST(AppConfdataEeprom, AccessesFailWithTheirErrorCodes) {
    APP_EEPROM_CloseImage();
    std::array<std::uint8_t, 256> block{};
    std::uint8_t error = 77;
    EXPECT_EQ(APP_EEPROM_WriteBlock(0, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NOT_READY);
    EXPECT_EQ(APP_EEPROM_ReadBlock(0, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NOT_READY);
    EXPECT_EQ(APP_EEPROM_Sync(nullptr), 0);  // a null error is allowed

    APP_EEPROM_SetFolder(FreshFolder("errors").c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    EXPECT_EQ(APP_EEPROM_ReadBlock(APP_EEPROM_LAST_BLOCK + 1, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_RANGE);
    std::array<std::uint8_t, 2> two{};
    EXPECT_EQ(APP_EEPROM_WriteBytes(APP_EEPROM_IMAGE_SIZE - 1, two, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_RANGE);

    error = 77;
    block.fill(0x5A);
    EXPECT_EQ(APP_EEPROM_WriteBlock(APP_EEPROM_LAST_BLOCK, block, &error), 1);
    EXPECT_EQ(error, 77);  // a successful write leaves the error alone
    std::array<std::uint8_t, 256> back{};
    EXPECT_EQ(APP_EEPROM_ReadBlock(APP_EEPROM_LAST_BLOCK, back, &error), 1);
    EXPECT_EQ(error, APP_EEPROM_ERROR_NONE);  // a successful read clears it
    EXPECT_EQ(back, block);

    APP_EEPROM_FailWritesAfter_i(1);
    EXPECT_EQ(APP_EEPROM_WriteBlock(3, block, &error), 1);
    EXPECT_EQ(APP_EEPROM_WriteBlock(3, block, &error), 0);
    EXPECT_EQ(error, APP_EEPROM_ERROR_IO);
    EXPECT_EQ(APP_EEPROM_Sync(&error), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    EXPECT_EQ(APP_EEPROM_Sync(&error), 1);
    APP_EEPROM_CloseImage();
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
}

// Writes that change nothing are left out, and so is a flush with nothing to flush; the first
// change after the open flushes first what an earlier program may have left unflushed.
TEST(AppConfdataEeprom, OnlyChangedBytesReachTheDisk) {
    struct Step {
        const char* name;
        std::uint8_t fill;  // content of block 5 written; 0: flush only
        std::uint64_t writes;
        std::uint64_t flushes;
    };
    constexpr Step kSteps[] = {
        {"the bytes the image holds", APP_EEPROM_FILL, 0, 0},
        {"nothing written", 0, 0, 0},
        {"first change: the earlier program's writes are flushed before it", 0x21, 1, 1},
        {"its flush", 0, 0, 1},
        {"the same bytes again", 0x21, 0, 0},
        {"nothing left to flush", 0, 0, 0},
        {"a second change", 0x22, 1, 0},
        {"its flush", 0, 0, 1},
    };
    const std::filesystem::path folder = FreshFolder("changed");
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kOpened);  // as a later start
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.name);
        const AppEepromDiskAccesses before = APP_EEPROM_GetDiskAccesses_i();
        std::array<std::uint8_t, 256> block{};
        block.fill(step.fill);
        ASSERT_EQ(
            step.fill != 0 ? APP_EEPROM_WriteBlock(5, block, nullptr) : APP_EEPROM_Sync(nullptr),
            1);
        const AppEepromDiskAccesses after = APP_EEPROM_GetDiskAccesses_i();
        EXPECT_EQ(after.writes - before.writes, step.writes);
        EXPECT_EQ(after.flushes - before.flushes, step.flushes);
        if (step.fill != 0) {
            std::array<std::uint8_t, 256> back{};
            ASSERT_EQ(APP_EEPROM_ReadBlock(5, back, nullptr), 1);
            EXPECT_EQ(back, block);
        }
    }
    // A write left out still counts for the failure back door, so the cut tests keep their steps.
    APP_EEPROM_FailWritesAfter_i(0);
    std::array<std::uint8_t, 256> same{};
    same.fill(0x22);
    EXPECT_EQ(APP_EEPROM_WriteBlock(5, same, nullptr), 0);
    EXPECT_EQ(APP_EEPROM_Sync(nullptr), 0);
    APP_EEPROM_FailWritesAfter_i(-1);
    APP_EEPROM_CloseImage();
}

TEST(AppConfdataEeprom, OpeningCreatesExtendsOrKeepsTheImage) {
    struct Case {
        const char* name;
        std::size_t existing;  // bytes of 0x11 in the file before opening; 0: no file
        AppEepromOpenResult result;
        std::size_t size_after;
    };
    constexpr Case kCases[] = {
        {"missing", 0, AppEepromOpenResult::kCreated, 65536},
        {"short", 1000, AppEepromOpenResult::kExtended, 65536},
        {"exact", 65536, AppEepromOpenResult::kOpened, 65536},
        {"long", 70000, AppEepromOpenResult::kOpened, 70000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::filesystem::path folder = FreshFolder(c.name);
        std::filesystem::path path = folder / "MAIN.bin";
        if (c.existing > 0) {
            std::ofstream(path, std::ios::binary) << std::string(c.existing, '\x11');
        }
        APP_EEPROM_SetFolder(folder.c_str());  // without a trailing separator
        EXPECT_EQ(APP_EEPROM_GetImagePath(), path.string());
        EXPECT_EQ(APP_EEPROM_OpenImage(), c.result);
        EXPECT_TRUE(APP_EEPROM_IsImageReady());
        std::vector<std::uint8_t> bytes = confdata_test::ReadFile(path);
        ASSERT_EQ(bytes.size(), c.size_after);
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            ASSERT_EQ(bytes[i], i < c.existing ? 0x11 : 0xFF) << "byte " << i;
        }
    }
    APP_EEPROM_SetFolder((FreshFolder("no_folder") / "absent").c_str());
    EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kFailed);
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
}

TEST(AppConfdataEeprom, ShortReadIsAFailedRead) {
    std::filesystem::path folder = FreshFolder("truncated");
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    std::filesystem::resize_file(folder / "MAIN.bin", 300);  // damaged from outside meanwhile
    std::array<std::uint8_t, 256> block{};
    std::uint8_t error = 0;
    EXPECT_EQ(APP_EEPROM_ReadBlock(0, block, &error), 1);
    EXPECT_EQ(APP_EEPROM_ReadBlock(1, block, &error), 0);  // bytes 128-383: only 172 there
    EXPECT_EQ(error, APP_EEPROM_ERROR_IO);
    APP_EEPROM_CloseImage();
}

// Instance 0 keeps the name images have always had; the others get one each, named like their
// device files, so instances in one folder never share an image.
TEST(AppConfdataEeprom, EveryInstanceOpensAnImageOfItsOwn) {
    struct Case {
        std::size_t instance;
        const char* name;
    };
    constexpr Case kCases[] = {
        {0, "MAIN.bin"}, {1, "MAIN_001.bin"}, {2, "MAIN_002.bin"}, {9, "MAIN_009.bin"}};
    const std::filesystem::path folder = FreshFolder("instances");
    APP_EEPROM_SetFolder(folder.c_str());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(APP_EEPROM_ImageFileName(c.instance), c.name);
        APP_EEPROM_SetInstance(c.instance);
        EXPECT_EQ(APP_EEPROM_GetImagePath(), (folder / c.name).string());
        ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
        std::array<std::uint8_t, 256> block;
        block.fill(static_cast<std::uint8_t>(c.instance));
        ASSERT_EQ(APP_EEPROM_WriteBlock(0, block, nullptr), 1);
    }
    APP_EEPROM_CloseImage();
    APP_EEPROM_SetInstance(0);
    for (const Case& c : kCases) {
        EXPECT_EQ(confdata_test::ReadFile(folder / c.name)[0], c.instance) << c.name;
    }
}

// A staged first image has no name until it is published whole: before that the folder holds no
// image at all (what a cut start leaves), afterwards exactly the bytes written, flushes included.
// A staging file left by a cut start is taken over and filled anew; an existing image is opened as
// it stands and nothing is staged.
TEST(AppConfdataEeprom, AStagedImageAppearsWholeWhenPublished) {
    const std::filesystem::path folder = FreshFolder("staged");
    const std::filesystem::path image = folder / "MAIN.bin";
    const std::filesystem::path staging = folder / "MAIN.bin.new";
    std::ofstream(staging, std::ios::binary) << std::string(70000, '\x22');  // left by a cut
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImageStaged(), AppEepromOpenResult::kCreated);
    EXPECT_TRUE(APP_EEPROM_IsImageStaged());
    std::array<std::uint8_t, APP_EEPROM_TRANSFER_SIZE> block;
    block.fill(0x5A);
    ASSERT_EQ(APP_EEPROM_WriteBlock(3, block, nullptr), 1);
    ASSERT_EQ(APP_EEPROM_Sync(nullptr), 1);
    EXPECT_FALSE(std::filesystem::exists(image)) << "a staged image has a name before publication";

    ASSERT_EQ(APP_EEPROM_PublishImage(), 1);
    EXPECT_FALSE(APP_EEPROM_IsImageStaged());
    EXPECT_FALSE(std::filesystem::exists(staging));
    std::vector<std::uint8_t> expected(65536, 0xFF);  // nothing of the longer leftover stays
    std::fill(expected.begin() + 3 * 128, expected.begin() + 3 * 128 + 256, 0x5A);
    EXPECT_TRUE(confdata_test::ReadFile(image) == expected);

    // Published: later writes go to the image under its name; a second publication does nothing.
    block.fill(0x6B);
    ASSERT_EQ(APP_EEPROM_WriteBlock(0, block, nullptr), 1);
    EXPECT_EQ(APP_EEPROM_PublishImage(), 1);
    EXPECT_EQ(confdata_test::ReadFile(image)[0], 0x6B);
    plat::RandomAccessFile other;
    ASSERT_TRUE(other.Open(image.string()));
    EXPECT_FALSE(other.TryLockExclusive()) << "the published image is not locked";
    other.Close();

    EXPECT_EQ(APP_EEPROM_OpenImageStaged(), AppEepromOpenResult::kOpened);
    EXPECT_FALSE(APP_EEPROM_IsImageStaged());
    APP_EEPROM_CloseImage();
}

// Two programs starting in one empty folder: the second finds the staging file held and is
// refused; neither an image nor a change to the staging file comes of it.
TEST(AppConfdataEeprom, AStagingFileInUseIsRefused) {
    const std::filesystem::path folder = FreshFolder("staging_locked");
    const std::filesystem::path staging = folder / "MAIN.bin.new";
    std::ofstream(staging, std::ios::binary) << std::string(100, '\x33');
    plat::RandomAccessFile holder;
    ASSERT_TRUE(holder.Open(staging.string()));
    ASSERT_TRUE(holder.TryLockExclusive());
    APP_EEPROM_SetFolder(folder.c_str());
    EXPECT_EQ(APP_EEPROM_OpenImageStaged(), AppEepromOpenResult::kLocked);
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
    EXPECT_FALSE(APP_EEPROM_IsImageStaged());
    EXPECT_EQ(APP_EEPROM_GetOpenFailure(), "is in use by another program");
    EXPECT_FALSE(std::filesystem::exists(folder / "MAIN.bin"));
    EXPECT_TRUE(confdata_test::ReadFile(staging) == std::vector<std::uint8_t>(100, 0x33));
}

// A link planted under the staging name (by another user of a shared folder, say) is never
// followed: the first start removes it and builds its image in a file of its own, the file the
// link pointed to keeps its bytes, and the published image is that file, not a link.
TEST(AppConfdataEeprom, AStagingNameThatHoldsALinkIsNeverFollowed) {
    const std::filesystem::path folder = FreshFolder("staging_link");
    const std::filesystem::path target = folder / "elsewhere.txt";
    const std::filesystem::path staging = folder / "MAIN.bin.new";
    std::ofstream(target, std::ios::binary) << "keep me";
    std::filesystem::create_symlink(target, staging);
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImageStaged(), AppEepromOpenResult::kCreated);
    ASSERT_EQ(APP_EEPROM_PublishImage(), 1);
    APP_EEPROM_CloseImage();
    const std::vector<std::uint8_t> kept = confdata_test::ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(folder / "MAIN.bin"));
    EXPECT_TRUE(confdata_test::ReadFile(folder / "MAIN.bin") ==
                std::vector<std::uint8_t>(65536, 0xFF));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(staging)));
}

// Another start that creates the image at the step of this start's open where it acts on a name
// it found free (APP_EEPROM_SetOpenStepHook_i): what it does there, once, to the image's path.
struct Interloper {
    AppEepromOpenStep step = AppEepromOpenStep::kNoImage;
    void (*act)(const std::filesystem::path& image) = nullptr;
    bool done = false;
    plat::RandomAccessFile holder;  // the image of a start that holds it
};
Interloper g_interloper;

void InterloperStep(AppEepromOpenStep step) {
    if (!g_interloper.done && step == g_interloper.step) {
        g_interloper.done = true;
        g_interloper.act(APP_EEPROM_GetImagePath());
    }
}

// A whole image of 0x44 bytes, as another start publishes it.
void PutWholeImage(const std::filesystem::path& image) {
    const std::filesystem::path made = image.string() + ".other";
    std::ofstream(made, std::ios::binary) << std::string(65536, '\x44');
    std::filesystem::rename(made, image);
}

void PublishHeldImage(const std::filesystem::path& image) {
    PutWholeImage(image);
    ASSERT_TRUE(g_interloper.holder.Open(image.string()));
    ASSERT_TRUE(g_interloper.holder.TryLockExclusive());
}

// ... and the staging name holds a folder: this start cannot stage.
void PublishHeldImageBlockingTheStaging(const std::filesystem::path& image) {
    const std::filesystem::path staging = image.string() + ".new";
    std::filesystem::create_directory(staging);
    std::ofstream(staging / "kept.txt") << "kept";
    PublishHeldImage(image);
}

void PutLinkToNowhere(const std::filesystem::path& image) {
    std::filesystem::create_symlink(image.parent_path() / "gone.bin", image);
}

// Two starts in one folder: this one finds no image, and the other creates one before this one
// acts on that. Whatever step it had reached, this start opens the image as it then stands: one
// that the other holds is refused as in use (never "cannot be read and written: No such file or
// directory", never a start without settings), one copied in by hand is opened, a link to nowhere
// is said as such. The other's image keeps its bytes and no staging file of this start stays.
TEST(AppConfdataEeprom, AnImageCreatedWhileAStartFindsNoneIsOpenedAsItThenStands) {
    struct Case {
        const char* name;
        bool staged;
        AppEepromOpenStep step;
        void (*act)(const std::filesystem::path& image);
        AppEepromOpenResult result;
        const char* failure;
    };
    constexpr const char* kInUse = "is in use by another program";
    const Case kCases[] = {
        {"staged, held, once the open found none", true, AppEepromOpenStep::kNoImage,
         PublishHeldImage, AppEepromOpenResult::kLocked, kInUse},
        {"staged, held, once the staging file is made", true, AppEepromOpenStep::kStaged,
         PublishHeldImage, AppEepromOpenResult::kLocked, kInUse},
        {"staged, held, and the staging name cannot hold a file", true,
         AppEepromOpenStep::kCreating, PublishHeldImageBlockingTheStaging,
         AppEepromOpenResult::kLocked, kInUse},
        {"staged, copied in by hand, once the open found none", true, AppEepromOpenStep::kNoImage,
         PutWholeImage, AppEepromOpenResult::kOpened, ""},
        {"staged, a link to nowhere, once the open found none", true, AppEepromOpenStep::kNoImage,
         PutLinkToNowhere, AppEepromOpenResult::kFailed, "is a link to a file that does not exist"},
        {"in place, held, once the open found none", false, AppEepromOpenStep::kNoImage,
         PublishHeldImage, AppEepromOpenResult::kLocked, kInUse},
        {"in place, held, just before the creation", false, AppEepromOpenStep::kCreating,
         PublishHeldImage, AppEepromOpenResult::kLocked, kInUse},
    };
    APP_EEPROM_SetOpenStepHook_i(InterloperStep);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = FreshFolder("meanwhile");
        const std::filesystem::path image = folder / "MAIN.bin";
        APP_EEPROM_SetFolder(folder.c_str());
        g_interloper.step = c.step;
        g_interloper.act = c.act;
        g_interloper.done = false;
        EXPECT_EQ(c.staged ? APP_EEPROM_OpenImageStaged() : APP_EEPROM_OpenImage(), c.result);
        EXPECT_TRUE(g_interloper.done) << "the step was never reached";
        EXPECT_EQ(APP_EEPROM_GetOpenFailure(), c.failure);
        EXPECT_FALSE(APP_EEPROM_IsImageStaged());
        if (c.result == AppEepromOpenResult::kOpened) {
            std::array<std::uint8_t, APP_EEPROM_TRANSFER_SIZE> block{};
            EXPECT_EQ(APP_EEPROM_ReadBlock(0, block, nullptr), 1);
            EXPECT_EQ(block[0], 0x44);
        } else {
            EXPECT_FALSE(APP_EEPROM_IsImageReady());
        }
        APP_EEPROM_CloseImage();
        g_interloper.holder.Close();
        if (c.act != PutLinkToNowhere) {
            EXPECT_TRUE(confdata_test::ReadFile(image) == std::vector<std::uint8_t>(65536, 0x44));
        }
        EXPECT_FALSE(std::filesystem::is_regular_file(
            std::filesystem::symlink_status(image.string() + ".new")));
    }
    APP_EEPROM_SetOpenStepHook_i(nullptr);
}

// A second program on an image in use is refused before it reads or writes anything; once the
// holder lets go, the image opens again.
TEST(AppConfdataEeprom, AnImageInUseIsRefusedAndLeftUntouched) {
    const std::filesystem::path folder = FreshFolder("locked");
    APP_EEPROM_SetFolder(folder.c_str());
    ASSERT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kCreated);
    EXPECT_EQ(APP_EEPROM_GetOpenFailure(), "");
    APP_EEPROM_CloseImage();
    confdata_test::PatchFile(folder / "MAIN.bin", 0, std::vector<std::uint8_t>(100, 0x33));
    std::filesystem::resize_file(folder / "MAIN.bin", 1000);  // short: an open would extend it
    const std::vector<std::uint8_t> before = confdata_test::ReadFile(folder / "MAIN.bin");

    plat::RandomAccessFile holder;  // another program: its own open file, its own lock
    ASSERT_TRUE(holder.Open((folder / "MAIN.bin").string()));
    ASSERT_TRUE(holder.TryLockExclusive());
    EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kLocked);
    EXPECT_FALSE(APP_EEPROM_IsImageReady());
    EXPECT_EQ(APP_EEPROM_GetOpenFailure(), "is in use by another program");
    EXPECT_TRUE(confdata_test::ReadFile(folder / "MAIN.bin") == before);

    holder.Close();
    EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kExtended);
    EXPECT_EQ(APP_EEPROM_GetOpenFailure(), "");
    plat::RandomAccessFile second;
    ASSERT_TRUE(second.Open((folder / "MAIN.bin").string()));
    EXPECT_FALSE(second.TryLockExclusive()) << "the open image is not locked";
    APP_EEPROM_CloseImage();
}

// A path that cannot hold the image is refused with its reason and never replaced.
TEST(AppConfdataEeprom, AnUnusablePathIsRefusedWithItsReason) {
    struct Case {
        const char* name;
        void (*make)(const std::filesystem::path& image);
        const char* failure;
    };
    const Case kCases[] = {
        {"directory",
         [](const std::filesystem::path& image) {
             std::filesystem::create_directory(image);
             std::ofstream(image / "inside.txt") << "kept";
         },
         "is a directory"},
        {"FIFO",
         [](const std::filesystem::path& image) { ASSERT_EQ(::mkfifo(image.c_str(), 0600), 0); },
         "is not a regular file"},
        {"broken link",
         [](const std::filesystem::path& image) {
             std::filesystem::create_symlink(image.parent_path() / "gone.bin", image);
         },
         "is a link to a file that does not exist"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = FreshFolder("unusable");
        const std::filesystem::path image = folder / "MAIN.bin";
        c.make(image);
        const auto type = std::filesystem::symlink_status(image).type();
        APP_EEPROM_SetFolder(folder.c_str());
        EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kFailed);
        EXPECT_FALSE(APP_EEPROM_IsImageReady());
        EXPECT_EQ(APP_EEPROM_GetOpenFailure(), c.failure);
        EXPECT_EQ(std::filesystem::symlink_status(image).type(), type) << "the path was replaced";
        EXPECT_FALSE(std::filesystem::exists(folder / "gone.bin"));
    }
}

// Root may read and write any file, so the permission case needs an ordinary user.
TEST(AppConfdataEeprom, AnImageWithoutPermissionIsRefusedAndKept) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "runs as root, whom file permissions do not stop";
    }
    const std::filesystem::path folder = FreshFolder("permission");
    const std::filesystem::path image = folder / "MAIN.bin";
    std::ofstream(image, std::ios::binary) << std::string(65536, '\x22');
    std::filesystem::permissions(image, std::filesystem::perms::owner_write);
    APP_EEPROM_SetFolder(folder.c_str());
    EXPECT_EQ(APP_EEPROM_OpenImage(), AppEepromOpenResult::kFailed);
    EXPECT_EQ(APP_EEPROM_GetOpenFailure(), "cannot be read and written: Permission denied");
    std::filesystem::permissions(image, std::filesystem::perms::owner_read);
    EXPECT_EQ(confdata_test::ReadFile(image), std::vector<std::uint8_t>(65536, 0x22));
}

}  // namespace
