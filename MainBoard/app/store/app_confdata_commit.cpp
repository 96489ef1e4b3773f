// The parameter store's banks: commits, bank states, bank verification and "ConfData_Task".
#include <array>
#include <atomic>
#include <cstring>
#include <memory>
#include <span>

#include "app_confdata.h"
#include "app_confdata_private.h"
#include "app_eeprom.h"
#include "rtos_osal_win32.h"
#include "vt_win32_section.h"

namespace {

constexpr std::uint32_t kCommitAttempts = 3;
// A direct store may replace a page's copy while the commit writes it; the commit then writes the
// page again. It cannot happen more often than the application task stores that page.
constexpr std::uint32_t kPageWriteRounds = 8;
constexpr std::uint32_t kFlushPollTicks = 10;
// How long the flush waits for a commit under way once its own time is spent: a commit of every
// page with its flushes takes well under a second on a working disk.
constexpr std::uint32_t kCommitUnderWayTicks = 5000;

static_assert(sizeof(ConfDataMessage) == 12, "the mailbox carries three 32-bit words");

using States = std::array<std::uint8_t, APP_CONFDATA_PAGE_COUNT>;
using BankImage = std::array<confdata::Page, APP_CONFDATA_PAGE_COUNT>;
using BankPages = std::array<BankImage, 2>;

std::atomic<std::uint8_t> g_status{0};
std::atomic<std::uint8_t> g_result{1};
std::atomic<bool> g_running{false};
std::atomic<bool> g_task_created{false};
RtosTaskControlBlock g_task;
RtosMailbox g_mailbox;
std::uint8_t g_mailbox_buffer[APP_CONFDATA_MAILBOX_DEPTH * sizeof(ConfDataMessage)];

// Counts a commit as under way for as long as it lives.
class CommitUnderWay {
  public:
    explicit CommitUnderWay(confdata::Store& store) : store_(store) { ++store_.commits_running; }
    ~CommitUnderWay() { --store_.commits_running; }
    CommitUnderWay(const CommitUnderWay&) = delete;
    CommitUnderWay& operator=(const CommitUnderWay&) = delete;

  private:
    confdata::Store& store_;
};

bool TakeCommitCopy();
bool WritePageFromCopy(int bank_index, std::uint32_t page);
void SetPhase(std::uint32_t phase);
void FinishCommit();
void ClearSettingsDirtyWhenClean();
void SetAllStates(int bank_index, std::uint8_t state);
bool ReadBothBanks(BankPages& pages);
bool BankHoldsTheImage(int bank_index);
bool ReadBank(int bank_index, BankImage& pages);

}  // namespace

std::uint8_t APP_CONFDATA_WriteBankStates(std::uint8_t bank) {
    int index = confdata::BankIndex(bank);
    if (index < 0) {
        return 0;
    }
    States states;
    {
        vantor::GlobalCriticalSection section;
        std::memcpy(states.data(), confdata::TheStore().states[index], states.size());
    }
    return APP_EEPROM_WriteBytes(confdata::StatesOffset(index), states, nullptr) != 0 &&
                   APP_EEPROM_Sync(nullptr) != 0
               ? 1
               : 0;
}

std::uint8_t APP_CONFDATA_WriteBank(std::uint8_t bank) {
    int index = confdata::BankIndex(bank);
    if (index < 0) {
        return 0;
    }
    confdata::Store& store = confdata::TheStore();
    std::array<bool, APP_CONFDATA_PAGE_COUNT> written{};
    bool all_written = true;
    bool any_written = false;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        if (store.in_commit[page] == 0 || store.states[index][page] != APP_CONFDATA_PAGE_WRITING) {
            continue;
        }
        if (!WritePageFromCopy(index, page)) {
            all_written = false;  // the first failure stops the bank; written pages still count
            break;
        }
        written[page] = true;
        any_written = true;
    }
    if (!any_written) {
        return all_written ? 1 : 0;
    }
    if (APP_EEPROM_Sync(nullptr) == 0) {
        return 0;  // the pages are not known to be on the disk: no 'F' for them
    }
    {
        vantor::GlobalCriticalSection section;
        for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
            if (written[page]) {
                store.states[index][page] = APP_CONFDATA_PAGE_VALID;
            }
        }
    }
    return APP_CONFDATA_WriteBankStates(bank) != 0 && all_written ? 1 : 0;
}

std::uint8_t APP_CONFDATA_VerifyBank(std::uint8_t bank) {
    int index = confdata::BankIndex(bank);
    if (index < 0) {
        return 0;
    }
    confdata::AbandonCommit();
    States states;
    if (APP_EEPROM_ReadBytes(confdata::StatesOffset(index), states, nullptr) == 0) {
        return 0;
    }
    std::memcpy(confdata::TheStore().states[index], states.data(), states.size());
    const auto bank_pages = std::make_unique<BankImage>();
    const bool read = ReadBank(index, *bank_pages);
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        const confdata::Page& stored = (*bank_pages)[page];
        if (states[page] != APP_CONFDATA_PAGE_VALID || !read) {
            return 0;
        }
        confdata::StorePage(page, stored);
        if (!confdata::CheckHolds(stored)) {
            return 0;
        }
    }
    // Copy into the other bank, marked 'W' until every page of it is on the disk; a bank that
    // holds the same pages, all valid, is left as it is.
    int other = 1 - index;
    if (BankHoldsTheImage(other)) {
        SetAllStates(other, APP_CONFDATA_PAGE_VALID);
        return 1;
    }
    std::uint8_t other_bank = other == 0 ? APP_CONFDATA_BANK_A : APP_CONFDATA_BANK_B;
    SetAllStates(other, APP_CONFDATA_PAGE_WRITING);
    if (APP_CONFDATA_WriteBankStates(other_bank) == 0) {
        return 0;
    }
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        confdata::Page loaded;
        confdata::LoadPage(page, loaded);
        if (APP_EEPROM_WriteBlock(confdata::BlockOfPage(other, page), loaded, nullptr) == 0) {
            return 0;
        }
    }
    if (APP_EEPROM_Sync(nullptr) == 0) {
        return 0;
    }
    SetAllStates(other, APP_CONFDATA_PAGE_VALID);
    return APP_CONFDATA_WriteBankStates(other_bank);
}

std::uint8_t APP_CONFDATA_LoadGoodPages() {
    confdata::AbandonCommit();
    States states[2];
    const auto banks = std::make_unique<std::array<BankImage, 2>>();
    bool read[2];
    for (int index = 0; index < 2; ++index) {
        read[index] =
            APP_EEPROM_ReadBytes(confdata::StatesOffset(index), states[index], nullptr) != 0 &&
            ReadBank(index, (*banks)[index]);
        if (read[index]) {
            std::memcpy(confdata::TheStore().states[index], states[index].data(),
                        states[index].size());
        }
    }
    if (!read[0] && !read[1]) {
        return 0;
    }
    for (std::uint32_t page = 1; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        int chosen = read[0] ? 0 : 1;
        for (int index = 0; index < 2; ++index) {
            if (read[index] && states[index][page] == APP_CONFDATA_PAGE_VALID &&
                confdata::CheckHolds((*banks)[index][page])) {
                chosen = index;
                break;
            }
        }
        confdata::StorePage(page, (*banks)[chosen][page]);
    }
    return 1;
}

ConfDataRepair APP_CONFDATA_RepairBanks(std::uint32_t* repaired_pages) {
    if (repaired_pages != nullptr) {
        *repaired_pages = 0;
    }
    std::uint8_t states[2 * APP_CONFDATA_PAGE_COUNT];
    if (APP_EEPROM_ReadBytes(APP_CONFDATA_BANK_A_STATES, states, nullptr) == 0) {
        return ConfDataRepair::kNotRepairable;
    }
    for (std::uint8_t state : states) {
        if (state != APP_CONFDATA_PAGE_VALID) {
            return ConfDataRepair::kNotRepairable;  // a cut commit: the banks may hold two rounds
        }
    }
    BankPages pages;
    if (!ReadBothBanks(pages)) {
        return ConfDataRepair::kNotRepairable;
    }
    std::uint32_t bad = 0;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        const bool good_a = confdata::CheckHolds(pages[0][page]);
        const bool good_b = confdata::CheckHolds(pages[1][page]);
        if (!good_a && !good_b) {
            return ConfDataRepair::kNotRepairable;  // no twin to take it from
        }
        bad += good_a && good_b ? 0 : 1;
    }
    // Bank A first, then bank B, each flushed, as a commit writes. Only failing pages are written
    // and their states stay 'F': a cut repair leaves every page with a good twin, so the next start
    // repairs again.
    for (int bank = 0; bank < 2; ++bank) {
        bool any = false;
        for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
            if (confdata::CheckHolds(pages[bank][page])) {
                continue;
            }
            if (APP_EEPROM_WriteBlock(confdata::BlockOfPage(bank, page), pages[1 - bank][page],
                                      nullptr) == 0) {
                return ConfDataRepair::kFailed;
            }
            any = true;
        }
        if (any && APP_EEPROM_Sync(nullptr) == 0) {
            return ConfDataRepair::kFailed;
        }
    }
    if (!ReadBothBanks(pages)) {
        return ConfDataRepair::kFailed;
    }
    for (const auto& bank : pages) {
        for (const confdata::Page& page : bank) {
            if (!confdata::CheckHolds(page)) {
                return ConfDataRepair::kFailed;
            }
        }
    }
    if (repaired_pages != nullptr) {
        *repaired_pages = bad;
    }
    return ConfDataRepair::kRepaired;
}

std::uint8_t APP_CONFDATA_Commit() {
    if (APP_CONFDATA_GetSettingsDirty() == 0) {
        return 2;
    }
    confdata::Store& store = confdata::TheStore();
    // Counted before the closed flag is read: the flush, which sets the flag first, either finds
    // this commit under way and waits for it, or this commit finds the store closed.
    CommitUnderWay under_way(store);
    if (store.closed) {
        return 0;
    }
    // Round one finishes an unfinished commit (or commits what is dirty); round two commits what
    // became dirty meanwhile.
    for (int round = 0; round < 2; ++round) {
        if (store.phase == 0 && !TakeCommitCopy()) {
            break;
        }
        if (store.phase == 1) {
            if (APP_CONFDATA_WriteBankStates(APP_CONFDATA_BANK_A) == 0 ||
                APP_CONFDATA_WriteBank(APP_CONFDATA_BANK_A) == 0) {
                return 0;
            }
            SetPhase(2);  // bank A is complete: only now may bank B change
        }
        if (APP_CONFDATA_WriteBankStates(APP_CONFDATA_BANK_B) == 0 ||
            APP_CONFDATA_WriteBank(APP_CONFDATA_BANK_B) == 0) {
            return 0;
        }
        FinishCommit();
    }
    ClearSettingsDirtyWhenClean();
    return 1;
}

std::uint8_t APP_CONFDATA_CommitRetry() {
    for (std::uint32_t attempt = 0; attempt < kCommitAttempts; ++attempt) {
        if (APP_CONFDATA_Commit() != 0) {
            return 3;  // committed, or nothing was left to commit
        }
    }
    return 0;
}

std::uint8_t APP_CONFDATA_GetConfDataStatus() {
    return g_status.load();
}

std::uint8_t APP_CONFDATA_GetCommitResult() {
    return g_result.load();
}

void APP_CONFDATA_SetCommitState_i(std::uint8_t status, std::uint8_t result) {
    g_result = result;
    g_status = status;
}

std::uint8_t APP_CONFDATA_CreateTask() {
    g_running = true;
    RTOS_OSAL_WIN32_CreateMailbox(&g_mailbox, sizeof(ConfDataMessage), APP_CONFDATA_MAILBOX_DEPTH,
                                  g_mailbox_buffer);
    std::uint32_t failed = RTOS_OSAL_WIN32_CreateTask(
        &g_task, "ConfData_Task", APP_CONFDATA_TASK_PRIORITY, APP_CONFDATA_TaskFunction, nullptr,
        APP_CONFDATA_TASK_STACK, APP_CONFDATA_TASK_SLICE, nullptr);
    g_task_created = failed == 0;
    return failed == 0 ? 1 : 0;
}

void APP_CONFDATA_TaskFunction(void*) {
    while (g_running) {
        ConfDataMessage message{};
        if (!RTOS_OSAL_WIN32_GetMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER)) {
            continue;
        }
        if (message.kind == APP_CONFDATA_MSG_COMMIT) {
            std::uint8_t result = 0;
            for (std::uint32_t attempt = 0; attempt < kCommitAttempts && result == 0; ++attempt) {
                result = APP_CONFDATA_Commit();
            }
            g_result = result != 0 ? 1 : 0;  // before the status: readers of 2 see the result
            g_status = APP_CONFDATA_STATUS_FINISHED;
        } else if (message.kind == APP_CONFDATA_MSG_NONE) {
            g_status = APP_CONFDATA_STATUS_FINISHED;
        }
    }
    RTOS_OSAL_WIN32_TerminateTask(nullptr);
}

// "VANTOR" (priority 6) waits here for "ConfData_Task" (priority 155) through the mailbox, which
// passes on no priority: as the system is designed, a busy task of a priority between the two
// delays the main loop while a setting is unsaved and the mailbox is full.
std::uint8_t APP_CONFDATA_RequestCommit() {
    if (!g_task_created) {
        return 0;
    }
    g_status = APP_CONFDATA_STATUS_REQUESTED;
    return APP_CONFDATA_PostMessage(APP_CONFDATA_MSG_COMMIT);
}

std::uint8_t APP_CONFDATA_PostMessage(std::uint32_t kind) {
    if (!g_task_created) {
        return 0;
    }
    ConfDataMessage message{.kind = kind, .word1 = 0, .word2 = 0};
    return RTOS_OSAL_WIN32_PutMailbox(&g_mailbox, &message, RTOS_WAIT_FOREVER) ? 1 : 0;
}

std::uint8_t APP_CONFDATA_Flush(std::uint32_t timeout_ticks) {
    std::uint32_t waited = 0;
    bool saved = false;
    for (;; waited += kFlushPollTicks) {
        // A finished request with SettingsDirty still set failed, or came before the last change.
        const bool pending = g_status == APP_CONFDATA_STATUS_REQUESTED;
        if (!pending && APP_CONFDATA_GetSettingsDirty() == 0) {
            saved = true;
            break;
        }
        if (waited >= timeout_ticks || (!pending && APP_CONFDATA_RequestCommit() == 0)) {
            break;
        }
        RTOS_OSAL_WIN32_Delay(kFlushPollTicks);
    }
    // The program ends soon: a commit it cut short would leave a bank marked unfinished. The store
    // closes, so no commit starts any more (a later change stays in RAM), and one that started
    // meanwhile runs to its end.
    // That wait has a limit of its own: the time given may be spent already.
    confdata::Store& store = confdata::TheStore();
    store.closed = true;
    for (std::uint32_t ticks = 0; store.commits_running != 0 && ticks < kCommitUnderWayTicks;
         ticks += kFlushPollTicks) {
        RTOS_OSAL_WIN32_Delay(kFlushPollTicks);
    }
    return saved && store.commits_running == 0 && APP_CONFDATA_GetSettingsDirty() == 0 ? 1 : 0;
}

void APP_CONFDATA_ForgetTask_i() {
    g_task_created = false;
    g_running = false;
}

void APP_CONFDATA_StopTask() {
    g_running = false;
    APP_CONFDATA_PostMessage(APP_CONFDATA_MSG_NONE);
}

namespace {

// Takes the dirty pages into the commit copy with their checks, clears their dirty flags and marks
// them 'W' in both banks, in one step: a change made afterwards marks its page dirty again.
bool TakeCommitCopy() {
    confdata::Store& store = confdata::TheStore();
    vantor::GlobalCriticalSection section;
    bool any = false;
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        store.in_commit[page] = store.dirty[page] != 0 ? 1 : 0;
        if (store.in_commit[page] == 0) {
            continue;
        }
        store.dirty[page] = 0;
        confdata::LoadPage(page, store.copy[page]);
        confdata::SealPage(store.copy[page]);
        confdata::StoreByte(page, APP_CONFDATA_CHECK_HIGH_BYTE, store.copy[page][254]);
        confdata::StoreByte(page, APP_CONFDATA_CHECK_HIGH_BYTE + 1, store.copy[page][255]);
        store.states[0][page] = APP_CONFDATA_PAGE_WRITING;
        store.states[1][page] = APP_CONFDATA_PAGE_WRITING;
        any = true;
    }
    if (any) {
        store.phase = 1;
    }
    return any;
}

bool WritePageFromCopy(int bank_index, std::uint32_t page) {
    confdata::Store& store = confdata::TheStore();
    for (std::uint32_t round = 0; round < kPageWriteRounds; ++round) {
        confdata::Page copy;
        std::uint32_t version = 0;
        {
            vantor::GlobalCriticalSection section;
            copy = store.copy[page];
            version = store.copy_version[page];
        }
        if (APP_EEPROM_WriteBlock(confdata::BlockOfPage(bank_index, page), copy, nullptr) == 0) {
            return false;
        }
        vantor::GlobalCriticalSection section;
        if (store.copy_version[page] == version) {
            return true;
        }
    }
    return false;
}

void SetPhase(std::uint32_t phase) {
    vantor::GlobalCriticalSection section;
    confdata::TheStore().phase = phase;
}

void FinishCommit() {
    confdata::Store& store = confdata::TheStore();
    vantor::GlobalCriticalSection section;
    store.phase = 0;
    std::memset(store.in_commit, 0, sizeof store.in_commit);
}

void ClearSettingsDirtyWhenClean() {
    confdata::Store& store = confdata::TheStore();
    vantor::GlobalCriticalSection section;
    for (std::uint32_t dirty : store.dirty) {
        if (dirty != 0) {
            return;  // changed during the commit: the next request commits it
        }
    }
    APP_CONFDATA_SetSettingsDirty(0);
}

void SetAllStates(int bank_index, std::uint8_t state) {
    vantor::GlobalCriticalSection section;
    std::memset(confdata::TheStore().states[bank_index], state, APP_CONFDATA_PAGE_COUNT);
}

// Reads every page of both banks as stored. False when a read fails.
bool ReadBothBanks(BankPages& pages) {
    return ReadBank(0, pages[0]) && ReadBank(1, pages[1]);
}

// Reads every page of a bank as stored, in one access. False when the read fails.
bool ReadBank(int bank_index, BankImage& pages) {
    static_assert(sizeof(BankImage) == APP_CONFDATA_PAGE_COUNT * APP_CONFDATA_PAGE_SIZE);
    const std::span<std::uint8_t> bytes(pages[0].data(), sizeof(BankImage));
    return APP_EEPROM_ReadBytes(confdata::BlockOfPage(bank_index, 0) * APP_EEPROM_BLOCK_SIZE, bytes,
                                nullptr) != 0;
}

// True when every page of a bank is marked valid and holds the RAM image's bytes.
bool BankHoldsTheImage(int bank_index) {
    States states;
    if (APP_EEPROM_ReadBytes(confdata::StatesOffset(bank_index), states, nullptr) == 0) {
        return false;
    }
    const auto stored = std::make_unique<BankImage>();
    if (!ReadBank(bank_index, *stored)) {
        return false;
    }
    for (std::uint32_t page = 0; page < APP_CONFDATA_PAGE_COUNT; ++page) {
        confdata::Page loaded;
        confdata::LoadPage(page, loaded);
        if (states[page] != APP_CONFDATA_PAGE_VALID || (*stored)[page] != loaded) {
            return false;
        }
    }
    return true;
}

}  // namespace
