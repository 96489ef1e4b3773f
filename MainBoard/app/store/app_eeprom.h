// The parameter image "MAIN.bin": a 65,536-byte file in the parameter folder that stands for the
// main board's EEPROM. Instance 0 of the program keeps "MAIN.bin"; instance n (started with -n
// beside it) its own "MAIN_00n.bin", named like the instance's device files, so that instances in
// one folder never share an image. An open image is locked for this process alone (an exclusive
// advisory lock): a second program on the same file is refused and never writes into it. It holds
// the parameter store's two banks and their page states (layout in app_confdata.h). The image is
// addressed in blocks of 128 bytes (block b at byte b x 128) and every block transfer moves 256
// bytes; the page states are read and written as byte ranges.
//
// File access runs as a kernel blocking call (the caller's task gives up the run token while the
// disk works) and one access at a time, so two tasks may use the image together. Every write goes
// straight to the operating system: a written block survives the end of the process. Sync makes
// the writes so far survive the machine too; the store calls it where its page states rely on the
// order of writes. A write of the bytes the file holds already is left out, and a Sync with no
// changed byte since the last flush has nothing to flush: a start that only loads writes nothing.
// What an earlier program wrote and did not flush (it was killed between a write and its flush) is
// flushed before the first byte changes here, so no change lands on the disk before the bytes it
// was based on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "plat_file.h"

inline constexpr std::uint32_t APP_EEPROM_IMAGE_SIZE = 65536;
inline constexpr std::uint32_t APP_EEPROM_BLOCK_SIZE = 128;     // addressing unit
inline constexpr std::uint32_t APP_EEPROM_TRANSFER_SIZE = 256;  // bytes moved per block access
inline constexpr std::uint32_t APP_EEPROM_LAST_BLOCK = 510;     // its transfer ends at 65,536
inline constexpr std::uint8_t APP_EEPROM_FILL = 0xFF;           // content of a new image
inline constexpr char APP_EEPROM_FILE_NAME[] = "MAIN.bin";      // instance 0

// Error codes handed out by the accesses below.
inline constexpr std::uint8_t APP_EEPROM_ERROR_NONE = 0;
inline constexpr std::uint8_t APP_EEPROM_ERROR_NOT_READY = 10;  // image not opened (or closed)
inline constexpr std::uint8_t APP_EEPROM_ERROR_IO = 11;         // read, write or flush failed
inline constexpr std::uint8_t APP_EEPROM_ERROR_RANGE = 12;      // block or byte range outside

// Outcome of opening the image.
enum class AppEepromOpenResult : std::uint8_t {
    kFailed = 0,    // no image: every access fails with APP_EEPROM_ERROR_NOT_READY
    kOpened = 1,    // an existing image of at least 65,536 bytes
    kCreated = 2,   // none existed: a new one of 65,536 bytes of 0xFF
    kExtended = 3,  // an existing image was shorter than 65,536 bytes: a copy of its bytes is kept
                    // aside (APP_EEPROM_GetShortImage), they stay at the start of the image and
                    // the rest is filled with 0xFF (a short image is damaged; its banks fail
                    // their checks)
    kLocked = 4,    // another program holds the image open: nothing read or written, not ready
};

// The parameter folder: the image is folder followed by the instance's file name (a trailing '/'
// is optional; empty means the working directory). Set by the front end before the firmware
// starts; the copy is the module's. Any thread.
void APP_EEPROM_SetFolder(const char* folder);
// The instance whose image is opened (0..999; 0 until set). Start-up, before the image is opened.
void APP_EEPROM_SetInstance(std::size_t instance);
// The image file name of an instance: "MAIN.bin" for 0, else "MAIN_" and the instance in three
// digits, ".bin" ("MAIN_002.bin"). Any thread.
std::string APP_EEPROM_ImageFileName(std::size_t instance);
// The image's full path as built from the folder and the instance. Any thread.
std::string APP_EEPROM_GetImagePath();

// Opens the image read-write (closing one held before) and locks it, or creates it filled with
// 0xFF when it does not exist; an existing file that cannot be opened is never replaced. An image
// that another start creates while this one finds none and goes on to create it is opened as it
// then stands (and so refused with kLocked while that start holds it), never reported as missing.
// A short image is extended to 65,536 bytes with 0xFF once a copy of its bytes is kept aside
// (plat::KeepDamagedCopy: "MAIN.bin.damaged"); when no copy can be kept, the open fails and the
// file stays as it was. A new or extended image is flushed to the disk before this returns.
// Afterwards the image is ready unless the result is kFailed or kLocked; then
// APP_EEPROM_GetOpenFailure tells why. Task or start-up thread.
AppEepromOpenResult APP_EEPROM_OpenImage();
// As APP_EEPROM_OpenImage, except that a new image is built under its staging name (the image
// path followed by ".new") instead: filled with 0xFF, read and written there, and not flushed, as
// nothing refers to it yet. APP_EEPROM_PublishImage then makes it the image in one durable step,
// so a first start cut at any moment leaves either no image or the whole one it wrote. The staging
// file is created exclusively (never through a link) and locked as it is created: of starts that
// meet in one folder exactly one builds the image, every other gets kLocked ("is in use by another
// program"), also when the first has published its image meanwhile, whatever step this one had
// reached (a staging file that could not be made or filled while another start's image appeared
// included). A staging file left by a cut start is removed once this start holds its lock (a link
// there is removed, never followed), and the file created anew. When the new file cannot be filled
// (a full disk) it is removed again and the failure names it. An existing image is opened as by
// APP_EEPROM_OpenImage. Task or start-up thread.
AppEepromOpenResult APP_EEPROM_OpenImageStaged();
// Gives a staged image its name: flushes it, renames it to the image path and flushes the folder;
// the image stays open and locked, and later writes and flushes go to it as usual. Returns 1 when
// published or when nothing is staged; 0 when a step failed (the image then stays staged and open,
// and the next start builds it again). Task or start-up thread.
std::uint8_t APP_EEPROM_PublishImage();
// True while the open image is a staged one that has not been published. Any thread.
bool APP_EEPROM_IsImageStaged();
// Why the last open failed, as a phrase that follows the path ("is a directory", "is in use by
// another program", "cannot be read and written: Permission denied"); empty after a successful
// open. Any thread.
std::string APP_EEPROM_GetOpenFailure();
// The image the last open found shorter than 65,536 bytes (kExtended, or kFailed when its copy
// could not be kept or it could not be extended): its length in bytes, the path of the copy of its
// bytes (empty when none is kept) and why a step failed. When the extension fails the file is cut
// back to its bytes and the copy removed again: nothing was written over them, and a full disk
// must not leave one more copy at every start. size is -1 when the last open found no short
// image. Any thread.
using AppEepromShortImage = plat::ShortImage;
AppEepromShortImage APP_EEPROM_GetShortImage();
// Closes the image; accesses fail with APP_EEPROM_ERROR_NOT_READY until it is opened again.
void APP_EEPROM_CloseImage();
// True while the image is open. Any thread.
bool APP_EEPROM_IsImageReady();

// Writes the 256 bytes of buffer at byte block x 128 (block 0..510). Returns 1 when written; 0 with
// *error set to APP_EEPROM_ERROR_NOT_READY, _IO or _RANGE. *error is not touched on success; error
// may be null. Task or start-up thread.
std::uint8_t APP_EEPROM_WriteBlock(std::uint32_t block,
                                   std::span<const std::uint8_t, APP_EEPROM_TRANSFER_SIZE> buffer,
                                   std::uint8_t* error);
// Reads 256 bytes from byte block x 128 into buffer (the caller's). Returns 1 with *error set to
// APP_EEPROM_ERROR_NONE; 0 with *error set to _NOT_READY, _IO (a short read included) or _RANGE,
// buffer then undefined. error may be null. Task or start-up thread.
std::uint8_t APP_EEPROM_ReadBlock(std::uint32_t block,
                                  std::span<std::uint8_t, APP_EEPROM_TRANSFER_SIZE> buffer,
                                  std::uint8_t* error);
// Byte-range forms for the page states: offset + size must not pass 65,536. Results and errors as
// for the block forms (the write leaves *error alone on success, the read sets it to 0).
std::uint8_t APP_EEPROM_WriteBytes(std::uint32_t offset, std::span<const std::uint8_t> data,
                                   std::uint8_t* error);
std::uint8_t APP_EEPROM_ReadBytes(std::uint32_t offset, std::span<std::uint8_t> buffer,
                                  std::uint8_t* error);
// Flushes every write so far to the disk (a staged image is flushed once, when published). Returns
// 1, or 0 with *error set (_NOT_READY, _IO); error may be null. Task or start-up thread.
std::uint8_t APP_EEPROM_Sync(std::uint8_t* error);

// Test back door: after `successes` more successful writes (blocks, byte ranges and flushes
// count), every write and flush fails with APP_EEPROM_ERROR_IO; -1 ends the failures. Any thread.
void APP_EEPROM_FailWritesAfter_i(std::int32_t successes);
// Test back door: every later write and flush first waits this many microseconds (0: none), so
// that a test which kills the process at random moments hits every step of a commit as often.
void APP_EEPROM_SetWriteDelay_i(std::uint32_t microseconds);
// Test back door: the steps of an open at which a start acts on a name it found free, where another
// start may create the image in between. The hook runs on the opening thread, inside the open; a
// test creates an image there to meet that moment in every run. nullptr (the default) removes it.
enum class AppEepromOpenStep : std::uint8_t {
    kNoImage,   // the open found no image; next the name is looked at again
    kCreating,  // the name was still free; next the image (or its staging file) is created
    kStaged,    // the staging file is created and locked; next the image's name is checked again
};
using AppEepromOpenStepHook = void (*)(AppEepromOpenStep step);
void APP_EEPROM_SetOpenStepHook_i(AppEepromOpenStepHook hook);
// Test back door: writes and flushes that reached the file since the program started (a write of
// unchanged bytes and a flush with nothing to flush do not). Any thread.
struct AppEepromDiskAccesses {
    std::uint64_t writes;
    std::uint64_t flushes;
};
AppEepromDiskAccesses APP_EEPROM_GetDiskAccesses_i();
