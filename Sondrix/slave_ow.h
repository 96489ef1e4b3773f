// The simulated sensor on the board's one-wire port (class 2): its memory image from an image
// text, its command responses from a reply text, and commands 200-204, whose write parts hand a
// job to the worker step and whose read parts answer once the job is done.
//
// Threads: connecting, disconnecting and value pushes come from host threads, jobs and command
// handlers run on the worker. Everything in SlaveOneWireSensor is guarded by the channel's mutex,
// which every public function here takes for its whole work (file access included); none of
// them calls out to the host. The job slot belongs to the worker alone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "slave_res.h"

struct SlaveJobSlot;

inline constexpr std::size_t SLAVE_OW_IMAGE_SIZE = 51200;
inline constexpr std::size_t SLAVE_OW_PAGE_SIZE = 32;
// The sensor's memory: 256 pages (a page number is one byte); what a write may reach.
inline constexpr std::size_t SLAVE_OW_MEMORY_SIZE = 256 * SLAVE_OW_PAGE_SIZE;
inline constexpr std::size_t SLAVE_OW_DETECT_SIZE = 8;
inline constexpr std::size_t SLAVE_OW_RESPONSES = 10;
inline constexpr std::size_t SLAVE_OW_RESPONSE_SIZE = 64;
inline constexpr const char* SLAVE_OW_COMMON_CMD_FILE = "OneWire_Common_cmd.txt";

// Job codes of the one-wire job slot.
enum SlaveOneWireJob : std::uint16_t {
    SLAVE_OW_JOB_DETECT = 1,
    SLAVE_OW_JOB_WRITE_PAGE = 2,
    SLAVE_OW_JOB_READ_PAGE = 3,
    SLAVE_OW_JOB_COMMAND = 4,
    SLAVE_OW_JOB_COMMAND_RESPONSE = 5,
};

// SlaveCmdResponse: one recorded answer, tagged by command and length ("3C05").
struct SlaveCmdResponse {
    std::array<char, 5> tag{};  // four characters and a zero; empty: unused
    std::uint16_t count = 0;
    std::array<std::uint8_t, SLAVE_OW_RESPONSE_SIZE> bytes{};
};

// SlaveOneWireSensor of one channel.
struct SlaveOneWireSensor {
    std::unique_ptr<SlaveImageFile> file;  // null while disconnected
    std::vector<std::uint8_t> image = std::vector<std::uint8_t>(SLAVE_OW_IMAGE_SIZE);
    std::uint32_t length = 0;  // bytes read from the image text; saved back
    std::string name;          // as the host gave it; empty while disconnected
    bool from_host = false;    // the image is a memory copy of one of the host's texts
    // An extended pH sensor that the transmitter has calibrated: it reports the pH it computes
    // from its potential with that calibration, whatever pH the host pushes with its live pages.
    // Set by the link's write of its newest calibration record; cleared by every connection.
    bool computes_ph = false;
    // An extended pH sensor whose memory holds user data (page 33, not empty and passing its
    // check), as a temperature calibration writes it: it reports the temperature it measures (the
    // host's pushes) with the user temperature offset of that data added. Read from the image at
    // every connection and again after every write that reaches page 33, so it follows the memory
    // across a re-plug.
    bool offsets_temperature = false;
    // The temperature the host pushed last (degC, page 64), NaN before the first push.
    float measured_celsius = std::numeric_limits<float>::quiet_NaN();
    std::array<SlaveCmdResponse, SLAVE_OW_RESPONSES> responses{};
};

// One channel: its sensor under its mutex. A host text is never written, so the memory of a sensor
// on one stays with the board while the sensor is unplugged, as a real sensor carries its memory:
// `unplugged` keeps those images by the text's base name until the same name connects again.
struct SlaveOneWire {
    std::mutex mutex;
    SlaveOneWireSensor sensor;
    std::map<std::string, std::unique_ptr<SlaveImageFile>, std::less<>> unplugged;
};

// SLAVE_OW_Connect, connecting: opens the image (from_host: the host's text of the name, else the
// file at the name), rejects a text over 51,199 characters, then replaces the sensor: image and
// responses cleared, the new image parsed, the name kept, and the responses loaded from the
// image's own reply text (name with "_cmd" before its last six characters), else from
// "OneWire_Common_cmd.txt", else none. Result 1; 0 with the sensor unchanged when the image cannot
// be opened or is too long (or name is null).
// A host text's sensor that was connected before (by the same base name) comes back with the memory
// it had when it was unplugged or replaced, not the host's text as it was. An extended pH sensor
// whose memory holds user data reports its saved live temperature with the user offset at once.
// Disconnecting: drops the file (a host text's image is kept for its next connection), clears
// image, length, name and responses. Result 1.
std::uint8_t SLAVE_OW_Connect(SlaveOneWire& ow, bool connect, const char* name, bool from_host);

// The own reply text of an image name, or empty when the name is shorter than six characters.
std::string SLAVE_OW_CmdFileName(const std::string& image_name);

// SLAVE_OW_WriteMemory: copies bytes into the image at offset and saves the image, grown to the
// end of the bytes when they reach past the text's image (a sensor adding a user temperature
// offset saves the temperature it measured on page 64, not its report). These are the sensor's own
// measured values (the host's pushes): a temperature on page 64 gets the sensor's user temperature
// offset added while offsets_temperature holds (measured_celsius keeps the pushed one). Result 1; 0
// when not connected or the bytes reach past the sensor's memory (SLAVE_OW_MEMORY_SIZE; nothing
// written), or when the save failed (the image in memory holds the bytes, the file its previous
// text).
std::uint8_t SLAVE_OW_WriteMemory(SlaveOneWire& ow, std::size_t offset,
                                  std::span<const std::uint8_t> bytes);
// A page written by the transmitter over the board link (message 201): as SLAVE_OW_WriteMemory
// at page x 32; page 64 then has bit 0x10 of its byte 30 (the calibration state of an extended
// pH sensor, "still writing") cleared, as the sensor has taken the write. Page 3 (the newest
// calibration record) written into an extended pH sensor's image (one holding pages 64 and 65)
// whose record gives a line makes the sensor compute its pH from then on (computes_ph): the pH
// on page 64 becomes 7 + (E - E7) / S(T), E7 and S the line's potential at pH 7 and slope, S
// scaled by the absolute temperature from the record's, after this write and after every later
// write that reaches page 64 (the host's pushes included). User data (page 33, passing its
// check) in an extended pH sensor's image, written here or already in its memory when it
// connected, makes it add the user temperature offset (12 bits from byte 13, 0.01 degC steps from
// -20.48) to every temperature pushed (offsets_temperature), at once to the last one pushed and
// again after every write that reaches page 33 or 64 (the master's own included). Same results.
std::uint8_t SLAVE_OW_WritePageFromLink(SlaveOneWire& ow, std::uint8_t page,
                                        std::span<const std::uint8_t> bytes);
// The 32 image bytes of page into out. Result 1; 0 (out untouched) when not connected.
std::uint8_t SLAVE_OW_ReadPage(SlaveOneWire& ow, std::uint8_t page,
                               std::span<std::uint8_t, 32> out);
// Detection: eight 0x7E with result 1 when connected, eight zeros and 0 when not.
std::uint8_t SLAVE_OW_Detect(SlaveOneWire& ow, std::span<std::uint8_t, 8> out);
// SLAVE_OW_LookupResponse: copies the bytes of the first record tagged "%02X%02X" of command and
// length into out (64 bytes). Result 1 when connected (matched or not), 0 when not.
std::uint8_t SLAVE_OW_LookupResponse(SlaveOneWire& ow, std::uint8_t command, std::uint8_t length,
                                     std::span<std::uint8_t, SLAVE_OW_RESPONSE_SIZE> out);
// True when any response record is loaded.
bool SLAVE_OW_HasResponses(SlaveOneWire& ow);
// Copies bytes over the start of the record tagged tag (its count unchanged; bytes beyond 64 are
// not copied). False when no record has the tag.
bool SLAVE_OW_WriteResponse(SlaveOneWire& ow, const char* tag, std::span<const std::uint8_t> bytes);
// The record tagged tag, or nothing.
bool SLAVE_OW_ReadResponse(SlaveOneWire& ow, const char* tag, SlaveCmdResponse* out);
// Copy of the image bytes read at connection and the connected name, for tests and diagnostics.
std::vector<std::uint8_t> SLAVE_OW_ImageCopy(SlaveOneWire& ow);
std::string SLAVE_OW_ConnectedName(SlaveOneWire& ow);

// Runs the job of slot (worker, slot state 2): result 1 done, 0 failed.
std::uint32_t SLAVE_OW_RunJob(SlaveOneWire& ow, SlaveJobSlot& job);

// Helpers that need the channel's lock held.
namespace slave_ow {
// SLAVE_OW_LoadCmdFile: clears the records and loads them from the reply text (host's or file);
// sections beyond the tenth are ignored, sections of more than 64 bytes skipped. Result 1; 0 when
// there is no such text.
std::uint8_t LoadCmdFile(SlaveOneWireSensor& sensor, const std::string& name, bool from_host);
// SLAVE_OW_SaveImage: replaces the file's text with the image's "%02x " text.
bool SaveImage(SlaveOneWireSensor& sensor);
}  // namespace slave_ow

// Commands 200-204, context SlaveData (slave_main.h).
namespace slave_ow {
std::uint16_t WriteDetect(void* context, std::uint8_t device_class,
                          std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WritePage(void* context, std::uint8_t device_class,
                        std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WriteReadPage(void* context, std::uint8_t device_class,
                            std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WriteCommand(void* context, std::uint8_t device_class,
                           std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t WriteCommandResponse(void* context, std::uint8_t device_class,
                                   std::span<const std::uint8_t> data, std::uint8_t* done);
std::uint16_t ReadDetect(void* context, std::uint8_t device_class, std::uint32_t packed,
                         std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadPageWritten(void* context, std::uint8_t device_class, std::uint32_t packed,
                              std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadPage(void* context, std::uint8_t device_class, std::uint32_t packed,
                       std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadCommand(void* context, std::uint8_t device_class, std::uint32_t packed,
                          std::span<std::uint8_t> out, std::uint8_t* done);
std::uint16_t ReadCommandResponse(void* context, std::uint8_t device_class, std::uint32_t packed,
                                  std::span<std::uint8_t> out, std::uint8_t* done);
}  // namespace slave_ow
