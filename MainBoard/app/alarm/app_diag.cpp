/*
 * Runs the channel diagnostics. APP_DIAG_Dispatch handles requests on the single DiagObject; a
 * channel update calls APP_DIAG_EvaluateChannel, which calls every DiagnosticTable row whose mode
 * and sensor-type masks match the channel and passes it that row's bit of the channel's relay
 * event mask. Handlers post raise, clear or group-select commands through AlarmPostHook and return
 * 1 for findings that count as an alarm. Their OR is the position's alarm state, mirrored to the
 * analog output flag. A state of 1 sets the position's mask bit on its assigned relay, whose alarm
 * condition follows the first bit set and the last cleared.
 */
#include "app_diag.h"

#include <cmath>
#include <initializer_list>

#include "app_alarm.h"
#include "app_aout.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_cond.h"
#include "app_data.h"
#include "app_data_items.h"
#include "app_relay.h"
#include "app_temp.h"
#include "app_topology.h"
#include "sensor_type.h"

namespace {

using namespace dd;

// Channel message codes (raise; clear = raise + 1 unless named).
constexpr std::uint32_t kMsgClearChannel = ALARM_CMD_CLEAR_CHANNEL;  // 32
constexpr std::uint32_t kMsgChangeSensor = 33;
// The clear code of "Change sensor" is not raise + 1, so it is posted on its own when a sensor is
// accepted.
constexpr std::uint32_t kMsgChangeSensorClear = 81;
constexpr std::uint32_t kMsgNotConnected = 34;
constexpr std::uint32_t kMsgNotConnectedClear = 35;
constexpr std::uint32_t kMsgWatchdogClear = 85;

// A sensor record with this sub_kind keeps no cycle counters, so the CIP, SIP and autoclave
// messages stay cleared for it.
constexpr std::uint8_t kSubKindNoCycles = 19;
constexpr std::uint8_t kConnectionNone = CHANNEL_CONNECTION_NONE;
constexpr std::uint8_t kConnectionNoSensor = CHANNEL_CONNECTION_NO_SENSOR;

constexpr std::uint32_t kModeAll = 15;
constexpr std::uint32_t kModeBoth = 5;
constexpr std::uint32_t kModeNone = 16;

// Per-channel counters of the settling checks.
struct ChannelCounters {
    // While below APP_DIAG_SETTLE_EVALUATIONS on a digital channel, the glass group is held
    // cleared. APP_DIAG_ClearPhLatches zeroes this and the reference count to restart the delay.
    std::uint8_t glass;        // evaluations since start-up step 1, up to 15
    std::uint8_t reference;    // the same for the reference check
    std::uint8_t shorted;      // low readings in a row, up to 6
    // Counts only for Second form sensors while the event bit is set and no calibration runs.
    // APP_DIAG_RestartCalRequestDelay resets it.
    std::uint8_t cal_request;  // evaluations since start-up, up to 20
};

// APP_DIAG_Initialize gives each position its own mask bit (1, 2, 4). A relay shared by several
// positions therefore keeps its alarm condition until every one of them has cleared.
DiagObject g_object{};
ChannelCounters g_counters[APP_CHANNEL_CHANNEL_MAX] = {};

// ---- Reading the channel's data -------------------------------------------------------------

bool IsDigital(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config.sensor_mode == 1;
}
std::uint8_t Type(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}
// Bit n is bit n % 8 of byte n / 8; e.g. bit 11 is bit 3 of byte 1. A null mask, or a bit past
// APP_RELAY_EVENT_MASK_BYTES bytes, reads as 0.
bool EventBit(std::uint8_t channel, std::uint32_t bit) {
    const std::uint8_t* mask = APP_RELAY_GetSensorEventMask(channel);
    return mask != nullptr && bit < APP_RELAY_EVENT_MASK_BYTES * 8u &&
           (mask[bit / 8] >> (bit % 8) & 1u) != 0;
}
// True when APP_COND_Any returns nonzero for the id list on this channel; the id count is passed
// in 8 bits.
bool AnyCondition(std::uint8_t channel, std::initializer_list<std::uint32_t> ids) {
    return APP_COND_Any(ids.begin(), static_cast<std::uint8_t>(ids.size()), channel) != 0;
}

// Installation forms of a memory-page pH sensor's installation block.
enum class Form : std::uint8_t { None, First, Second };
// Only a memory-page sensor on a channel configured as pH/ORP has a form. First needs installation
// bytes 0, 1, 2 and 4 to read 1, 1, 4, 1 and the record's own type to be pH/ORP. Second needs byte
// 0 of 2, byte 1 of 1 and byte 2 of 1 or 4. Otherwise the status-byte handlers below do nothing.
Form InstallationForm(std::uint8_t channel) {
    const SensorRecord& sensor = *APP_CHANNEL_GetSensorRecord(channel, nullptr);
    if (sensor.protocol_kind != LINK_KIND_MEMORY_SENSOR || Type(channel) != SENSOR_TYPE_PH_ORP) {
        return Form::None;
    }
    const std::uint8_t* b = sensor.installation;
    if (b[0] == 1 && sensor.sensor_type == SENSOR_TYPE_PH_ORP && b[1] == 1 && b[2] == 4 &&
        b[4] == 1) {
        return Form::First;
    }
    if (b[0] == 2 && b[1] == 1 && (b[2] == 1 || b[2] == 4)) {
        return Form::Second;
    }
    return Form::None;
}
std::uint8_t InstallationByte(std::uint8_t channel, std::uint8_t index) {
    return APP_CHANNEL_GetSensorRecord(channel, nullptr)->installation[index];
}
// The ORP offset and range checks do not apply to a sensor without the ORP element.
bool OrpExempt(std::uint8_t channel, Form form) {
    // The First form is always exempt; a Second form is exempt when bit 2 of installation byte 8
    // is clear.
    return form == Form::First ||
           (form == Form::Second && (InstallationByte(channel, 8) & 0x04) == 0);
}

// ---- Posting --------------------------------------------------------------------------------

void Post(std::uint32_t code, std::uintptr_t argument) {
    AlarmPostHook(code, argument);
}
// A raise/clear pair: raise when on, else clear. The result is on.
std::uint8_t Pair(std::uint8_t channel, std::uint32_t raise, std::uint32_t clear, bool on) {
    // Posted on every evaluation, not only on change. A raise of an active or acknowledged record,
    // and a clear of a gone one, leave it and its stamp alone.
    Post(on ? raise : clear, channel);
    return on ? 1 : 0;
}
std::uint8_t Pair(std::uint8_t channel, std::uint32_t raise, bool on) {
    return Pair(channel, raise, raise + 1, on);
}
// A message group: select local (clear_code + 1) or, for local 0, clear the group.
void Group(std::uint8_t channel, std::uint32_t clear_code, std::uint16_t local) {
    // Local 0 posts the group's clear code, e.g. 176, which clears the whole group.
    if (local == 0) {
        Post(clear_code, channel);
        return;
    }
    AlarmGroupSelect select{.channel = channel, .spare = 0, .local = local};
    // The select object lives in this stack frame. That is enough because a post runs to
    // completion inside the caller.
    Post(clear_code + 1, reinterpret_cast<std::uintptr_t>(&select));
}

void SetAlarmState(DiagObject* object, std::uint8_t position, std::uint8_t state) {
    object->alarm_state[position] = state;
    APP_AOUT_SetAlarmFlag(position, state);
}
std::uint8_t PositionRelay(std::uint8_t position) {
    return APP_RELAY_GetAssignment(position);  // slot 0 general, 1 + channel
}
void DriveRelay(DiagObject* object, DiagRelayLines* lines, std::uint8_t position, bool on) {
    const std::uint8_t relay = PositionRelay(position);
    if (relay != 0) {
        APP_DIAG_SetRelayLine(lines, relay, on ? 0 : 1, object->masks[position]);
    }
}

// ---- Handlers -------------------------------------------------------------------------------

std::uint8_t None(std::uint8_t, bool) {
    return 0;
}

// A cycle counter at or beyond its limit; a limit of 0 switches the comparison off.
bool CounterExpired(std::uint8_t channel, std::uint16_t counter, std::uint16_t limit) {
    // Example: limit item 3 reading 500 and counter item 0 reading 500 give true; a limit of 0
    // never expires.
    const std::uint16_t max = SensorH(limit, channel);
    return max != 0 && SensorH(counter, channel) >= max;
}
bool CountsCycles(std::uint8_t channel) {
    return APP_CHANNEL_GetSensorRecord(channel, nullptr)->sub_kind != kSubKindNoCycles;
}

// O2_OPT and CO2_HI sensors report the count as conditions 4 and 39; other types compare counter
// item 0 with limit item 3. With the event bit off, or without counters, code 37 clears the
// message.
std::uint8_t CipCounter(std::uint8_t channel, bool bit) {
    bool on = false;
    if (CountsCycles(channel)) {
        const std::uint8_t type = Type(channel);
        on = type == SENSOR_TYPE_O2_OPT   ? AnyCondition(channel, {4})
             : type == SENSOR_TYPE_CO2_HI ? AnyCondition(channel, {39})
                                          : CounterExpired(channel, 0, 3);
    }
    return Pair(channel, 36, bit && on);
}

// Works like CipCounter, with conditions 5 and 40 or counter item 1 against limit item 4, and
// codes 38/39.
std::uint8_t SipCounter(std::uint8_t channel, bool bit) {
    bool on = false;
    if (CountsCycles(channel)) {
        const std::uint8_t type = Type(channel);
        on = type == SENSOR_TYPE_O2_OPT   ? AnyCondition(channel, {5})
             : type == SENSOR_TYPE_CO2_HI ? AnyCondition(channel, {40})
                                          : CounterExpired(channel, 1, 4);
    }
    return Pair(channel, 38, bit && on);
}

// A remaining time of 0 (or -0) has run out.
bool RunOut(std::uint8_t channel, std::uint16_t item) {
    return SensorF(item, channel) <= 0.0f;
}

// CO2_HI uses its own message (136) and condition 42. The other types read their remaining-time
// item; a type not listed keeps message 40 cleared.
std::uint8_t Lifetime(std::uint8_t channel, bool bit) {
    const std::uint8_t type = Type(channel);
    if (type == SENSOR_TYPE_CO2_HI) {
        return Pair(channel, 136, bit && AnyCondition(channel, {42}));
    }
    bool on = false;
    if (IsPhClass(type)) {
        on = RunOut(channel, 59);
    } else if (IsAmperometricO2(type)) {
        on = RunOut(channel, 39);
    } else if (type == SENSOR_TYPE_O3) {
        on = RunOut(channel, 51);
    } else if (type == SENSOR_TYPE_TDL) {
        on = RunOut(channel, 28);
    }
    return Pair(channel, 40, bit && on);
}

// TOC sensors are due whenever the event bit is set; types not listed keep message 42 cleared.
std::uint8_t CalibrationDue(std::uint8_t channel, bool bit) {
    const std::uint8_t type = Type(channel);
    bool on = false;
    if (IsPhClass(type)) {
        on = RunOut(channel, 63);
    } else if (IsAmperometricO2(type)) {
        on = RunOut(channel, 43);
    } else if (type == SENSOR_TYPE_O3) {
        on = RunOut(channel, 55);
    } else if (type == SENSOR_TYPE_TOC) {
        on = true;
    } else if (type == SENSOR_TYPE_O2_OPT) {
        on = AnyCondition(channel, {8});
    } else if (type == SENSOR_TYPE_CO2_HI) {
        on = AnyCondition(channel, {41});
    }
    return Pair(channel, 42, bit && on);
}

std::uint8_t MaintenanceDue(std::uint8_t channel, bool bit) {
    const std::uint8_t type = Type(channel);
    bool on = false;
    if (IsAmperometricO2(type)) {
        on = RunOut(channel, 41);
    } else if (type == SENSOR_TYPE_O3) {
        on = RunOut(channel, 53);
    } else if (type == SENSOR_TYPE_PH_PNA || type == SENSOR_TYPE_CO2) {
        on = RunOut(channel, 61);
    } else if (type == SENSOR_TYPE_TDL) {
        on = RunOut(channel, 29);
    }
    return Pair(channel, 44, bit && on);
}

// O2_OPT uses condition 6; every other type compares counter item 2 with limit item 5.
std::uint8_t AutoclaveCounter(std::uint8_t channel, bool bit) {
    bool on = false;
    if (CountsCycles(channel)) {
        on = Type(channel) == SENSOR_TYPE_O2_OPT ? AnyCondition(channel, {6})
                                                 : CounterExpired(channel, 2, 5);
    }
    return Pair(channel, 46, bit && on);
}

// One resistance reading of the glass or reference check.
struct ResistanceCheck {
    std::uint16_t status_item;   // sensor byte
    std::uint16_t value_item;    // sensor float
    std::uint16_t nominal_item;  // sensor-information float
    std::uint32_t clear_code;    // the group's clear and select codes
    std::uint32_t select_code;
    std::uint16_t error_high;
    std::uint16_t error_low;
    std::uint16_t warning_high;
    std::uint16_t warning_low;
};
// kPhGlassAt48 and kPhGlassAt50 read different items but share group 72/74 and its locals;
// kPnaGlass drives its own group 127/129.
constexpr ResistanceCheck kPhGlassAt48 = {48, 41, 60, 72, 74, 7, 8, 2, 1};
constexpr ResistanceCheck kPhGlassAt50 = {50, 44, 61, 72, 74, 7, 8, 2, 1};
constexpr ResistanceCheck kPnaGlass = {48, 41, 60, 127, 129, 106, 107, 105, 104};

void Select(std::uint8_t channel, const ResistanceCheck& check, std::uint16_t local) {
    if (local == 0) {
        Post(check.clear_code, channel);
        return;
    }
    AlarmGroupSelect select{.channel = channel, .spare = 0, .local = local};
    Post(check.select_code, reinterpret_cast<std::uintptr_t>(&select));
}

// The glass reading by its measured value. The process temperature blanks it: a hot glass reads
// low and a cold one high without a fault.
std::uint8_t GlassReading(std::uint8_t channel, const ResistanceCheck& check) {
    const float temperature = SensorF(10, channel);
    const std::uint8_t temperature_status = SensorB(18, channel);
    const std::uint8_t s = SensorB(check.status_item, channel);
    const float v = SensorF(check.value_item, channel);
    const float nominal = InfoF(check.nominal_item, channel);
    const bool hot = temperature_status == 1 || temperature > 50.0f;
    const bool cold = temperature_status == 2 || temperature < 0.0f;
    const bool low = s == 2 || v < 5.0f;
    const bool high = s == 1 || v > 1500.0f;
    std::uint16_t local = 0;
    std::uint8_t alarm = 0;
    if ((hot && low) || (cold && high)) {
        local = 0;
    } else if (s == 1 || v > 2000.0f) {
        local = check.error_high;
        alarm = 1;
    } else if (s == 2 || v < 5.0f) {
        local = check.error_low;
        alarm = 1;
    } else if (s == 3) {
        local = 0;
    } else if (v > 3.0f * nominal) {
        local = check.warning_high;
    } else if (v < 0.3f * nominal) {
        local = check.warning_low;
    }
    Select(channel, check, local);
    return alarm;
}

// The memory-page sensor's own verdict, status 1-4 of its status byte.
std::uint8_t StatusVerdict(std::uint8_t channel, const ResistanceCheck& check, std::uint8_t code) {
    // Status 0 and 5-7 clear the group. 1 and 2 are warnings (low, high); 3 and 4 are errors, and
    // only they return 1.
    const std::uint16_t locals[] = {0, check.warning_low, check.warning_high, check.error_low,
                                    check.error_high};
    Select(channel, check, code <= 4 ? locals[code] : 0);
    return code == 3 || code == 4 ? 1 : 0;
}

std::uint8_t GlassResistance(std::uint8_t channel, bool bit) {
    const std::uint8_t type = Type(channel);
    ChannelCounters& counters = g_counters[channel];
    // A digital channel is held cleared for its first APP_DIAG_SETTLE_EVALUATIONS evaluations,
    // whatever the event bit; an analog one is checked at once.
    if (IsDigital(channel) && counters.glass < APP_DIAG_SETTLE_EVALUATIONS) {
        ++counters.glass;
        Post(72, channel);
        return 0;
    }
    if (!bit) {
        // With the bit off, group 72 is cleared and, for pH PNA, also 73 and 128.
        Post(72, channel);
        if (type == SENSOR_TYPE_PH_PNA) {
            Post(73, channel);
            Post(128, channel);
        }
        return 0;
    }
    if (InstallationForm(channel) != Form::None) {
        // The sensor's glass verdict is in bits 0-2 of status byte 44; the reference check reads
        // bits 3-5.
        const std::uint8_t code = SensorB(44, channel) & 0x07;
        std::uint8_t alarm = StatusVerdict(channel, kPhGlassAt48, code);
        if (type == SENSOR_TYPE_PH_PNA) {
            alarm |= StatusVerdict(channel, kPnaGlass, code);
        }
        return alarm;
    }
    if (type == SENSOR_TYPE_PH_PNA) {
        const std::uint8_t alarm = GlassReading(channel, kPnaGlass);
        // The bitwise | runs both readings every time, so both groups are posted; an error in
        // either gives the alarm.
        return alarm | GlassReading(channel, kPhGlassAt50);
    }
    return GlassReading(channel, kPhGlassAt48);
}

std::uint8_t ReferenceResistance(std::uint8_t channel, bool bit) {
    // Reference limits: error above 150 or below 1, warnings above 3 or below 0.3 times nominal;
    // group 75/76.
    constexpr ResistanceCheck kReference = {50, 44, 61, 75, 76, 5, 6, 4, 3};
    const bool digital = IsDigital(channel);
    ChannelCounters& counters = g_counters[channel];
    if (digital && counters.reference < APP_DIAG_SETTLE_EVALUATIONS) {
        ++counters.reference;
        Post(75, channel);
        return 0;
    }
    if (!bit) {
        Post(75, channel);
        return 0;
    }
    if (InstallationForm(channel) != Form::None) {
        return StatusVerdict(channel, kReference, SensorB(44, channel) >> 3 & 0x07);
    }
    const std::uint8_t s = SensorB(kReference.status_item, channel);
    const float v = SensorF(kReference.value_item, channel);
    const float nominal = InfoF(kReference.nominal_item, channel);
    std::uint16_t local = 0;
    std::uint8_t alarm = 0;
    if (s == 3) {
        local = 0;
    } else if (s == 1 || v > 150.0f) {
        local = kReference.error_high;
        alarm = 1;
    } else if (s == 2 || v < 1.0f) {
        // An analog input cannot tell a low reference from an open one.
        if (digital) {
            local = kReference.error_low;
            alarm = 1;
        }
    } else if (v > 3.0f * nominal) {
        local = kReference.warning_high;
    } else if (v < 0.3f * nominal) {
        local = kReference.warning_low;
    }
    Select(channel, kReference, local);
    return alarm;
}

std::uint8_t DrySensor(std::uint8_t channel, bool bit) {
    // A digital sensor reports dryness as condition 1; an analog one through sensor byte 9 equal
    // to 1.
    const bool on = IsDigital(channel) ? AnyCondition(channel, {1}) : SensorB(9, channel) == 1;
    return Pair(channel, 48, bit && on);
}

std::uint8_t ShortedSensor(std::uint8_t channel, bool bit) {
    bool on = false;
    if (IsDigital(channel)) {
        on = AnyCondition(channel, {2});
    } else {
        const std::uint8_t state = SensorB(5, channel);
        std::uint8_t& low_count = g_counters[channel].shorted;
        // Only state 0 counts. APP_DIAG_SHORTED_EVALUATIONS low readings in a row (below 0.25)
        // raise message 50, and one reading at 0.25 or above starts the count over. State 2 raises
        // the message at once.
        if (state == 0) {
            if (SensorF(5, channel) < 0.25f) {
                if (low_count < APP_DIAG_SHORTED_EVALUATIONS) {
                    ++low_count;
                }
            } else {
                low_count = 0;
            }
        }
        on = state == 2 || (state == 0 && low_count >= APP_DIAG_SHORTED_EVALUATIONS);
    }
    return Pair(channel, 50, bit && on);
}

std::uint8_t Electrolyte(std::uint8_t channel, bool bit) {
    return Pair(channel, 58, bit && AnyCondition(channel, {0}));
}

std::uint8_t CellConstant(std::uint8_t channel, bool bit) {
    const std::uint8_t type = Type(channel);
    bool on = false;
    if (IsCommandConductivity(type)) {
        const float nominal = InfoF(36, channel);
        // Relative deviation of information item 39 from nominal item 36. E.g. nominal 0.1 and
        // 0.112 give 0.12, beyond 0.1, so message 60 is raised.
        const float deviation = (InfoF(39, channel) - nominal) / nominal;
        on = deviation > 0.1f || deviation < -0.1f;
    } else {
        on = AnyCondition(channel, {3});
    }
    return Pair(channel, 60, bit && on);
}

template <std::uint32_t kRaise, std::uint32_t... kIds>
std::uint8_t Conditions(std::uint8_t channel, bool bit) {
    return Pair(channel, kRaise, bit && AnyCondition(channel, {kIds...}));
}

std::uint8_t HardwareError(std::uint8_t channel, bool bit) {
    // TDL sensors report hardware, software and system errors as bits 0, 1 and 2 of sensor byte
    // 36.
    const bool on = Type(channel) == SENSOR_TYPE_TDL
                        ? (SensorB(36, channel) & 0x01) != 0
                        : AnyCondition(channel, {21, 22, 23, 24, 25, 26});
    return Pair(channel, 66, bit && on);
}

std::uint8_t SanCounter(std::uint8_t channel, bool bit) {
    return Pair(channel, 70, bit && CounterExpired(channel, 11, 12));
}

std::uint8_t SoftwareError(std::uint8_t channel, bool bit) {
    const bool on = Type(channel) == SENSOR_TYPE_TDL ? (SensorB(36, channel) & 0x02) != 0
                                                     : AnyCondition(channel, {36});
    return Pair(channel, 130, bit && on);
}

std::uint8_t SystemError(std::uint8_t channel, bool bit) {
    return Pair(channel, 164, bit && (SensorB(36, channel) & 0x04) != 0);
}

// ---- The memory-page pH sensor's status bytes -----------------------------------------------

// The local of value 1-4 from locals, 0 for another value.
std::uint16_t Pick(std::uint8_t value, const std::uint16_t (&locals)[4]) {
    // Example: value 3 with {10, 9, 12, 11} gives 12; values 0 and 5-7 give 0, which clears the
    // group.
    return value >= 1 && value <= 4 ? locals[value - 1] : 0;
}

// Bits 0-2 and 3-5 of status byte 46 select in groups 176 and 178. Bits 0-2 of byte 47 select in
// group 180 unless the ORP check is exempt. These messages never set the alarm state.
std::uint8_t PhStatus(std::uint8_t channel, bool bit) {
    const Form form = InstallationForm(channel);
    if (form == Form::None) {
        return 0;
    }
    if (!bit) {
        Group(channel, 176, 0);
        Group(channel, 178, 0);
        Group(channel, 180, 0);
        return 0;
    }
    const std::uint8_t status = SensorB(46, channel);
    Group(channel, 176, Pick(status & 0x07, {10, 9, 12, 11}));
    Group(channel, 178, Pick(status >> 3 & 0x07, {16, 15, 14, 13}));
    Group(channel, 180,
          OrpExempt(channel, form) ? 0 : Pick(SensorB(47, channel) & 0x07, {72, 71, 70, 69}));
    return 0;
}

std::uint8_t PhSensorFlags(std::uint8_t channel, bool bit) {
    if (InstallationForm(channel) == Form::None) {
        return 0;
    }
    // With the bit off the flags read as 0, which clears both groups.
    const std::uint8_t flags = bit ? SensorB(44, channel) : 0;
    Group(channel, 184, (flags & 0x40) != 0 ? 155 : 0);
    Group(channel, 186, (flags & 0x80) != 0 ? 156 : 0);
    return 0;
}

std::uint8_t ProcessTemperature(std::uint8_t channel, bool bit) {
    if (InstallationForm(channel) == Form::None) {
        return 0;
    }
    const std::uint8_t value = bit ? SensorB(43, channel) & 0x07 : 0;
    Group(channel, 172, Pick(value, {148, 149, 150, 151}));
    return value == 3 || value == 4 ? 1 : 0;
}

std::uint8_t PhTemperatureLimit(std::uint8_t channel, bool bit) {
    const Form form = InstallationForm(channel);
    if (form == Form::None) {
        return 0;
    }
    const std::uint8_t flags = bit ? SensorB(43, channel) : 0;
    // The First form keeps a two-bit value in bits 3-4: 1 gives 152, and 2 gives 153 and the
    // alarm. The Second form uses only bit 5.
    if (form == Form::First) {
        const std::uint8_t value = flags >> 3 & 0x03;
        Group(channel, 174, value == 1 ? 152 : value == 2 ? 153 : 0);
        return value == 2 ? 1 : 0;
    }
    const bool on = (flags & 0x20) != 0;
    Group(channel, 182, on ? 153 : 0);
    return on ? 1 : 0;
}

std::uint8_t PhSecondFormFlag(std::uint8_t channel, bool bit) {
    if (InstallationForm(channel) != Form::Second) {
        return 0;
    }
    const bool on = bit && (SensorB(43, channel) & 0x80) != 0;
    Group(channel, 190, on ? 154 : 0);
    return on ? 1 : 0;
}

std::uint8_t MeasurementRange(std::uint8_t channel, bool bit) {
    const Form form = InstallationForm(channel);
    if (form == Form::None) {
        return 0;
    }
    // Byte 45 holds pH in bits 0-2, ORP in bits 3-5 and a third field in bits 6-7. Error values
    // give local 158 and the alarm; 1 or 2 of pH or ORP give 157. E.g. 0x03 gives 158, and 0x08
    // gives 157.
    const std::uint8_t range = bit ? SensorB(45, channel) : 0;
    const std::uint8_t ph = range & 0x07;
    const std::uint8_t orp = range >> 3 & 0x07;
    const std::uint8_t other = range >> 6 & 0x03;
    const bool orp_checked = !OrpExempt(channel, form);
    std::uint16_t local = 0;
    if (ph == 3 || ph == 4 || (orp_checked && (orp == 3 || orp == 4)) || other == 1 || other == 2) {
        local = 158;
    } else if (ph == 1 || ph == 2 || orp == 1 || orp == 2) {
        local = 157;
    }
    Group(channel, 188, local);
    return local == 158 ? 1 : 0;
}

std::uint8_t PhLifeFlags(std::uint8_t channel, bool bit) {
    if (InstallationForm(channel) != Form::Second) {
        return 0;
    }
    // Bits 6-7 of byte 46: 2 gives 160 and the alarm, 1 gives 159.
    const std::uint8_t value = bit ? SensorB(46, channel) >> 6 & 0x03 : 0;
    Group(channel, 192, value == 2 ? 160 : value == 1 ? 159 : 0);
    return value == 2 ? 1 : 0;
}

std::uint8_t CalibrationRequest(std::uint8_t channel, bool bit) {
    if (InstallationForm(channel) != Form::Second) {
        return 0;
    }
    // While a calibration runs, or the bit is off, the group is cleared and the delay count stays
    // as it is.
    if (!bit || CalRunningFlags[channel] != 0) {
        Group(channel, 194, 0);
        return 0;
    }
    std::uint8_t& count = g_counters[channel].cal_request;
    // The first APP_DIAG_CAL_REQUEST_EVALUATIONS evaluations only count; the group keeps its last
    // state.
    if (count < APP_DIAG_CAL_REQUEST_EVALUATIONS) {
        ++count;
        return 0;
    }
    const std::uint8_t request = SensorB(41, channel);
    std::uint16_t local = 0;
    // Byte 41 with 0x0F in its low six bits means no request. Otherwise the low four bits choose:
    // 7, 8 or 11 give 162, 9 gives 163, any other 161; e.g. 0x1F gives 161.
    if ((request & 0x3F) != 0x0F) {
        const std::uint8_t kind = request & 0x0F;
        local = kind == 7 || kind == 8 || kind == 11 ? 162 : kind == 9 ? 163 : 161;
    }
    Group(channel, 194, local);
    return 0;
}

}  // namespace

// Rows run in this order on each evaluation. Each holds a mode mask, a sensor-type mask, the
// event-mask bit passed to its handler, and the handler.
const DiagnosticRow DiagnosticTable[APP_DIAG_ROWS] = {
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 5, 6, 7, 8, 12, 14, 15, 16, 17}), 1, CipCounter},
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 5, 6, 7, 8, 12, 14, 15, 16, 17}), 2, SipCounter},
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 13, 14, 15, 16, 17, 21}), 3, Lifetime},
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 12, 13, 14, 15, 16, 17}), 4, CalibrationDue},
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 13, 14, 15, 16, 21}), 5, MaintenanceDue},
    {DIAG_MODE_DIGITAL, SensorTypes({0, 1, 2, 3, 12, 14, 15, 16}), 6, AutoclaveCounter},
    {kModeAll, SensorTypes({0, 14, 16}), 7, GlassResistance},
    {kModeAll, SensorTypes({0}), 8, ReferenceResistance},
    {kModeBoth, SensorTypes({5, 6, 7, 8}), 9, DrySensor},
    {kModeBoth, SensorTypes({5, 6, 7, 8}), 10, ShortedSensor},
    {DIAG_MODE_DIGITAL, SensorTypes({1, 2, 3, 15}), 11, Electrolyte},
    {DIAG_MODE_DIGITAL, SensorTypes({5, 6, 7, 8}), 12, CellConstant},
    {DIAG_MODE_DIGITAL, SensorTypes({12}), 13, Conditions<62, 18, 19, 20>},
    {DIAG_MODE_DIGITAL, SensorTypes({12}), 14, Conditions<64, 15, 16, 17>},
    {DIAG_MODE_DIGITAL, SensorTypes({12, 21}), 15, HardwareError},
    {DIAG_MODE_DIGITAL, SensorTypes({12}), 16, Conditions<68, 7>},
    {DIAG_MODE_DIGITAL, SensorTypes({13}), 17, SanCounter},
    {DIAG_MODE_DIGITAL, SensorTypes({4}), 18, None},
    {DIAG_MODE_DIGITAL, SensorTypes({4}), 19, None},
    {DIAG_MODE_DIGITAL, SensorTypes({4}), 20, None},
    {DIAG_MODE_DIGITAL, SensorTypes({4}), 21, None},
    {DIAG_MODE_DIGITAL, SensorTypes({4}), 22, None},
    {DIAG_MODE_DIGITAL, SensorTypes({17, 21}), 23, SoftwareError},
    {DIAG_MODE_DIGITAL, SensorTypes({17}), 24, Conditions<132, 31, 32>},
    {DIAG_MODE_DIGITAL, SensorTypes({17}), 25, Conditions<134, 28, 29>},
    {DIAG_MODE_DIGITAL, SensorTypes({17}), 26, Conditions<138, 37>},
    {DIAG_MODE_DIGITAL, SensorTypes({17}), 27, Conditions<140, 28, 29, 31, 32, 34, 35, 27>},
    {DIAG_MODE_DIGITAL, SensorTypes({17}), 28, Conditions<66, 30, 33, 38>},
    {kModeNone, SensorTypes({18}), 29, None},
    {kModeNone, SensorTypes({18}), 30, None},
    {DIAG_MODE_DIGITAL, SensorTypes({19}), 31, None},
    {DIAG_MODE_DIGITAL, SensorTypes({19}), 32, None},
    {DIAG_MODE_DIGITAL, SensorTypes({19}), 33, None},
    {DIAG_MODE_DIGITAL, SensorTypes({21}), 34, SystemError},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 35, PhStatus},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 36, PhSensorFlags},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 37, ProcessTemperature},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 38, PhTemperatureLimit},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 39, PhSecondFormFlag},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 40, MeasurementRange},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 41, PhLifeFlags},
    {DIAG_MODE_DIGITAL, SensorTypes({0}), 42, CalibrationRequest},
};

void APP_DIAG_Initialize() {
    // The lines start at 0 and no relay condition is cleared here.
    g_object = DiagObject{.masks = {1, 2, 4}, .alarm_state = {}, .lines = {}};
    for (ChannelCounters& counters : g_counters) {
        counters = ChannelCounters{};
    }
    for (std::uint8_t position = 0; position < APP_DIAG_POSITIONS; ++position) {
        APP_AOUT_SetAlarmFlag(position, 0);
    }
}

DiagObject* APP_DIAG_GetObject() {
    return &g_object;
}

void APP_DIAG_Request(std::uint32_t kind, std::uintptr_t argument) {
    const DiagRequest request{.kind = kind, .argument = argument};
    APP_DIAG_Dispatch(&g_object, &request);
}

// Restarts the settling delay of the glass and reference checks; other counters keep their values.
// A channel out of range is ignored.
void APP_DIAG_ClearPhLatches(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        g_counters[channel].glass = 0;
        g_counters[channel].reference = 0;
    }
}

void APP_DIAG_RestartCalRequestDelay(std::uint8_t channel) {
    APP_DIAG_SetCalRequestDelay_i(channel, 0);
}

std::uint8_t APP_DIAG_GetCalRequestDelay(std::uint8_t channel) {
    return channel < APP_CHANNEL_CHANNEL_MAX ? g_counters[channel].cal_request : 0;
}

void APP_DIAG_SetCalRequestDelay_i(std::uint8_t channel, std::uint8_t count) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        g_counters[channel].cal_request = count;
    }
}

// Position 0 only clears the watchdog message and its state. Position p evaluates channel p - 1 in
// its current mode; the result is the OR of the handlers' 0 or 1.
std::uint8_t APP_DIAG_EvaluateChannel(DiagObject* object, std::uint8_t position) {
    if (object == nullptr || position >= APP_DIAG_POSITIONS) {
        return 0;
    }
    if (position == 0) {
        Post(kMsgWatchdogClear, 0);
        SetAlarmState(object, 0, 0);
        return 0;
    }
    const std::uint8_t channel = position - 1;
    const std::uint32_t mode = IsDigital(channel) ? DIAG_MODE_DIGITAL : DIAG_MODE_ANALOG;
    const std::uint8_t type = Type(channel);
    std::uint8_t state = 0;
    for (const DiagnosticRow& row : DiagnosticTable) {
        // A row whose mode mask shares no bit with the channel's mode, or whose type mask lacks
        // the configured type, is skipped without a post, so its messages keep their last state.
        if ((row.mode_mask & mode) == 0 || !SensorTypeMaskHas(row.type_mask, type)) {
            continue;
        }
        // The electrolyte row (event bit 11) applies only to channels APP_CHANNEL_IsGasO2Sensor
        // accepts.
        if (row.event_bit == 11 && !APP_CHANNEL_IsGasO2Sensor(channel)) {
            continue;
        }
        state |= row.handler(channel, EventBit(channel, row.event_bit));
    }
    SetAlarmState(object, position, state);
    return state;
}

void APP_DIAG_SetRelayLine(DiagRelayLines* lines, std::uint8_t relay, std::uint8_t clear,
                           std::uint32_t mask) {
    // Relays are numbered 1 to APP_DIAG_RELAYS; 0 and larger numbers are ignored.
    if (lines == nullptr || relay < 1 || relay > APP_DIAG_RELAYS) {
        return;
    }
    std::uint32_t& word = lines->words[relay - 1];
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    if (clear == 0) {
        // The condition is set only when the word goes from 0 to nonzero. Example: positions 1
        // (mask 2) and 2 (mask 4) on relay 3 make its word 6. Clearing position 1 leaves 4, and
        // the alarm stays; clearing position 2 as well drops it.
        if (word == 0) {
            ops->set_condition(relay, RELAY_COND_ALARM, APP_RELAY_GetRecords());
        }
        word |= mask;
        return;
    }
    const std::uint32_t before = word;
    word &= ~mask;
    if (before != 0 && word == 0) {
        ops->clear_condition(relay, RELAY_COND_ALARM, APP_RELAY_GetRecords());
    }
}

void APP_DIAG_UpdatePosition(DiagObject* object, DiagRelayLines* lines, std::uint8_t position) {
    if (object == nullptr || position >= APP_DIAG_POSITIONS) {
        return;
    }
    const std::uint8_t state = APP_DIAG_EvaluateChannel(object, position);
    DriveRelay(object, lines, position, state == 1);
}

void APP_DIAG_ClearPosition(DiagObject* object, DiagRelayLines* lines, std::uint8_t channel) {
    if (object == nullptr || channel >= APP_CHANNEL_CHANNEL_MAX) {
        return;
    }
    const std::uint8_t position = channel + 1;
    // Code 32 clears every record of the channel before the state drops to 0.
    Post(kMsgClearChannel, channel);
    const bool was_alarm = object->alarm_state[position] == 1;
    SetAlarmState(object, position, 0);
    if (was_alarm) {
        DriveRelay(object, lines, position, false);
    }
}

namespace {

std::uint8_t ChannelCount() {
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    // Clamped so the channel loops and the g_counters index stay below APP_CHANNEL_CHANNEL_MAX.
    return count < APP_CHANNEL_CHANNEL_MAX ? count : APP_CHANNEL_CHANNEL_MAX;
}

// A digital channel without a sensor: its alarm is event bit 0 ("not connected").
void NotConnected(DiagObject* object, std::uint8_t channel) {
    const std::uint8_t position = channel + 1;
    const bool on = EventBit(channel, 0);
    // State, message and relay follow event bit 0 directly. On posts 34 and sets the relay bit;
    // off posts 35 and removes it.
    SetAlarmState(object, position, on ? 1 : 0);
    Post(on ? kMsgNotConnected : kMsgNotConnectedClear, channel);
    DriveRelay(object, &object->lines, position, on);
}

void ChannelRelaysChanged(DiagObject* object, const std::uint8_t* old_relays) {
    const std::uint8_t channels = ChannelCount();
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        // Analog channels are always re-evaluated. A digital one with a sensor is re-evaluated
        // only when its configured and detected types agree, otherwise it keeps its state. One
        // without a sensor shows the not-connected message.
        const ChannelRuntime& runtime = *APP_CHANNEL_GetRuntime(channel);
        if (!IsDigital(channel)) {
            APP_DIAG_UpdatePosition(object, &object->lines, channel + 1);
        } else if (runtime.connection_state != kConnectionNone &&
                   runtime.connection_state != kConnectionNoSensor) {
            if (runtime.configured_type == runtime.detected_type) {
                APP_DIAG_UpdatePosition(object, &object->lines, channel + 1);
            }
        } else {
            NotConnected(object, channel);
        }
    }
    if (old_relays == nullptr) {
        return;
    }
    // After the re-evaluation has driven the current relays, each channel whose assignment moved
    // loses its bit on the old relay. An old relay of 0 is ignored by APP_DIAG_SetRelayLine;
    // old_relays needs one entry per channel.
    for (std::uint8_t channel = 0; channel < channels; ++channel) {
        const std::uint8_t position = channel + 1;
        if (old_relays[channel] != PositionRelay(position)) {
            APP_DIAG_SetRelayLine(&object->lines, old_relays[channel], 1, object->masks[position]);
        }
    }
}

}  // namespace

void APP_DIAG_Dispatch(DiagObject* object, const DiagRequest* request) {
    if (object == nullptr || request == nullptr) {
        return;
    }
    DiagRelayLines* lines = &object->lines;
    const std::uintptr_t argument = request->argument;
    switch (request->kind) {
        // The argument is a relay number. When it is a valid relay that is no longer position 0's,
        // position 0's bit is removed from it, so its alarm condition can drop.
        case DIAG_KIND_GENERAL_RELAY_CHANGED:
            APP_DIAG_UpdatePosition(object, lines, 0);
            if (argument != PositionRelay(0) && argument <= APP_DIAG_RELAYS) {
                APP_DIAG_SetRelayLine(lines, static_cast<std::uint8_t>(argument), 1,
                                      object->masks[0]);
            }
            return;
        case DIAG_KIND_CHANNEL_RELAYS_CHANGED:
            ChannelRelaysChanged(object, reinterpret_cast<const std::uint8_t*>(argument));
            return;
        case DIAG_KIND_UPDATE_GENERAL:
            APP_DIAG_UpdatePosition(object, lines, 0);
            return;
        default:
            break;
    }
    if (argument >= ChannelCount()) {
        return;
    }
    const auto channel = static_cast<std::uint8_t>(argument);
    const std::uint8_t position = channel + 1;
    switch (request->kind) {
        case DIAG_KIND_UPDATE:
            if (APP_CHANNEL_IsReady(channel) != 0) {
                APP_DIAG_UpdatePosition(object, lines, position);
            }
            break;
        case DIAG_KIND_CONDITIONS_CLEARED:
            APP_DIAG_ClearPosition(object, lines, channel);
            // A digital channel whose event bit 0 is still set gets the not-connected message,
            // state and relay bit back right after the clear.
            if (IsDigital(channel) && EventBit(channel, 0)) {
                SetAlarmState(object, position, 1);
                Post(kMsgNotConnected, channel);
                DriveRelay(object, lines, position, true);
            }
            break;
        case DIAG_KIND_SENSOR_FOUND:
            // Acts only while event bit 0 is set: clears the not-connected message, the relay bit
            // and the state.
            if (EventBit(channel, 0)) {
                Post(kMsgNotConnectedClear, channel);
                DriveRelay(object, lines, position, false);
                SetAlarmState(object, position, 0);
            }
            break;
        case DIAG_KIND_SENSOR_CHANGED:
            // The clear (code 32) must come first; posted after, it would also remove the "Change
            // sensor" message just raised.
            APP_DIAG_ClearPosition(object, lines, channel);
            Post(kMsgChangeSensor, channel);
            break;
        case DIAG_KIND_SENSOR_ACCEPTED:
            Post(kMsgChangeSensorClear, channel);
            break;
        case DIAG_KIND_MODE_CHANGED:
            APP_DIAG_ClearPosition(object, lines, channel);
            break;
        default:
            break;
    }
}
