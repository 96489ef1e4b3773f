/*
 * Fills the four text lines of the device information screen for one chosen source. DeviceInfoInit
 * rebuilds DeviceInfoChoiceList, and the drop-down row opens that list. OnChoice maps the picked
 * position back to a value and calls UI_ScreenDeviceInfo_Fill. Fill reads configuration parameters
 * for the transmitter or main board, or the identity a digital board reported for a board number.
 * ShowLine then writes each text into elements 12441-12444. Fill ends by setting UiRedrawRequest,
 * so the new lines show on the next redraw.
 */
#include "ui_screen_device_info.h"

#include <cstring>
#include <iterator>

#include "app_confdata.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_menu_item.h"
#include "gui_widget.h"
#include "sensor_msg.h"
#include "ui_codes.h"
#include "ui_db_page_ids.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_setup_rows.h"

using namespace setup_rows;

// Shared between the builder, the drop-down callbacks and CollectChoices; values and text_ids are
// parallel arrays of count entries.
DeviceInfoChoices DeviceInfoChoiceList{};

namespace {

constexpr std::uint32_t kItemChoice = 12317;
constexpr std::uint32_t kLines[4] = {12441, 12442, 12443, 12444};
// Option list whose text for each choice value gives the drop-down label.
constexpr std::uint8_t kOptionListBoards = 25;
// Board numbers tried in this order; each number found in the board list becomes one choice.
constexpr std::uint8_t kBoardNumbers[] = {1, 2, 3};
constexpr std::uint32_t kParamSecondText = 7;
constexpr std::uint32_t kParamHwVersion = 10;
// A transmitter serial number longer than this many characters is replaced by kSerialPlaceholder.
constexpr std::size_t kSerialLimit = 10;
constexpr std::size_t kPartLimit = 8;
constexpr char kSerialPlaceholder[] = "B000000001";
constexpr char kPartPlaceholder[] = "00000001";
// Size of each line buffer, including the terminator.
constexpr std::size_t kTextBytes = 64;

// A parameter's whole text, stopped at its end when no terminator comes.
void ReadParam(std::uint32_t id, char* out) {
    // The buffer is zeroed and at most 63 bytes are read. Byte 63 is then forced to '\0', so a
    // parameter of 64 or more bytes is cut to 63.
    std::memset(out, 0, kTextBytes);
    APP_CONFDATA_GetParam(id, APP_CONFDATA_ELEMENT_SINGLE, out, kTextBytes - 1);
    out[kTextBytes - 1] = '\0';
}

// A field of size bytes as a terminated text (a field without a terminator ends at its end).
void ReadField(const char* field, std::size_t size, char* out) {
    // strnlen stops at size, so out must have room for size + 1 bytes.
    const std::size_t length = strnlen(field, size);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

void ShowLine(ScreenWidget* screen, std::uint8_t line, const char* text) {
    auto* element =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, kLines[line]));
    // A line whose element or text buffer is missing is skipped, and the other lines still show.
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    GUI_WidenText(element->text, ITEM_TEXT_UNITS, text);
    // The text id is set to unset so the element carries the widened text, not a text from the
    // database.
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
    if (element->state != nullptr) {
        *element->state = ITEM_STATE_SHOWN;
    }
}

void FillBoard(char (*lines)[kTextBytes], std::uint8_t number) {
    // Choice numbers 1-3 become board indices 0-2. A number of 0 wraps to 255 and fails the
    // APP_BOARD_COUNT check.
    const std::uint8_t board = static_cast<std::uint8_t>(number - 1);
    BoardReportedIdentity identity{};
    // Without a reported identity, all four lines stay empty.
    if (board >= APP_BOARD_COUNT || SENSOR_MSG_GetReportedIdentity(board, &identity) == 0) {
        return;
    }
    ReadField(identity.text_a, sizeof identity.text_a, lines[0]);
    ReadField(identity.text_b, sizeof identity.text_b, lines[1]);
    ReadField(identity.version, sizeof identity.version, lines[2]);
    ReadField(identity.text_c, sizeof identity.text_c, lines[3]);
}

std::uint32_t OpenChoice(MenuItemWidget* item) {
    return OpenChoices(item, DeviceInfoChoiceList.text_ids, DeviceInfoChoiceList.count);
}

std::uint32_t OnChoice(WidgetHeader* widget, const AppEvent* event) {
    // argument3 is the position in the choice list. A position at or past count fills nothing, but
    // the event still reaches GUI_ItemHandler.
    if (event->code == EVT_SET_VALUE && event->argument3 < DeviceInfoChoiceList.count) {
        UI_ScreenDeviceInfo_Fill(UI_Widget_ScreenOf(widget),
                                 DeviceInfoChoiceList.values[event->argument3]);
    }
    return GUI_ItemHandler(widget, event);
}

std::uint32_t DeviceInfoInit(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    UI_ScreenDeviceInfo_CollectChoices();
    return 1;
}

}  // namespace

std::uint8_t UI_ScreenDeviceInfo_CollectChoices() {
    DeviceInfoChoices& list = DeviceInfoChoiceList;
    // The list is cleared each time, so a board that left the topology drops out of it.
    list = DeviceInfoChoices{};
    // The transmitter and the main board always take positions 0 and 1.
    for (const std::uint8_t value : {DEVICE_INFO_TRANSMITTER, DEVICE_INFO_MAIN_BOARD}) {
        list.values[list.count] = value;
        list.text_ids[list.count] = UI_OptionList_TextOf(kOptionListBoards, value);
        ++list.count;
    }
    const std::span<const BoardListEntry> boards = APP_CHANNEL_GetBoardList();
    // Each board number is added at most once (break), and only while fewer than
    // DEVICE_INFO_CHOICES entries exist. Example: a board list holding boards 3 and 1 yields
    // values 7, 8, 1, 3.
    for (const std::uint8_t number : kBoardNumbers) {
        for (const BoardListEntry& entry : boards) {
            if (entry.board == number && list.count < DEVICE_INFO_CHOICES) {
                list.values[list.count] = number;
                list.text_ids[list.count] = UI_OptionList_TextOf(kOptionListBoards, number);
                ++list.count;
                break;
            }
        }
    }
    return list.count;
}

ScreenWidget* UI_ScreenDeviceInfo_Build(ScreenWidget* opener, std::uint32_t argument) {
    ScreenWidget* s = GUI_CreateScreen(SCREEN_DEVICE_INFO, PAGE_ID_DEVICE_INFO, nullptr, opener,
                                       argument, DeviceInfoInit, nullptr);
    UI_Widget_ResetTemplates();
    WidgetHeader* screen = &s->header;
    // Navigation items are copied only when an opener exists.
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    AddRow(screen, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(s);
    for (const std::uint32_t id : kLines) {
        UI_Widget_AddElement(screen, 0, id, nullptr, nullptr);
    }
    MenuItemWidget* choice = AddRow(screen, kItemChoice, OpenChoice, OnChoice, nullptr);
    // The drop-down starts on position 0, the transmitter, which matches the Fill call below.
    ShowText(choice, DeviceInfoChoiceList.text_ids[0], 1);
    AddRow(screen, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_ScreenDeviceInfo_Fill(s, DEVICE_INFO_TRANSMITTER);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

void UI_ScreenDeviceInfo_Fill(ScreenWidget* screen, std::uint8_t value) {
    if (screen == nullptr) {
        return;
    }
    char lines[4][kTextBytes] = {};
    // Values 7 and 8 read parameters; any other value goes to FillBoard, which leaves the lines
    // empty unless a board reported its identity.
    if (value == DEVICE_INFO_TRANSMITTER || value == DEVICE_INFO_MAIN_BOARD) {
        const bool transmitter = value == DEVICE_INFO_TRANSMITTER;
        ReadParam(
            transmitter ? std::uint32_t{PARAM_DEVICE_SERIAL} : std::uint32_t{PARAM_MAINBOARD_ID},
            lines[0]);
        ReadParam(transmitter ? std::uint32_t{PARAM_ORDER_NUMBER} : kParamSecondText, lines[1]);
        ReadParam(PARAM_SW_VERSION, lines[2]);
        ReadParam(kParamHwVersion, lines[3]);
        // Example: an 11-character serial number shows "B000000001". A 10-character one is kept.
        if (transmitter && std::strlen(lines[0]) > kSerialLimit) {
            std::strcpy(lines[0], kSerialPlaceholder);
        }
        if (transmitter && std::strlen(lines[1]) > kPartLimit) {
            std::strcpy(lines[1], kPartPlaceholder);
        }
    } else {
        FillBoard(lines, value);
    }
    // All four lines are rewritten, so an empty text clears what an earlier choice showed.
    for (std::uint8_t line = 0; line < 4; ++line) {
        ShowLine(screen, line, lines[line]);
    }
    UiRedrawRequest = 1;
}
