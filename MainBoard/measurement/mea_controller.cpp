/*
 * Runs the measurement engine: each channel's detected sensor type selects a preprocessing routine
 * and each slot's unit code selects a unit creator from constant tables. Poll takes one event from
 * each of the config and trigger queues. MEA_SetupChannels rebuilds the row caches
 * MeaPreprocessingRow and MeaUnitRow. MEA_UpdateChannels runs preprocessing and then each slot's
 * creator, deferring combined A+B, A-B and A/B units until every selected channel is done.
 * MeaCurrentChannel and MeaCurrentSensorType are set before each creator runs, because creators
 * receive only the slot.
 */
#include "mea_controller.h"

#include <array>
#include <iterator>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_diag.h"
#include "app_format.h"
#include "app_main_services.h"
#include "app_topology.h"
#include "cal_context.h"
#include "elec_cal_context.h"
#include "mea_private.h"
#include "sensor_services.h"
#include "sensor_type.h"
#include "ui_codes.h"

using namespace mea;

namespace {

// Marks a ring with no averaged item; MEA_InitMeasurement skips such rings.
constexpr std::uint8_t kNoItem = 0xFF;

// Averaged inputs: the sensor float item each ring's average goes to, by sensor family.
struct AveragedInputsRow {
    std::uint32_t type_mask;  // bit t: sensor type t
    // Indexed by ring number; N leaves that ring unused for the family.
    std::array<std::uint8_t, MEA_RINGS> items;
};
constexpr std::uint8_t N = kNoItem;
// MEA_InitMeasurement searches these rows in order and uses only the first one whose mask holds
// the current type.
constexpr AveragedInputsRow kAveragedInputs[] = {
    {SensorTypes({0, 14, 16}), {32, 11, 34, 42, 45, 36, N, N}},
    {SensorTypes({1, 2, 3, 15}), {46, 11, 51, N, N, N, N, N}},
    {SensorTypes({5, 6, 7, 8}), {35, 11, 25, 27, 38, N, N, N}},
    {SensorTypes({12}), {38, 40, 42, 44, 46, 48, 11, 56}},
    {SensorTypes({13}), {58, 11, N, N, N, N, N, N}},
    {SensorTypes({17}), {23, 25, 27, 27, 11, N, N, N}},  // rings 2 and 3 carry the same samples
    {SensorTypes({21}), {13, 15, 17, 19, 23, 21, 11, 25}},
};
// Types above this are rejected early by MEA_InitMeasurement and skip the health copy in
// MEA_SetupQdxDiagnostics.
constexpr std::uint8_t kLastSensorType = SENSOR_TYPE_COUNT - 1;

// Health items of the memory-page families: days, % and status of lifetime, maintenance and
// calibration timer.
struct HealthItems {
    std::uint32_t type_mask;
    // Each array is indexed by the Health values below.
    DataItemId days[3];
    DataItemId percent[3];
    DataItemId status[3];
};
constexpr HealthItems kHealthItems[] = {
    {SensorTypes({0, 14, 16}),
     {SensorF(59), SensorF(61), SensorF(63)},
     {SensorF(60), SensorF(62), SensorF(64)},
     {SensorB(65), SensorB(67), SensorB(69)}},
    {SensorTypes({1, 2, 3, 15}),
     {SensorF(39), SensorF(41), SensorF(43)},
     {SensorF(40), SensorF(42), SensorF(44)},
     {SensorB(36), SensorB(38), SensorB(40)}},
    {SensorTypes({13}),
     {SensorF(51), SensorF(53), SensorF(55)},
     {SensorF(52), SensorF(54), SensorF(56)},
     {SensorB(33), SensorB(35), SensorB(37)}},
};
// The order matches the HealthItems arrays and the diagnostic value pairs that CopyHealth reads.
enum Health : std::uint8_t { kLifetime = 0, kMaintenance = 1, kTimer = 2 };
// PhPollRecord::refresh: the calibration-timer flag, then the lifetime flag.
constexpr std::uint8_t kRefreshTimer = 0;
constexpr std::uint8_t kRefreshLifetime = 1;
// These items are read only on the pH/ORP path of MEA_SetupQdxDiagnostics, to fill lifetime and
// timer before the first full day.
constexpr DataItemId kRunningHoursItem = SensorF(9);
constexpr DataItemId kOperatingDaysItem = SensorD(0);
constexpr DataItemId kTimerDaysType0Item = SensorF(15);
constexpr float kHoursPerDay = 24.0f;

// MEA_UpdateChannels calls this once per updated channel. MEA_SetDiagRequest_i can replace it, and
// MEA_ResetEngine_i restores APP_DIAG_Request.
MeaDiagRequestFunction g_diag_request = APP_DIAG_Request;

void ControllerPoll();
void ControllerRun(const AppEvent* command);
void SetupDiagnostics(std::uint8_t channel, std::uint8_t sensor_type);
std::uint8_t ChannelCount();
std::uint8_t DetectedType(std::uint8_t channel);
void RunPreprocessing(std::uint8_t channel);
void RunSlot(std::uint8_t channel, std::uint8_t slot);
void ResetRings(std::uint8_t channel);
std::uint8_t FindUnitRow(UnitCode code);
bool IsCombined(UnitCode code);
void CopyHealth(std::uint8_t channel, const HealthItems& items, Health health);

}  // namespace

// The channel and sensor type of the routine running now, set before each preprocessing or unit
// creator call.
std::uint8_t MeaCurrentChannel = 0;
std::uint8_t MeaCurrentSensorType = 0;
// The PreprocessingCreatorTable row per channel. It is MEA_ROW_NONE when the detected type matches
// no row.
std::uint8_t MeaPreprocessingRow[MEA_CHANNELS] = {};
// The UnitCreatorTable row per channel and slot. Row 0 has no creator, so a slot left at 0
// produces nothing.
std::uint8_t MeaUnitRow[MEA_CHANNELS][MEA_SLOTS] = {};

// Indexed by MeaUnitRow and searched by code in FindUnitRow. Several codes share a creator, for
// example 24 and 72 both create glass resistance. Rows after 68 are value-initialised to code 0
// with no creator.
constexpr UnitCreatorRow UnitCreatorTable[MEA_UNIT_ROWS] = {
    {0, nullptr},
    {34, CreateAPlusB},
    {35, CreateAMinusB},
    {36, CreateADivideB},
    {7, CreateCelsius},
    {8, CreateFahrenheit},
    {21, CreatePh},
    {23, CreateOrp},
    {24, CreateGlassResistance},
    {25, CreateReferenceResistance},
    {22, CreateVolts},
    {26, CreateDli},
    {27, CreateTtm},
    {28, CreateAct},
    {72, CreateGlassResistance},
    {71, CreatePhReferenceResistance},
    {73, CreateCo2Hpa},
    {74, CreateCo2Hpa},
    {75, CreateCo2MmHg},
    {76, CreateCo2Saturation},
    {77, CreateCo2MgPerL},
    {29, CreateDissolvedO2},
    {30, CreateO2GasPpm},
    {31, CreateO2VolumePercent},
    {32, CreateO2Current},
    {33, CreateDissolvedO2},
    {20, CreateO2Saturation},
    {39, CreatePercentO2},
    {121, CreateO2Hpa},
    {120, CreateO2Hpa},
    {122, CreateO2MmHg},
    {56, CreateProcessPressure},
    {51, CreatePercentO2Gas},
    {52, CreatePressureMbar},
    {64, CreatePressureMbar},
    {119, CreatePressureMmHg},
    {123, CreateCapLife},
    {53, CreateDissolvedO3},
    {55, CreateO3Current},
    {54, CreateDissolvedO3},
    {57, CreateConcCurve},
    {2, CreateResistivity},
    {3, CreateConductivity},
    {4, CreateConductivityPerMetre},
    {5, CreateResistivityUncompensated},
    {6, CreateConductivityUncompensated},
    {9, CreateCalculatedPh},
    {10, CreateCalculatedCo2},
    {11, CreateTdsCaCO3},
    {12, CreateTdsNaCl},
    {13, CreateH2SO4},
    {14, CreateHCl},
    {15, CreateNaOH},
    {16, CreateNaCl},
    {17, CreateHNO3},
    {18, CreateH3PO4},
    {19, CreateRejection},
    {40, CreateConductivityPerMetreUncompensated},
    {78, CreateCo2GramsPerLitre},
    {110, CreateCo2GramsPer100Ml},
    {79, CreateCo2VolumesPerVolume},
    {111, CreateGas1Ppm},      // first gas, ppm
    {112, CreateGas2Ppm},      // second gas, ppm
    {113, CreateGas1Percent},  // first gas, %V
    {114, CreateGas2Percent},  // second gas, %V
    {115, CreateAnalyserKpa},
    {116, CreateAnalyserPsi},
    {117, CreateTransmission},
    {118, CreateNsl},
    // rows 69-123: {0, none}
};

// MEA_SetupQdxDiagnostics runs these in row order, passing each row number as the slot.
constexpr UnitCreatorRow DiagUnitCreatorTable[MEA_DIAG_UNIT_ROWS] = {
    {201, CreateDliDays},    {200, CreateDliPercent}, {203, CreateTtmDays},
    {202, CreateTtmPercent}, {205, CreateActDays},    {204, CreateActPercent},
};

// MEA_SetupChannels searches this table by detected type and keeps the first row with a creator.
// Several oxygen, pH and conductivity types share one routine.
constexpr PreprocessingCreatorRow PreprocessingCreatorTable[MEA_PREPROCESSING_ROWS] = {
    {15, CreatePreprocessingO2},    {1, CreatePreprocessingO2},     {2, CreatePreprocessingO2},
    {3, CreatePreprocessingO2},     {13, CreatePreprocessingO3},    {16, CreatePreprocessingPh},
    {14, CreatePreprocessingPh},    {0, CreatePreprocessingPh},     {7, CreatePreprocessingCond},
    {8, CreatePreprocessingCond},   {5, CreatePreprocessingCond},   {6, CreatePreprocessingCond},
    {12, CreatePreprocessingO2Opt}, {17, CreatePreprocessingCo2Hi}, {21, CreatePreprocessingTdl},
    // rows 15-21: {0, none}
};

namespace {

constexpr std::size_t kSelectableUnitRows = 68;
// Compile-time check that row 0 has code 0, that rows 1..68 each have a nonzero code found in no
// earlier row, and that every later row has code 0. This keeps FindUnitRow's first-match search
// from hiding a row, and keeps code 0 mapping to the empty row 0.
constexpr bool UnitTableInOrder() {
    if (UnitCreatorTable[0].code != 0) {
        return false;
    }
    for (std::size_t row = 1; row < MEA_UNIT_ROWS; ++row) {
        const bool selectable = row <= kSelectableUnitRows;
        const UnitCreatorRow& r = UnitCreatorTable[row];
        if (selectable != (r.code != 0)) {
            return false;
        }
        for (std::size_t other = 1; selectable && other < row; ++other) {
            if (UnitCreatorTable[other].code == r.code) {
                return false;
            }
        }
    }
    return true;
}
static_assert(std::size(UnitCreatorTable) == MEA_UNIT_ROWS && UnitTableInOrder());
// Pins IsCombined's three codes to rows 1-3 and fixes both ends of the selectable range.
static_assert(UnitCreatorTable[1].code == UNIT_CODE_A_PLUS_B &&
              UnitCreatorTable[2].code == UNIT_CODE_A_MINUS_B &&
              UnitCreatorTable[3].code == UNIT_CODE_A_DIVIDE_B && UnitCreatorTable[11].code == 26 &&
              UnitCreatorTable[68].code == 118);
static_assert(DiagUnitCreatorTable[0].code == 201 && DiagUnitCreatorTable[5].code == 204);
// Compares each row's type with the list in order, and requires type 0 in every row past the list.
constexpr bool PreprocessingTableInOrder() {
    constexpr std::uint32_t kTypes[] = {15, 1, 2, 3, 13, 16, 14, 0, 7, 8, 5, 6, 12, 17, 21};
    for (std::size_t row = 0; row < MEA_PREPROCESSING_ROWS; ++row) {
        const PreprocessingCreatorRow& r = PreprocessingCreatorTable[row];
        const bool used = row < std::size(kTypes);
        if (r.sensor_type != (used ? kTypes[row] : 0)) {
            return false;
        }
    }
    return true;
}
static_assert(PreprocessingTableInOrder());

}  // namespace

// ---- Controller ---------------------------------------------------------------------------------

void Sensor_Controller::Run(const AppEvent& command) {
    // A new calibration context is built for each command and discarded when Handle returns.
    Sensor_Calibration_Context context;
    context.Handle(command);
}

void Sensor_Controller::Poll() {
    AppEvent event{};
    // Only a CONFIG_CHANGED event acts; any other code taken from this queue is dropped. Setup
    // runs before the trigger, so an update in the same poll already uses the rebuilt rows.
    if (APP_QUEUE_Take(&ControllerConfigQueue, &event) == 1 && event.code == CONFIG_CHANGED) {
        MEA_SetupChannels();
    }
    event = AppEvent{};
    if (APP_QUEUE_Take(&ControllerTriggerQueue, &event) == 1 && event.code == PERIODIC_TRIGGER) {
        // The low 16 bits of argument1 select channels, with bit n for channel n.
        MEA_UpdateChannels(static_cast<std::uint16_t>(event.argument1 & 0xFFFFu));
    }
}

// Returns 1 when any slot's unit changed and 0 otherwise, and posts a single GUI event in the
// first case.
int MEA_SetupChannels() {
    bool unit_changed = false;
    const std::uint8_t count = ChannelCount();
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        // Set first, so that the preprocessing and unit creators run below see this channel.
        MeaCurrentChannel = channel;
        const bool ready = APP_CHANNEL_IsReady(channel) == 1;
        MeaCurrentSensorType = DetectedType(channel);
        // Cleared before the search, so a type with no row leaves RunPreprocessing doing nothing.
        MeaPreprocessingRow[channel] = MEA_ROW_NONE;
        for (std::uint8_t row = 0; row < MEA_PREPROCESSING_ROWS; ++row) {
            const PreprocessingCreatorRow& r = PreprocessingCreatorTable[row];
            if (r.create != nullptr && r.sensor_type == MeaCurrentSensorType) {
                MeaPreprocessingRow[channel] = row;
                // The rings are reset only when a row is found, so a channel without preprocessing
                // keeps its ring contents.
                ResetRings(channel);
                break;
            }
        }
        for (std::uint8_t slot = 0; slot < MEA_SLOTS; ++slot) {
            const UnitCode code = GetD(MEA_ITEM_UNIT | slot, channel);
            // The row is looked up again only when the slot's changed flag is set. Clearing the
            // flag here means each change is taken once. An unknown code maps to row 0.
            if (GetB(MEA_ITEM_UNIT_CHANGED | slot, channel) != 0) {
                MeaUnitRow[channel][slot] = FindUnitRow(code);
                SetB(MEA_ITEM_UNIT_CHANGED | slot, channel, 0);
                unit_changed = true;
            }
            // A channel that is not ready still has its rows refreshed but runs nothing.
            if (ready) {
                // Each slot's conversion is preceded by its own preprocessing run.
                RunPreprocessing(channel);
                RunSlot(channel, slot);
            }
        }
    }
    if (unit_changed) {
        APP_QUEUE_TryPut(&GuiEventQueue, AppEvent{EVT_MEA_UNITS_CHANGED, 0, 0, 0});
    }
    return unit_changed ? 1 : 0;
}

// Always returns 1, whatever the mask selects.
int MEA_UpdateChannels(std::uint16_t mask) {
    // Marks combined slots for the second pass.
    bool pending[MEA_CHANNELS][MEA_SLOTS] = {};
    const std::uint8_t count = ChannelCount();
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        // Channels whose bit is clear are skipped; for example, mask 0x0005 updates channels 0 and
        // 2.
        if ((mask & (1u << channel)) == 0) {
            continue;
        }
        MeaCurrentChannel = channel;
        MeaCurrentSensorType = DetectedType(channel);
        // Readiness is checked after the globals are set, so a channel that is not ready still
        // leaves them pointing at it.
        if (APP_CHANNEL_IsReady(channel) != 1) {
            continue;
        }
        RunPreprocessing(channel);
        for (std::uint8_t slot = 0; slot < MEA_SLOTS; ++slot) {
            // The decision reads the unit code from the data item, while the second pass takes its
            // creator from MeaUnitRow.
            if (IsCombined(GetD(MEA_ITEM_UNIT | slot, channel))) {
                pending[channel][slot] = true;
            } else {
                RunSlot(channel, slot);
            }
        }
        // Requested for each ready, selected channel after its non-combined slots have run.
        g_diag_request(DIAG_KIND_UPDATE, channel);
    }
    // Combined values last, so that their sources hold this trigger's values on any channel.
    for (std::uint8_t channel = 0; channel < count; ++channel) {
        for (std::uint8_t slot = 0; slot < MEA_SLOTS; ++slot) {
            if (!pending[channel][slot]) {
                continue;
            }
            MeaCurrentChannel = channel;
            MeaCurrentSensorType = DetectedType(channel);
            // Unlike RunSlot, this path does not call MEA_InitMeasurement and runs no
            // preprocessing first.
            const UnitCreator create = UnitCreatorTable[MeaUnitRow[channel][slot]].create;
            if (create != nullptr) {
                create(slot);
            }
        }
    }
    // Cleared after every update, whatever the mask.
    PendingChannelMask = 0;
    return 1;
}

// Writes each ring's average for the current type's family into that ring's sensor float item,
// using the slot's averaging mode and depth. A type found in no row writes nothing.
void MEA_InitMeasurement(std::uint8_t channel, std::uint8_t slot) {
    const std::uint8_t mode = GetB(MEA_ITEM_AVG_MODE | slot, channel);
    const std::uint8_t depth = GetB(MEA_ITEM_AVG_DEPTH | slot, channel);
    if (MeaCurrentSensorType > kLastSensorType) {
        return;
    }
    for (const AveragedInputsRow& row : kAveragedInputs) {
        if (!SensorTypeMaskHas(row.type_mask, MeaCurrentSensorType)) {
            continue;
        }
        for (std::uint8_t ring = 0; ring < MEA_RINGS; ++ring) {
            if (row.items[ring] == kNoItem) {
                continue;
            }
            // Example: type 17 maps rings 2 and 3 both to item 27, so the item ends up holding
            // ring 3's average.
            const float average =
                APP_FILTER_GetAverage(APP_FILTER_GetRingA(channel, ring), mode, depth);
            SetF(APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.items[ring]), channel,
                 average);
        }
        return;
    }
}

// Runs every diagnostic unit creator, then copies health values into the family's items. Returns 0
// when any row lacks a creator and 1 otherwise.
int MEA_SetupQdxDiagnostics(std::uint8_t channel, std::uint8_t sensor_type) {
    MeaCurrentChannel = channel;
    MeaCurrentSensorType = sensor_type;
    int result = 1;
    for (std::uint8_t row = 0; row < MEA_DIAG_UNIT_ROWS; ++row) {
        if (DiagUnitCreatorTable[row].create == nullptr) {
            result = 0;
            continue;
        }
        DiagUnitCreatorTable[row].create(row);
    }
    // The diagnostic creators above have already run even when the channel or type is out of
    // range; only the health copy is skipped.
    if (channel >= MEA_CHANNELS || sensor_type > kLastSensorType) {
        return result;
    }
    for (const HealthItems& items : kHealthItems) {
        if (!SensorTypeMaskHas(items.type_mask, sensor_type)) {
            continue;
        }
        // Other families copy lifetime and timer on every call. The pH/ORP type copies each only
        // while its refresh flag is 1, then clears the flag so the copy happens once.
        if (sensor_type != SENSOR_TYPE_PH_ORP) {
            CopyHealth(channel, items, kLifetime);
            CopyHealth(channel, items, kTimer);
        } else {
            PhPollRecord& poll = *APP_CHANNEL_GetPhPollRecord(channel);
            if (poll.refresh[kRefreshLifetime] == 1) {
                CopyHealth(channel, items, kLifetime);
                poll.refresh[kRefreshLifetime] = 0;
            }
            if (poll.refresh[kRefreshTimer] == 1) {
                CopyHealth(channel, items, kTimer);
                poll.refresh[kRefreshTimer] = 0;
            }
            // Below 24 the sensor has not run a full day: its running time and timer stand in.
            if (APP_CHANNEL_CompareValues(GetF(kRunningHoursItem, channel), kHoursPerDay) < 0) {
                const auto days =
                    static_cast<std::uint16_t>(GetD(kOperatingDaysItem, channel) & 0xFFFFu);
                SetF(items.days[kLifetime], channel, static_cast<float>(days));
                SetF(items.percent[kLifetime], channel, 0.0f);
                SetF(items.days[kTimer], channel, GetF(kTimerDaysType0Item, channel));
                SetF(items.percent[kTimer], channel, 0.0f);
            }
        }
        // These statuses are set to OK after the copies, whichever path ran.
        SetB(items.status[kLifetime], channel, MEA_STATUS_OK);
        SetB(items.status[kTimer], channel, MEA_STATUS_OK);
        // Maintenance is copied on every call for every family, with its percent limited to
        // 0..100.
        CopyHealth(channel, items, kMaintenance);
        SetB(items.status[kMaintenance], channel, MEA_STATUS_OK);
        // Only the first family whose mask holds the type is used.
        break;
    }
    return result;
}

// Reads the current service tables, replaces only the controller's entries and writes them back.
// The other entries keep the values that were read.
void MEA_RegisterServices() {
    AppMainServices main = APP_MAIN_GetServices();
    main.sensor_controller_poll = ControllerPoll;
    main.sensor_controller_run = ControllerRun;
    main.elec_calibration_handle = ELEC_CAL_Handle;
    APP_MAIN_SetServices(&main);
    SensorLinkServices link = SENSOR_LINK_GetServices();
    link.setup_diagnostics = SetupDiagnostics;
    SENSOR_LINK_SetServices(&link);
}

// Returns the engine's globals and row caches to 0 and the diagnostic hook to APP_DIAG_Request.
void MEA_ResetEngine_i() {
    MeaCurrentChannel = 0;
    MeaCurrentSensorType = 0;
    for (std::uint8_t channel = 0; channel < MEA_CHANNELS; ++channel) {
        MeaPreprocessingRow[channel] = 0;
        for (std::uint8_t slot = 0; slot < MEA_SLOTS; ++slot) {
            MeaUnitRow[channel][slot] = 0;
        }
    }
    g_diag_request = APP_DIAG_Request;
}

void MEA_SetDiagRequest_i(MeaDiagRequestFunction request) {
    // A null request restores the default, so g_diag_request is never null in this code.
    g_diag_request = request != nullptr ? request : APP_DIAG_Request;
}

// ---- Helpers shared by the engine's modules -----------------------------------------------------

namespace mea {

// Only the normal and zero classes count as finite here.
bool IsFinite(float value) {
    const int kind = FMT_FloatClass(value);
    return kind == FMT_FLOAT_NORMAL || kind == FMT_FLOAT_ZERO;
}

// Same order of tests as the pH module's local grading: invalid first, then under range, then over
// range.
std::uint8_t RangeStatus(float value, float low, float high) {
    if (!IsFinite(value)) {
        return MEA_STATUS_INVALID;
    }
    if (value < low) {
        return MEA_STATUS_UNDER_RANGE;
    }
    if (value > high) {
        return MEA_STATUS_OVER_RANGE;
    }
    return MEA_STATUS_OK;
}

// Turns a FeedRow's sensor item numbers into full item ids. Raw value and status go in, average
// value and status come out, and everything targets ring row.ring of the channel.
void FeedRing(std::uint8_t channel, const FeedRow& row) {
    const FilterFeed feed{
        .value_item = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.raw_value),
        .status_item = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, row.raw_status),
        .spare_item = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, row.average_value),
        .out_status_item = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, row.average_status),
        .noise_floor = row.noise_floor,
        .slot = row.ring,
        .channel = channel,
    };
    APP_FILTER_FeedMeasurement(&feed);
}

bool IsAnalog(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    // Any sensor_mode other than 1 counts as analog.
    return config.sensor_mode != 1;
}

}  // namespace mea

namespace {

void ControllerPoll() {
    Sensor_Controller controller;
    controller.Poll();
}

void ControllerRun(const AppEvent* command) {
    // A null command is ignored.
    if (command == nullptr) {
        return;
    }
    Sensor_Controller controller;
    controller.Run(*command);
}

void SetupDiagnostics(std::uint8_t channel, std::uint8_t sensor_type) {
    MEA_SetupQdxDiagnostics(channel, sensor_type);
}

std::uint8_t ChannelCount() {
    // Capped at MEA_CHANNELS, so a larger reported count cannot index past the per-channel arrays.
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return count < MEA_CHANNELS ? count : MEA_CHANNELS;
}

std::uint8_t DetectedType(std::uint8_t channel) {
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    // A channel without runtime data reads as type 0.
    return runtime != nullptr ? runtime->detected_type : 0;
}

void RunPreprocessing(std::uint8_t channel) {
    const std::uint8_t row = MeaPreprocessingRow[channel];
    // Any row outside the table runs nothing.
    if (row < MEA_PREPROCESSING_ROWS && PreprocessingCreatorTable[row].create != nullptr) {
        PreprocessingCreatorTable[row].create();
    }
}

void RunSlot(std::uint8_t channel, std::uint8_t slot) {
    // Averages are refreshed only for a slot that has a creator, just before that creator runs.
    const UnitCreator create = UnitCreatorTable[MeaUnitRow[channel][slot]].create;
    if (create != nullptr) {
        MEA_InitMeasurement(channel, slot);
        create(slot);
    }
}

void ResetRings(std::uint8_t channel) {
    for (std::uint8_t ring = 0; ring < MEA_RINGS; ++ring) {
        // Both ring sets, A and B, are cleared for every ring.
        APP_FILTER_ResetRing(APP_FILTER_GetRingA(channel, ring));
        APP_FILTER_ResetRing(APP_FILTER_GetRingB(channel, ring));
    }
}

std::uint8_t FindUnitRow(UnitCode code) {
    for (std::uint8_t row = 0; row < MEA_UNIT_ROWS; ++row) {
        if (UnitCreatorTable[row].code == code) {
            return row;
        }
    }
    // Unknown codes fall back to row 0, which has no creator.
    return 0;
}

bool IsCombined(UnitCode code) {
    return code == UNIT_CODE_A_PLUS_B || code == UNIT_CODE_A_MINUS_B ||
           code == UNIT_CODE_A_DIVIDE_B;
}

// Diagnostic values 4 + 2 x health (days) and 5 + 2 x health (%) into the family's items; the
// maintenance % is limited to 0..100.
void CopyHealth(std::uint8_t channel, const HealthItems& items, Health health) {
    // Example: maintenance (1) reads days from value first + 2 and percent from first + 3; a
    // percent of 130 is stored as 100.
    const auto first = static_cast<std::uint8_t>(MEA_DIAG_VALUE_FIRST + 2 * health);
    float percent = GetF(MeaValueId(static_cast<std::uint8_t>(first + 1)), channel);
    if (health == kMaintenance) {
        percent = percent < 0.0f ? 0.0f : (percent > 100.0f ? 100.0f : percent);
    }
    SetF(items.days[health], channel, GetF(MeaValueId(first), channel));
    SetF(items.percent[health], channel, percent);
}

}  // namespace
