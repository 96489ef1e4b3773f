// The sensor board's EEPROM, emulated by an image file of 2048 bytes in the host's folder: two
// banks (A at 0, B at 928) of 29 records of 32 bytes, then bank A's 29 record states (1856) and
// bank B's (1885), then 134 unused bytes. A record is 30 data bytes and their LinkCrc16, high byte
// first. A state is 'F' (complete) or 'W' (to be written); anything else fails verification.
// Changes are made in the RAM copy of the records, marked dirty, and written back one record per
// call of the flush: every marked record reaches bank A before any reaches bank B, so an
// interrupted write-back always leaves one bank of complete records.
//
// Every read or write opens the existing file, works at its offset and closes it again; only the
// set-up creates the file (whole, under another name first), and nothing truncates it. A first
// image is built under a staging name and then renamed over the erased one (SLAVE_EE_StageImage,
// SLAVE_EE_PublishImage), so that a stop while it is written leaves the erased image, never a
// half-written identity. Everything here runs on the board's worker
// thread (or a test's thread); nothing is shared with other threads.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "plat_file.h"
#include "plat_random_file.h"

inline constexpr std::size_t SLAVE_EE_RECORD_COUNT = 29;
inline constexpr std::size_t SLAVE_EE_RECORD_SIZE = 32;
inline constexpr std::size_t SLAVE_EE_DATA_SIZE = 30;  // bytes 30-31 hold the check
inline constexpr std::size_t SLAVE_EE_BANK_SIZE = SLAVE_EE_RECORD_COUNT * SLAVE_EE_RECORD_SIZE;
inline constexpr std::size_t SLAVE_EE_IMAGE_SIZE = 2048;
inline constexpr std::size_t SLAVE_EE_STATES_A = 1856;
inline constexpr std::size_t SLAVE_EE_STATES_B = 1885;

inline constexpr std::uint8_t SLAVE_EE_STATE_DONE = 'F';
inline constexpr std::uint8_t SLAVE_EE_STATE_WRITE = 'W';
// Error code of a record read or write while the image file is not available.
inline constexpr std::uint8_t SLAVE_EE_ERROR_NO_FILE = 10;
inline constexpr std::uint8_t SLAVE_EE_RETRIES = 3;

// Results of SLAVE_EE_Flush.
inline constexpr std::uint8_t SLAVE_EE_FLUSH_FAILED = 0;    // a file access failed
inline constexpr std::uint8_t SLAVE_EE_FLUSH_FINISHED = 1;  // nothing marked is left to write
inline constexpr std::uint8_t SLAVE_EE_FLUSH_GOING = 2;  // nothing pending, or one record written

enum SlaveBank : std::uint8_t { SLAVE_BANK_A = 'A', SLAVE_BANK_B = 'B' };

// Flush phases.
inline constexpr std::uint8_t SLAVE_EE_PHASE_IDLE = 0;
inline constexpr std::uint8_t SLAVE_EE_PHASE_BANK_A = 1;
inline constexpr std::uint8_t SLAVE_EE_PHASE_BANK_B = 2;

using SlaveEepromRecord = std::span<std::uint8_t, SLAVE_EE_RECORD_SIZE>;

// The RAM side of the image and the write-back's state.
struct SlaveEeprom {
    // The 29 records, record r at 32 x r: the only copy that commands read and write.
    std::array<std::uint8_t, SLAVE_EE_BANK_SIZE> records{};
    // States of bank A's records, then bank B's, as last read or set.
    std::array<std::uint8_t, 2 * SLAVE_EE_RECORD_COUNT> states{};
    std::array<std::uint32_t, SLAVE_EE_RECORD_COUNT> dirty{};
    std::uint32_t pending = 0;
    std::uint8_t phase = SLAVE_EE_PHASE_IDLE;
    std::uint32_t save_complete = 0;
    std::uint8_t retries = SLAVE_EE_RETRIES;
    std::uint8_t file_available = 0;
    std::string file_name;
    // Why the file cannot be used (empty when it can): "is a directory", "is not a regular
    // file"..., set by SLAVE_EE_SetUpFile.
    std::string unusable;
    // The file held no image yet: there was none, or all its bytes are erased.
    bool fresh = false;
    // There was no file: the first image is built under the staging name and named once written.
    bool missing = false;
    // The file was shorter than 2048 bytes (damaged): its length, where its bytes are kept and why
    // a step failed (size -1 when it was not short).
    plat::ShortImage short_image;
    // While an image is staged: the image's own name (file_name then names the staging file).
    std::string staged_for;
    // While an image is staged: the staging file, held open with its exclusive lock so that
    // another start never takes it for a stopped start's leftover.
    std::shared_ptr<plat::RandomAccessFile> staging_file;
    // Another start's image took the name while this start built its first image (set by
    // SLAVE_EE_StageImage and SLAVE_EE_PublishImage): the start-up begins again on that image.
    bool appeared = false;

    SlaveEepromRecord Record(std::size_t r) {
        return SlaveEepromRecord(records.data() + r * SLAVE_EE_RECORD_SIZE, SLAVE_EE_RECORD_SIZE);
    }
    std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> Record(std::size_t r) const {
        return std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE>(
            records.data() + r * SLAVE_EE_RECORD_SIZE, SLAVE_EE_RECORD_SIZE);
    }
    std::uint8_t& State(SlaveBank bank, std::size_t r) {
        return states[(bank == SLAVE_BANK_A ? 0 : SLAVE_EE_RECORD_COUNT) + r];
    }
};

// Name of the image file of a slave address: "SLAVE1.bin" (0x11), "SLAVE2.bin" (0x13),
// "SLAVE3.bin" (0x15); empty for any other address.
const char* SLAVE_EE_FileName(std::uint32_t slave_address);

// Builds the file name from folder (used as given: it ends with a separator, or is empty for the
// working directory) and the slave address, and makes sure the file can be used: a missing file is
// left to SLAVE_EE_StageImage (missing and fresh set), a shorter one is damaged: its bytes are kept
// beside it (plat::KeepDamagedCopy, "SLAVE1.bin.damaged"; short_image; when no copy can be kept the
// file is unusable and left as it is), then it is extended to 2048 bytes with 0xFF (when that
// fails, the file is cut back to its bytes, the copy removed again and the file unusable); a longer
// one is left alone. A path that holds something else (a directory, a FIFO or device, a link to
// nothing) or cannot be read and written is never replaced: `unusable` says why. Sets fresh when
// the file held no image. Sets file_available to 1 and returns true when the file can be used (or
// is to be built), else 0/false.
bool SLAVE_EE_SetUpFile(SlaveEeprom& ee, const std::string& folder, std::uint32_t slave_address);

// Builds a new erased image whole under the staging name (the file name followed by ".new"),
// created exclusively (never through a link) and locked until it is named; a leftover of a stopped
// start, link or file, is removed first once its lock is taken. It points file_name at it, so that
// the writes that follow go there. False when it could not be written (file_name unchanged) or an
// image is staged; a missing image is then created erased in place, or the file made unusable
// when that fails too. Where another start holds the staging file (it is making its first image),
// this one waits until it lets go (30 s at most), and where a file took the name while this one
// made its image in place, `appeared` is set: the start-up begins again on the image as it then
// stands. A missing file that another start creates while SLAVE_EE_SetUpFile finds none is set up
// as it then stands.
bool SLAVE_EE_StageImage(SlaveEeprom& ee);
// Gives the staged image the image's name: flushes it, renames it over the erased image (never
// over a file that appeared meanwhile when there was none) and flushes the folder; file_name
// names the image again in any case. True when published or nothing was staged; false when a
// step failed (the image is then as it was before the staging). Where there was no image and
// another start's took the name meanwhile, the staging file is removed and `appeared` set.
bool SLAVE_EE_PublishImage(SlaveEeprom& ee);

// Test back door: after `writes` more writes to board image files (records, states, a new image,
// a rename; every board of the process counts), every further one is left out and fails, as when
// the program stopped there; -1 ends the stop. Any thread.
void SLAVE_EE_StopWritesAfter_i(std::int64_t writes);
// Test back door: the writes left before the stop (-1: no stop set). Any thread.
std::int64_t SLAVE_EE_WritesLeft_i();
// Test back door: the steps of a start-up at which another start may create the image under a
// name this one found free. The hook runs on the starting thread with the image's path; a test
// creates an image there to meet that moment in every run. nullptr (the default) removes it.
enum class SlaveEeStep : std::uint8_t {
    kNoImage,     // the open found no file; next the name is looked at again
    kCreating,    // there was no file; next the first image is created (staged or in place)
    kPublishing,  // a first image built under the staging name is about to take the image's name
};
using SlaveEeStepHook = void (*)(SlaveEeStep step, const std::string& image);
void SLAVE_EE_SetStepHook_i(SlaveEeStepHook hook);

// What the start-up found in the file before touching it: the records of each bank that fail (state
// not 'F', or a check that does not hold) and whether every state byte is 'F'.
struct SlaveEeExamination {
    std::size_t bad_a = 0;
    std::size_t bad_b = 0;
    bool all_states_done = false;
    std::array<bool, SLAVE_EE_RECORD_COUNT> good_a{};
    std::array<bool, SLAVE_EE_RECORD_COUNT> good_b{};
};
// Reads both banks from the file and judges each record; nothing is changed. False when the file
// cannot be read.
bool SLAVE_EE_Examine(const SlaveEeprom& ee, SlaveEeExamination& found);
// Neither bank verifies: when all 58 states are 'F' (no write-back was cut) and every record that
// fails in one bank is good in the other, writes each failing record from its twin. Returns the
// number of records written, 0 when the image does not allow it (then nothing was written) or a
// write failed.
std::size_t SLAVE_EE_RepairFromTwins(SlaveEeprom& ee, const SlaveEeExamination& found);

// The check of bytes 0-29 of a 32-byte record. Pure.
std::uint16_t SLAVE_EE_RecordCrc(std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record);
// True when bytes 30-31 hold the check of bytes 0-29 (high byte first). Pure.
bool SLAVE_EE_RecordGood(std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record);
// Recomputes the check of RAM record r into its bytes 30-31.
void SLAVE_EE_UpdateCrc(SlaveEeprom& ee, std::size_t r);
// Marks RAM record r dirty (r beyond the records: nothing).
void SLAVE_EE_MarkDirty(SlaveEeprom& ee, std::size_t r);

// Writes the 32 bytes of record into bank at record r. Result 1, or 0 with *error set: 10 when
// the file is not available, 0 when it could not be opened or written (or r is out of range).
std::uint8_t SLAVE_EE_WriteRecord(SlaveEeprom& ee, std::size_t r, SlaveBank bank,
                                  std::span<const std::uint8_t, SLAVE_EE_RECORD_SIZE> record,
                                  std::uint8_t* error);
// Reads record r of bank from the file into out. Result 1, or 0 as for SLAVE_EE_WriteRecord (a
// file too short to hold the record counts as a failed read); out is then unchanged.
std::uint8_t SLAVE_EE_ReadRecord(const SlaveEeprom& ee, std::size_t r, SlaveBank bank,
                                 SlaveEepromRecord out, std::uint8_t* error);
// Reads bank's 29 state bytes from the file into the RAM states. False on a failed read (the
// RAM states are then unchanged).
bool SLAVE_EE_ReadStates(SlaveEeprom& ee, SlaveBank bank);
// Writes bank's 29 RAM state bytes to the file. False on a failed write.
bool SLAVE_EE_WriteStates(SlaveEeprom& ee, SlaveBank bank);
// Sets all 58 state bytes to 'F' in RAM and writes both banks' states. False on a failed write.
bool SLAVE_EE_SetAllStatesDone(SlaveEeprom& ee);
// Clears the 29 RAM records to zero bytes with their valid checks, the dirty flags, and sets the
// 58 RAM states to 'F'.
void SLAVE_EE_ClearRecords(SlaveEeprom& ee);

// Verifies bank: every state 'F' and every record's check good, reading the records into RAM as
// it goes (a failure leaves the records read so far). A good bank is copied, record by record
// with its 'F' state, over the other bank. Result 1 when the bank was good, else 0.
std::uint8_t SLAVE_EE_VerifyImage(SlaveEeprom& ee, SlaveBank bank);

// One call of the write-back: at most one record written. SLAVE_EE_FLUSH_GOING when nothing is
// pending or a record was written, SLAVE_EE_FLUSH_FINISHED when no marked record is left (the
// pending flag is cleared unless a record was made dirty meanwhile), SLAVE_EE_FLUSH_FAILED when
// a file access failed (the next call tries the same again).
std::uint8_t SLAVE_EE_Flush(SlaveEeprom& ee);
