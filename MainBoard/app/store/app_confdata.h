// The parameter store (ConfData): every setting of the instrument (identity, calibration data,
// channel, output, control, display and user settings, the message history) lives in a RAM image of
// 104 pages of 256 bytes, addressed by parameter id (0-418) and element through
// ParamDescriptorTable. Writers change the RAM image and mark pages dirty; "ConfData_Task" commits
// dirty pages into two banks of the parameter image "MAIN.bin" (app_eeprom.h), bank A completely
// before bank B, with a check and a state per page, so that one complete bank survives any
// interrupted write.
//
// Page layout (RAM image and both banks): bytes 0-252 hold parameters; byte 253 the number of
// ParamDescriptorTable rows of the page (its layout count); bytes 254-255 the page check, LinkCrc16
// over bytes 0-253, high byte in byte 254.
//
// "MAIN.bin" (65,536 bytes, created filled with 0xFF):
//   0x0000  bank A, page i at 256 x i (blocks 2i)
//   0x6800  bank B, page i at 0x6800 + 256 x i (blocks 208 + 2i)
//   0xD000  bank A page states, one byte a page: 'W' (to be written) or 'F' (written and valid)
//   0xD068  bank B page states
//   0xD0D0  unused (0xFF)
//
// A commit copies the dirty pages into a commit copy, computes their checks there, and clears
// their dirty flags, all in one step under the global critical section; marks them 'W' in both
// banks; writes bank A's states, its pages, then their 'F' marks; then bank B likewise. A
// page changed during a commit stays dirty and goes with the next one; a failed commit keeps its
// copy and phase and the next attempt resumes it. Bank states, page data and 'F' marks are flushed
// to the disk in that order, so a bank is never marked valid before its pages are on the disk.
//
// Threads: writers run on the application task, the commit on "ConfData_Task"; both are kernel
// tasks, which never run at the same time. The front end's dialog thread may read parameters with
// APP_CONFDATA_GetParam at any time: the RAM image is read and written byte by byte as relaxed
// atomics, so such a read is never undefined, though a value being written may arrive half old.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// ---- Layout constants -----------------------------------------------------------------------

inline constexpr std::uint32_t APP_CONFDATA_PARAM_COUNT = 419;
inline constexpr std::uint32_t APP_CONFDATA_PAGE_COUNT = 104;
inline constexpr std::uint32_t APP_CONFDATA_PAGE_SIZE = 256;
inline constexpr std::uint32_t APP_CONFDATA_PAGE_DATA_SIZE = 253;  // bytes 0-252
inline constexpr std::uint32_t APP_CONFDATA_LAYOUT_COUNT_BYTE = 253;
inline constexpr std::uint32_t APP_CONFDATA_CHECK_HIGH_BYTE = 254;     // then the low byte
inline constexpr std::uint32_t APP_CONFDATA_BANK_B_FIRST_BLOCK = 208;  // bank A starts at block 0
inline constexpr std::uint32_t APP_CONFDATA_BANK_A_STATES = 0xD000;
inline constexpr std::uint32_t APP_CONFDATA_BANK_B_STATES = 0xD068;
inline constexpr std::uint32_t APP_CONFDATA_ELEMENT_SINGLE = 255;  // means element 0

inline constexpr std::uint8_t APP_CONFDATA_BANK_A = 'A';
inline constexpr std::uint8_t APP_CONFDATA_BANK_B = 'B';
inline constexpr std::uint8_t APP_CONFDATA_PAGE_WRITING = 'W';
inline constexpr std::uint8_t APP_CONFDATA_PAGE_VALID = 'F';

// The software version the identity check stores in PARAM_SW_VERSION.
inline constexpr char APP_CONFDATA_SW_VERSION[] = "2.2.00";
// The store version the front end accepts (PARAM_STORE_VERSION, 4 bytes, no terminator).
inline constexpr char APP_CONFDATA_STORE_VERSION[] = "V003";
// Build setting: the factory default of parameter 7 (a 10-digit number).
inline constexpr char APP_CONFDATA_FACTORY_MAINBOARD_NUMBER[] = "1000000001";

// Parameter ids with names of their own.
enum : std::uint16_t {
    PARAM_BOARD_CONFIG = 0,  // bytes 2-3 of page 0
    PARAM_CONFIG_CODE = 1,   // bytes 6-7 of page 0
    PARAM_DEVICE_SERIAL = 4,
    PARAM_ORDER_NUMBER = 5,
    PARAM_MAINBOARD_ID = 6,  // and 7
    PARAM_SW_VERSION = 9,
    PARAM_BOARD_IDENTITY = 11,  // and 13
    PARAM_STORE_VERSION = 17,
    PARAM_CAL_INIT_MARK = 19,  // bytes 220-221 of page 0
    PARAM_TOUCH_CAL = 62,      // 62-69
    PARAM_SENSOR_TYPE = 79,
    PARAM_HART_MODE = 328,
    PARAM_SI_UNITS_MODE = 343,
    PARAM_RELAY_SOURCES = 368,
    PARAM_SENSOR_MODEL_TEXT = 394,
    PARAM_DST_FLAGS = 395,
    PARAM_TDL_CHANNEL_MODE = 398,
    PARAM_ALARM_HISTORY = 404,  // 404-407
    PARAM_ALARM_LAYOUT = 408,   // 408-412
};

// ---- Descriptor table -------------------------------------------------------------------------

enum class ParamValueType : std::uint8_t {
    kFloat = 0,  // 32-bit float
    kByte = 1,   // byte, or byte string (text) when the element size is above 1
    kU16 = 2,
    kU32 = 3,
};

enum class ParamCheckKind : std::uint8_t {
    kNone = 0,
    kRange = 1,      // minimum..maximum
    kPrintable = 2,  // text whose first character is printable
};

enum class ParamDefaultKind : std::uint8_t {
    kNone = 0,
    kByte = 1,  // the float default converted to a byte
    kU16 = 2,   // ... to 16 bits
    kU32 = 3,   // ... to unsigned 32 bits
    kRaw = 4,   // default_bytes as they stand
    kFunction5 = 5,
    kFunction6 = 6,  // 5 and 6 call default_function
};

using ParamDefaultFunction = void (*)(std::uint32_t page, std::uint32_t id);

// One constant row per parameter; the table's rows are in id order.
struct ParamDescriptor {
    std::uint16_t id;
    ParamValueType value_type;
    std::uint8_t page;          // page of element 0, 0..103
    std::uint8_t offset;        // byte of element 0 inside the page
    std::uint8_t element_size;  // bytes
    ParamCheckKind check_kind;
    float minimum;  // range of check kind 1; integer kinds compare them as unsigned integers
    float maximum;
    float default_value;                    // default kinds 1-3
    std::uint8_t default_bytes[4];          // default kind 4
    ParamDefaultFunction default_function;  // default kinds 5 and 6, may be none
    std::uint8_t default_count;             // elements APP_CONFDATA_SetDefault writes
    ParamDefaultKind default_kind;
    // Room: the number of elements the parameter owns. Element e of a plain parameter lies at
    // offset + e x element_size; a record parameter (record_size > 0) at page + e / per_page,
    // offset + (e % per_page) x record_size (per_page 0: all records on the parameter's page).
    std::uint8_t element_count;
    std::uint8_t record_size;
    std::uint8_t records_per_page;
};

extern const ParamDescriptor ParamDescriptorTable[APP_CONFDATA_PARAM_COUNT];

// The row of a parameter, or none for an id above 418. Any thread.
const ParamDescriptor* APP_CONFDATA_GetDescriptor(std::uint32_t id);
// The number of table rows of a page (0..103), the page's layout count; 0 for any other page.
std::uint8_t APP_CONFDATA_GetPageRowCount(std::uint32_t page);

// Where an element lies. Returns 1 with page and offset set; 0 (nothing set) for an id above 418,
// or an element outside the parameter's room (255 is element 0). Any thread.
std::uint8_t APP_CONFDATA_LocateElement(std::uint32_t id, std::uint32_t element, std::uint8_t* page,
                                        std::uint8_t* offset);

// ---- Values ------------------------------------------------------------------------------------

// Stores one element from value (the caller's buffer of size bytes; its first element-size bytes
// are taken). Range-checked parameters: a value below the minimum or above the maximum (integer
// kinds compared as unsigned, a byte string by its first byte; a float NaN counts as below) is
// not stored: value's first element-size bytes are replaced by that bound and the result is 0, no
// page marked. Otherwise the bytes are stored, the page is marked dirty and the result is 1.
// Also 0, with nothing touched, for an unknown id, an element outside the room, a null value or
// a size below the element size. Application task (kernel tasks; start-up thread before).
std::uint8_t APP_CONFDATA_SetParam(std::uint32_t id, std::uint32_t element, void* value,
                                   std::size_t size);
// Whether SetParam would store value as it stands, storing nothing: 1 for a known id, an element
// inside the room, size at least the element size, and a value inside a range-checked parameter's
// range (as SetParam judges it) or, for a text-checked parameter, none of the first element-size
// - 1 bytes outside 32..126 but 0. Otherwise 0. For outside input (a configuration file) checked
// whole before anything is set. Any thread.
std::uint8_t APP_CONFDATA_CheckParam(std::uint32_t id, std::uint32_t element, const void* value,
                                     std::size_t size);
// Copies one element into value (the caller's buffer of size bytes; element-size bytes are
// written) and validates the copy: a range-checked value out of its range (a float NaN counts as
// below) is replaced by the bound and the result is 0; for a text-checked parameter each of the
// first element-size - 1 bytes outside 32..126 becomes 0, and the result is 0 when the first byte
// was one of them; otherwise 1. Also 0, with value untouched, for an unknown id, an element outside
// the room, a null value or a size below the element size. Any thread (the front end reads
// PARAM_STORE_VERSION on its dialog thread once the start state is non-zero).
std::uint8_t APP_CONFDATA_GetParam(std::uint32_t id, std::uint32_t element, void* value,
                                   std::size_t size);
// Writes the descriptor default of parameter id into its page, elements 0..default_count - 1 at
// offset + element_size x k, without marking the page dirty: kinds 1-3 the float default converted
// (clamped to the kind's range), kind 4 the raw default bytes, kinds 5 and 6 call the default
// function when present, kind 0 nothing. Returns 1; 0 (nothing written) for an unknown id or a page
// other than the parameter's. Application task or start-up thread.
std::uint8_t APP_CONFDATA_SetDefault(std::uint32_t page, std::uint32_t id);

// ---- RAM image and start-up ---------------------------------------------------------------------

// Start-up: zeroes all 104 pages, gives each its page check, clears the dirty flags, the commit
// phase and SettingsDirty, then loads both banks' page states from the image (all 'F' when the
// image is not ready). The states must mirror the image before anything commits, so that a commit
// never marks valid a page that an interrupted commit left 'W'. Returns 1; 0 when the image is
// ready but its states could not be read (they are then taken as 'F'). Start-up, before
// "ConfData_Task" runs.
std::uint8_t APP_CONFDATA_InitImage();
// Marks a page (0..103) dirty, so that the next commit writes it. Returns 1, 0 for another page.
// Application task.
std::uint8_t APP_CONFDATA_MarkPageDirty(std::uint32_t page);
// Stores a page directly: computes its check in the RAM image, clears its dirty flag and writes it
// to bank A and bank B (blocks 2p and 208 + 2p) without touching page states, then flushes. While
// a commit holds an older copy of the page, that copy is replaced so the commit cannot write it
// back over this one. Returns 1 when both writes succeeded; on a failure 0, and the page is marked
// dirty again with SettingsDirty set, so the next commit still stores it. Application task.
std::uint8_t APP_CONFDATA_StorePageDirect(std::uint32_t page);
// Sets every page state of both banks to 'F' in RAM and in the image (208 bytes at 0xD000), after
// dropping an unfinished commit (its pages become dirty again). Used when start-up rewrites the
// whole store with defaults. Returns 1 when written and flushed. Start-up.
std::uint8_t APP_CONFDATA_MarkAllPagesValid();
// Identity check at start-up: takes page 0 from bank A when its check holds and bank A's state of
// page 0 (as APP_CONFDATA_InitImage loaded it) is 'F', else from bank B under the same rule, else
// the first bank whose page 0 check holds, else (page 0 blank, all 0xFF or all zeros, in both
// banks: a new image) bank A's bytes as they are (bank B's when bank A could not be read); repairs
// the identity texts (parameters 6 and 10 when their first byte is not printable, 7 likewise with
// its factory default, 9 when it is not "2.2.00"); and stores page 0 directly in both banks.
// Returns 1 when a page 0 was read and both writes succeeded; 2 when page 0 fails its check in
// both banks and is not blank (damage): the RAM page holds bank A's bytes (B's when A could not be
// read) and nothing is written; 0 otherwise (when neither bank could be read the RAM page stays).
// Start-up.
std::uint8_t APP_CONFDATA_CheckIdentity();
// Layout upgrade after a bank has been verified: for each page whose stored layout count s (byte
// 253) is below its row count c, the parameters from the page's first id + s to its first id +
// c - 1 get their defaults; wherever s differs from c, byte 253 becomes c and the page is marked
// dirty. When any page changed, SettingsDirty is set and APP_CONFDATA_CommitRetry runs. Returns
// 2 when nothing changed, else the CommitRetry result (3 committed, 0 failed). Start-up.
std::uint8_t APP_CONFDATA_UpgradeLayout();

// ---- Banks and commits -----------------------------------------------------------------------

// Bank arguments are the character codes 'A' (65) and 'B' (66); anything else gives 0.

// Writes the bank's 104 page states as held in RAM to the image (0xD000 for A, 0xD068 for B) and
// flushes. Returns 1, 0 on a failed write. (Marking dirty pages 'W' is part of taking the commit
// copy, in APP_CONFDATA_Commit.) Task or start-up.
std::uint8_t APP_CONFDATA_WriteBankStates(std::uint8_t bank);
// Writes the bank's pages of the current commit that are still 'W', from the commit copy; after a
// flush, marks the written ones 'F' in RAM and in the image and flushes again. The first failed
// block write stops the bank. Returns 1 when every such page is written and marked, else 0.
std::uint8_t APP_CONFDATA_WriteBank(std::uint8_t bank);
// Start-up check of one bank: drops an unfinished commit (its pages become dirty again) and loads
// the bank's 104 states into RAM; for pages 0-103 in order the state must be 'F', the page is
// read into the RAM image and its stored check must hold; the first failure returns 0 (the pages
// read so far stay loaded). Then copies all 104 RAM pages into the
// other bank: its states are first marked 'W', then the pages written, then the states set 'F'
// (in RAM too), each step flushed, so an interrupted copy never leaves a mixed bank marked valid.
// Returns 1 when the bank was good and the copy succeeded.
std::uint8_t APP_CONFDATA_VerifyBank(std::uint8_t bank);
// Start-up, when page 0 fails in both banks (APP_CONFDATA_CheckIdentity returned 2): drops an
// unfinished commit, loads both banks' states into RAM and pages 1-103 into the RAM image, each
// from bank A when its state is 'F' and its check holds, else from bank B under the same rule,
// else bank A's bytes as they are. Page 0 and the image are left alone. Returns 1 when a bank was
// read, 0 when neither could be.
std::uint8_t APP_CONFDATA_LoadGoodPages();
enum class ConfDataRepair : std::uint8_t {
    kNotRepairable = 0,  // nothing written: a page state is not 'F', a page fails in both banks,
                         // or the image could not be read
    kRepaired = 1,       // every failing page rebuilt from its twin; both banks pass their checks
    kFailed = 2,         // a write, flush or read-back failed part-way
};
// Start-up, when neither bank verifies: when all 208 page states in the image are 'F' (no commit
// was cut, so both banks hold one round) and every page that fails its check in one bank passes it
// in the other, writes each failing page from its twin, bank A's first, then bank B's, each bank
// flushed, and reads both banks back. States stay 'F' throughout, so a repair that is cut leaves an
// image that is repaired again at the next start. *repaired_pages (may be null) is the number of
// pages written on kRepaired, else 0. Nothing is loaded into RAM: APP_CONFDATA_VerifyBank follows.
ConfDataRepair APP_CONFDATA_RepairBanks(std::uint32_t* repaired_pages);
// One commit attempt: 2 = nothing to do (SettingsDirty is 0; nothing touched); 1 = committed;
// 0 = failed (a write failed; the phase and copy are kept and the next attempt resumes). An attempt
// first finishes an unfinished commit, then commits the pages dirty by then, so 1 means every
// change made before the call is in both banks. SettingsDirty is cleared when no page is dirty
// after the commit. "ConfData_Task", or the start-up thread.
std::uint8_t APP_CONFDATA_Commit();
// Commit attempts until one returns 1 or 2 (result 3) or three have returned 0 (result 0). The
// caller sets SettingsDirty first.
std::uint8_t APP_CONFDATA_CommitRetry();

// ---- Shared flags
// --------------------------------------------------------------------------------

// SettingsDirty: writers of settings set it to 1 to ask for a commit; the commit clears it when no
// page is dirty any more. Any task.
void APP_CONFDATA_SetSettingsDirty(std::uint32_t value);
std::uint32_t APP_CONFDATA_GetSettingsDirty();

inline constexpr std::uint8_t APP_CONFDATA_STATUS_REQUESTED = 1;
inline constexpr std::uint8_t APP_CONFDATA_STATUS_FINISHED = 2;
// ConfDataStatus: 1 once a commit has been requested, 2 when "ConfData_Task" has finished a
// request (also after a failed commit). Any thread.
std::uint8_t APP_CONFDATA_GetConfDataStatus();
// The commit result that goes with status 2: 1 saved (committed, or nothing to commit), 0 not
// saved (three attempts failed). Written before the status, so a reader that has seen status 2
// reads the matching result. Calibration and configuration screens report "not saved" on 0.
std::uint8_t APP_CONFDATA_GetCommitResult();

// ---- "ConfData_Task" ---------------------------------------------------------------------------

inline constexpr std::uint8_t APP_CONFDATA_TASK_PRIORITY = 155;
inline constexpr std::uint32_t APP_CONFDATA_TASK_STACK = 4096;
inline constexpr std::uint32_t APP_CONFDATA_TASK_SLICE = 10;
inline constexpr std::uint16_t APP_CONFDATA_MAILBOX_DEPTH = 2;

inline constexpr std::uint32_t APP_CONFDATA_MSG_NONE = 0;    // just report status 2
inline constexpr std::uint32_t APP_CONFDATA_MSG_COMMIT = 1;  // commit, then status 2

// A request to "ConfData_Task": the kind, then two words the sender sends as 0 and the task does
// not read. 12 bytes in the mailbox.
struct ConfDataMessage {
    std::uint32_t kind;
    std::uint32_t word1;
    std::uint32_t word2;
};

// Sets the task's running flag, creates its mailbox (2 messages of 12 bytes) and the kernel task
// "ConfData_Task" (priority 155, stack 4096, time slice 10, body APP_CONFDATA_TaskFunction).
// Returns 1, 0 when the task could not be created. Start-up (before or after the kernel starts).
std::uint8_t APP_CONFDATA_CreateTask();
// Body of "ConfData_Task": while the running flag is set, waits for a message; kind 1 runs
// APP_CONFDATA_Commit up to three times until it returns non-zero, then sets the commit result
// and ConfDataStatus 2; kind 0 sets ConfDataStatus 2; other kinds are ignored. When the flag is
// found cleared the task ends itself.
void APP_CONFDATA_TaskFunction(void* argument);
// The main loop's commit request: ConfDataStatus = 1, then the message {1, 0, 0}, waiting as long
// as the mailbox is full. Returns 1, 0 when the task has not been created. Kernel tasks.
std::uint8_t APP_CONFDATA_RequestCommit();
// Puts a message of the given kind, waiting as long as the mailbox is full. Returns 1, 0 when the
// task has not been created. Kernel tasks.
std::uint8_t APP_CONFDATA_PostMessage(std::uint32_t kind);
// Clears the running flag and wakes the task with a kind-0 message, so that it ends. Kernel tasks.
void APP_CONFDATA_StopTask();
// Saves what is waiting to be saved before the program stops: asks "ConfData_Task" for commits
// until SettingsDirty is 0, then closes the store: no commit starts any more (they return 0) until
// APP_CONFDATA_InitImage, and one already under way is waited for, so the program never ends in
// the middle of a commit. The requests take at most timeout_ticks; the wait for a commit under way
// has a limit of its own (5,000 ticks), so it happens even when the requests spent the time.
// Returns 1 when nothing is left unsaved (also when the task does not exist and nothing is dirty),
// 0 when the time ran out. Kernel tasks.
std::uint8_t APP_CONFDATA_Flush(std::uint32_t timeout_ticks);

// ---- Services to the front end
// -------------------------------------------------------------------

inline constexpr std::uint8_t APP_START_STATE_STARTING = 0;
inline constexpr std::uint8_t APP_START_STATE_LOADED = 1;       // store loaded from the image
inline constexpr std::uint8_t APP_START_STATE_INITIALISED = 2;  // store newly initialised
// AppStartState, the start state the front end polls: written once, last, by the start-up (a
// release store, so the board type and the store written before it are visible to a reader that
// sees the new state). The front end reads it (acquire) and, once it is 1 or 2, reads
// PARAM_STORE_VERSION with APP_CONFDATA_GetParam (17, 255) into a 4-byte buffer and accepts only
// "V003". The parameter folder is set with APP_EEPROM_SetFolder. Any thread.
void APP_CONFDATA_SetStartState(std::uint8_t state);
std::uint8_t APP_CONFDATA_GetStartState();

// ---- Test back doors ---------------------------------------------------------------------------

// 1 when the page is dirty. Any thread.
std::uint8_t APP_CONFDATA_IsPageDirty_i(std::uint32_t page);
// The RAM page state of a page in a bank ('W', 'F' or whatever the image held), 0 for bad args.
std::uint8_t APP_CONFDATA_GetBankState_i(std::uint8_t bank, std::uint32_t page);
// Copies a RAM page into page (the caller's). Returns 1, 0 for a page above 103.
std::uint8_t APP_CONFDATA_CopyPage_i(std::uint32_t page,
                                     std::span<std::uint8_t, APP_CONFDATA_PAGE_SIZE> out);
// Writes one element's bytes (element size, from bytes) without the range or text check and
// without marking the page dirty, as an image written by other firmware may hold them. Returns
// 1; 0 with nothing written for an unknown id, an element outside the room or null bytes.
std::uint8_t APP_CONFDATA_PokeElement_i(std::uint32_t id, std::uint32_t element, const void* bytes);
// Commit phase: 0 idle, 1 bank A in progress, 2 bank B in progress.
std::uint32_t APP_CONFDATA_GetCommitPhase_i();
// Sets the commit result, then ConfDataStatus, as "ConfData_Task" does after a request (for the
// screens' tests without the task). Any thread.
void APP_CONFDATA_SetCommitState_i(std::uint8_t status, std::uint8_t result);
// Forgets "ConfData_Task" and its mailbox once the kernel that ran them has been stopped (a test's
// kernel): requests return 0 again until APP_CONFDATA_CreateTask, instead of waiting on a mailbox
// of a kernel that no longer runs. Start-up thread, no kernel running.
void APP_CONFDATA_ForgetTask_i();
