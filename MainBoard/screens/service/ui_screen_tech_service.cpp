/*
 * Runs the technical service screen and its page window. CollectOptions fills TechServiceOptions
 * with the fixed entries (SI units, output, and analog input when current inputs exist), followed
 * by the listable channels, whose numbers it keeps in TechServiceContext.channels. The selector
 * choice sets a mode, and Rebuild uses that mode to pick the button set. Each button either posts
 * the opening of SCREEN_TECH_SERVICE_PAGE at a row of TechServicePageTable or switches the rows of
 * the open page through a rebuild post. The service-code read queues a sensor request and waits on
 * the wait row for the answer, the timer or a board error. On leaving, the save question runs
 * Apply, which writes the SI mode and the excursion limits.
 */
#include "ui_screen_tech_service.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_data.h"
#include "app_link.h"
#include "app_queue.h"
#include "app_settings.h"
#include "app_timer.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_edit_copy.h"
#include "ui_option_list.h"
#include "ui_screen_helpers.h"
#include "ui_setup_rows.h"
#include "ui_tech_service_pages.h"
#include "ui_text_helpers.h"

namespace {

// Option list numbers passed to UI_OptionList_TextOf: the sensor type list is looked up by type,
// and the two channel lists by channel number.
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListChannelNames = 13;
constexpr std::uint8_t kOptionListChannelShort = 6;

// Returned by UI_ScreenTechService_SelectedChannel when one of the fixed entries is selected or
// the channel index is out of range.
constexpr std::uint8_t kNoChannel = 255;
// A service-code request is queued only for a sensor whose record has this protocol kind and whose
// sensor index is below kSensorIndexLimit.
constexpr std::uint8_t kKindCommand = 0;
constexpr std::uint8_t kSensorIndexLimit = 6;

// Page variables.
constexpr std::uint16_t kVarTitleForm = 23;
constexpr std::uint16_t kVarTitleKey = 808;
constexpr std::uint8_t kTitleTechService = 33;
constexpr std::uint16_t kVarPaged = 108;
constexpr std::uint16_t kVarPreviousKey = 180;
constexpr std::uint16_t kVarNextKey = 182;
constexpr std::uint16_t kVarAoutLines = 164;
constexpr std::uint8_t kHidden = 255;

// Message-box icons of the page window and the look of its page indicator (variable 181: 1 with
// the page keys, 0 without).
constexpr std::uint8_t kIconNone = 0;
constexpr std::uint8_t kIconMultiPage = 11;
constexpr std::uint16_t kVarPageIndicator = 181;
constexpr std::uint8_t kIndicatorPaged = 1;
constexpr std::uint8_t kIndicatorSingle = 0;

// Sensor items of the excursion limits (block 1) and configuration items (block 0).
constexpr std::uint16_t kConfigTempLimit = 26;
constexpr std::uint16_t kConfigCondLimit = 27;
constexpr std::uint16_t kSensorTempLimit = 31;
constexpr std::uint16_t kSensorCondLimit = 32;
constexpr std::uint16_t kSensorLimitsValid = 33;

// The 5 s answer timer of the service-code read counts seconds (slot 26).
constexpr std::uint32_t kAnswerSeconds = 5;

// Button texts by item value.
constexpr std::uint16_t kButtonTexts[] = {TEXT_ID_TECH_BUTTON_ELEC_CAL_FACTOR,
                                          TEXT_ID_TECH_BUTTON_SERVICE_CODE,
                                          TEXT_ID_TECH_BUTTON_METER_CAL_FACTOR,
                                          TEXT_ID_WIZARD_CANCEL,
                                          TEXT_ID_NEXT,
                                          TEXT_ID_BACK,
                                          TEXT_ID_EXIT,
                                          TEXT_ID_DONE,
                                          TEXT_ID_TECH_BUTTON_SET_EXCURSION,
                                          TEXT_ID_TECH_BUTTON_SI_UNITS};

// The item set of a mode: item id and value of each button.
struct ButtonRow {
    std::uint32_t item;
    std::uint8_t value;
};
struct ModeButtons {
    std::uint8_t count;
    ButtonRow rows[3];
};
// Indexed by the context mode, clamped to 2. Entry 0 holds the SI units button (value 9). Entry 1
// holds the electrical cal factor, service code and set excursion buttons (values 0, 1, 8). Entry
// 2 holds the meter cal factor button (value 2). The value picks both the text in kButtonTexts and
// the action in OnItem.
constexpr ModeButtons kModeButtons[] = {
    {1, {{WID_TECH_BUTTON_FIRST, 9}}},
    {3,
     {{WID_TECH_BUTTON_FIRST, 0}, {WID_TECH_BUTTON_FIRST + 1, 1}, {WID_TECH_BUTTON_FIRST + 2, 8}}},
    {1, {{WID_TECH_BUTTON_FIRST, 2}}},
};

// Page count and icon of each row for the page window's init.
struct RowPaging {
    std::uint8_t first_row;  // row of page 1
    std::uint8_t count;
    std::uint8_t icon;
};
// Rows up to TECH_ROW_ELEC_CAL_INFO form a 2-page group and rows
// TECH_ROW_RESISTANCE..TECH_ROW_TEMPERATURE a 3-page group. Any other row is a single page with no
// icon. For example, row TECH_ROW_RESISTANCE + 1 gives page 2 of 3 in the page window's init.
constexpr RowPaging PagingOf(std::uint8_t row) {
    if (row <= TECH_ROW_ELEC_CAL_INFO) {
        return {TECH_ROW_ELEC_FACTORS, 2, kIconMultiPage};
    }
    if (row >= TECH_ROW_RESISTANCE && row <= TECH_ROW_TEMPERATURE) {
        return {TECH_ROW_RESISTANCE, 3, kIconMultiPage};
    }
    return {row, 1, kIconNone};
}

// The page database's page number and count, shown beside the page keys.
std::uint8_t& g_page_number = UiVar_page_number;
std::uint8_t& g_page_count = UiVar_page_count;

std::uint8_t ChannelCount();
bool IsDigital(std::uint8_t channel);
bool IsConnectedDigitalCond(std::uint8_t channel);
std::uint16_t ShownSelection();
void OpenPage(std::uint8_t row);
void PostRow(std::uint8_t row);
void EndRead();
void ShowBoardError(ScreenWidget* screen);
void ApplyLimits();

}  // namespace

// State shared by the service screen, its page window and the free functions here.
// TechServiceOptions is indexed like context.selected: the fixed entries come first, then one
// entry per listed channel.
TechServiceContextRecord TechServiceContext{};
std::uint16_t TechServiceOptions[TECH_SERVICE_OPTIONS] = {};

// Indexed by row and holding the layout, the page builder and the key action. Page up and page
// down step the row by one, so the rows of a paged group must stay adjacent. Fill runs the action
// only on single-page rows, so paged rows get the page keys instead of their own action.
const TechServicePageRow TechServicePageTable[TECH_ROW_COUNT] = {
    {194, UI_ScreenTechServicePage_ElecFactors, UI_ScreenTechServicePage_BackKey},
    {195, UI_ScreenTechServicePage_ElecCalInfo, UI_ScreenTechServicePage_BackKey},
    {203, UI_ScreenTechServicePage_InputNumber, UI_ScreenTechServicePage_InputActions},
    {204, UI_ScreenTechServicePage_Wait, UI_ScreenTechServicePage_WaitActions},
    {204, UI_ScreenTechServicePage_TimeOut, UI_ScreenTechServicePage_TimeOutActions},
    {205, UI_ScreenTechServicePage_ServiceCode, UI_ScreenTechServicePage_ResultActions},
    {197, UI_ScreenTechServicePage_ResistanceFactors, nullptr},
    {198, UI_ScreenTechServicePage_InputFactors, nullptr},
    {202, UI_ScreenTechServicePage_TempFactors, nullptr},
    {199, UI_ScreenTechServicePage_AinFactors, UI_ScreenTechServicePage_BackKey},
    {200, UI_ScreenTechServicePage_AoutFactors, UI_ScreenTechServicePage_BackKey},
    {143, UI_ScreenTechServicePage_ExcursionLimits, UI_ScreenTechServicePage_BackKey},
    {206, UI_ScreenTechServicePage_SiUnits, nullptr},
};

// ---- SCREEN_TECH_SERVICE ----------------------------------------------------------------------

ScreenWidget* UI_ScreenTechService_Build(ScreenWidget* screen, std::uint32_t argument) {
    // Creation: the screen pointer is stored before Rebuild so that handlers reached while
    // building can find the screen.
    if (argument == TECH_SERVICE_CREATE) {
        ScreenWidget* created =
            GUI_CreateScreen(SCREEN_TECH_SERVICE, PAGE_TECH_SERVICE, UI_ScreenTechService_Handle,
                             screen, 0, UI_ScreenTechService_Init, UI_ScreenTechService_Leave);
        TechServiceContext.screen = created;
        UI_Widget_ResetTemplates();
        UI_ScreenTechService_Rebuild(created);
        return created;
    }
    // A rebuild is accepted only for an existing tech service screen; any other argument returns
    // nullptr.
    if (argument != TECH_SERVICE_REBUILD || screen == nullptr ||
        screen->header.id != SCREEN_TECH_SERVICE) {
        return nullptr;
    }
    // The rows are rebuilt from the current mode, so a changed selection brings up a different
    // button set.
    GUI_DestroyChildren(&screen->header);
    UI_ScreenTechService_Rebuild(screen);
    return screen;
}

// Init hides the previous, next and paged keys, resets the whole context to the SI selection with
// no page window, and then collects the options again.
std::uint32_t UI_ScreenTechService_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    GUI_SetByteVariable(kVarTitleForm, 1);
    GUI_SetByteVariable(kVarTitleKey, kTitleTechService);
    GUI_SetByteVariable(kVarPreviousKey, kHidden);
    GUI_SetByteVariable(kVarNextKey, kHidden);
    GUI_SetByteVariable(kVarPaged, kHidden);
    // The scalar part of the record; the screen pointers follow below.
    TechServiceContext.selected = 0;
    TechServiceContext.specials = 0;
    TechServiceContext.channel_index = 0;
    // The channel list is cleared here and refilled right below by CollectOptions.
    std::memset(TechServiceContext.channels, 0, sizeof TechServiceContext.channels);
    TechServiceContext.channel_count = 0;
    TechServiceContext.input_number = 0;
    TechServiceContext.mode = TECH_MODE_SI;
    TechServiceContext.row = 0;
    TechServiceContext.screen = screen;
    TechServiceContext.page_screen = nullptr;
    TechServiceContext.page_number = &g_page_number;
    TechServiceContext.page_count = &g_page_count;
    UI_ScreenTechService_CollectOptions();
    return 1;
}

// Returns the option count. Example: with two current inputs and channels 0 (analog) and 1
// (digital, no connected conductivity sensor), the options are SI, output, analog input and
// channel 0. That gives specials = 3, channels = {0} and a return value of 4.
std::uint8_t UI_ScreenTechService_CollectOptions() {
    TechServiceContextRecord& context = TechServiceContext;
    std::uint8_t count = 0;
    TechServiceOptions[count++] = TEXT_ID_TECH_SI;
    TechServiceOptions[count++] = TEXT_ID_AOUT_LABEL_OUTPUT;
    // The analog input entry is listed only when the device reports current inputs; otherwise the
    // specials count is 2.
    if (APP_CHANNEL_GetCounts().CurrentInputCount > 0) {
        TechServiceOptions[count++] = TEXT_ID_SERVICE_AIN;
    }
    // Every index below specials is a fixed entry, and every index from specials up maps to
    // channels[index - specials].
    context.specials = count;
    context.channel_count = 0;
    // ChannelCount caps the loop at TECH_SERVICE_CHANNELS, so the channels array cannot be written
    // past its end.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        // Analog channels are always listed. A digital channel is listed only with a connected
        // sensor whose edit-copy type is a command conductivity type.
        const bool listed = !IsDigital(channel) || IsConnectedDigitalCond(channel);
        if (!listed) {
            continue;
        }
        context.channels[context.channel_count++] = channel;
        TechServiceOptions[count++] = UI_OptionList_TextOf(kOptionListChannelNames, channel);
    }
    return count;
}

// Rebuild adds, in order: the path key, the selector with its sensor type label, the mode's
// buttons, the back key and the drop-down.
void UI_ScreenTechService_Rebuild(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    if (root->parent != nullptr) {
        UI_Item_InheritNavItems(GUI_AsScreen(root->parent), screen);
    }
    setup_rows::AddRow(root, WID_PATH_KEY, UI_Item_OnBack, nullptr, nullptr);
    MenuItemWidget* selector = GUI_CreateItem(
        root, 0, UI_Item_FindDescriptor(WID_TECH_SELECTOR), UI_ScreenTechService_SelectorOpen,
        UI_ScreenTechService_SelectorResult, UI_ScreenTechService_SelectorRefresh);
    UI_Widget_AddElement(&selector->header, 0, WID_TECH_SENSOR_TYPE, nullptr, nullptr);
    // A mode above 2 falls back to entry 2 instead of reading past the table.
    const ModeButtons& buttons = kModeButtons[std::min<std::uint8_t>(TechServiceContext.mode, 2)];
    for (std::uint8_t k = 0; k < buttons.count; ++k) {
        GUI_CreateItem(root, buttons.rows[k].value, UI_Item_FindDescriptor(buttons.rows[k].item),
                       UI_ScreenTechService_OnItem, nullptr, UI_ScreenTechService_ItemText);
    }
    setup_rows::AddRow(root, WID_BACK_KEY, UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    // The broadcast refresh makes each row's refresh callback (SelectorRefresh, ItemText) fill in
    // its text once all rows exist.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

std::uint32_t UI_ScreenTechService_Handle(WidgetHeader* widget, const AppEvent* event) {
    return GUI_ScreenHandler(widget, event);
}

// Gives the channel number of the selection, or kNoChannel when a fixed entry (SI, output, analog
// input) is selected.
std::uint8_t UI_ScreenTechService_SelectedChannel() {
    const TechServiceContextRecord& context = TechServiceContext;
    if (context.selected < context.specials || context.channel_index >= context.channel_count) {
        return kNoChannel;
    }
    return context.channels[context.channel_index];
}

// ---- Selector ---------------------------------------------------------------------------------

std::uint32_t UI_ScreenTechService_SelectorRefresh(MenuItemWidget* item) {
    // The selector text is the option text at context.selected, or the SI text when the index is
    // out of range.
    setup_rows::ShowText(item, ShownSelection(), 1);
    auto* type =
        reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&item->header, WID_TECH_SENSOR_TYPE));
    // The sensor type label is optional, so the refresh succeeds without it.
    if (type == nullptr) {
        return 1;
    }
    const std::uint8_t channel = UI_ScreenTechService_SelectedChannel();
    const std::uint16_t text =
        channel == kNoChannel
            ? TEXT_ID_EMPTY
            : UI_OptionList_TextOf(kOptionListSensorTypes, UI_EditCopy_SensorType(channel));
    // The type label is hidden for fixed entries and for types whose option text is empty or 0.
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(type);
    } else {
        setup_rows::ShowLabel(type, text);
    }
    return 1;
}

std::uint32_t UI_ScreenTechService_SelectorOpen(MenuItemWidget* item) {
    const std::uint8_t count =
        static_cast<std::uint8_t>(TechServiceContext.specials + TechServiceContext.channel_count);
    // The choice list opens at the current selection and covers only the filled part of
    // TechServiceOptions.
    ChoiceList = {TechServiceContext.selected, count, 0, TechServiceOptions};
    return UI_OptionList_OpenAtValue(item);
}

// Only the selector's own value events are handled here; everything else goes to the default item
// handler.
std::uint32_t UI_ScreenTechService_SelectorResult(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE || event->argument1 != widget->id) {
        return GUI_ItemHandler(widget, event);
    }
    TechServiceContextRecord& context = TechServiceContext;
    const auto text = static_cast<std::uint16_t>(event->argument2);
    const std::uint32_t index = event->argument3;
    // Choosing the entry already shown, or an index past the list, changes nothing and posts no
    // rebuild.
    if (text == ShownSelection() ||
        index >= static_cast<std::uint32_t>(context.specials + context.channel_count)) {
        return 1;
    }
    context.selected = static_cast<std::uint8_t>(index);
    if (index < context.specials) {
        // Of the fixed entries, only SI selects the SI mode; output and analog input select the
        // meter mode, whose button opens their factor pages.
        context.mode = text == TEXT_ID_TECH_SI ? TECH_MODE_SI : TECH_MODE_METER;
    } else {
        // Example: specials = 3 and index 4 give channel_index 1, so channels[1] becomes the
        // selected channel.
        context.channel_index = static_cast<std::uint8_t>(index - context.specials);
        context.mode = IsDigital(context.channels[context.channel_index]) ? TECH_MODE_DIGITAL_COND
                                                                          : TECH_MODE_METER;
    }
    // The screen is rebuilt through a posted event instead of being rebuilt here, inside the
    // selector's own handler.
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_TECH_SERVICE, 0, TECH_SERVICE_REBUILD});
    return 1;
}

// ---- Buttons ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenTechService_ItemText(MenuItemWidget* item) {
    // Values past kButtonTexts get no text.
    if (item->value >= std::size(kButtonTexts)) {
        return 1;
    }
    const std::uint16_t text = kButtonTexts[item->value];
    // The four main buttons are shown with their text. The wizard keys (cancel, next, back, exit,
    // done) only get the text and keep the show or hide state set by their page's action.
    switch (item->value) {
        case 0:
        case 1:
        case 8:
        case 9:
            setup_rows::ShowText(item, text);
            break;
        default:
            // The state stays as the row's action set it (12471 stays hidden).
            if (item->text_id != nullptr) {
                *item->text_id = text;
            }
            if (item->text != nullptr) {
                GUI_SetText(item->text, ITEM_TEXT_UNITS, text);
            }
            break;
    }
    return 1;
}

// Each value opens a page row, moves the open page to another row, or goes back.
std::uint32_t UI_ScreenTechService_OnItem(MenuItemWidget* item) {
    const TechServiceContextRecord& context = TechServiceContext;
    switch (item->value) {
        case 0:
            OpenPage(TECH_ROW_ELEC_FACTORS);
            break;
        case 1:
            OpenPage(TECH_ROW_CODE_INPUT);
            break;
        // The meter cal factor opens electrical factors for a digital channel and resistance
        // factors for an analog one. For fixed entries it opens only the output or analog input
        // page; SI opens nothing.
        case 2: {
            const std::uint8_t channel = UI_ScreenTechService_SelectedChannel();
            if (channel != kNoChannel) {
                OpenPage(IsDigital(channel) ? TECH_ROW_ELEC_FACTORS : TECH_ROW_RESISTANCE);
            } else if (context.selected < context.specials) {
                const std::uint16_t text = TechServiceOptions[context.selected];
                if (text == TEXT_ID_AOUT_LABEL_OUTPUT) {
                    OpenPage(TECH_ROW_AOUT);
                } else if (text == TEXT_ID_SERVICE_AIN) {
                    OpenPage(TECH_ROW_AIN);
                }
            }
            break;
        }
        // Cancel, exit and done leave through a posted back event.
        case 3:
        case 6:
        case 7:
            setup_rows::Post({EVT_BACK, 1, 3, 0});
            break;
        // Next on the code input page starts the read and switches the same window to the wait
        // row.
        case 4:
            UI_ScreenTechService_StartRead();
            PostRow(TECH_ROW_CODE_WAIT);
            break;
        // Back on the result page returns the window to the input row.
        case 5:
            PostRow(TECH_ROW_CODE_INPUT);
            break;
        case 8:
            OpenPage(TECH_ROW_EXCURSION);
            break;
        case 9:
            OpenPage(TECH_ROW_SI_UNITS);
            break;
        default:
            break;
    }
    return 1;
}

// ---- Leaving ----------------------------------------------------------------------------------

std::uint32_t UI_ScreenTechService_Leave(ScreenWidget** top, const AppEvent* event) {
    // When leaving, the save question runs Apply or Discard.
    return setup_rows::AskSave(top, event, UI_ScreenTechService_Apply,
                               UI_ScreenTechService_Discard);
}

// Apply writes the SI mode only when it differs from the stored variant. It then stores the
// service record, writes the limits, and starts the save wait timer.
std::uint32_t UI_ScreenTechService_Apply(MenuItemWidget* /*item*/) {
    ServiceValuesCopy& copy = UiEditCopies.service;
    // The factory reset reloads every edit copy: the limits the user confirmed are kept aside
    // and applied after it.
    float edited[APP_SETTINGS_CHANNELS][2];
    std::memcpy(edited, copy.channel_values, sizeof edited);
    const std::uint8_t mode = copy.si_units_mode != 0 ? 1 : 0;
    // Both sides are compared as 0 or 1, because any non-zero edit value counts as 1.
    if (mode != APP_SETTINGS_GetUnitVariant()) {
        std::uint8_t value = mode;
        APP_CONFDATA_SetParam(PARAM_SI_UNITS_MODE, APP_CONFDATA_ELEMENT_SINGLE, &value,
                              sizeof value);
        APP_SETTINGS_LoadUnitVariant();
        // Only a switch to mode 1 triggers the factory reset; a switch back to 0 only reloads the
        // unit variant.
        if (mode == 1) {
            APP_SETTINGS_FactoryReset(1);
        }
    }
    // The limits and mode saved before the reset are restored into the reloaded copy, so
    // ApplyLimits writes the user's values.
    std::memcpy(copy.channel_values, edited, sizeof edited);
    copy.si_units_mode = mode;
    UI_EditCopy_StoreServiceRecord();
    // ApplyLimits reads the restored copy, so it must run after the record is stored.
    ApplyLimits();
    UiSaveWaitFlag = 1;
    APP_TIMER_Start(UI_WaitTimer, setup_rows::kSaveWaitTicks, 0, nullptr, 0);
    return 1;
}

// The service edit copy is reloaded, which drops the changes made on this screen, before the
// item's value event is posted.
std::uint32_t UI_ScreenTechService_Discard(MenuItemWidget* item) {
    UI_EditCopy_LoadServiceValues();
    return UI_Item_PostValueEvent(item);
}

// ---- SCREEN_TECH_SERVICE_PAGE -----------------------------------------------------------------

ScreenWidget* UI_ScreenTechServicePage_Build(ScreenWidget* screen, std::uint32_t argument) {
    // With the rebuild flag, the low byte of the argument is the row. The open page window is
    // reused and switched to that row instead of a new window being created.
    if ((argument & TECH_SERVICE_PAGE_REBUILD) != 0) {
        const std::uint32_t row = argument & 0xFF;
        if (screen == nullptr || screen->header.id != SCREEN_TECH_SERVICE_PAGE ||
            row >= TECH_ROW_COUNT) {
            return nullptr;
        }
        UI_ScreenTechServicePage_ShowRow(screen, static_cast<std::uint8_t>(row));
        return screen;
    }
    // Without the flag, the argument itself is the row and becomes the new screen's value, which
    // Init reads back.
    if (argument >= TECH_ROW_COUNT) {
        return nullptr;
    }
    ScreenWidget* created = GUI_CreateScreen(
        SCREEN_TECH_SERVICE_PAGE, TechServicePageTable[argument].layout,
        UI_ScreenTechServicePage_Handle, screen, argument, UI_ScreenTechServicePage_Init, nullptr);
    // The page's release hook ends a pending read and clears the shared page state when the window
    // closes.
    created->header.release = UI_ScreenTechServicePage_Release;
    if (screen != nullptr) {
        screen->redraw_opener = 0;
    }
    UI_ScreenTechServicePage_Fill(created);
    return created;
}

// Init records this window and its row in the context, and sets the page number, page count and
// message-box icon for the row's group.
std::uint32_t UI_ScreenTechServicePage_Init(ScreenWidget* screen) {
    UI_ScreenDialog_InitPopup(screen);
    const auto row = static_cast<std::uint8_t>(screen->value);
    TechServiceContext.page_screen = screen;
    TechServiceContext.row = row;
    TechServiceContext.page_number = &g_page_number;
    TechServiceContext.page_count = &g_page_count;
    if (row == TECH_ROW_AOUT) {
        GUI_SetByteVariable(kVarAoutLines, 0);
    }
    // Example: row TECH_ROW_RESISTANCE + 2 gives page 3 of 3; a single-page row gives page 1 of 1.
    const RowPaging paging = PagingOf(row);
    g_page_number = static_cast<std::uint8_t>(row - paging.first_row + 1);
    g_page_count = paging.count;
    UI_MessageBox_SetIcon(paging.icon);
    return 1;
}

// Fill takes the row from TechServiceContext.row, which Init or ShowRow sets, not from
// screen->value.
void UI_ScreenTechServicePage_Fill(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    const std::uint8_t row = TechServiceContext.row;
    if (row < TECH_ROW_COUNT && TechServicePageTable[row].build != nullptr) {
        TechServicePageTable[row].build(screen);
    }
    // Paged groups get up, down and back keys. The up key is pressed on the first page and the
    // down key on the last, which matches the bounds checked in Handle.
    if (g_page_count > 1) {
        MenuItemWidget* up = GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TECH_PAGE_UP),
                                            UI_Event_PostPageUp, nullptr, nullptr);
        MenuItemWidget* down = GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TECH_PAGE_DOWN),
                                              UI_Event_PostPageDown, nullptr, nullptr);
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_TECH_PAGE_BACK), UI_Item_OnBack, nullptr,
                       nullptr);
        GUI_SetByteVariable(kVarPageIndicator, kIndicatorPaged);
        if (g_page_number <= 1) {
            setup_rows::SetState(up->state, ITEM_STATE_PRESSED);
        }
        if (g_page_number >= g_page_count) {
            setup_rows::SetState(down->state, ITEM_STATE_PRESSED);
        }
    } else {
        // Single pages get their row's own key action, which adds the wizard or back keys, if the
        // table gives one.
        GUI_SetByteVariable(kVarPageIndicator, kIndicatorSingle);
        if (row < TECH_ROW_COUNT && TechServicePageTable[row].action != nullptr) {
            TechServicePageTable[row].action(screen);
        }
    }
    UI_Widget_AddDropDown(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

// ShowRow switches the open window to another row. The row and layout are set before Fill, which
// builds from them. The focus is then reset, because the old elements are gone, and the screen is
// redrawn.
void UI_ScreenTechServicePage_ShowRow(ScreenWidget* screen, std::uint8_t row) {
    TechServiceContext.row = row;
    screen->layout = TechServicePageTable[row].layout;
    GUI_DestroyChildren(&screen->header);
    UI_ScreenTechServicePage_Fill(screen);
    screen->focused_element = GUI_ELEMENT_NONE;
    GUI_DrawScreen(&screen->header);
}

// The page handler covers page stepping and the service-code read outcomes; other events go to the
// default screen handler.
std::uint32_t UI_ScreenTechServicePage_Handle(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    switch (event->code) {
        case EVT_PAGE_DOWN:
        case EVT_PAGE_UP: {
            const bool up = event->code == EVT_PAGE_UP;
            // Stepping past the first or last page is ignored, so the row never leaves its group.
            if ((up && g_page_number <= 1) || (!up && g_page_number >= g_page_count)) {
                return 1;
            }
            g_page_number = static_cast<std::uint8_t>(up ? g_page_number - 1 : g_page_number + 1);
            // The page number and the row move together; for example, page 2 of 3 at row
            // TECH_ROW_RESISTANCE + 1 becomes page 3 at row TECH_ROW_RESISTANCE + 2.
            const auto row = static_cast<std::uint8_t>(up ? TechServiceContext.row - 1
                                                          : TechServiceContext.row + 1);
            UI_ScreenTechServicePage_ShowRow(screen, row);
            return 1;
        }
        // Ticks are consumed here and never reach the default handler.
        case EVT_TICK:
            return 1;
        // A timeout counts only while the wait row is shown; it clears the wait flag and shows the
        // timeout row.
        case EVT_TIMER1_TIMEOUT:
            if (TechServiceContext.row != TECH_ROW_CODE_WAIT) {
                return 1;
            }
            UiSaveWaitFlag = 0;
            UI_ScreenTechServicePage_ShowRow(screen, TECH_ROW_CODE_TIMEOUT);
            return 1;
        // An answer counts only while waiting; it stops the timer and shows the result row.
        case EVT_SERVICE_CODE_READ:
            if (TechServiceContext.row != TECH_ROW_CODE_WAIT) {
                return 1;
            }
            EndRead();
            UI_ScreenTechServicePage_ShowRow(screen, TECH_ROW_CODE_RESULT);
            return 1;
        // A board error counts only during a pending wait on the wait row, and only for the
        // selected channel. Errors from other channels are ignored.
        case EVT_BOARD_COMM_ERROR:
            if (UiSaveWaitFlag != 0 && TechServiceContext.row == TECH_ROW_CODE_WAIT &&
                event->argument1 == UI_ScreenTechService_SelectedChannel()) {
                EndRead();
                ShowBoardError(screen);
            }
            return 1;
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

// Closing the window during the wait stops the read timer so that no later timeout arrives.
std::uint32_t UI_ScreenTechServicePage_Release(WidgetHeader* widget) {
    if (TechServiceContext.row == TECH_ROW_CODE_WAIT) {
        EndRead();
    }
    // The pointer is cleared only if it still points at this window.
    if (TechServiceContext.page_screen == GUI_AsScreen(widget)) {
        TechServiceContext.page_screen = nullptr;
    }
    // The icon and indicator are shared with every message box: none outlives the window.
    UI_MessageBox_SetIcon(kIconNone);
    GUI_SetByteVariable(kVarPageIndicator, kIndicatorSingle);
    return GUI_ReleaseScreen(widget);
}

// The request is queued only for a connected command-kind sensor with a sensor index below the
// limit. The timer starts in every case, so the wait row still ends with a timeout when no request
// was sent.
void UI_ScreenTechService_StartRead() {
    const std::uint8_t channel = UI_ScreenTechService_SelectedChannel();
    if (channel != kNoChannel && APP_CHANNEL_IsSensorConnected(channel) != 0) {
        const std::uint8_t index = APP_CHANNEL_GetSensorIndex(channel);
        const SensorRecord* sensor = APP_CHANNEL_GetSensorRecord(channel, nullptr);
        if (index < kSensorIndexLimit && sensor != nullptr &&
            sensor->protocol_kind == kKindCommand) {
            APP_LINK_QueueRequest(
                APP_LINK_MakeRequest(SENSOR_JOB_SERVICE_CODE, sensor->protocol_kind, index));
        }
    }
    APP_TIMER_Start(APP_TIMER_SLOT_SERVICE, kAnswerSeconds, 0, nullptr, 0);
}

namespace {

// The device's channel count, capped at the size of the context's channel array.
std::uint8_t ChannelCount() {
    return std::min<std::uint8_t>(APP_CHANNEL_GetCounts().ChannelCount, TECH_SERVICE_CHANNELS);
}

bool IsDigital(std::uint8_t channel) {
    return APP_CHANNEL_GetSensorMode(channel) == APP_SETTINGS_MODE_DIGITAL;
}

// The type is taken from the edit copy, so a type changed but not yet saved already decides
// whether the channel is listed.
bool IsConnectedDigitalCond(std::uint8_t channel) {
    const std::uint8_t type = UI_EditCopy_SensorType(channel);
    return APP_CHANNEL_IsSensorConnected(channel) != 0 && (IsCommandConductivity(type));
}

// Falls back to the SI text when the selection index lies outside the collected options.
std::uint16_t ShownSelection() {
    const TechServiceContextRecord& context = TechServiceContext;
    const std::uint8_t count = static_cast<std::uint8_t>(context.specials + context.channel_count);
    return context.selected < count ? TechServiceOptions[context.selected] : TEXT_ID_TECH_SI;
}

// Posts the opening of a new page window at the given row.
void OpenPage(std::uint8_t row) {
    setup_rows::Post({EVT_OPEN_SCREEN, SCREEN_TECH_SERVICE_PAGE, 0, row});
}

// Posts a rebuild of the open page window at the given row (the flag plus the row in the low
// byte).
void PostRow(std::uint8_t row) {
    setup_rows::Post(
        {EVT_OPEN_SCREEN, SCREEN_TECH_SERVICE_PAGE, 0, TECH_SERVICE_PAGE_REBUILD | row});
}

// Clears the wait flag and stops the answer timer; Handle and Release call this on every end of a
// read.
void EndRead() {
    UiSaveWaitFlag = 0;
    APP_TIMER_Stop(APP_TIMER_SLOT_SERVICE);
}

// The page replaced by the box "Board communication error!"; during the wait its title names the
// channel and the read.
void ShowBoardError(ScreenWidget* screen) {
    // The row is read before the children are destroyed; the box title is renamed only when the
    // error arrives during the wait.
    const bool waiting = TechServiceContext.row == TECH_ROW_CODE_WAIT;
    GUI_DestroyChildren(&screen->header);
    UI_MessageBox_Build(screen, TEXT_ID_CAL_PROC_BOARD_ERROR);
    if (waiting) {
        const ElementTemplate* title = UI_Element_FindTemplate(WID_MSG_TITLE);
        if (title != nullptr && title->text != nullptr) {
            const std::uint8_t channel = UI_ScreenTechService_SelectedChannel();
            GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                              {UI_OptionList_TextOf(kOptionListChannelShort, channel),
                               TEXT_ID_SEPARATOR, TEXT_ID_TECH_TITLE_SERVICE_CODE});
            // The text id is marked unset, so the built channel-and-read title is shown instead of
            // a fixed text.
            if (title->text_id != nullptr) {
                *title->text_id = ITEM_TEXT_ID_UNSET;
            }
        }
    }
    UI_MessageBox_SetResultText(screen);
    GUI_DrawScreen(&screen->header);
}

// Steps 3-5 of the apply: configuration items and sensor values of the digital channels, the
// settings commit and the hold update, then the sensors' own copies.
void ApplyLimits() {
    // First pass: the config-block limits go to every digital channel. The temperature limit is
    // taken from index 0 of the edited pair and the conductivity limit from index 1.
    const ServiceValuesCopy& copy = UiEditCopies.service;
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        if (!IsDigital(channel)) {
            continue;
        }
        APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, kConfigTempLimit, channel,
                                copy.channel_values[channel][0]);
        APP_DATA_SetItem<float>(DD_BLOCK_CONFIG, DD_TYPE_FLOAT, kConfigCondLimit, channel,
                                copy.channel_values[channel][1]);
        APP_CHANNEL_CopySensorValues(channel);
    }
    // The settings are marked for commit, and an empty event on the hold update queue signals the
    // hold update.
    APP_CONFDATA_SetSettingsDirty(1);
    APP_QUEUE_Put(&HoldUpdateQueue, AppEvent{});
    // Second pass: the sensor-block copy and the params write request go only to connected digital
    // channels whose configured type is COND_DIG_2E or COND_DIG_4E.
    for (std::uint8_t channel = 0; channel < ChannelCount(); ++channel) {
        const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
        if (!IsDigital(channel) || APP_CHANNEL_IsSensorConnected(channel) == 0 ||
            (type != SENSOR_TYPE_COND_DIG_2E && type != SENSOR_TYPE_COND_DIG_4E)) {
            continue;
        }
        APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorCondLimit, channel,
                                copy.channel_values[channel][1]);
        APP_DATA_SetItem<float>(DD_BLOCK_SENSOR, DD_TYPE_FLOAT, kSensorTempLimit, channel,
                                copy.channel_values[channel][0]);
        // The valid flag is written after both limits for the channel, before the params write is
        // requested.
        APP_DATA_SetItem<std::uint8_t>(DD_BLOCK_SENSOR, DD_TYPE_BYTE, kSensorLimitsValid, channel,
                                       1);
        APP_CHANNEL_RequestParamsWrite(channel);
    }
}

}  // namespace
