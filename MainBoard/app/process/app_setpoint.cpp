#include "app_setpoint.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>

#include "app_alarm.h"
#include "app_channel.h"
#include "app_data.h"
#include "app_filter.h"
#include "app_hold.h"
#include "app_settings_entry.h"
#include "app_timer.h"
#include "app_topology.h"

namespace {

constexpr std::uint8_t kSlotsPerChannel = 4;
constexpr std::uint16_t kAlarmRecordsPerSetpoint = 15;
constexpr std::uint8_t kFirstDelayTimerId = 19;  // relay 1's; the set points share the slot
constexpr std::uint8_t kPharmaFilterSlot = 4;    // ring of set A the conductivity types average

// Sensor items (block 1) of the conductivity types: a limit the sensor reports as exceeded, the
// sensor's own value status and the temperature in deg C.
constexpr DataItemId kSensorLimitExceeded = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 18);
constexpr DataItemId kSensorValueStatus = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, 38);
constexpr DataItemId kSensorTemperature = APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, 10);

constexpr std::uint8_t kFlagInRange = 0x1;
constexpr std::uint8_t kFlagOutOfRange = 0x2;

// How the hysteresis amount counts: per cent of the limit (kinds 0 and 1; kind 0 also lets an
// Outside set point be tested on both bounds) or absolute in the value's unit (kind 2).
enum class HysteresisKind : std::uint8_t { kPercentBothBounds = 0, kPercent = 1, kAbsolute = 2 };

enum class Request : std::uint8_t { kInRange, kOutOfRange };

// The message a type raises (the clear code is the raise code + 1); 0 none.
struct TypeMessage {
    SetpointType type;
    std::uint8_t raise_code;
};
constexpr TypeMessage kTypeMessages[] = {
    {SETPOINT_TYPE_OFF, 0},         {SETPOINT_TYPE_HIGH, 8},     {SETPOINT_TYPE_LOW, 10},
    {SETPOINT_TYPE_BETWEEN, 14},    {SETPOINT_TYPE_OUTSIDE, 12}, {SETPOINT_TYPE_EP_PW, 22},
    {SETPOINT_TYPE_EP_WFI, 20},     {SETPOINT_TYPE_USP_645, 16}, {SETPOINT_TYPE_JP, 26},
    {SETPOINT_TYPE_USP_643, 18},    {SETPOINT_TYPE_EP_2244, 24}, {SETPOINT_TYPE_ITRS, 28},
    {SETPOINT_TYPE_RESET_UVIV, 30},
};
static_assert(std::size(kTypeMessages) == SETPOINT_TYPE_COUNT);
static_assert(kTypeMessages[SETPOINT_TYPE_RESET_UVIV].type == SETPOINT_TYPE_RESET_UVIV);

// "Over Range", "Under Range", "Invalid" by value status 1-3.
constexpr std::uint8_t kRangeRaiseCodes[] = {0, 4, 6, 156};

// The conductivity limits in uS/cm: type 5 interpolates between its points, types 6-8 take the
// 5-degree step at or below the temperature (0-100 deg C).
struct LimitPoint {
    float temperature;
    float limit;
};
constexpr LimitPoint kEpPwLimits[] = {
    {0.0f, 2.4f},  {10.0f, 3.6f}, {20.0f, 4.3f},   {25.0f, 5.1f}, {30.0f, 5.4f},
    {40.0f, 6.5f}, {50.0f, 7.1f}, {60.0f, 8.1f},   {70.0f, 9.1f}, {75.0f, 9.7f},
    {80.0f, 9.7f}, {90.0f, 9.7f}, {100.0f, 10.2f},
};
constexpr float kStepLimits[] = {0.6f, 0.8f, 0.9f, 1.0f, 1.1f, 1.3f, 1.4f, 1.5f, 1.7f, 1.8f, 1.9f,
                                 2.1f, 2.2f, 2.4f, 2.5f, 2.7f, 2.7f, 2.7f, 2.7f, 2.9f, 3.1f};
constexpr float kStepDegrees = 5.0f;
constexpr float kMaxTemperature = 100.0f;
static_assert(std::size(kStepLimits) ==
              static_cast<std::size_t>(kMaxTemperature / kStepDegrees) + 1);

SetpointConfig g_config[APP_SETPOINT_MAX];
SetpointState g_state;

void APP_SETPOINT_SyncConfig();
void APP_SETPOINT_Evaluate(std::uint8_t n, float value, std::uint8_t status);
void APP_SETPOINT_OutOfRange(std::uint8_t n, std::uint8_t status);
void APP_SETPOINT_CommitRelays();
std::uint8_t APP_SETPOINT_Check(std::uint8_t n, float value, std::uint8_t status,
                                HysteresisKind kind, float amount);
bool IsEvaluated(std::uint8_t n);
void ReadInput(std::uint8_t n, float* value, std::uint8_t* status);
HysteresisKind KindOfUnit(std::uint32_t unit_code);
std::uint8_t RaiseCode(std::uint8_t type);
void ClearTypeMessage(std::uint8_t n);
void ClearRangeMessage(std::uint8_t n);
void AddRequest(std::uint8_t n, Request which);
void Withdraw(std::uint8_t n, Request which);
bool ResetTypeUsesRelay(std::uint8_t relay);
bool DelayExpired(std::uint8_t slot);

}  // namespace

SetpointConfig* APP_SETPOINT_GetConfig(std::uint8_t setpoint) {
    return setpoint < APP_SETPOINT_MAX ? &g_config[setpoint] : nullptr;
}

void APP_SETPOINT_Initialize() {
    g_state = SetpointState{};
}

void APP_SETPOINT_Process() {
    APP_SETPOINT_SyncConfig();
    const std::uint8_t count =
        std::min<std::uint8_t>(APP_CHANNEL_GetCounts().SetPointCount, APP_SETPOINT_MAX);
    for (std::uint8_t n = 0; n < count; ++n) {
        if (!IsEvaluated(n)) {
            continue;
        }
        float value = 0.0f;
        std::uint8_t status = MEA_STATUS_OK;
        ReadInput(n, &value, &status);
        APP_SETPOINT_Evaluate(n, value, status);
        APP_SETPOINT_OutOfRange(n, status);
    }
    APP_SETPOINT_CommitRelays();
}

void APP_SETPOINT_Release(std::uint8_t channel) {
    APP_SETPOINT_SyncConfig();
    for (std::uint8_t n = 0; n < APP_SETPOINT_MAX; ++n) {
        const std::uint8_t source = g_state.setpoints[n].source;
        if (source == APP_SETPOINT_SOURCE_NONE || source / kSlotsPerChannel != channel) {
            continue;
        }
        ClearTypeMessage(n);
        ClearRangeMessage(n);
        Withdraw(n, Request::kInRange);
        Withdraw(n, Request::kOutOfRange);
    }
    APP_SETPOINT_CommitRelays();
}

float APP_SETPOINT_PharmaLimit(std::uint8_t type, float margin_percent, float temperature) {
    if (type < SETPOINT_TYPE_EP_PW || type > SETPOINT_TYPE_JP) {
        return 0.0f;
    }
    // A NaN would pass the clamp and index the tables; 0 deg C gives the lowest limit, so the set
    // point errs towards the alarm.
    const float t = std::isnan(temperature) ? 0.0f : std::clamp(temperature, 0.0f, kMaxTemperature);
    const float factor = 1.0f - margin_percent / 100.0f;
    float limit = 0.0f;
    if (type == SETPOINT_TYPE_EP_PW) {
        std::size_t upper = 1;
        while (upper + 1 < std::size(kEpPwLimits) && kEpPwLimits[upper].temperature < t) {
            ++upper;
        }
        const LimitPoint& a = kEpPwLimits[upper - 1];
        const LimitPoint& b = kEpPwLimits[upper];
        limit =
            a.limit + (b.limit - a.limit) * (t - a.temperature) / (b.temperature - a.temperature);
    } else {
        limit = kStepLimits[static_cast<std::size_t>(t / kStepDegrees)];
    }
    return limit * factor * 1e-6f;
}

const SetpointState* APP_SETPOINT_GetState() {
    return &g_state;
}

namespace {

// Follows the settings: a set point moved to another relay leaves the old one; a new source or
// type starts afresh; an out-of-range flag switched off takes its message and request back.
void APP_SETPOINT_SyncConfig() {
    for (std::uint8_t n = 0; n < APP_SETPOINT_MAX; ++n) {
        const SetpointConfig& config = g_config[n];
        SetpointRecord& record = g_state.setpoints[n];
        const std::uint8_t relay = APP_RELAY_GetAssignment(RELAY_SLOT_SETPOINT + n);
        if (config.source == record.source && config.type == record.type) {
            if (relay != record.relay && record.relay != 0) {
                Withdraw(n, Request::kInRange);
                Withdraw(n, Request::kOutOfRange);
            }
        } else {
            ClearTypeMessage(n);
            ClearRangeMessage(n);
            Withdraw(n, Request::kInRange);
            Withdraw(n, Request::kOutOfRange);
        }
        if (config.out_of_range == 0 && record.out_of_range != 0) {
            ClearRangeMessage(n);
            Withdraw(n, Request::kOutOfRange);
        }
        record.relay = relay;
        record.source = config.source;
        record.type = config.type;
        record.out_of_range = config.out_of_range;
    }
}

// The message follows the limit without hysteresis; the relay request is made on the same test
// and given up only once the value is back beyond the hysteresis.
void APP_SETPOINT_Evaluate(std::uint8_t n, float value, std::uint8_t status) {
    SetpointRecord& record = g_state.setpoints[n];
    const bool active =
        APP_SETPOINT_Check(n, value, status, HysteresisKind::kPercentBothBounds, 0.0f) != 0;
    if (active) {
        const auto first =
            static_cast<std::uint16_t>(ALARM_RECORD_SETPOINT + kAlarmRecordsPerSetpoint * n);
        if (record.raised_type != record.type ||
            APP_ALARM_GetRangeSeverity(first, kAlarmRecordsPerSetpoint) == 0) {
            AlarmPostHook(RaiseCode(record.type), n);
            record.raised_type = record.type;
        }
    } else {
        ClearTypeMessage(n);
    }
    if (record.relay == 0) {
        return;
    }
    if ((g_state.in_range_set >> n & 1u) == 0) {
        if (active) {
            AddRequest(n, Request::kInRange);
        }
        return;
    }
    const std::uint8_t channel = record.source / kSlotsPerChannel;
    const MeasurementEntry* entry =
        APP_SETTINGS_GetActiveMeasurement(channel, record.source % kSlotsPerChannel);
    const HysteresisKind kind = KindOfUnit(entry != nullptr ? entry->unit_code : 0);
    if (APP_SETPOINT_Check(n, value, status, kind, g_config[n].hysteresis) == 0) {
        Withdraw(n, Request::kInRange);
    }
}

void APP_SETPOINT_OutOfRange(std::uint8_t n, std::uint8_t status) {
    SetpointRecord& record = g_state.setpoints[n];
    if (record.out_of_range == 0 || record.type == SETPOINT_TYPE_OFF) {
        return;
    }
    if (status == MEA_STATUS_OK) {
        ClearRangeMessage(n);
    } else if (record.range_message != status) {
        ClearRangeMessage(n);
        AlarmPostHook(kRangeRaiseCodes[status], n);
        record.range_message = status;
    }
    if ((g_state.out_of_range_set >> n & 1u) == 0) {
        if (status != MEA_STATUS_OK && record.relay != 0) {
            AddRequest(n, Request::kOutOfRange);
        }
    } else if (status == MEA_STATUS_OK) {
        Withdraw(n, Request::kOutOfRange);
    }
}

// Turns the relays' request states into their condition bit, after the relay's delay.
void APP_SETPOINT_CommitRelays() {
    const RelayDriverOps* ops = APP_RELAY_GetDriverOps();
    RelayRecord* records = APP_RELAY_GetRecords();
    for (std::uint8_t relay = 1; relay <= APP_RELAY_COUNT; ++relay) {
        SetpointRelayRequest& request = g_state.requests[relay - 1];
        const std::uint8_t slot =
            APP_TIMER_SlotOfId(static_cast<std::uint8_t>(kFirstDelayTimerId + relay - 1));
        const auto switch_on = [&] {
            ops->set_condition(relay, RELAY_COND_SETPOINT, records);
            request.state = SETPOINT_REQUEST_ON;
            request.phase = SETPOINT_PHASE_CONDITION;
        };
        if (request.state == SETPOINT_REQUEST_SWITCH_ON && request.phase == SETPOINT_PHASE_IDLE) {
            const std::uint32_t delay =
                ResetTypeUsesRelay(relay) ? 0 : APP_RELAY_GetConfig(relay)->delay_s;
            if (delay == 0) {
                switch_on();
            } else {
                APP_TIMER_Start(slot, delay, 0, nullptr, 0);
                request.phase = SETPOINT_PHASE_DELAY;
            }
        } else if (request.state == SETPOINT_REQUEST_SWITCH_ON &&
                   request.phase == SETPOINT_PHASE_DELAY) {
            if (DelayExpired(slot)) {
                switch_on();
            }
        } else if (request.state == SETPOINT_REQUEST_SWITCH_OFF &&
                   request.phase == SETPOINT_PHASE_CONDITION) {
            ops->clear_condition(relay, RELAY_COND_SETPOINT, records);
            request.state = SETPOINT_REQUEST_IDLE;
            request.phase = SETPOINT_PHASE_IDLE;
        } else if (request.state == SETPOINT_REQUEST_IDLE &&
                   request.phase == SETPOINT_PHASE_DELAY) {
            APP_TIMER_Stop(slot);
            request.phase = SETPOINT_PHASE_IDLE;
        }
    }
}

// 1 when the set point's condition holds for value and status (an invalid value never does);
// amount widens the active band by the hysteresis of kind.
std::uint8_t APP_SETPOINT_Check(std::uint8_t n, float value, std::uint8_t status,
                                HysteresisKind kind, float amount) {
    if (status == MEA_STATUS_INVALID) {
        return 0;
    }
    const SetpointConfig& config = g_config[n];
    SetpointRecord& record = g_state.setpoints[n];
    const auto h = [&](float limit) {
        return kind == HysteresisKind::kAbsolute ? std::fabs(amount)
                                                 : std::fabs(limit) * amount / 100.0f;
    };
    const bool over = status == MEA_STATUS_OVER_RANGE;
    const bool under = status == MEA_STATUS_UNDER_RANGE;
    const float upper = config.upper_bound;
    const float lower = config.lower_bound;
    bool active = false;
    switch (record.type) {
        case SETPOINT_TYPE_HIGH:
            active = over || (!under && value > config.high_limit - h(config.high_limit));
            break;
        case SETPOINT_TYPE_LOW:
            active = under || (!over && value < config.low_limit + h(config.low_limit));
            break;
        case SETPOINT_TYPE_BETWEEN:
            active = !over && !under && lower - h(lower) < value && value < upper + h(upper);
            break;
        case SETPOINT_TYPE_OUTSIDE:
            if (over || under) {
                active = true;
            } else if (kind == HysteresisKind::kPercentBothBounds) {
                active = value > upper - h(upper) || value < lower + h(lower);
                if (active) {
                    record.last_outside = value;
                }
            } else {
                active = record.last_outside >= upper ? value > upper - h(upper)
                                                      : value < lower + h(lower);
            }
            break;
        case SETPOINT_TYPE_EP_PW:
        case SETPOINT_TYPE_EP_WFI:
        case SETPOINT_TYPE_USP_645:
        case SETPOINT_TYPE_JP: {
            const std::uint8_t channel = record.source / kSlotsPerChannel;
            std::uint8_t exceeded = 0;
            APP_DATA_Get(kSensorLimitExceeded, channel, &exceeded, sizeof exceeded);
            if (exceeded != 0 || over) {
                active = true;
            } else if (!under) {
                float temperature = 0.0f;
                APP_DATA_Get(kSensorTemperature, channel, &temperature, sizeof temperature);
                const float limit =
                    APP_SETPOINT_PharmaLimit(record.type, config.margin_percent, temperature);
                active = value > limit - h(limit);
            }
            break;
        }
        default:
            break;  // off, and the types without a test
    }
    return active ? 1 : 0;
}

bool IsEvaluated(std::uint8_t n) {
    const SetpointRecord& record = g_state.setpoints[n];
    if (record.source == APP_SETPOINT_SOURCE_NONE || record.type == SETPOINT_TYPE_OFF) {
        return false;
    }
    const std::uint8_t channel = record.source / kSlotsPerChannel;
    const MeasurementEntry* entry =
        APP_SETTINGS_GetActiveMeasurement(channel, record.source % kSlotsPerChannel);
    if (entry == nullptr || entry->unit_code == 0) {
        return false;
    }
    const std::uint16_t summary = APP_HOLD_GetSummary();
    for (std::uint8_t category = 0; category < HOLD_CATEGORY_COUNT; ++category) {
        if ((summary >> category & 1u) != 0 &&
            (APP_HOLD_GetCategoryMask(category) >> channel & 1u) != 0) {
            return false;
        }
    }
    return APP_CHANNEL_IsReady(channel) == 1;
}

// The compared value and its status. The conductivity types take the sensor's status and the
// average of the channel's conductivity ring with the slot's averaging; the others the slot's
// measurement. A status other than 0 leaves the value 0; one above 3 counts as invalid.
void ReadInput(std::uint8_t n, float* value, std::uint8_t* status) {
    const SetpointRecord& record = g_state.setpoints[n];
    const std::uint8_t channel = record.source / kSlotsPerChannel;
    const std::uint8_t slot = record.source % kSlotsPerChannel;
    if (record.type >= SETPOINT_TYPE_EP_PW && record.type <= SETPOINT_TYPE_JP) {
        APP_DATA_Get(kSensorValueStatus, channel, status, sizeof *status);
        if (*status == MEA_STATUS_OK) {
            std::uint8_t mode = 0;
            std::uint8_t depth = 0;
            APP_DATA_Get(MEA_ITEM_AVG_MODE | slot, channel, &mode, sizeof mode);
            APP_DATA_Get(MEA_ITEM_AVG_DEPTH | slot, channel, &depth, sizeof depth);
            *value =
                APP_FILTER_GetAverage(APP_FILTER_GetRingA(channel, kPharmaFilterSlot), mode, depth);
        }
    } else {
        APP_DATA_Get(MEA_ITEM_STATUS | slot, channel, status, sizeof *status);
        if (*status == MEA_STATUS_OK) {
            APP_DATA_Get(MEA_ITEM_VALUE | slot, channel, value, sizeof *value);
        }
    }
    if (*status > MEA_STATUS_INVALID) {
        *status = MEA_STATUS_INVALID;
    }
}

HysteresisKind KindOfUnit(std::uint32_t unit_code) {
    switch (unit_code) {
        case 0:
        case 42:
        case 44:
        case 46:
        case 70:
            return HysteresisKind::kPercentBothBounds;
        case 7:
        case 8:
        case 21:
        case 22:
            return HysteresisKind::kAbsolute;
        default:
            return HysteresisKind::kPercent;
    }
}

std::uint8_t RaiseCode(std::uint8_t type) {
    return type < SETPOINT_TYPE_COUNT ? kTypeMessages[type].raise_code : 0;
}

void ClearTypeMessage(std::uint8_t n) {
    SetpointRecord& record = g_state.setpoints[n];
    if (record.raised_type != SETPOINT_TYPE_OFF) {
        AlarmPostHook(RaiseCode(record.raised_type) + 1u, n);
        record.raised_type = SETPOINT_TYPE_OFF;
    }
}

void ClearRangeMessage(std::uint8_t n) {
    SetpointRecord& record = g_state.setpoints[n];
    if (record.range_message != MEA_STATUS_OK) {
        AlarmPostHook(kRangeRaiseCodes[record.range_message] + 1u, n);
        record.range_message = MEA_STATUS_OK;
    }
}

// Adds set point n to its relay's requesters; the first request asks to switch on (or back on).
void AddRequest(std::uint8_t n, Request which) {
    const std::uint8_t relay = g_state.setpoints[n].relay;
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        return;
    }
    SetpointRelayRequest& request = g_state.requests[relay - 1];
    const auto bit = static_cast<std::uint8_t>(1u << n);
    if (which == Request::kInRange) {
        request.in_range |= bit;
        request.flags |= kFlagInRange;
        g_state.in_range_set |= bit;
    } else {
        request.out_of_range |= bit;
        request.flags |= kFlagOutOfRange;
        g_state.out_of_range_set |= bit;
    }
    if (request.state == SETPOINT_REQUEST_IDLE) {
        request.state = SETPOINT_REQUEST_SWITCH_ON;
    } else if (request.state == SETPOINT_REQUEST_SWITCH_OFF) {
        request.state = SETPOINT_REQUEST_ON;
    }
}

// Takes set point n's request of one kind back from the relay it was made on (the relay copy,
// before a sync moves it); the last one asks to switch off (or not to switch on).
void Withdraw(std::uint8_t n, Request which) {
    const auto bit = static_cast<std::uint8_t>(1u << n);
    std::uint8_t& set =
        which == Request::kInRange ? g_state.in_range_set : g_state.out_of_range_set;
    if ((set & bit) == 0) {
        return;
    }
    set = static_cast<std::uint8_t>(set & ~bit);
    const std::uint8_t relay = g_state.setpoints[n].relay;
    if (relay < 1 || relay > APP_RELAY_COUNT) {
        return;
    }
    SetpointRelayRequest& request = g_state.requests[relay - 1];
    std::uint8_t& requesters = which == Request::kInRange ? request.in_range : request.out_of_range;
    requesters = static_cast<std::uint8_t>(requesters & ~bit);
    if (requesters == 0) {
        request.flags &= which == Request::kInRange ? ~kFlagInRange : ~kFlagOutOfRange;
    }
    if (request.flags == 0) {
        if (request.state == SETPOINT_REQUEST_SWITCH_ON) {
            request.state = SETPOINT_REQUEST_IDLE;
        } else if (request.state == SETPOINT_REQUEST_ON) {
            request.state = SETPOINT_REQUEST_SWITCH_OFF;
        }
    }
}

bool ResetTypeUsesRelay(std::uint8_t relay) {
    return std::any_of(std::begin(g_state.setpoints), std::end(g_state.setpoints),
                       [relay](const SetpointRecord& record) {
                           return record.type == SETPOINT_TYPE_RESET_UVIV && record.relay == relay;
                       });
}

// The relay's delay timer has run out: its expiry flag (consumed while the slot still runs, as
// the relay update does), or the slot already freed. The relay update frees an expired slot of a
// relay that has other condition bits, and the relay's other owners free a running one when they
// clear their bits; either way no expiry will come any more, and waiting for it would keep the
// relay off for as long as the request stands.
bool DelayExpired(std::uint8_t slot) {
    if (APP_TIMER_IsUsed(slot) == 0) {
        return true;
    }
    if (APP_TIMER_IsActive(slot) != 0) {
        return APP_TIMER_ConsumeExpired(slot) == 1;
    }
    return APP_TIMER_IsExpired(slot) != 0;
}

}  // namespace
