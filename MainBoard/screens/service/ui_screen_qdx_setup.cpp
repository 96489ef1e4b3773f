/*
 * Builds and runs the digital-sensor set-up screen SCREEN_QDX_SETUP. It shows a channel row with
 * the channel's configured sensor type, then a list of rows picked by that type through
 * QdxSetupListBuilders; each row opens SCREEN_QDX_SETUP_PAGE with its sub-page number. Init clears
 * the reset flags and copies some sensor items into the edit copies of ready digital channels.
 * Create and rebuild share BuildContent, and choosing another channel posts a rebuild instead of
 * changing the rows in place. A pH/ORP sensor with firmware above 7 gets two pages, switched by
 * EVT_PAGE_UP/DOWN and counted in QdxSetupPageNumber; leaving asks whether to save the edit
 * copies.
 */
#include "ui_screen_qdx_setup.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <span>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_data.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_qdx_common.h"
#include "ui_qdx_setup.h"
#include "ui_save_wait.h"
#include "ui_setup_rows.h"

namespace {

// Option list whose entry at the configured type index gives the sensor type name shown next to
// the channel.
constexpr std::uint8_t kOptionListSensorTypes = 3;
// The paged layout has two pages: page 1 is the pH list, page 2 holds the DLI stress row alone.
constexpr std::uint8_t kPageCount = 2;

// Page variables.
constexpr std::uint16_t kVarPopupX = 459;
constexpr std::uint16_t kVarPopupY = 460;
constexpr std::uint16_t kVarTitleForm = 23;
constexpr std::uint16_t kVarTitleKey = 808;
constexpr std::uint8_t kTitleQdxSetup = 5;
constexpr std::uint16_t kVarDropDownX = 169;
constexpr std::uint16_t kVarDropDownY = 170;
constexpr std::uint16_t kVarPaged = 108;
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageCount = 406;
constexpr std::uint16_t kVarPreviousKey = 180;
constexpr std::uint16_t kVarNextKey = 182;
// Values for the previous/next key variables; kHidden (255) also hides the paged indicator when
// the type is not paged.
constexpr std::uint8_t kKeyActive = 0;
constexpr std::uint8_t kKeyInactive = 1;
constexpr std::uint8_t kHidden = 255;

// Sensor items the entry copies into the edit copy.
constexpr std::uint16_t kSensorDliStress = 71;      // block 1 byte: 4, 8 or 12
constexpr std::uint16_t kConfigCo2HiAct = 24;       // block 0 16-bit
constexpr std::uint16_t kSensorCo2HiCipCycles = 3;  // block 1 16-bit
constexpr std::uint16_t kSensorCo2HiSipCycles = 4;
constexpr std::uint16_t kSensorCo2HiCipTemp = 36;  // block 1 float
constexpr std::uint16_t kSensorCo2HiSipTemp = 37;
constexpr std::uint16_t kSensorTdlTtm = 14;  // block 1 16-bit, days
// CopyDliStress maps the sensor byte 4 to level 0 and 8 to level 1; every other value, 12 or
// unexpected, gives level 2.
constexpr std::uint8_t kStressLow = 4;
constexpr std::uint8_t kStressMedium = 8;
// Column of QdxResetFlags[channel] that receives the DLI stress level at entry.
constexpr std::uint8_t kDliStressRequest = 1;

// Optical O2: a sensor of this sub-kind has no cleaning rows; variant bit 2 adds the autoclave.
constexpr std::uint8_t kOptO2NoCycles = 19;
constexpr std::uint8_t kOptO2Autoclave = 0x04;

// sub_page is handed to GUI_CreateItem as the row's value, which UI_ScreenQdxSetup_OpenSubPage
// posts as the page argument; text is the row's label.
struct ListRow {
    std::uint8_t sub_page;
    std::uint16_t text;
};

// Rows take element ids from WID_QDX_LIST_FIRST upward in table order, so an entry's position
// fixes its id while sub_page fixes what it opens.
constexpr ListRow kListPh[] = {{0, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                               {1, TEXT_ID_QDX_LIST_CIP_LIMIT},
                               {2, TEXT_ID_QDX_LIST_SIP_LIMIT},
                               {3, TEXT_ID_QDX_LIST_AUTOCLAVE_LIMIT}};
constexpr ListRow kListO2[] = {{6, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                               {7, TEXT_ID_QDX_LIST_CIP_LIMIT},
                               {8, TEXT_ID_QDX_LIST_SIP_LIMIT},
                               {9, TEXT_ID_QDX_LIST_AUTOCLAVE_LIMIT}};
// Here the screen order differs from the sub-page numbers: the first row opens 12 and the third
// opens 10.
constexpr ListRow kListDigitalCond[] = {{12, TEXT_ID_QDX_LIST_CIP_LIMIT},
                                        {13, TEXT_ID_QDX_LIST_SIP_LIMIT},
                                        {10, TEXT_ID_QDX_LIST_RESET_COUNTERS},
                                        {11, TEXT_ID_QDX_LIST_CAL_INTERVAL}};
constexpr ListRow kListCond[] = {{14, TEXT_ID_QDX_LIST_CIP_LIMIT},
                                 {15, TEXT_ID_QDX_LIST_SIP_LIMIT}};
// UI_ScreenQdxSetup_ListOptO2 keeps only the first 1, 3 or 4 of these rows.
constexpr ListRow kListOptO2[] = {{23, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                                  {24, TEXT_ID_QDX_LIST_CIP_LIMIT},
                                  {25, TEXT_ID_QDX_LIST_SIP_LIMIT},
                                  {26, TEXT_ID_QDX_LIST_AUTOCLAVE_LIMIT}};
constexpr ListRow kListO3[] = {{16, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                               {17, TEXT_ID_QDX_LIST_SAN_PARAMETERS}};
constexpr ListRow kListCo2[] = {{19, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                                {20, TEXT_ID_QDX_LIST_CIP_LIMIT},
                                {21, TEXT_ID_QDX_LIST_SIP_LIMIT},
                                {22, TEXT_ID_QDX_LIST_AUTOCLAVE_LIMIT}};
constexpr ListRow kListCo2Hi[] = {{27, TEXT_ID_QDX_LIST_SENSOR_MONITOR},
                                  {28, TEXT_ID_QDX_LIST_CIP_LIMIT},
                                  {29, TEXT_ID_QDX_LIST_SIP_LIMIT}};
constexpr ListRow kListTdl[] = {{30, TEXT_ID_QDX_LIST_SENSOR_MONITOR}};

std::uint8_t ChannelCount();
const SensorRecord* Sensor(std::uint8_t channel);
bool IsDigital(std::uint8_t channel);
void BuildList(ScreenWidget* screen, std::span<const ListRow> rows);
void AddFrameItems(ScreenWidget* screen);
void AddPageKeys(WidgetHeader* root);
void BuildContent(ScreenWidget* screen);
void CopyDliStress(std::uint8_t channel);
void CopyCo2Hi(std::uint8_t channel);
void CopyTdl(std::uint8_t channel);
std::uint32_t RefreshChannelLabel(ElementWidget* element);
std::uint32_t RefreshListLabel(ElementWidget* element);

}  // namespace

// Indexed by configured sensor type; types with nullptr get the channel row alone from
// BuildContent, and several types share one builder.
const QdxListBuilder QdxSetupListBuilders[QDX_SETUP_SENSOR_TYPES] = {
    UI_ScreenQdxSetup_ListPh,           // 0 pH/ORP
    UI_ScreenQdxSetup_ListO2,           // 1
    UI_ScreenQdxSetup_ListO2,           // 2
    UI_ScreenQdxSetup_ListO2,           // 3
    nullptr,                            // 4
    UI_ScreenQdxSetup_ListDigitalCond,  // 5
    UI_ScreenQdxSetup_ListDigitalCond,  // 6
    UI_ScreenQdxSetup_ListCond,         // 7
    UI_ScreenQdxSetup_ListCond,         // 8
    nullptr,                            // 9
    nullptr,                            // 10
    nullptr,                            // 11
    UI_ScreenQdxSetup_ListOptO2,        // 12 optical O2
    UI_ScreenQdxSetup_ListO3,           // 13 O3
    UI_ScreenQdxSetup_ListPh,           // 14 pH/pNa
    UI_ScreenQdxSetup_ListO2,           // 15 O2 in gas
    UI_ScreenQdxSetup_ListCo2,          // 16 CO2
    UI_ScreenQdxSetup_ListCo2Hi,        // 17 CO2 hi
    nullptr,                            // 18
    nullptr,                            // 19
    nullptr,                            // 20
    UI_ScreenQdxSetup_ListTdl,          // 21 TDL
};

// ---- Build
// ---------------------------------------------------------------------------------------

ScreenWidget* UI_ScreenQdxSetup_Build(ScreenWidget* screen, std::uint32_t mode) {
    // Create makes a new screen over the opener with the set-up handler, init and leave callbacks.
    if (mode == QDX_SETUP_CREATE) {
        ScreenWidget* created =
            GUI_CreateScreen(SCREEN_QDX_SETUP, PAGE_QDX_SETUP, UI_ScreenQdxSetup_Handle, screen, 0,
                             UI_ScreenQdxSetup_Init, UI_ScreenQdxSetup_AskOnLeave);
        BuildContent(created);
        return created;
    }
    // A rebuild is only done on an existing set-up screen; any other mode or screen gives nullptr
    // and changes nothing.
    if (mode != QDX_SETUP_REBUILD || screen == nullptr || screen->header.id != SCREEN_QDX_SETUP) {
        return nullptr;
    }
    // The layout goes back to the first page because a rebuild may come while page 2 is shown.
    GUI_DestroyChildren(&screen->header);
    screen->layout = PAGE_QDX_SETUP;
    BuildContent(screen);
    return screen;
}

std::uint32_t UI_ScreenQdxSetup_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    GUI_SetByteVariable(kVarPopupX, 80);
    GUI_SetByteVariable(kVarPopupY, 17);
    GUI_SetByteVariable(kVarTitleForm, 1);
    GUI_SetByteVariable(kVarTitleKey, kTitleQdxSetup);
    // Every entry starts at channel 0; BuildContent then raises it to the first channel on offer.
    QdxSetupChannel = 0;
    std::memset(QdxResetFlags, 0, sizeof QdxResetFlags);
    // p222 and p224 are zeroed in every channel's edit record on each entry, not just the ready
    // ones.
    for (QdxSetupRecord& record : UiEditCopies.qdx_setup) {
        record.p222 = 0;
        record.p224 = 0;
    }
    // ChannelCount is capped at APP_SETTINGS_CHANNELS, so the indexing of the edit copies and
    // reset flags stays in range.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (!IsDigital(channel) || UI_Qdx_IsReady(channel) == 0) {
            continue;
        }
        const std::uint8_t type = UI_ScreenQdxSetup_ConfiguredType(channel);
        // pH/ORP and pH/pNa copy the DLI stress only with firmware above 7; CO2 hi and TDL copy
        // whatever the firmware.
        if ((type == SENSOR_TYPE_PH_ORP || type == SENSOR_TYPE_PH_PNA) &&
            UI_Qdx_FirmwareAbove7(channel) != 0) {
            CopyDliStress(channel);
        } else if (type == SENSOR_TYPE_CO2_HI) {
            CopyCo2Hi(channel);
        } else if (type == SENSOR_TYPE_TDL) {
            CopyTdl(channel);
        }
    }
    return 1;
}

std::uint32_t UI_ScreenQdxSetup_Handle(WidgetHeader* widget, const AppEvent* event) {
    // Only the page keys are handled here; everything else, including EVT_REFRESH, goes to
    // GUI_ScreenHandler.
    if (event->code == EVT_PAGE_DOWN || event->code == EVT_PAGE_UP) {
        UI_ScreenQdxSetup_Page(GUI_AsScreen(widget), event->code);
        return 1;
    }
    return GUI_ScreenHandler(widget, event);
}

void UI_ScreenQdxSetup_Page(ScreenWidget* screen, std::uint32_t code) {
    if (screen == nullptr || UI_ScreenQdxSetup_IsPaged() == 0) {
        return;
    }
    const bool up = code == EVT_PAGE_UP;
    // Up on page 1 or down on page 2 does nothing, so QdxSetupPageNumber stays within 1 and
    // kPageCount.
    if ((up && QdxSetupPageNumber <= 1) || (!up && QdxSetupPageNumber >= kPageCount)) {
        return;
    }
    WidgetHeader* root = &screen->header;
    // The page is rebuilt from nothing: children destroyed, then frame items and page keys added
    // again before the page's own rows.
    GUI_DestroyChildren(root);
    AddFrameItems(screen);
    AddPageKeys(root);
    // Going up from 2 to 1 makes next active and previous inactive; going down from 1 to 2 makes
    // next inactive and previous active.
    if (up) {
        GUI_SetByteVariable(kVarNextKey, kKeyActive);
        --QdxSetupPageNumber;
        GUI_SetByteVariable(kVarPreviousKey, QdxSetupPageNumber == 1 ? kKeyInactive : kKeyActive);
    } else {
        ++QdxSetupPageNumber;
        GUI_SetByteVariable(kVarNextKey,
                            QdxSetupPageNumber == kPageCount ? kKeyInactive : kKeyActive);
        GUI_SetByteVariable(kVarPreviousKey, kKeyActive);
    }
    GUI_SetByteVariable(kVarPageNumber, QdxSetupPageNumber);
    // Page 1 always uses the pH list, since only pH/ORP is paged.
    if (QdxSetupPageNumber == 1) {
        screen->layout = PAGE_QDX_SETUP;
        UI_ScreenQdxSetup_ListPh(screen);
    } else {
        screen->layout = PAGE_QDX_SETUP_SECOND;
        // Page 2 has no channel row; sub-page 4 of its single row opens the DLI stress adjustment.
        UI_Widget_AddElement(root, 0, WID_QDX_CHANNEL_LABEL, nullptr, RefreshListLabel);
        MenuItemWidget* row = GUI_CreateItem(root, 4, UI_Item_FindDescriptor(WID_QDX_DLI_ROW),
                                             UI_ScreenQdxSetup_OpenSubPage, nullptr, nullptr);
        setup_rows::ShowText(row, TEXT_ID_QDX_DLI_STRESS_ADJUSTMENT, 0);
    }
    // The drop-down is added again and EVT_REFRESH broadcast so the new rows fill; no element is
    // focused on the new page.
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    screen->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(root);
}

std::uint8_t UI_ScreenQdxSetup_IsPaged() {
    // Paged only for pH/ORP with firmware above 7; pH/pNa copies the DLI stress at entry but keeps
    // a single page.
    return UI_ScreenQdxSetup_ConfiguredType(QdxSetupChannel) == SENSOR_TYPE_PH_ORP &&
                   UI_Qdx_FirmwareAbove7(QdxSetupChannel) != 0
               ? 1
               : 0;
}

// ---- Leaving
// -------------------------------------------------------------------------------------

std::uint32_t UI_ScreenQdxSetup_AskOnLeave(ScreenWidget** top, const AppEvent* event) {
    // The confirm and discard callbacks below are what the save question runs.
    return setup_rows::AskSave(top, event, UI_ScreenQdxSetup_Confirm, UI_ScreenQdxSetup_Discard);
}

std::uint32_t UI_ScreenQdxSetup_Confirm(MenuItemWidget* /*item*/) {
    // Confirm writes the edit copies back, marks the ready channels, sets the wait flag and starts
    // UI_WaitTimer for kSaveWaitTicks; the item is ignored.
    UI_ScreenQdxSetup_Apply();
    UI_SaveWait_MarkReadyChannels();
    UiSaveWaitFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, setup_rows::kSaveWaitTicks, 0, nullptr, 0);
    return 1;
}

std::uint32_t UI_ScreenQdxSetup_Discard(MenuItemWidget* item) {
    // Discard reloads the edit copy before the item's value event is posted, so the discarded
    // edits are gone when the screen is left.
    UI_EditCopy_LoadQdxSetup();
    return UI_Item_PostValueEvent(item);
}

// ---- Lists
// ---------------------------------------------------------------------------------------

void UI_ScreenQdxSetup_ListPh(ScreenWidget* screen) {
    BuildList(screen, kListPh);
}
void UI_ScreenQdxSetup_ListO2(ScreenWidget* screen) {
    BuildList(screen, kListO2);
}
void UI_ScreenQdxSetup_ListDigitalCond(ScreenWidget* screen) {
    BuildList(screen, kListDigitalCond);
}
void UI_ScreenQdxSetup_ListCond(ScreenWidget* screen) {
    BuildList(screen, kListCond);
}
void UI_ScreenQdxSetup_ListOptO2(ScreenWidget* screen) {
    // No sensor record or sub-kind 19 gives one row; otherwise variant[0] 0x05 has bit 0x04 set
    // and gives 4 rows, 0x01 gives 3.
    const SensorRecord* sensor = Sensor(QdxSetupChannel);
    std::size_t rows = 1;  // "Sensor Monitor" alone
    if (sensor != nullptr && sensor->sub_kind != kOptO2NoCycles) {
        rows = (sensor->variant[0] & kOptO2Autoclave) != 0 ? 4 : 3;
    }
    BuildList(screen, std::span(kListOptO2).first(rows));
}
void UI_ScreenQdxSetup_ListO3(ScreenWidget* screen) {
    BuildList(screen, kListO3);
}
void UI_ScreenQdxSetup_ListCo2(ScreenWidget* screen) {
    BuildList(screen, kListCo2);
}
void UI_ScreenQdxSetup_ListCo2Hi(ScreenWidget* screen) {
    BuildList(screen, kListCo2Hi);
}
void UI_ScreenQdxSetup_ListTdl(ScreenWidget* screen) {
    BuildList(screen, kListTdl);
}

// ---- Channel row and list rows
// -------------------------------------------------------------------

std::uint32_t UI_ScreenQdxSetup_RefreshChannel(MenuItemWidget* item) {
    // Serves both the channel row and its sensor type child: the id check decides whether the item
    // itself or a child is the type element.
    const std::uint8_t channel = QdxSetupChannel;
    if (item->header.id == WID_QDX_CHANNEL) {
        UI_Item_SetChoices(item, QdxChannelChoices.count);
    }
    // The name shown is that of QdxSetupChannel, which BuildContent has already set, not simply
    // the first channel on offer.
    setup_rows::ShowText(item, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel), 1);
    auto* type_element = item->header.id == WID_QDX_SENSOR_TYPE
                             ? reinterpret_cast<ElementWidget*>(item)
                             : reinterpret_cast<ElementWidget*>(
                                   UI_Widget_FindById(&item->header, WID_QDX_SENSOR_TYPE));
    if (type_element == nullptr) {
        return 1;
    }
    const std::uint16_t type_text =
        UI_OptionList_TextOf(kOptionListSensorTypes, UI_ScreenQdxSetup_ConfiguredType(channel));
    // An empty or zero text, as for a type past the option list, hides the type element instead of
    // showing a blank label.
    if (type_text == TEXT_ID_EMPTY || type_text == 0) {
        setup_rows::HideLabel(type_element);
    } else {
        setup_rows::ShowLabel(type_element, type_text);
    }
    return 1;
}

std::uint32_t UI_ScreenQdxSetup_OpenChannels(MenuItemWidget* item) {
    // With fewer than two channels there is nothing to choose, so no drop-down opens and the
    // result is 0.
    if (QdxChannelChoices.count < 2) {
        return 0;
    }
    // The drop-down lists the collected channel names, starting from value 0.
    ChoiceList = {0, QdxChannelChoices.count, 0, QdxChannelChoices.text_ids};
    return UI_OptionList_OpenAtValue(item);
}

std::uint32_t UI_ScreenQdxSetup_ChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    // Events other than a value set on this very row go to GUI_ItemHandler unchanged.
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    const auto text = static_cast<std::uint16_t>(event->argument2);
    // Choosing the channel already shown posts no rebuild; the drop-down position and redraw still
    // follow.
    if (text != setup_rows::ShownText(item)) {
        setup_rows::ShowText(item, text, 1);
        const std::uint16_t channel = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
        // A text that maps to no valid channel falls back to channel 0.
        QdxSetupChannel = channel < APP_SETTINGS_CHANNELS ? static_cast<std::uint8_t>(channel) : 0;
        // The rebuild goes through the event queue as SCREEN_QDX_SETUP with QDX_SETUP_REBUILD,
        // which destroys and recreates this screen's children, this row included.
        setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_QDX_SETUP, 0, QDX_SETUP_REBUILD});
    }
    GUI_SetByteVariable(kVarDropDownX, 80);
    GUI_SetByteVariable(kVarDropDownY, 15);
    if (ScreenWidget* screen = UI_Widget_ScreenOf(widget)) {
        GUI_DrawScreen(&screen->header);
    }
    return 1;
}

std::uint32_t UI_ScreenQdxSetup_OpenSubPage(MenuItemWidget* item) {
    // The argument is the row's value, the sub_page given when the row was built.
    setup_rows::Post(
        {EVT_OPEN_SCREEN, SCREEN_QDX_SETUP_PAGE, 0, static_cast<std::uint32_t>(item->value)});
    return 1;
}

std::uint8_t UI_ScreenQdxSetup_ConfiguredType(std::uint8_t channel) {
    // Out-of-range channels give 0xFF, which is at least QDX_SETUP_SENSOR_TYPES, so BuildContent
    // falls back to the channel row alone.
    if (channel >= APP_SETTINGS_CHANNELS) {
        return 0xFF;
    }
    const ChannelConfig& config = UiEditCopies.channels[channel].config;
    // The type comes from the edit copy, and the sensor mode decides whether the digital or analog
    // type field counts.
    return config.sensor_mode == APP_SETTINGS_MODE_DIGITAL ? config.sensor_type_digital
                                                           : config.sensor_type_analog;
}

namespace {

std::uint8_t ChannelCount() {
    // The count is capped so every loop index stays valid for the per-channel arrays.
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    return std::min<std::uint8_t>(count, APP_SETTINGS_CHANNELS);
}

const SensorRecord* Sensor(std::uint8_t channel) {
    return channel < APP_SETTINGS_CHANNELS ? APP_CHANNEL_GetSensorRecord(channel, nullptr)
                                           : nullptr;
}

bool IsDigital(std::uint8_t channel) {
    // No range check here; callers pass channels below ChannelCount.
    return UiEditCopies.channels[channel].config.sensor_mode == APP_SETTINGS_MODE_DIGITAL;
}

// The labels, the channel row with its sensor type element, then one list row per entry.
void BuildList(ScreenWidget* screen, std::span<const ListRow> rows) {
    WidgetHeader* root = &screen->header;
    // The channel label, list label and channel row come first, then the sensor type element as a
    // child of the channel row, where RefreshChannel finds it.
    UI_Widget_AddElement(root, 0, WID_QDX_CHANNEL_LABEL, nullptr, RefreshChannelLabel);
    UI_Widget_AddElement(root, 0, WID_QDX_LIST_LABEL, nullptr, RefreshListLabel);
    MenuItemWidget* channel_row = GUI_CreateItem(
        root, 0, UI_Item_FindDescriptor(WID_QDX_CHANNEL), UI_ScreenQdxSetup_OpenChannels,
        UI_ScreenQdxSetup_ChannelChosen, UI_ScreenQdxSetup_RefreshChannel);
    UI_Widget_AddElement(&channel_row->header, 0, WID_QDX_SENSOR_TYPE, nullptr, nullptr);
    // Ids are consecutive: kListCond gives WID_QDX_LIST_FIRST and WID_QDX_LIST_FIRST + 1.
    std::uint32_t id = WID_QDX_LIST_FIRST;
    for (const ListRow& row : rows) {
        MenuItemWidget* item = GUI_CreateItem(root, row.sub_page, UI_Item_FindDescriptor(id++),
                                              UI_ScreenQdxSetup_OpenSubPage, nullptr, nullptr);
        setup_rows::ShowText(item, row.text, 0);
    }
}

// The navigation items handed down by the opener, the path key and the back key.
void AddFrameItems(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    // Navigation items are taken from the opener only when the screen has a parent.
    if (screen->header.parent != nullptr) {
        UI_Item_InheritNavItems(GUI_AsScreen(screen->header.parent), screen);
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
}

void AddPageKeys(WidgetHeader* root) {
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_UP), UI_Event_PostPageUp, nullptr,
                   nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_DOWN), UI_Event_PostPageDown, nullptr,
                   nullptr);
}

void BuildContent(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    // Templates are reset before any item is added, so a rebuild starts from the same state as a
    // create.
    UI_Widget_ResetTemplates();
    AddFrameItems(screen);
    // The choice is collected afresh on every build: an empty choice holds no channel of an
    // earlier build, so the selected channel stays as it is (0 from the entry).
    if (UI_Qdx_CollectChannels() != 0) {
        // Example: first channel on offer 2 and channel 0 gives 2; channel 5 stays 5, so a channel
        // chosen in the drop-down survives the rebuild.
        QdxSetupChannel = std::max(QdxSetupChannel, QdxChannelChoices.channels[0]);
    }
    const std::uint8_t type = UI_ScreenQdxSetup_ConfiguredType(QdxSetupChannel);
    if (type < QDX_SETUP_SENSOR_TYPES && QdxSetupListBuilders[type] != nullptr) {
        QdxSetupListBuilders[type](screen);
    } else {
        BuildList(screen, {});  // a type without a list: the channel row alone
    }
    // A paged build always opens on page 1 of 2 with previous inactive and next active.
    if (UI_ScreenQdxSetup_IsPaged() != 0) {
        AddPageKeys(root);
        QdxSetupPageNumber = 1;
        GUI_SetByteVariable(kVarPaged, 1);
        GUI_SetByteVariable(kVarPageNumber, 1);
        GUI_SetByteVariable(kVarPageCount, kPageCount);
        GUI_SetByteVariable(kVarPreviousKey, kKeyInactive);
        GUI_SetByteVariable(kVarNextKey, kKeyActive);
    } else {
        // Unpaged types hide both keys and the paged indicator.
        GUI_SetByteVariable(kVarPreviousKey, kHidden);
        GUI_SetByteVariable(kVarPaged, kHidden);
        GUI_SetByteVariable(kVarNextKey, kHidden);
    }
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

void CopyDliStress(std::uint8_t channel) {
    const auto value =
        APP_DATA_GetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorDliStress, channel);
    // Example: byte 8 gives level 1; 12 gives 2.
    const std::uint8_t level = value == kStressLow ? 0 : value == kStressMedium ? 1 : 2;
    // The same level goes to the reset-flag slot and to p136 of the edit copy.
    QdxResetFlags[channel][kDliStressRequest] = level;
    UiEditCopies.qdx_setup[channel].p136 = level;
}

// The sensor's values pass the store's correction, so a value out of range (or not a number)
// never reaches the rows, the store or the sensor.
void CopyCo2Hi(std::uint8_t channel) {
    // The whole record is copied so the correction sees the rest of the channel's settings; only
    // the five fields read are written back.
    QdxSetupRecord record = UiEditCopies.qdx_setup[channel];
    record.p96 =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_CONFIG, DD_TYPE_U16, kConfigCo2HiAct, channel);
    record.p97 = APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16,
                                                 kSensorCo2HiCipCycles, channel);
    record.p98 = APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16,
                                                 kSensorCo2HiSipCycles, channel);
    record.p99 =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorCo2HiCipTemp, channel);
    record.p100 =
        APP_DATA_GetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorCo2HiSipTemp, channel);
    APP_SETTINGS_CorrectSensorMonitor(&record);
    QdxSetupRecord& copy = UiEditCopies.qdx_setup[channel];
    copy.p96 = record.p96;
    copy.p97 = record.p97;
    copy.p98 = record.p98;
    copy.p99 = record.p99;
    copy.p100 = record.p100;
}

void CopyTdl(std::uint8_t channel) {
    // As for CO2 hi, only p127 is written back after the correction; the other fields of the edit
    // copy stay as they were.
    QdxSetupRecord record = UiEditCopies.qdx_setup[channel];
    record.p127 =
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSOR, DD_TYPE_U16, kSensorTdlTtm, channel);
    APP_SETTINGS_CorrectSensorMonitor(&record);
    UiEditCopies.qdx_setup[channel].p127 = record.p127;
}

std::uint32_t RefreshChannelLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_LABEL_CHANNEL);
    return 1;
}

std::uint32_t RefreshListLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_QDX_LIST_LABEL);
    return 1;
}

}  // namespace
