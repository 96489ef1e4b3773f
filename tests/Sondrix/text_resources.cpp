/*
 * Holds one process-wide table of texts by id behind a single mutex. The tests set or clear
 * entries, and Corvane_FindTextResource hands C callers a pointer into the stored string together
 * with its size. Every access takes the same lock, so setting and looking up may happen on
 * different threads.
 */
#include "text_resources.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct Texts {
    std::mutex mutex;
    // Texts stay where they are until cleared, as a program's resources do.
    std::map<std::uint16_t, std::shared_ptr<const std::string>> by_id;
    std::vector<std::shared_ptr<const std::string>> retired;
};

Texts& TheTexts() {
    static Texts texts;
    return texts;
}

}  // namespace

namespace sondrix_test {

void SetTextResource(std::uint16_t id, std::string text) {
    Texts& texts = TheTexts();
    const std::lock_guard lock(texts.mutex);
    auto& slot = texts.by_id[id];
    if (slot != nullptr) {
        // The old text moves to retired instead of being freed, so a pointer handed out for it
        // earlier stays valid until ClearTextResources.
        texts.retired.push_back(slot);
    }
    slot = std::make_shared<const std::string>(std::move(text));
}

void ClearTextResources() {
    Texts& texts = TheTexts();
    const std::lock_guard lock(texts.mutex);
    texts.by_id.clear();
    texts.retired.clear();
}

}  // namespace sondrix_test

extern "C" const unsigned char* Corvane_FindTextResource(std::uint16_t id, std::size_t* size) {
    Texts& texts = TheTexts();
    const std::lock_guard lock(texts.mutex);
    const auto found = texts.by_id.find(id);
    // A null size gets nullptr even when the id is known.
    if (found == texts.by_id.end() || size == nullptr) {
        return nullptr;
    }
    *size = found->second->size();
    return reinterpret_cast<const unsigned char*>(found->second->data());
}
