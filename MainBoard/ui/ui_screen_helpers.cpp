/*
 * Answers the questions that screens ask about channels. Which channels may be offered, whether
 * any channel is ready or of a given type, a channel's O2 pressure unit and its status level. All
 * of these rest on the channel configuration, the sensor connection, the channel state and the
 * data items. Also holds the generic callbacks of multi-page screens and paged menus. UI_Page_Step
 * drives a PageStepTable's leave, enter and fill hooks. UI_List_SetRowState and
 * UI_List_ActivateRow read a menu's MenuRowRecord array, and activation either runs the row's
 * function or queues the message box with a selector picked from the row's kind or code. The
 * dialog init callbacks set the dialog rectangle and reset the message box's key variables.
 */
#include "ui_screen_helpers.h"

#include <algorithm>

#include "app_board.h"
#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "app_topology.h"
#include "fmt_number.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"

namespace {

// Sensor mode 1 marks a digital channel, and channel state 5 is the state that IsReady requires. A
// value of 255 is written into every value variable of a hidden row.
constexpr std::uint8_t kModeDigital = 1;
constexpr std::uint8_t kStateRunning = 5;
constexpr std::uint8_t kRowHidden = 255;

// Data items of a channel (block 0 configuration, block 1 sensor values; type 0 float, 1 byte).
constexpr DataItemId ConfigFloat(std::uint16_t n) {
    return APP_DATA_ItemId(0, 0, n);
}
constexpr DataItemId ConfigByte(std::uint16_t n) {
    return APP_DATA_ItemId(0, 1, n);
}
constexpr DataItemId SensorFloat(std::uint16_t n) {
    return APP_DATA_ItemId(1, 0, n);
}

std::uint8_t ChannelCount() {
    // Clamps the reported count, so a larger topology count never makes the loops run past
    // APP_CHANNEL_CHANNEL_MAX.
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, APP_CHANNEL_CHANNEL_MAX);
}

bool IsDigital(std::uint8_t channel) {
    ChannelConfig config{};
    // A failed configuration read counts as not digital.
    return APP_CHANNEL_GetConfig(channel, &config) == 1 && config.sensor_mode == kModeDigital;
}

bool IsReady(std::uint8_t channel) {
    // The checks run in order and short-circuit, so an analog channel never has its connection,
    // state or ring checked.
    return IsDigital(channel) && APP_CHANNEL_IsSensorConnected(channel) == 1 &&
           CHANNEL_STATE[channel] == kStateRunning && APP_CHANNEL_IsReady(channel) == 1;
}

float ReadFloat(DataItemId id, std::uint8_t channel) {
    // Starts at 0, so the caller sees 0 if APP_DATA_Get writes nothing.
    float value = 0.0f;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

std::uint8_t ReadByte(DataItemId id, std::uint8_t channel) {
    std::uint8_t value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}

// A float item taken as a whole number (fractions cut; out-of-range values saturate).
std::int32_t WholeNumber(float value) {
    // The negated form also sends NaN here. NaN is not above 0, so it becomes -1000000000. For
    // example, 2.7 gives 2, -2.7 gives -2, and 3e9 gives 1000000000.
    if (!(value > -1e9f && value < 1e9f)) {
        return value > 0.0f ? 1000000000 : -1000000000;
    }
    return static_cast<std::int32_t>(value);
}

bool EveryChannelConnected() {
    // With no channels the loop does not run and the answer is true.
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(c);
        if (runtime == nullptr || runtime->connection_state != CHANNEL_CONNECTION_ACCEPTED) {
            return false;
        }
    }
    return true;
}

// The message a row that needs a running digital sensor shows when one is not ready.
std::uint8_t SelectorForCode(std::uint8_t code) {
    // Codes 16, 34 and 19 have fixed selectors, whatever the state of the channels.
    switch (code) {
        case 16:
            return 1;
        case 34:
            return 2;
        case 19:
            return 4;
        default:
            break;
    }
    // If any channel's connection is not accepted, the selector is 0 before any channel is
    // inspected.
    if (!EveryChannelConnected()) {
        return 0;
    }
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        if (!IsDigital(c)) {
            continue;
        }
        const std::uint8_t type = APP_CHANNEL_GetConfiguredType(c);
        // Code 46 on a command-conductivity channel yields 5 when the whole part of sensor item 46
        // is even. A value of 2.0 gives 5, while 3.0 passes this test.
        if (code == 46 && IsCommandConductivity(type) &&
            (static_cast<std::uint32_t>(WholeNumber(ReadFloat(SensorFloat(46), c))) & 1U) == 0) {
            return 5;
        }
        const bool needs_ready =
            code == 5 || code == 18 || code == 24 || code == 25 || code == 27 || code == 39;
        if (needs_ready && !IsReady(c)) {
            return 5;
        }
    }
    return 0;
}

std::uint32_t RowMessageHandle() {
    // Cached across calls and remade only when the stored handle no longer resolves to the
    // row-message fill function.
    static std::uint32_t handle = 0;
    const auto fill = reinterpret_cast<std::uintptr_t>(UI_MessageBox_FillRowMessage);
    if (UI_Handle_Resolve(handle) != fill) {
        handle = UI_Handle_Make(fill);
    }
    return handle;
}

}  // namespace

UiChannelChoice UiChannelChoices[UI_CHANNEL_CHOICES] = {};

std::uint8_t UI_Channel_CollectChoices(std::uint8_t flag) {
    std::uint8_t count = 0;
    // Stops at UI_CHANNEL_CHOICES entries even if more channels qualify.
    for (std::uint8_t c = 0; c < ChannelCount() && count < UI_CHANNEL_CHOICES; ++c) {
        const bool offered =
            IsDigital(c) ? IsReady(c) && !(flag != 0 && IsFlow(APP_CHANNEL_GetConfiguredType(c)))
                         : flag == 0;
        if (offered) {
            UiChannelChoices[count] = {c, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, c)};
            ++count;
        }
    }
    return count;
}

std::uint8_t UI_Channel_AnyQdxIdle(std::uint8_t flag) {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        // Only flag value 1 admits flow channels. Any other value, including 2, excludes them.
        if (IsReady(c) && (flag == 1 || !IsFlow(APP_CHANNEL_GetConfiguredType(c)))) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t UI_Channel_AnyReady() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        // An analog channel counts when it has a board index and that board reports connected.
        if (IsDigital(c) ? IsReady(c) : [c] {
                const std::uint8_t board = APP_CHANNEL_GetBoardIndex(c);
                return board != APP_CHANNEL_BOARD_NONE && APP_BOARD_GetConnected(board) != 0;
            }()) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t UI_Channel_AnyTdl() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        // Checks only the sensor connection and the configured type, not the sensor mode.
        if (APP_CHANNEL_IsSensorConnected(c) == 1 &&
            APP_CHANNEL_GetConfiguredType(c) == SENSOR_TYPE_TDL) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t UI_Channel_AnyAnalog() {
    for (std::uint8_t c = 0; c < ChannelCount(); ++c) {
        if (!IsDigital(c)) {
            return 1;
        }
    }
    return 0;
}

std::uint8_t UI_Channel_IsOpticalO2(std::uint8_t channel) {
    return channel < ChannelCount() && APP_CHANNEL_IsSensorConnected(channel) == 1 &&
                   APP_CHANNEL_GetConfiguredType(channel) == SENSOR_TYPE_O2_OPT
               ? 1
               : 0;
}

void UI_Channel_LoadO2Setting(std::uint8_t channel) {
    if (channel >= ChannelCount()) {
        return;
    }
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    std::uint16_t flag_item;
    std::uint16_t set_item;
    std::uint16_t clear_item;
    // Amperometric types and the optical type each have their own triple of items. For an optical
    // channel whose byte item 27 is nonzero, the unit comes from byte item 30; when item 27 is 0,
    // it comes from item 29.
    if (IsAmperometricO2(type)) {
        flag_item = 18;
        set_item = 21;
        clear_item = 20;
    } else if (type == SENSOR_TYPE_O2_OPT) {
        flag_item = 27;
        set_item = 30;
        clear_item = 29;
    } else {
        return;
    }
    const std::uint16_t item =
        ReadByte(ConfigByte(flag_item), channel) != 0 ? set_item : clear_item;
    FMT_SetPressureUnit(ReadByte(ConfigByte(item), channel));
}

std::uint8_t UI_Channel_StatusLevel(std::uint8_t channel) {
    const std::int32_t level = WholeNumber(ReadFloat(ConfigFloat(0), channel));
    if (level >= 1 && level <= 3) {
        return static_cast<std::uint8_t>(level);
    }
    // Examples: a configuration value of 2.0 gives 2, and 7.0 gives 3. A value of 4.0 with sensor
    // item 10 at 0 gives 2, while the same value with sensor item 10 at 1.0 gives 1.
    if (level >= 6) {
        return 3;
    }
    const std::int32_t sensor = WholeNumber(ReadFloat(SensorFloat(10), channel));
    return sensor == 0 ? 2 : static_cast<std::uint8_t>(sensor);
}

void UI_Page_Step(ScreenWidget* screen, PageStepTable* table, std::uint32_t code) {
    if (table == nullptr || table->pages == nullptr) {
        return;
    }
    // Any code other than page down or page up resets both old_index and new_index, so leave is
    // then called with the first page's id as both the old and the new page.
    std::uint8_t old_index = table->current;
    std::uint8_t new_index;
    if (code == EVT_PAGE_DOWN) {
        new_index = static_cast<std::uint8_t>(old_index + 1);
    } else if (code == EVT_PAGE_UP) {
        new_index = static_cast<std::uint8_t>(old_index - 1);
    } else {
        old_index = 0;
        new_index = 0;
    }
    // Stored before the hooks run, so leave, enter and fill all see the new current index.
    table->current = new_index;
    const PageStepPage& page = table->pages[new_index];
    if (table->leave != nullptr) {
        table->leave(screen, table->pages[old_index].page, page.page);
    }
    if (page.enter != nullptr) {
        page.enter(screen);
    }
    if (page.fill != nullptr) {
        page.fill(screen);
    }
}

std::uint8_t UI_List_ScrollStep(std::uint8_t direction, ListScroll* scroll) {
    if (direction == 1) {
        // With step 10 and limit 23, the position moves 0, 10, 20 and then stays at 20, because 30
        // is not below 23. Page up goes back 20, 10, 0.
        if (scroll->position + scroll->step < scroll->limit) {
            scroll->position = static_cast<std::uint8_t>(scroll->position + scroll->step);
        }
        return scroll->limit;
    }
    if (direction == 0) {
        if (scroll->position != 0) {
            scroll->position = static_cast<std::uint8_t>(scroll->position - scroll->step);
        }
        return scroll->position;
    }
    return static_cast<std::uint8_t>(direction - 1);
}

void UI_List_SetRowState(PagedListWidget* list, std::uint8_t row, std::uint8_t state) {
    if (list == nullptr || list->row_variables == nullptr) {
        return;
    }
    const MenuRowVariables& vars = static_cast<const MenuRowVariables*>(list->row_variables)[row];
    // State 0 needs no row_data, because it only writes the hidden marker and flag.
    if (state == 0) {
        for (std::uint8_t* value : vars.values) {
            *value = kRowHidden;
        }
        *vars.hidden = 1;
        return;
    }
    // State 1 without row_data, and any state other than 0 and 1, leave the row's variables
    // unchanged.
    if (state == 1 && list->row_data != nullptr) {
        const MenuRowRecord& record =
            static_cast<const MenuRowRecord*>(list->row_data)[list->first + row];
        *vars.values[0] = record.bytes[1];
        *vars.values[1] = record.bytes[2];
        *vars.values[2] = record.bytes[5];
        *vars.hidden = 0;
    }
}

std::uint32_t UI_List_ActivateRow(PagedListWidget* list) {
    if (list == nullptr || list->row_data == nullptr) {
        return 1;
    }
    const MenuRowRecord& record =
        static_cast<const MenuRowRecord*>(list->row_data)[list->first + list->selected];
    // Kind 1 returns without opening the message box. Every other kind falls through to the queued
    // open below.
    switch (record.bytes[0]) {
        case 1:
            if (record.function != nullptr) {
                record.function(list);
            }
            return 1;
        case 2:
            UiMessageSelector = 3;
            break;
        case 3:
            UiMessageSelector = 0;
            break;
        default:
            UiMessageSelector = SelectorForCode(record.bytes[1]);
            break;
    }
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_MESSAGE_BOX, 0, RowMessageHandle()});
    return 1;
}

std::uint32_t UI_ScreenDialog_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    // A box that hid the message box's back key for its own pages (the USB configuration's wait,
    // the TDL file transfer) leaves the variable behind; a new dialog starts with it drawn.
    UiVar_message_box_back_state = ITEM_STATE_SHOWN;
    // Likewise the keys a message box screen left drawn (its back key alone): the dialog's own
    // buttons and back key; a question on the layout sets its answers after this.
    UiVar_message_box_answers = 0;
    return 1;
}

std::uint32_t UI_ScreenDialog_InitPopup(ScreenWidget* screen) {
    UI_ScreenDialog_Init(screen);
    // Init has already set the rectangle. Only the full-screen mark differs from a normal dialog.
    screen->full_screen = 0;
    return 1;
}
