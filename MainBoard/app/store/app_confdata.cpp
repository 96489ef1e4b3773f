/*
 * Keeps the parameter store's RAM image in g_store and gives access to it: ids become a page and
 * byte offset through ParamDescriptorTable, values are range- or text-checked on their way in and
 * out, and defaults are written from the descriptor rows. Set paths mark pages dirty in g_store,
 * which the commit side reaches through TheStore and the confdata helpers defined here (byte
 * access, page checks, bank and block arithmetic, AbandonCommit). The start-up calls need an
 * order: APP_CONFDATA_InitImage first, since APP_CONFDATA_CheckIdentity judges page 0 by the bank
 * states it loads, and APP_CONFDATA_UpgradeLayout once the pages are in RAM.
 * APP_CONFDATA_StorePageDirect writes one page to both banks outside a commit and uses the global
 * critical section to stay in step with a commit under way.
 */
#include "app_confdata.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>

#include "app_confdata_private.h"
#include "app_crc.h"
#include "app_eeprom.h"
#include "vt_win32_section.h"

// Values are stored as the callers hold them in memory; the image has always held them
// little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

// Bytes 32..126 count as printable, both for CheckParam's text test and for GetParam's text
// repair.
constexpr std::uint8_t kPrintableFirst = 32;
constexpr std::uint8_t kPrintableLast = 126;
constexpr char kMainboardIdDefault[] = "0000000000000001";  // parameter 6: fifteen zeros, a one
constexpr char kParam10Default[] = "A   ";
// Ids used by RepairIdentityTexts that have no name of their own in the header.
constexpr std::uint32_t kParamMainboardNumber = 7;
constexpr std::uint32_t kParam10 = 10;

// The one store instance: image, dirty and commit flags, bank states, commit copy and phase,
// shared with the commit side through confdata::TheStore.
confdata::Store g_store;
// Cleared by InitImage; set here again when a direct store fails or the layout changes.
std::atomic<std::uint32_t> g_settings_dirty{0};
std::atomic<std::uint8_t> g_start_state{APP_START_STATE_STARTING};

// How a value compares with a descriptor's range; kBelow also covers a float NaN.
enum class Verdict { kInside, kBelow, kAbove };

const ParamDescriptor* LocateForAccess(std::uint32_t id, std::uint32_t element, const void* value,
                                       std::size_t size, std::uint8_t* page, std::uint8_t* offset);
Verdict JudgeRange(const ParamDescriptor& row, const std::uint8_t* bytes);
void HandBackBound(const ParamDescriptor& row, Verdict verdict, std::uint8_t* bytes);
std::uint8_t ValidateText(const ParamDescriptor& row, std::uint8_t* bytes);
bool IsPrintable(std::uint8_t byte);
void WriteDefaultElements(const ParamDescriptor& row, std::uint32_t page);
bool ReadPage0(std::uint32_t block, confdata::Page& page);
bool IsBlankPage(bool read, const confdata::Page& page);
void RepairIdentityTexts();

}  // namespace

// ---- Descriptor lookup ------------------------------------------------------------------------

const ParamDescriptor* APP_CONFDATA_GetDescriptor(std::uint32_t id) {
    // Rows are indexed by id, so the table must hold the row of id n at index n.
    return id < APP_CONFDATA_PARAM_COUNT ? &ParamDescriptorTable[id] : nullptr;
}

std::uint8_t APP_CONFDATA_LocateElement(std::uint32_t id, std::uint32_t element, std::uint8_t* page,
                                        std::uint8_t* offset) {
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
    // 255 addresses element 0, so a single-valued parameter accepts either 0 or 255.
    std::uint32_t e = element == APP_CONFDATA_ELEMENT_SINGLE ? 0 : element;
    // Nothing is written to page or offset when the element is refused.
    if (row == nullptr || page == nullptr || offset == nullptr || e >= row->element_count) {
        return 0;
    }
    // Three layouts: record_size 0 steps by element_size on one page; records_per_page 0 steps by
    // record_size on one page; otherwise records wrap onto following pages. Example: offset 10,
    // record_size 12, 20 per page, element 45 lands on page + 2 at offset 10 + 5 x 12 = 70.
    std::uint32_t per_page = row->records_per_page;
    if (row->record_size == 0) {
        *page = row->page;
        *offset = static_cast<std::uint8_t>(row->offset + e * row->element_size);
    } else if (per_page == 0) {
        *page = row->page;
        *offset = static_cast<std::uint8_t>(row->offset + e * row->record_size);
    } else {
        *page = static_cast<std::uint8_t>(row->page + e / per_page);
        *offset = static_cast<std::uint8_t>(row->offset + (e % per_page) * row->record_size);
    }
    return 1;
}

// ---- Values -----------------------------------------------------------------------------------

std::uint8_t APP_CONFDATA_SetParam(std::uint32_t id, std::uint32_t element, void* value,
                                   std::size_t size) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    // Id, element, buffer and size are checked before anything is touched; a refusal leaves the
    // caller's buffer as it was.
    const ParamDescriptor* row = LocateForAccess(id, element, value, size, &page, &offset);
    if (row == nullptr) {
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(value);
    // Only range-checked parameters are judged here; text parameters are stored as given and
    // repaired only in the copies GetParam hands out.
    if (row->check_kind == ParamCheckKind::kRange) {
        Verdict verdict = JudgeRange(*row, bytes);
        if (verdict != Verdict::kInside) {
            // The caller's buffer receives the bound that was crossed; the store and its dirty
            // flags stay unchanged.
            HandBackBound(*row, verdict, bytes);
            return 0;
        }
    }
    // Bytes go in one at a time, so a concurrent GetParam may see part of the new value.
    for (std::uint32_t i = 0; i < row->element_size; ++i) {
        confdata::StoreByte(page, offset + i, bytes[i]);
    }
    g_store.dirty[page] = 1;  // after the bytes: a commit copy taken in between keeps it dirty
    return 1;
}

std::uint8_t APP_CONFDATA_CheckParam(std::uint32_t id, std::uint32_t element, const void* value,
                                     std::size_t size) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    const ParamDescriptor* row = LocateForAccess(id, element, value, size, &page, &offset);
    if (row == nullptr) {
        return 0;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(value);
    switch (row->check_kind) {
        case ParamCheckKind::kRange:
            return JudgeRange(*row, bytes) == Verdict::kInside ? 1 : 0;
        case ParamCheckKind::kPrintable:
            // Zeros may appear anywhere and the last byte is not examined; unlike GetParam, a
            // first byte of 0 is accepted.
            for (std::uint32_t i = 0; i + 1 < row->element_size; ++i) {
                if (bytes[i] != 0 && !IsPrintable(bytes[i])) {
                    return 0;
                }
            }
            return 1;
        case ParamCheckKind::kNone:
            break;
    }
    return 1;
}

std::uint8_t APP_CONFDATA_GetParam(std::uint32_t id, std::uint32_t element, void* value,
                                   std::size_t size) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    const ParamDescriptor* row = LocateForAccess(id, element, value, size, &page, &offset);
    if (row == nullptr) {
        return 0;
    }
    auto* bytes = static_cast<std::uint8_t*>(value);
    for (std::uint32_t i = 0; i < row->element_size; ++i) {
        bytes[i] = confdata::LoadByte(page, offset + i);
    }
    // Validation works on the caller's copy only; a bad stored value stays in the image until it
    // is set again.
    switch (row->check_kind) {
        case ParamCheckKind::kRange: {
            Verdict verdict = JudgeRange(*row, bytes);
            // Called for kInside too, where it returns at once, so only an out-of-range copy is
            // rewritten.
            HandBackBound(*row, verdict, bytes);
            return verdict == Verdict::kInside ? 1 : 0;
        }
        case ParamCheckKind::kPrintable:
            return ValidateText(*row, bytes);
        case ParamCheckKind::kNone:
            break;
    }
    return 1;
}

std::uint8_t APP_CONFDATA_SetDefault(std::uint32_t page, std::uint32_t id) {
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
    // Only the parameter's own page is accepted, which lets UpgradeLayout pass each page together
    // with its ids.
    if (row == nullptr || page != row->page) {
        return 0;
    }
    // Function kinds return 1 even when no function is set; nothing is written then.
    if (row->default_kind == ParamDefaultKind::kFunction5 ||
        row->default_kind == ParamDefaultKind::kFunction6) {
        if (row->default_function != nullptr) {
            row->default_function(page, id);
        }
        return 1;
    }
    // The page is not marked dirty here; UpgradeLayout marks the pages it changes.
    WriteDefaultElements(*row, page);
    return 1;
}

std::uint8_t APP_CONFDATA_GetPageRowCount(std::uint32_t page) {
    std::uint8_t count = 0;
    // Every row is scanned, so a page's count does not depend on where its rows sit in the table.
    for (const ParamDescriptor& row : ParamDescriptorTable) {
        count = static_cast<std::uint8_t>(count + (row.page == page ? 1 : 0));
    }
    return count;
}

// ---- RAM image and start-up ---------------------------------------------------------------------

std::uint8_t APP_CONFDATA_InitImage() {
    // A zeroed page sealed once gives every RAM page a matching stored check before any bank is
    // read.
    confdata::Page zero{};
    confdata::SealPage(zero);
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        confdata::StorePage(page, zero);
        g_store.dirty[page] = 0;
        g_store.in_commit[page] = 0;
        g_store.copy_version[page] = 0;
    }
    g_store.phase = 0;
    g_store.closed = false;
    g_settings_dirty = 0;
    // States are set to 'F' first, so they stay 'F' when the image is not ready or its states
    // cannot be read (result 0 then).
    std::memset(g_store.states, APP_CONFDATA_PAGE_VALID, sizeof g_store.states);
    if (!APP_EEPROM_IsImageReady()) {
        return 1;
    }
    std::uint8_t states[2 * APP_CONFDATA_PAGE_COUNT];
    // One read of 2 x 104 bytes from 0xD000 covers both banks, since 0xD000 + 104 (0x68) is
    // 0xD068.
    if (APP_EEPROM_ReadBytes(APP_CONFDATA_BANK_A_STATES, states, nullptr) == 0) {
        return 0;
    }
    std::memcpy(g_store.states, states, sizeof states);  // bank B's follow bank A's in the image
    return 1;
}

std::uint8_t APP_CONFDATA_MarkPageDirty(std::uint32_t page) {
    if (page >= APP_CONFDATA_PAGE_COUNT) {
        return 0;
    }
    g_store.dirty[page] = 1;
    return 1;
}

std::uint8_t APP_CONFDATA_StorePageDirect(std::uint32_t page) {
    if (page >= APP_CONFDATA_PAGE_COUNT) {
        return 0;
    }
    confdata::Page sealed;
    {
        // The dirty flag, the RAM check bytes and any commit copy change together under the global
        // critical section.
        vantor::GlobalCriticalSection section;
        g_store.dirty[page] = 0;  // before the copy: a change made meanwhile marks it again
        confdata::LoadPage(page, sealed);
        confdata::SealPage(sealed);
        // Only the two check bytes go back to RAM; the rest of sealed was just loaded from it.
        confdata::StoreByte(page, APP_CONFDATA_CHECK_HIGH_BYTE, sealed[254]);
        confdata::StoreByte(page, APP_CONFDATA_CHECK_HIGH_BYTE + 1, sealed[255]);
        if (g_store.phase != 0 && g_store.in_commit[page] != 0) {
            g_store.copy[page] = sealed;  // the running commit must not write its older copy
            // copy_version counts these replacements of the page's commit copy.
            ++g_store.copy_version[page];
        }
    }
    // The disk writes run outside the critical section, both banks get the same sealed bytes and
    // page states are left alone; a failed bank A write skips bank B and the flush.
    bool stored = APP_EEPROM_WriteBlock(confdata::BlockOfPage(0, page), sealed, nullptr) != 0 &&
                  APP_EEPROM_WriteBlock(confdata::BlockOfPage(1, page), sealed, nullptr) != 0 &&
                  APP_EEPROM_Sync(nullptr) != 0;
    if (!stored) {
        // Re-marking under the section keeps it in step with a commit taking its copy;
        // SettingsDirty makes the next commit take the page.
        vantor::GlobalCriticalSection section;
        g_store.dirty[page] = 1;
        g_settings_dirty = 1;
    }
    return stored ? 1 : 0;
}

std::uint8_t APP_CONFDATA_MarkAllPagesValid() {
    // Dropping the commit first re-marks its pages dirty and resets the phase, so the next commit
    // takes them again from RAM.
    confdata::AbandonCommit();
    std::memset(g_store.states, APP_CONFDATA_PAGE_VALID, sizeof g_store.states);
    std::uint8_t states[2 * APP_CONFDATA_PAGE_COUNT];
    std::memset(states, APP_CONFDATA_PAGE_VALID, sizeof states);
    // The buffer is 2 x 104 bytes, so this single write at bank A's offset also fills bank B's
    // states.
    return APP_EEPROM_WriteBytes(APP_CONFDATA_BANK_A_STATES, states, nullptr) != 0 &&
                   APP_EEPROM_Sync(nullptr) != 0
               ? 1
               : 0;
}

std::uint8_t APP_CONFDATA_CheckIdentity() {
    confdata::Page bank_a;
    confdata::Page bank_b;
    // A bank that could not be read is never chosen by the check rules below.
    bool read_a = ReadPage0(confdata::BlockOfPage(0, 0), bank_a);
    bool read_b = ReadPage0(confdata::BlockOfPage(1, 0), bank_b);
    if (!read_a && !read_b) {
        return 0;
    }
    // A page 0 counts only when its check holds and its bank marks it written: a commit cut after
    // bank A's page 0 leaves that page 'W' with a good check, and storing it into both banks would
    // join it to the other pages of the round before.
    const auto counts = [](bool read, int bank_index, const confdata::Page& page) {
        // Index 0 is bank A's states, 1 bank B's; page 0's state is the first byte of each, as
        // InitImage loaded it.
        return read && g_store.states[bank_index][0] == APP_CONFDATA_PAGE_VALID &&
               confdata::CheckHolds(page);
    };
    // Fallback for the blank and damaged cases: bank A's bytes when it was read, else bank B's.
    const confdata::Page* chosen = read_a ? &bank_a : &bank_b;
    if (counts(read_a, 0, bank_a)) {
        chosen = &bank_a;
    } else if (counts(read_b, 1, bank_b)) {
        chosen = &bank_b;
    } else if (read_a && confdata::CheckHolds(bank_a)) {
        chosen = &bank_a;
    } else if (read_b && confdata::CheckHolds(bank_b)) {
        chosen = &bank_b;
    } else if (!(IsBlankPage(read_a, bank_a) && IsBlankPage(read_b, bank_b))) {
        // A page 0 that fails its check in both banks is damage, not a new image: storing it
        // with a fresh check would make the damage permanent and hide it, and the start-up would
        // take a damaged configuration code for another board's and write every default.
        confdata::StorePage(0, *chosen);
        return 2;
    }
    // Reached with a checked page 0, or with both banks blank, where the blank page becomes the
    // base the texts are repaired into.
    confdata::StorePage(0, *chosen);
    RepairIdentityTexts();
    // Storing directly re-seals the repaired page and writes it to both banks; the result is 1 or
    // 0.
    return APP_CONFDATA_StorePageDirect(0);
}

std::uint8_t APP_CONFDATA_UpgradeLayout() {
    bool changed = false;
    std::uint32_t first_id = 0;
    // first_id is each page's first id, taking a page's rows to follow the previous pages' rows in
    // id order. Example: page 0 has 20 rows and stored 18, so ids 18 and 19 get defaults and page
    // 1 starts at id 20.
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        std::uint32_t rows = APP_CONFDATA_GetPageRowCount(page);
        std::uint32_t stored = confdata::LoadByte(page, APP_CONFDATA_LAYOUT_COUNT_BYTE);
        // When stored is at least rows this loop runs zero times; a larger stored count only has
        // byte 253 lowered.
        for (std::uint32_t id = first_id + stored; id < first_id + rows; ++id) {
            APP_CONFDATA_SetDefault(page, id);  // parameters added since the page was stored
        }
        if (rows != stored) {
            confdata::StoreByte(page, APP_CONFDATA_LAYOUT_COUNT_BYTE,
                                static_cast<std::uint8_t>(rows));
            g_store.dirty[page] = 1;
            changed = true;
        }
        first_id += rows;
    }
    if (!changed) {
        return 2;
    }
    g_settings_dirty = 1;
    // Every changed page is already marked dirty, so the retry commits all of them.
    return APP_CONFDATA_CommitRetry();
}

// ---- Shared flags ------------------------------------------------------------------------------

void APP_CONFDATA_SetSettingsDirty(std::uint32_t value) {
    g_settings_dirty = value;
}

std::uint32_t APP_CONFDATA_GetSettingsDirty() {
    return g_settings_dirty.load();
}

void APP_CONFDATA_SetStartState(std::uint8_t state) {
    g_start_state.store(state, std::memory_order_release);
}

std::uint8_t APP_CONFDATA_GetStartState() {
    return g_start_state.load(std::memory_order_acquire);
}

// ---- Test back doors ---------------------------------------------------------------------------

std::uint8_t APP_CONFDATA_IsPageDirty_i(std::uint32_t page) {
    return page < APP_CONFDATA_PAGE_COUNT && g_store.dirty[page] != 0 ? 1 : 0;
}

std::uint8_t APP_CONFDATA_GetBankState_i(std::uint8_t bank, std::uint32_t page) {
    int index = confdata::BankIndex(bank);
    // A bank other than 'A' or 'B' gives index -1 and so 0.
    return index >= 0 && page < APP_CONFDATA_PAGE_COUNT ? g_store.states[index][page] : 0;
}

std::uint8_t APP_CONFDATA_CopyPage_i(std::uint32_t page,
                                     std::span<std::uint8_t, APP_CONFDATA_PAGE_SIZE> out) {
    if (page >= APP_CONFDATA_PAGE_COUNT) {
        return 0;
    }
    confdata::Page copy;
    confdata::LoadPage(page, copy);
    std::copy(copy.begin(), copy.end(), out.begin());
    return 1;
}

std::uint8_t APP_CONFDATA_PokeElement_i(std::uint32_t id, std::uint32_t element,
                                        const void* bytes) {
    std::uint8_t page = 0;
    std::uint8_t offset = 0;
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
    // Takes no size, so bytes must hold at least element-size bytes.
    if (row == nullptr || bytes == nullptr ||
        APP_CONFDATA_LocateElement(id, element, &page, &offset) == 0) {
        return 0;
    }
    const auto* source = static_cast<const std::uint8_t*>(bytes);
    for (std::uint32_t i = 0; i < row->element_size; ++i) {
        confdata::StoreByte(page, offset + i, source[i]);
    }
    return 1;
}

std::uint32_t APP_CONFDATA_GetCommitPhase_i() {
    return g_store.phase;
}

// ---- Shared with the commit side --------------------------------------------------------------

namespace confdata {

Store& TheStore() {
    return g_store;
}

std::uint8_t LoadByte(std::uint32_t page, std::uint32_t offset) {
    // Each byte goes through std::atomic_ref with relaxed order: threads do not race on a byte,
    // but no order among bytes or with other data is implied.
    return std::atomic_ref<std::uint8_t>(g_store.image[page][offset])
        .load(std::memory_order_relaxed);
}

void StoreByte(std::uint32_t page, std::uint32_t offset, std::uint8_t value) {
    std::atomic_ref<std::uint8_t>(g_store.image[page][offset])
        .store(value, std::memory_order_relaxed);
}

// A page copy is 256 separate byte loads; StorePageDirect takes it under the global critical
// section to get one page state.
void LoadPage(std::uint32_t page, Page& out) {
    for (std::uint32_t i = 0; i < APP_CONFDATA_PAGE_SIZE; ++i) {
        out[i] = LoadByte(page, i);
    }
}

void StorePage(std::uint32_t page, const Page& in) {
    for (std::uint32_t i = 0; i < APP_CONFDATA_PAGE_SIZE; ++i) {
        StoreByte(page, i, in[i]);
    }
}

std::uint16_t ComputedCheck(const Page& page) {
    return APP_CRC_Crc16(page);
}

std::uint16_t StoredCheck(const Page& page) {
    // High byte first: bytes 254 and 255 holding 0x12 and 0x34 give 0x1234.
    return static_cast<std::uint16_t>(page[APP_CONFDATA_CHECK_HIGH_BYTE] << 8 |
                                      page[APP_CONFDATA_CHECK_HIGH_BYTE + 1]);
}

// Computes over the page as it stands, then writes the result high byte first, the order
// StoredCheck reads.
void SealPage(Page& page) {
    std::uint16_t check = ComputedCheck(page);
    page[APP_CONFDATA_CHECK_HIGH_BYTE] = static_cast<std::uint8_t>(check >> 8);
    page[APP_CONFDATA_CHECK_HIGH_BYTE + 1] = static_cast<std::uint8_t>(check & 0xFF);
}

int BankIndex(std::uint8_t bank) {
    return bank == APP_CONFDATA_BANK_A ? 0 : bank == APP_CONFDATA_BANK_B ? 1 : -1;
}

std::uint32_t BlockOfPage(int bank_index, std::uint32_t page) {
    // A page spans two blocks: bank B page 3 is block 208 + 6 = 214.
    return (bank_index == 0 ? 0 : APP_CONFDATA_BANK_B_FIRST_BLOCK) + 2 * page;
}

std::uint32_t StatesOffset(int bank_index) {
    return bank_index == 0 ? APP_CONFDATA_BANK_A_STATES : APP_CONFDATA_BANK_B_STATES;
}

void AbandonCommit() {
    vantor::GlobalCriticalSection section;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        // Only pages of a running commit go dirty again; the others keep their flags.
        if (g_store.phase != 0 && g_store.in_commit[page] != 0) {
            g_store.dirty[page] = 1;  // its copy is dropped: the next commit takes it again
        }
        g_store.in_commit[page] = 0;
    }
    g_store.phase = 0;
}

}  // namespace confdata

namespace {

// The descriptor, page and offset of an element that the caller's buffer can hold; none when the
// id or the element is refused or the buffer is missing or too small.
const ParamDescriptor* LocateForAccess(std::uint32_t id, std::uint32_t element, const void* value,
                                       std::size_t size, std::uint8_t* page, std::uint8_t* offset) {
    // row may be null here; it is dereferenced only after LocateElement has accepted the id.
    const ParamDescriptor* row = APP_CONFDATA_GetDescriptor(id);
    if (APP_CONFDATA_LocateElement(id, element, page, offset) == 0 || value == nullptr ||
        size < row->element_size) {
        return nullptr;
    }
    return row;
}

std::uint32_t BoundAsUnsigned(float bound) {
    // The negated test also catches NaN, so negative, zero and NaN bounds give 0; a minimum of -5
    // lets every unsigned value pass the lower test.
    if (!(bound > 0.0f)) {
        return 0;
    }
    // 4294967295.0f rounds to 2^32 as a float, so any bound of that size or more gives the largest
    // value instead of an out-of-range conversion.
    return bound >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(bound);
}

std::uint32_t UnsignedValue(const ParamDescriptor& row, const std::uint8_t* bytes) {
    if (row.value_type == ParamValueType::kU16) {
        std::uint16_t value;
        // memcpy reads the value whatever the buffer's alignment, in native little-endian order.
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    if (row.value_type == ParamValueType::kU32) {
        std::uint32_t value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }
    return bytes[0];  // a byte, or a byte string tested by its first byte
}

Verdict JudgeRange(const ParamDescriptor& row, const std::uint8_t* bytes) {
    if (row.value_type == ParamValueType::kFloat) {
        float value;
        std::memcpy(&value, bytes, sizeof value);
        // A NaN fails every comparison, so it is sent to kBelow here and later replaced by the
        // minimum.
        if (std::isnan(value) || value < row.minimum) {
            return Verdict::kBelow;
        }
        return value > row.maximum ? Verdict::kAbove : Verdict::kInside;
    }
    // Integer kinds compare against truncated bounds: a u16 with maximum 1000.7 accepts up to
    // 1000.
    std::uint32_t value = UnsignedValue(row, bytes);
    if (value < BoundAsUnsigned(row.minimum)) {
        return Verdict::kBelow;
    }
    return value > BoundAsUnsigned(row.maximum) ? Verdict::kAbove : Verdict::kInside;
}

void HandBackBound(const ParamDescriptor& row, Verdict verdict, std::uint8_t* bytes) {
    if (verdict == Verdict::kInside) {
        return;
    }
    // The bound handed back is the one crossed: minimum for kBelow, maximum for kAbove.
    float bound = verdict == Verdict::kBelow ? row.minimum : row.maximum;
    if (row.value_type == ParamValueType::kFloat) {
        std::memcpy(bytes, &bound, sizeof bound);
        return;
    }
    // Integer kinds receive the bound as BoundAsUnsigned gives it, narrowed to the element's
    // width.
    std::uint32_t value = BoundAsUnsigned(bound);
    if (row.value_type == ParamValueType::kU16) {
        auto narrow = static_cast<std::uint16_t>(value);
        std::memcpy(bytes, &narrow, sizeof narrow);
    } else if (row.value_type == ParamValueType::kU32) {
        std::memcpy(bytes, &value, sizeof value);
    } else {
        bytes[0] = static_cast<std::uint8_t>(value);
    }
}

bool IsPrintable(std::uint8_t byte) {
    return byte >= kPrintableFirst && byte <= kPrintableLast;
}

std::uint8_t ValidateText(const ParamDescriptor& row, std::uint8_t* bytes) {
    // The result comes from the first byte before anything is zeroed; the last byte is never
    // examined. Example: size 5, bytes 'A', 1, 'B', 'C', 7 become 'A', 0, 'B', 'C', 7 and give 1.
    std::uint8_t result = IsPrintable(bytes[0]) ? 1 : 0;
    for (std::uint32_t i = 0; i + 1 < row.element_size; ++i) {
        if (!IsPrintable(bytes[i])) {
            bytes[i] = 0;
        }
    }
    return result;
}

void WriteDefaultElements(const ParamDescriptor& row, std::uint32_t page) {
    // Only the first width bytes of each element are written; larger elements keep their other
    // bytes.
    std::uint8_t bytes[4] = {};
    std::uint32_t width = 0;
    float value = row.default_value;
    switch (row.default_kind) {
        case ParamDefaultKind::kByte:
            // Clamping before the cast keeps the conversion in range: a default of 300 becomes
            // 255, -1 becomes 0.
            bytes[0] = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 255.0f));
            width = 1;
            break;
        case ParamDefaultKind::kU16: {
            auto narrow = static_cast<std::uint16_t>(std::clamp(value, 0.0f, 65535.0f));
            std::memcpy(bytes, &narrow, sizeof narrow);
            width = 2;
            break;
        }
        case ParamDefaultKind::kU32: {
            std::uint32_t wide = BoundAsUnsigned(value);
            std::memcpy(bytes, &wide, sizeof wide);
            width = 4;
            break;
        }
        case ParamDefaultKind::kRaw:
            std::memcpy(bytes, row.default_bytes, sizeof bytes);
            // Raw defaults give at most four bytes, fewer for a smaller element.
            width = std::min<std::uint32_t>(4, row.element_size);
            break;
        default:
            return;
    }
    // Element k starts at offset + k x element_size: offset 100, size 4 and count 3 give 100, 104
    // and 108.
    for (std::uint32_t k = 0; k < row.default_count; ++k) {
        std::uint32_t at = row.offset + k * row.element_size;
        // Bytes at 253 or beyond are skipped, so a default never reaches the layout count or the
        // check.
        for (std::uint32_t i = 0; i < width && at + i < APP_CONFDATA_PAGE_DATA_SIZE; ++i) {
            confdata::StoreByte(page, at + i, bytes[i]);
        }
    }
}

bool ReadPage0(std::uint32_t block, confdata::Page& page) {
    return APP_EEPROM_ReadBlock(block, page, nullptr) != 0;
}

// An erased page (0xFF, as a new image is created) or one of zeros (a file made to size) was
// never written: such a page 0 in both banks is a first start. A bank that could not be read
// counts as blank.
bool IsBlankPage(bool read, const confdata::Page& page) {
    if (!read) {
        return true;
    }
    // The first byte decides the fill; a page of 0xFF but one byte is not blank.
    const std::uint8_t fill = page[0];
    return (fill == 0xFF || fill == 0x00) &&
           std::all_of(page.begin(), page.end(), [fill](std::uint8_t b) { return b == fill; });
}

// Writes text, padded with zeros to the parameter's size, into element 0 of a page-0 text.
void WriteIdentityText(std::uint32_t id, const char* text) {
    const ParamDescriptor& row = ParamDescriptorTable[id];
    // A text as long as the element or longer fills it with no zero terminator.
    std::size_t length = std::strlen(text);
    for (std::uint32_t i = 0; i < row.element_size; ++i) {
        std::uint8_t byte = i < length ? static_cast<std::uint8_t>(text[i]) : 0;
        // Writes RAM only, without a dirty mark; CheckIdentity stores page 0 directly afterwards.
        confdata::StoreByte(row.page, row.offset + i, byte);
    }
}

bool FirstByteIsPrintable(std::uint32_t id) {
    const ParamDescriptor& row = ParamDescriptorTable[id];
    // Only the first byte is judged, as GetParam's text check does.
    return IsPrintable(confdata::LoadByte(row.page, row.offset));
}

bool TextEquals(std::uint32_t id, const char* text) {
    const ParamDescriptor& row = ParamDescriptorTable[id];
    std::size_t length = std::strlen(text);
    // Example: an expected text of 6 characters in an 8-byte element matches when bytes 0-5 equal
    // it and byte 6 is 0.
    for (std::uint32_t i = 0; i < row.element_size; ++i) {
        std::uint8_t byte = confdata::LoadByte(row.page, row.offset + i);
        if (byte != (i < length ? static_cast<std::uint8_t>(text[i]) : 0)) {
            return false;
        }
        if (byte == 0) {
            return true;  // the stored text ends here, like the expected one
        }
    }
    // No zero in the element: it matches only when the expected text fills or overruns the
    // element, as WriteIdentityText would store it.
    return length >= row.element_size;
}

void RepairIdentityTexts() {
    // Each text is replaced only when its first byte is not printable, except the software
    // version, which is rewritten whenever it differs from the built one.
    if (!FirstByteIsPrintable(PARAM_MAINBOARD_ID)) {
        WriteIdentityText(PARAM_MAINBOARD_ID, kMainboardIdDefault);
    }
    if (!FirstByteIsPrintable(kParamMainboardNumber)) {
        WriteIdentityText(kParamMainboardNumber, APP_CONFDATA_FACTORY_MAINBOARD_NUMBER);
    }
    if (!TextEquals(PARAM_SW_VERSION, APP_CONFDATA_SW_VERSION)) {
        WriteIdentityText(PARAM_SW_VERSION, APP_CONFDATA_SW_VERSION);
    }
    if (!FirstByteIsPrintable(kParam10)) {
        WriteIdentityText(kParam10, kParam10Default);
    }
}

}  // namespace
