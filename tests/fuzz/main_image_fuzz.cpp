// Fuzz entry of the parameter store's start-up on MAIN.bin. The input damages a good image built
// once by a first start: byte 0 bit 0 asks to cut the file at the length given by bytes 1-2
// (times 2), then each further group of three bytes {offset high, offset low, value} XORs value
// into the image at offset times 2 (bytes 1-2 of each bank are reached through the page states'
// neighbourhood as well). The start-up's image steps then run: open, page states, identity check,
// bank verification, repair or the load of the good pages. Checks the store's promises: a short
// image's bytes are kept beside it, a bank that verified leaves both banks holding it, and nothing
// aborts or reads out of bounds.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app_confdata.h"
#include "app_eeprom.h"
#include "fuzz_folder.h"

namespace {

constexpr std::size_t kImageSize = 65536;

void Require(bool promise) {
    if (!promise) {
        std::abort();
    }
}

const std::string& Folder() {
    static const fuzz_support::FuzzFolder folder("main_image_fuzz_");
    static const std::string with_separator = folder.Path() + "/";
    return with_separator;
}

std::vector<std::uint8_t> ReadImage() {
    std::ifstream file(Folder() + APP_EEPROM_FILE_NAME, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A first start's image: page 0 with its identity, every page sealed in both banks, all 'F'.
std::vector<std::uint8_t> GoodImage() {
    APP_EEPROM_SetFolder(Folder().c_str());
    std::remove((Folder() + APP_EEPROM_FILE_NAME).c_str());
    Require(APP_EEPROM_OpenImage() != AppEepromOpenResult::kFailed);
    APP_CONFDATA_InitImage();
    Require(APP_CONFDATA_CheckIdentity() == 1);
    Require(APP_CONFDATA_WriteBank(APP_CONFDATA_BANK_A) == 1);
    Require(APP_CONFDATA_WriteBank(APP_CONFDATA_BANK_B) == 1);
    Require(APP_CONFDATA_MarkAllPagesValid() == 1);
    APP_EEPROM_CloseImage();
    std::vector<std::uint8_t> image = ReadImage();
    Require(image.size() == kImageSize);
    return image;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<std::uint8_t> good = GoodImage();
    std::vector<std::uint8_t> image = good;
    if (size >= 3 && (data[0] & 1) != 0) {
        image.resize(std::min<std::size_t>(kImageSize, 2u * (data[1] << 8 | data[2])));
    }
    for (std::size_t at = 3; at + 2 < size; at += 3) {
        const std::size_t offset = 2u * (data[at] << 8 | data[at + 1]) + (data[0] >> 1 & 1);
        if (offset < image.size()) {
            image[offset] ^= data[at + 2];
        }
    }
    const std::string path = Folder() + APP_EEPROM_FILE_NAME;
    fuzz_support::RemoveDamagedCopies(path);
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.data()),
                   static_cast<std::streamsize>(image.size()));
    }
    if (APP_EEPROM_OpenImage() == AppEepromOpenResult::kFailed) {
        return 0;
    }
    // A short image's bytes are kept beside it before it is extended.
    if (image.size() < kImageSize) {
        Require(fuzz_support::FileBytes(path + ".damaged") ==
                std::string(image.begin(), image.end()));
    }
    APP_CONFDATA_InitImage();
    const std::uint8_t identity = APP_CONFDATA_CheckIdentity();
    if (identity == 2) {
        Require(ReadImage() == image || image.size() < kImageSize);
        APP_CONFDATA_LoadGoodPages();
    } else if (APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_A) == 1 ||
               APP_CONFDATA_VerifyBank(APP_CONFDATA_BANK_B) == 1) {
        const std::vector<std::uint8_t> after = ReadImage();
        Require(after.size() == kImageSize &&
                std::equal(after.begin(), after.begin() + 0x6800, after.begin() + 0x6800));
    } else {
        std::uint32_t repaired = 0;
        APP_CONFDATA_RepairBanks(&repaired);
    }
    APP_EEPROM_CloseImage();
    return 0;
}
