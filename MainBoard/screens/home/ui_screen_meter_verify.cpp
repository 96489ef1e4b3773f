/*
 * Shows one live reading of an analog channel in a dialog while that channel measures with a
 * substitute sensor type. Init splits the screen value into kind (low nibble) and channel (next
 * nibble) and stores both in UiMeterVerify. It then sets the channel's active byte, writes the
 * type to measure with, and may rewrite the type-in-use item and queue the channel's update job.
 * Each EVT_TICK refills title, label, unit and value from the kind's MeterVerifyKinds row. The
 * exit key, or any other call of UI_ScreenSensorIdent_ApplySensor, restores the configured type
 * and clears the active byte, so a second call finds the byte at 0 and does nothing.
 */
#include "ui_screen_meter_verify.h"

#include <cmath>
#include <iterator>

#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_format.h"
#include "app_queue.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

namespace {

// Set to 1 by Init and back to 0 by the restore. UI_ScreenSensorIdent_ApplySensor reads it to
// decide whether anything is left to restore.
constexpr DataItemId kItemActive = 0x101000B;
constexpr DataItemId kItemMeasureType = 0x101000C;
constexpr DataItemId kItemTypeInUse = 0x101000D;
constexpr DataItemId kItemCurrentOffset = 0x1000008;
constexpr DataItemId kValueItemBase = 0x1000000;
constexpr DataItemId kStatusItemBase = 0x1010000;
// Written to kItemCurrentOffset only when the page opens for the current kind.
constexpr float kCurrentOffset = -675.0F;
constexpr std::uint8_t kKindCurrent = 2;
// Init, SwitchSource and the restore accept only channels 0 and 1.
constexpr std::uint8_t kChannels = 2;
// The stored values of these three units are divided by 1000 before auto-ranging. Voltage also
// gets its status from the raw reading against kVoltLimitMv.
constexpr std::uint8_t kUnitVolt = 22;
constexpr std::uint8_t kUnitSensorCurrent = 32;
constexpr std::uint8_t kUnitNanoAmp = 140;
constexpr std::uint8_t kOptionListUnits = 1;
constexpr std::uint8_t kOptionListPrefixes = 0;
constexpr std::uint8_t kBackLevels = 3;
// These status codes select the placeholder text, and the same byte becomes the value element's
// state.
constexpr std::uint8_t kStatusValid = 0;
constexpr std::uint8_t kStatusOver = 1;
constexpr std::uint8_t kStatusUnder = 2;
constexpr std::uint8_t kStatusInvalid = 3;
// Compared with the raw voltage reading before the division by 1000, so a stored 2500 gives
// kStatusOver and -2500 gives kStatusUnder.
constexpr float kVoltLimitMv = 2000.0F;
constexpr std::uint8_t kUnpadded = 255;
// After ranging, a value that would round to 100000 or more is shown as over, and one that would
// round to -10000 or less as under. For example, 99999.6 + 0.5 >= 100000 gives over.
constexpr float kShownMax = 100000.0F;
constexpr float kShownMin = -10000.0F;

// The kinds a sensor type measures itself (bit k: kind k): pH and CO2 voltage, temperature, Rg
// and Rr; amperometric O2 and O3 current and temperature; conductivity resistance and temperature.
struct SkipRow {
    std::uint8_t type;
    std::uint8_t kinds;
};
constexpr std::uint8_t kPhKinds = 1U << 1 | 1U << 3 | 1U << 4 | 1U << 5;
constexpr std::uint8_t kAmpKinds = 1U << 2 | 1U << 3;
constexpr std::uint8_t kCondKinds = 1U << 0 | 1U << 3;
// The lookup stops at the first row whose type matches. Types missing from the table never skip.
// For example, type 1 has kAmpKinds (bits 2 and 3): kind 2 (current) skips the switch, while kind
// 1 (voltage) switches.
constexpr SkipRow kSkipTable[] = {
    {0, kPhKinds},  {16, kPhKinds},  {1, kAmpKinds},  {2, kAmpKinds},
    {3, kAmpKinds}, {13, kAmpKinds}, {7, kCondKinds}, {8, kCondKinds},
};

using screen_parts::ByteVar;
// Written by OnExit before the restore runs.
constexpr ByteVar kExitVariables[] = {{459, 80}, {460, 17}};

// Returns the zero it starts with when APP_DATA_Get writes nothing into value.
std::uint8_t GetByte(DataItemId id, std::uint8_t channel) {
    std::uint8_t value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

float GetFloat(DataItemId id, std::uint8_t channel) {
    float value = 0.0F;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

ChannelConfig ConfigOf(std::uint8_t channel) {
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    return config;
}

// A sensor_mode of 1 takes the digital type field, and any other mode takes the analog one.
std::uint8_t ConfiguredType(std::uint8_t channel) {
    const ChannelConfig config = ConfigOf(channel);
    return config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
}

// A channel without a sensor record yields type 0, and kSkipTable lists type 0 with kPhKinds.
std::uint8_t TypeInUse(std::uint8_t channel) {
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, nullptr);
    return record != nullptr ? record->sensor_type : 0;
}

// Returns null when the screen has no widget with that id. Every setter below checks for null
// before writing.
ElementWidget* Element(ScreenWidget* screen, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
}

// Copying literal text zeroes the element's stored text id. Elements without a text buffer are
// left untouched.
void SetElementText(ElementWidget* element, const char16_t* text) {
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = 0;
    }
    GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
}

void SetElementState(ElementWidget* element, std::uint8_t state) {
    if (element != nullptr && element->state != nullptr) {
        *element->state = state;
    }
}

// An element showing text_id, hidden for the empty text.
void ShowOrHide(ElementWidget* element, std::uint16_t text_id) {
    if (element == nullptr) {
        return;
    }
    if (element->text != nullptr) {
        GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
    }
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    // The element is hidden exactly when the id is TEXT_ID_EMPTY, so the unit and prefix elements
    // disappear when their option list has no text.
    SetElementState(element, text_id == TEXT_ID_EMPTY ? ITEM_STATE_HIDDEN : ITEM_STATE_SHOWN);
}

using screen_parts::Post;

}  // namespace

// Indexed by kind. For example, the current row (kind 2) measures with substitute type 3, reads
// value and status index 4, and uses unit 140, which is divided by 1000. Temperature has no
// substitute, so Init writes the configured type. Freq has no item, so Fill leaves its value
// blank.
const MeterVerifyKind MeterVerifyKinds[UI_METER_KINDS] = {
    {0, 7, u"Res", u"Res", 5, 130},
    {1, 0, u"Voltage", u"Voltage", 0, 22},
    {2, 3, u"Current", u"Current", 4, 140},
    {3, UI_METER_NO_ITEM, u"Temperature", u"Temp", 1, 130},
    {4, 0, u"Rg", u"Rg", 2, 143},
    {5, 0, u"Rr", u"Rr", 3, 142},
    {6, 10, u"Freq", u"Freq", UI_METER_NO_ITEM, 47},
};
// Keeps the initializer count equal to UI_METER_KINDS.
static_assert(std::size(MeterVerifyKinds) == UI_METER_KINDS);

// Outlives the screen, so the restore can still find the channel after the page has closed.
MeterVerifyState UiMeterVerify{};

// Adds the back row bound to OnExit and the six elements Fill looks up by id, then fills them
// once. Every tick fills them again.
ScreenWidget* UI_ScreenMeterVerify_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s =
        GUI_CreateScreen(SCREEN_METER_VERIFY, PAGE_METER_VERIFY, UI_ScreenMeterVerify_HandleEvent,
                         opener, argument, UI_ScreenMeterVerify_Init, nullptr);
    WidgetHeader* root = &s->header;
    setup_rows::AddRow(root, ITEM_POPUP_BACK, UI_ScreenMeterVerify_OnExit, nullptr, nullptr);
    for (const std::uint32_t id : {WID_MSG_TITLE, WID_METER_LABEL, WID_METER_PREFIX, WID_METER_UNIT,
                                   WID_METER_VALUE, WID_MSG_ICON}) {
        UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
    }
    UI_ScreenMeterVerify_Fill(s);
    return s;
}

std::uint32_t UI_ScreenMeterVerify_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    screen->redraw_opener = 0;
    // For example, a value of 0x12 gives kind 2 (current) on channel 1.
    const std::uint8_t kind = screen->value & 0x0F;
    const std::uint8_t channel = (screen->value >> 4) & 0x0F;
    // Stored before the range check, so an invalid argument still overwrites the last channel and
    // kind. The restore rejects a channel of 2 or more.
    UiMeterVerify = {channel, kind};
    if (kind >= UI_METER_KINDS || channel >= kChannels) {
        return 1;
    }
    const MeterVerifyKind& row = MeterVerifyKinds[kind];
    SetByte(kItemActive, channel, 1);
    // Order matters: the measuring type is written before SwitchSource reads the type in use.
    SetByte(kItemMeasureType, channel,
            row.substitute == UI_METER_NO_ITEM ? ConfiguredType(channel) : row.substitute);
    UI_ScreenMeterVerify_SwitchSource(kind, channel);
    // Only the current kind writes the offset. No other kind touches kItemCurrentOffset.
    if (kind == kKindCurrent) {
        APP_DATA_Set(kItemCurrentOffset, channel, &kCurrentOffset, sizeof kCurrentOffset);
    }
    return 1;
}

std::uint32_t UI_ScreenMeterVerify_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    // Refilling on every tick is what keeps the reading live. The redraw request makes the new
    // values reach the display.
    if (event->code == EVT_TICK) {
        UI_ScreenMeterVerify_Fill(GUI_AsScreen(screen));
        UiRedrawRequest = 1;
        return 1;
    }
    return GUI_ScreenHandler(screen, event);
}

std::uint32_t UI_ScreenMeterVerify_OnExit(MenuItemWidget* /*item*/) {
    // The page variables are set first, then the channel is restored, and only then is the back
    // event posted to leave kBackLevels levels.
    screen_parts::SetByteVariables(kExitVariables);
    UI_ScreenSensorIdent_ApplySensor();
    Post({EVT_BACK, 1, kBackLevels, 0});
    return 1;
}

// A kind of 8 or more has no bit in the one-byte mask and returns false. An unlisted type also
// returns false, so the switch goes ahead.
bool UI_ScreenMeterVerify_SkipSwitch(std::uint8_t type, std::uint8_t kind) {
    for (const SkipRow& row : kSkipTable) {
        if (row.type == type) {
            return kind < 8 && (row.kinds >> kind & 1U) != 0;
        }
    }
    return false;
}

void UI_ScreenMeterVerify_SwitchSource(std::uint8_t kind, std::uint8_t channel) {
    // Out-of-range input returns without touching any data item or queuing a job.
    if (kind >= UI_METER_KINDS || channel >= kChannels) {
        return;
    }
    const std::uint8_t type = TypeInUse(channel);
    if (UI_ScreenMeterVerify_SkipSwitch(type, kind)) {
        return;
    }
    // The type is rewritten unchanged, and the update job is queued only when the type does not
    // already measure the kind.
    SetByte(kItemTypeInUse, channel, type);
    APP_CHANNEL_RequestUpdateJob(channel);
}

void UI_ScreenSensorIdent_ApplySensor() {
    const std::uint8_t channel = UiMeterVerify.channel;
    // A cleared active byte means the channel is already restored, so repeated calls return here.
    if (channel >= kChannels || GetByte(kItemActive, channel) == 0) {
        return;
    }
    // In digital mode the function returns before clearing the active byte, which therefore stays
    // 1.
    if (ConfigOf(channel).sensor_mode == 1) {
        return;
    }
    // The configured type goes back before the active byte is cleared and the source switch and
    // amperometric update run.
    SetByte(kItemMeasureType, channel, ConfiguredType(channel));
    SetByte(kItemActive, channel, 0);
    UI_ScreenMeterVerify_SwitchSource(UiMeterVerify.kind, channel);
    APP_CHANNEL_UpdateAmpDelta(channel);
}

std::uint32_t UI_ScreenMeterVerify_Fill(ScreenWidget* screen) {
    // Decodes the same nibbles as Init. Only the kind is range-checked here.
    const std::uint8_t kind = screen->value & 0x0F;
    const std::uint8_t channel = (screen->value >> 4) & 0x0F;
    if (kind >= UI_METER_KINDS) {
        return 1;
    }
    const MeterVerifyKind& row = MeterVerifyKinds[kind];
    if (ElementWidget* title = Element(screen, WID_MSG_TITLE); title != nullptr) {
        char16_t text[ITEM_TEXT_UNITS];
        // The title is built in three pieces: channel text plus separator, then the row title,
        // then separator plus the verify text.
        GUI_BuildTextPath(text, std::size(text),
                          {UI_OptionList_ChannelText(channel), TEXT_ID_SEPARATOR});
        std::size_t used = 0;
        // Finds the end of the path, so the row title is appended after the path instead of
        // overwriting it.
        while (text[used] != u'\0') {
            ++used;
        }
        GUI_CopyText16(text + used, std::size(text) - used, row.title);
        GUI_AppendTextPath(text, std::size(text), {TEXT_ID_SEPARATOR, TEXT_ID_CAL_KEY_VERIFY});
        SetElementText(title, text);
        SetElementState(title, ITEM_STATE_SHOWN);
    }
    SetElementText(Element(screen, WID_METER_LABEL), row.label);
    // Sets the icon element's state to 0 on every fill.
    SetElementState(Element(screen, WID_MSG_ICON), 0);
    ShowOrHide(Element(screen, WID_METER_UNIT), UI_OptionList_TextOf(kOptionListUnits, row.unit));
    // A kind without a value item hides the prefix and blanks the value. The unit set just above
    // stays.
    if (row.item == UI_METER_NO_ITEM) {
        ShowOrHide(Element(screen, WID_METER_PREFIX), TEXT_ID_EMPTY);
        SetElementText(Element(screen, WID_METER_VALUE), u"");
        return 1;
    }
    // The same index is passed as the status item and the value item.
    UI_ScreenMeterVerify_ShowValue(screen, row.item, row.item, row.unit, channel);
    return 1;
}

void UI_ScreenMeterVerify_ShowValue(ScreenWidget* screen, std::uint8_t s, std::uint8_t v,
                                    std::uint8_t u, std::uint8_t c) {
    ElementWidget* value_element = Element(screen, WID_METER_VALUE);
    // The status byte is the result for every unit except voltage, which may override it below.
    std::uint8_t status = GetByte(kStatusItemBase + s, c);
    // Voltage derives its status from the reading unless the stored status is already invalid. For
    // example, NaN gives invalid, -2500 gives under, and 1500 gives valid.
    if (u == kUnitVolt && status != kStatusInvalid) {
        const float mv = GetFloat(kValueItemBase + v, c);
        if (!std::isfinite(mv)) {
            status = kStatusInvalid;
        } else if (mv < -kVoltLimitMv) {
            status = kStatusUnder;
        } else if (mv > kVoltLimitMv) {
            status = kStatusOver;
        } else {
            status = kStatusValid;
        }
    }
    if (status == kStatusValid) {
        float value = GetFloat(kValueItemBase + v, c);
        if (u == kUnitVolt || u == kUnitSensorCurrent || u == kUnitNanoAmp) {
            // For example, a stored 1500 becomes 1.5 before FMT_AutoRange picks a prefix.
            value /= 1000.0F;
        }
        std::uint8_t prefix = UNIT_PREFIX_NONE;
        const float shown = FMT_AutoRange(static_cast<UnitCode>(u), &prefix, value);
        // Units without an automatic range keep their value (FMT_AutoRange gives 0 for them).
        const bool ranged = prefix != UNIT_PREFIX_NONE || shown != 0.0F || value == 0.0F;
        value = ranged ? shown : value;
        ShowOrHide(Element(screen, WID_METER_PREFIX),
                   UI_OptionList_TextOf(kOptionListPrefixes, prefix));
        // The ±0.5 margins check the rounded value against the display limits.
        if (value + 0.5F >= kShownMax) {
            status = kStatusOver;
        } else if (value - 0.5F <= kShownMin) {
            status = kStatusUnder;
        } else {
            char text[32];
            const std::uint8_t decimals = FMT_DecimalsForValue(3, 6, value);
            // A zero result from APP_FORMAT_FixedFloat means nothing was formatted, and it is
            // shown as over.
            if (APP_FORMAT_FixedFloat(kUnpadded, decimals, value, text, sizeof text) == 0) {
                status = kStatusOver;
            } else {
                char16_t wide[32];
                GUI_WidenText(wide, std::size(wide), text);
                SetElementText(value_element, wide);
                // On success the element's state is kStatusValid.
                SetElementState(value_element, status);
                return;
            }
        }
    }
    // Any status other than valid ends here: the placeholder for that status, with the status as
    // the element state.
    char16_t placeholder[8];
    GUI_PlaceholderText(status, placeholder, std::size(placeholder));
    SetElementText(value_element, placeholder);
    SetElementState(value_element, status);
}
