/*
 * Supplies sensor texts either from a file on disk or from a lookup function exported by the host
 * executable, and wraps either source behind SlaveImageFile. DiskImage holds the path and a cached
 * copy of the file's text, and writes to the file before updating the cache. MemoryImage holds
 * only the copy. SLAVE_RES_LoadText maps a base file name to a resource id, then asks the host
 * function for that text, finding the function by symbol name on each call. SLAVE_RES_OpenImage
 * keeps at most SLAVE_TEXT_SIZE bytes of the host's text.
 */
#include "slave_res.h"

#include <algorithm>
#include <fstream>

#include "plat_dynlib.h"
#include "plat_file.h"
#include "sensor_image_names.h"

namespace {

class DiskImage final : public SlaveImageFile {
  public:
    DiskImage(std::string path, std::string text)
        : path_(std::move(path)), text_(std::move(text)) {}
    const std::string& Text() const override { return text_; }
    bool Replace(std::string_view text) override {
        // The cached text changes only after the file write succeeds, so Text() still matches the
        // file when the write fails.
        if (!plat::ReplaceFileContents(path_, reinterpret_cast<const std::uint8_t*>(text.data()),
                                       text.size())) {
            return false;
        }
        text_.assign(text);
        return true;
    }

  private:
    std::string path_;
    std::string text_;
};

class MemoryImage final : public SlaveImageFile {
  public:
    explicit MemoryImage(std::string text) : text_(std::move(text)) {}
    const std::string& Text() const override { return text_; }
    bool Replace(std::string_view text) override {
        text_.assign(text);
        return true;
    }

  private:
    std::string text_;
};

}  // namespace

std::string_view SLAVE_RES_BaseName(std::string_view path) {
    // Example: "a/b\\c.txt" gives "c.txt".
    const std::size_t separator = path.find_last_of("\\/");
    return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

std::span<const std::uint8_t> SLAVE_RES_LoadText(std::string_view file_name) {
    const std::uint16_t id = SENSOR_IMAGE_ResourceId(SLAVE_RES_BaseName(file_name));
    if (id == 0) {
        return {};
    }
    const auto find =
        reinterpret_cast<CorvaneFindTextResourceFn>(plat::FindProgramSymbol(SLAVE_RES_FIND_TEXT));
    if (find == nullptr) {
        return {};
    }
    std::size_t size = 0;
    const unsigned char* text = find(id, &size);
    if (text == nullptr || size == 0) {
        return {};
    }
    return {text, size};
}

bool SLAVE_RES_ReadFileText(const std::string& path, std::string* text) {
    std::ifstream file(path, std::ios::binary | std::ios::in);
    if (!file) {
        return false;
    }
    // The buffer is sized to the limit first and cut back to gcount afterwards, so a shorter file
    // still reads: reaching end of file sets eof and fail, but not bad.
    text->assign(SLAVE_TEXT_SIZE, '\0');
    file.read(text->data(), static_cast<std::streamsize>(text->size()));
    if (file.bad()) {
        return false;
    }
    text->resize(static_cast<std::size_t>(file.gcount()));
    return true;
}

std::unique_ptr<SlaveImageFile> SLAVE_RES_OpenDiskImage(const std::string& path) {
    // Opened for writing too, as the image is saved back into it; nothing is written here.
    std::string text;
    // Opening with in|out does not truncate the file and fails when the file does not exist, so no
    // new file is ever created here.
    if (!std::ofstream(path, std::ios::binary | std::ios::in | std::ios::out) ||
        !SLAVE_RES_ReadFileText(path, &text)) {
        return nullptr;
    }
    return std::make_unique<DiskImage>(path, std::move(text));
}

std::unique_ptr<SlaveImageFile> SLAVE_RES_OpenImage(std::string_view file_name) {
    const std::span<const std::uint8_t> text = SLAVE_RES_LoadText(file_name);
    if (text.empty()) {
        return nullptr;
    }
    const std::size_t size = std::min(text.size(), SLAVE_TEXT_SIZE);
    return std::make_unique<MemoryImage>(std::string(text.begin(), text.begin() + size));
}
