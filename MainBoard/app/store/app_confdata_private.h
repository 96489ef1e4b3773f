// The parameter store's state and page codec, shared by its .cpp files and its tests.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "app_confdata.h"

namespace confdata {

using Page = std::array<std::uint8_t, APP_CONFDATA_PAGE_SIZE>;

// Everything the store keeps. The RAM image is read and written through LoadPage/StorePage and
// the byte helpers (relaxed atomics: the front end reads it without a lock); the rest belongs to
// the kernel tasks, which never run at the same time, and changes under the global critical
// section where a task switch in between would lose a change.
struct Store {
    std::uint8_t image[APP_CONFDATA_PAGE_COUNT][APP_CONFDATA_PAGE_SIZE];
    std::uint32_t dirty[APP_CONFDATA_PAGE_COUNT];         // 0 or 1
    std::uint8_t states[2][APP_CONFDATA_PAGE_COUNT];      // bank A, bank B: mirror of the image
    Page copy[APP_CONFDATA_PAGE_COUNT];                   // commit copy, checks computed
    std::uint8_t in_commit[APP_CONFDATA_PAGE_COUNT];      // pages of the current commit copy
    std::uint32_t copy_version[APP_CONFDATA_PAGE_COUNT];  // bumped when a direct store replaces
    std::uint32_t phase;                                  // 0 idle, 1 bank A, 2 bank B
    std::atomic<bool> closed;                    // set by the flush before a stop: no new commit
    std::atomic<std::uint32_t> commits_running;  // commits under way, on any task
};

Store& TheStore();

std::uint8_t LoadByte(std::uint32_t page, std::uint32_t offset);
void StoreByte(std::uint32_t page, std::uint32_t offset, std::uint8_t value);
void LoadPage(std::uint32_t page, Page& out);
void StorePage(std::uint32_t page, const Page& in);

// Page codec: the check over bytes 0-253 sits in bytes 254 (high) and 255 (low).
std::uint16_t ComputedCheck(const Page& page);
std::uint16_t StoredCheck(const Page& page);
void SealPage(Page& page);  // stores the computed check
inline bool CheckHolds(const Page& page) {
    return ComputedCheck(page) == StoredCheck(page);
}

// Bank addressing: index 0 for 'A', 1 for 'B', -1 for anything else.
int BankIndex(std::uint8_t bank);
std::uint32_t BlockOfPage(int bank_index, std::uint32_t page);
std::uint32_t StatesOffset(int bank_index);

// Drops an unfinished commit (start-up only): its pages are marked dirty again, the phase is 0.
void AbandonCommit();

}  // namespace confdata
