// A sensor page's connection to the sensor-board library: the sensor kind of a sensor type, the
// pages' raw-value blocks, connecting a page's simulated sensor, the 500 ms raw-value pushes, the
// encoding of a page's raw values into its channel's image slot, and the texts the library (or
// the front end) writes into a page's edit boxes.
//
// A page's channel is resolved through the firmware's topology: the channel's position whose
// board port has the type's kind gives board index, board row and port; the channel of that
// board port is the image slot (0 when none). The library is called only when it is bound, the
// board index is 0 and the board row is 2. Slots above 1 change nothing.
//
// Each slot has the front end's own copy of its sensor's identity, decoded from the slot after
// every memory-page load; the encoder chooses its field layout by that copy, never by what the
// firmware keeps.
//
// Thread: the dialog thread only (selection handlers, the 500 ms timer, the library's edit
// callback, which the library makes inside Slave_ConnectSensor on the caller's thread). The
// topology is fixed before the firmware's start state that the dialog thread has seen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "sensor_id.h"
#include "sensor_mem.h"
#include "sensor_mem_read.h"
#include "sim_tabs.h"

// The sensor kind of a board port, as the pages' sensor types map to it.
inline constexpr std::uint8_t SIM_SENSOR_KIND_COMMAND = 0;  // RS485 command sensor
inline constexpr std::uint8_t SIM_SENSOR_KIND_ANALOG = 1;   // analog input
inline constexpr std::uint8_t SIM_SENSOR_KIND_MEMORY = 2;   // one-wire memory-page sensor
inline constexpr std::uint8_t SIM_SENSOR_KIND_NONE = 0xFF;  // not connected, not pushed

// Kind of sensor_type: 0, 1, 2, 3, 7, 8, 13, 14, 15, 16 memory; 5, 6, 12, 17, 21 command; 253
// analog; anything else none.
std::uint8_t SimSensorKind(std::uint8_t sensor_type);

// The raw values of one sensor page: one record per group of sensor types, on a digital page each
// with the copy last pushed (the analog record has none). Zero at first: the first read that
// differs is pushed.
struct SensorRawValueBlock {
    std::array<std::uint8_t, 96> ph{}, ph_pushed{};                      // 0, 14, 16
    std::array<std::uint8_t, 16> conductivity{}, conductivity_pushed{};  // 5-8
    std::array<std::uint8_t, 48> analog{};                               // 253
    std::array<std::uint8_t, 24> ozone{}, ozone_pushed{};                // 13
    std::array<std::uint8_t, 28> amperometric{}, amperometric_pushed{};  // 1, 2, 3, 15
    std::array<std::uint8_t, 36> optical_o2{}, optical_o2_pushed{};      // 12
    std::array<std::uint8_t, 36> co2_high{}, co2_high_pushed{};          // 17
    std::array<std::uint8_t, 52> tdl{}, tdl_pushed{};                    // 21
};

// Where a page's channel leads.
struct SimSensorRoute {
    std::uint8_t kind = SIM_SENSOR_KIND_NONE;
    std::uint8_t board = 0;  // board index
    std::uint8_t row = 0;    // that board's row of the board type table
    std::uint8_t port = 0;   // board port of the kind
    std::uint8_t slot = 0;   // image slot: the channel of that board port, 0 when none
    bool library = false;    // board index 0 and row 2
};
// False (route untouched) for a type of no kind or a channel without a board port of that kind.
bool SimResolveSensorRoute(std::uint8_t sensor_type, std::uint8_t channel, SimSensorRoute* route);

// Connects (connect 1) or disconnects (0) the simulated sensor of page. Connecting a memory
// sensor loads image_file into the slot, refreshes the slot's identity copy and shows the values
// (SimShowSensorValues); a command sensor gets the page defaults (SimSetPageDefaults); an analog
// input gets its start values from the library. The library's Slave_ConnectSensor follows when
// it is usable (its result is ignored). Returns 1; 0 when the channel has no board port of the
// type's kind (nothing loaded or called) or the slot is above 1.
int SimConnectSensor(std::uint8_t channel, std::uint8_t sensor_type, std::uint8_t connect,
                     std::string_view image_file, int page);

// One push of page (page kind SIM_PAGE_KIND_ANALOG or SIM_PAGE_KIND_DIGITAL of sim_tabs.h): analog
// pages (page kind 0) read a fresh analog record from the page's editors and hand it over every
// time; digital pages (kind 1) read the group's record and hand it over only when it differs from
// the copy last pushed (which it then replaces). Returns 0 for a digital page whose type has no
// record (255: no model yet); 1 otherwise, also for another page kind; a hand-over's own result
// when one was made.
int SimPushSensorInputs(SensorRawValueBlock& block, std::uint8_t sensor_type, std::uint8_t channel,
                        std::uint8_t page_kind, int page);

// What the pages add around their pushes (an empty entry does nothing): before an analog page's
// push, and after a digital page's.
struct SimPushHooks {
    std::function<void(const SimTabPage&)> before_analog;
    std::function<void(const SimTabPage&)> after_digital;
};
// The 500 ms tick: first applies the edit-box texts other threads handed over, then pushes every
// page of sheet in page-number order: an analog page with a fresh block, a digital page with the
// block it keeps for its page number (SimDigitalBlock), each with its SimPageSensorType, and
// hooks around them.
void SimPushAllPages(const CTabSheet& sheet, const SimPushHooks& hooks = {});
// The block a digital page keeps for its whole life; page numbers above 5 share a spare one that
// no page pushes.
SensorRawValueBlock& SimDigitalBlock(int page);

// Hands page's record to the library: memory sensors first encode it into the slot and pass the
// slot's bytes 2048-2111 (the page's Qdx97ModelFlag 1) or 512-543 (flag 0) with the flag (type 0
// only; 0 for the others); other kinds pass no bytes and flag 0. A command sensor's record goes as
// at least the 32 bytes the library reads (a shorter one zero-padded in a copy). The record may be
// rewritten (the pH record's packed block). Returns 1; 0 when the channel has no board port of the
// kind or the slot is above 1.
int SimSetLibraryInputs(std::uint8_t channel, std::uint8_t sensor_type,
                        std::span<std::uint8_t> record, int page);

// Writes record's raw values into slot's image (fields of pages 16, 64 and 65), clamped to the
// fields' ranges; the layout by sensor_type, the slot's identity copy and qdx97_flag. A pH record
// gets its packed block rebuilt. Returns 1; 0 with the slot untouched for a type without an image
// encoding, a slot above 1 or a record shorter than the type's layout.
int SimEncodeSensorImage(std::uint8_t slot, std::uint8_t sensor_type,
                         std::span<std::uint8_t> record, std::uint32_t qdx97_flag);

// The slot's identity copy: decodes it from the slot's image now (the front end's own decode),
// with the installation block of its page 29 (all zero when that page gives none). Result as
// SENSOR_MEM_ReadIdentity; 0 for a slot above 1.
std::uint8_t SimRefreshSlotIdentity(std::uint8_t slot);
// The identity copy last decoded for slot (all zero before; slot above 1: slot 0's).
const SensorMemIdentity& SimSlotIdentity(std::uint8_t slot);
// The installation block decoded with it ({2, A, B, 0, C, D, E1-E4} or all zero).
const std::array<std::uint8_t, SENSOR_MEM_INSTALL_SIZE>& SimSlotInstallation(std::uint8_t slot);

// While one lives, the calling thread's sensor memory reads come from the image slots, and the
// readers take the sensor type (sensor_type: the page's SimPageSensorType), the class byte and
// the installation block from the front end's copy of slot's identity, never from the firmware.
// Other threads (the firmware's tasks) keep reading their cache. The thread's earlier setting
// comes back on every path out.
class SimSlotReads {
  public:
    SimSlotReads(std::uint8_t slot, std::uint8_t sensor_type);
    ~SimSlotReads();
    SimSlotReads(const SimSlotReads&) = delete;
    SimSlotReads& operator=(const SimSlotReads&) = delete;

  private:
    std::uint8_t saved_use_;
    bool saved_has_context_;
    SensorMemSimContext saved_context_{};
};

// The pH page's 96-byte record and the firmware's pH calibration record, one layout both ways:
// values 1-5 at bytes 0, 4, 8, 12, 16 (mV, °C, mV, Mohm, kohm), value 6 at 20, value 7 at 24,
// value 8 (pH) at 40, calibration bytes 1-9 at 53-61, the packed block at 64-95. Little-endian
// floats. Bytes outside these stay (record to raw) or are cleared (raw to record: value 0, tail,
// valid). record must hold 96 bytes.
void SimPhRawToCal(std::span<const std::uint8_t, 96> raw, SensorMemPhCal* cal);
void SimPhCalToRaw(const SensorMemPhCal& cal, std::span<std::uint8_t, 96> raw);

// The text of one value the library writes into an edit box: kind 0 the scaled value
// (SimFormatScaledValue), 1 eight hex digits of extra, 2 "%02x" of the value's integer part
// (saturated to the int range, not a number 0) followed by eight hex digits of extra, 3 "%02x" of
// extra, any other kind empty.
std::string SimEditCtrlText(std::uint32_t kind, float value, std::uint32_t extra);
// The library's edit-control handler: writes SimEditCtrlText into edit box editor of page. Page
// and editor are the library's: out of range changes nothing. Called on another thread than the
// one that registered it, the text is queued and written by the next SimPushAllPages (or
// SimApplyQueuedEditTexts), never directly. Returns 1.
std::uint8_t SimWriteEditCtrlValue(std::uint32_t page, std::uint32_t editor, std::uint32_t kind,
                                   float value, std::uint32_t extra);

// Writes the texts queued by other threads, in the order they came. Dialog thread.
void SimApplyQueuedEditTexts();

// Registers SimWriteEditCtrlValue as the library's edit-control handler; the calling thread is
// the dialog thread from now on. Before binding.
void SimRegisterSensorConnection();

// Provided by the digital pages (sim_page_digital.h): show slot's values in page's editors, and
// a command sensor's start values.
std::uint8_t SimShowSensorValues(std::uint8_t slot, std::uint8_t sensor_type, int page);
std::uint8_t SimSetPageDefaults(std::uint8_t sensor_type, int page);

// Tests: identity copies, digital blocks and the queue cleared, the missing-entry notes may be
// printed again.
void SimResetConnectionForTest();
