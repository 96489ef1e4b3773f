// Reset -> kill -> reload: a program that resets "Configuration Data", "Analog Outputs Cal" and
// "Password" in one step and commits is killed with SIGKILL at random moments; after every kill
// the store that loads holds either the whole old settings or the whole reset, never a mix.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "confdata_test_support.h"
#include "plat_process.h"

namespace {

// The fixture keeps the store in a file. LoadedPages reads that file the way a start does,
// WriteFile puts a saved image back, and Child spawns the reset program with its output sent to a
// text file that the test polls while the program runs.
class ResetKill : public confdata_test::StoreOnFile {
  protected:
    // The pages a start loads from the file (the first bank that verifies).
    std::vector<std::uint8_t> LoadedPages() {
        // An empty result means that no store loads. It is returned when the image does not open,
        // when init fails, or when neither bank A nor bank B verifies.
        std::vector<std::uint8_t> pages;
        if (APP_EEPROM_OpenImage() != AppEepromOpenResult::kOpened ||
            APP_CONFDATA_InitImage() != 1 ||
            (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 0 &&
             APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 0)) {
            // The image is closed on this path as well, so the child or the next call can open the
            // file again.
            APP_EEPROM_CloseImage();
            return pages;
        }
        // Every page is appended in order, so two loads compare equal only if each page matches
        // byte for byte; that is what tells the old store, the reset store and a mix apart.
        for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
            std::uint8_t copy[APP_CONFDATA_PAGE_SIZE];
            APP_CONFDATA_CopyPage_i(page, copy);
            pages.insert(pages.end(), copy, copy + sizeof copy);
        }
        APP_EEPROM_CloseImage();
        return pages;
    }
    void WriteFile(const std::vector<std::uint8_t>& bytes) const {
        // Truncating makes each run start from exactly the old bytes, whatever the killed run
        // before it left in the file.
        std::ofstream file(ImagePath(), std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    std::string Output(const std::filesystem::path& path) const {
        std::ifstream file(path);
        return std::string{std::istreambuf_iterator<char>(file), {}};
    }
    // The whole output file is re-read every millisecond until the text shows or the limit passes.
    // A timeout returns false and leaves the verdict to the caller.
    bool WaitForText(const std::filesystem::path& output, const std::string& text,
                     std::chrono::milliseconds limit) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (Output(output).find(text) != std::string::npos) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // The child's arguments are its own path, the store folder with a trailing slash, and the
    // delay string.
    plat::SpawnResult Child(const char* delay, const std::filesystem::path& output) const {
        return plat::Spawn(RESET_KILL_CHILD_PATH,
                           {RESET_KILL_CHILD_PATH, folder_.string() + "/", delay}, false,
                           output.string());
    }
};

constexpr int kRuns = 60;
// The child's delay argument cycles by run % 3: run 0 gets "0", run 1 gets "300", run 2 gets
// "1500", and run 3 gets "0" again.
constexpr const char* kWriteDelays[] = {"0", "300", "1500"};

TEST_F(ResetKill, AKilledResetLeavesTheOldOrTheResetStoreNeverAMix) {
    // Settings, output calibrations and users all off their factory values.
    ASSERT_EQ(Set<std::uint32_t>(333, APP_CONFDATA_ELEMENT_SINGLE, 20), 1);
    ASSERT_EQ(Set<std::uint8_t>(298, 1, 2), 1);
    for (std::uint32_t id = 46; id <= 61; ++id) {
        ASSERT_EQ(Set<float>(id, 0, 1.5f), 1);
    }
    // The image is committed and then closed, so old_file holds the committed bytes and
    // LoadedPages can reopen the file.
    CommitEveryPage();
    APP_EEPROM_CloseImage();
    const std::vector<std::uint8_t> old_file = File();
    const std::vector<std::uint8_t> old_pages = LoadedPages();
    ASSERT_FALSE(old_pages.empty());

    // The reset without a kill.
    const std::filesystem::path whole = folder_ / "whole.txt";
    // This unkilled reset gives new_pages, the second reference that every killed run is compared
    // against.
    plat::SpawnResult child = Child("0", whole);
    ASSERT_TRUE(child.started);
    ASSERT_TRUE(plat::WaitForChild(child, 60000));
    ASSERT_NE(Output(whole).find("committed 3"), std::string::npos) << Output(whole);
    const std::vector<std::uint8_t> new_pages = LoadedPages();
    ASSERT_FALSE(new_pages.empty());
    // If the reset left the loaded pages unchanged, old and reset could not be told apart and no
    // run could show a mix.
    ASSERT_NE(new_pages, old_pages) << "the reset changed nothing";

    // The fixed seed makes the sleep before each kill repeat from one test run to the next.
    std::mt19937 random(20261215);  // fixed: a failure can be run again
    int olds = 0;
    int news = 0;
    for (int run = 0; run < kRuns; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        WriteFile(old_file);
        const std::filesystem::path output = folder_ / ("run" + std::to_string(run) + ".txt");
        child = Child(kWriteDelays[run % 3], output);
        ASSERT_TRUE(child.started);
        if (run % 2 == 1) {  // odd runs die inside the reset's commit, even ones anywhere
            EXPECT_TRUE(WaitForText(output, "ready", std::chrono::seconds(20)));
        }
        // The kill lands 0 to 60000 microseconds, that is up to 60 ms, after the spawn or after
        // "ready".
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 60000)(random)));
        plat::SendSignal(child.pid, plat::ChildSignal::kKill);
        ASSERT_TRUE(plat::WaitForChild(child, 10000));
        // If "no " appears anywhere in the child's output, the run fails.
        EXPECT_EQ(Output(output).find("no "), std::string::npos) << Output(output);

        const std::vector<std::uint8_t> pages = LoadedPages();
        ASSERT_FALSE(pages.empty()) << "no bank verifies";
        // Both flags cannot be true at once, because new_pages was asserted to differ from
        // old_pages.
        const bool old_store = pages == old_pages;
        const bool new_store = pages == new_pages;
        EXPECT_TRUE(old_store || new_store) << "a store mixed between the old and the reset";
        olds += old_store ? 1 : 0;
        news += new_store ? 1 : 0;
    }
    RecordProperty("old", olds);
    RecordProperty("reset", news);
    // These two checks require the kills to have left at least one old store and at least one
    // reset store across the 60 runs.
    EXPECT_GE(olds, 1);
    EXPECT_GE(news, 1);
}

}  // namespace
