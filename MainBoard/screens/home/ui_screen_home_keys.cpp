/*
 * Supplies the home screen's event handler, the home and home menu inits and the key callbacks,
 * and hands them over through UI_ScreenHome_RegisterKeys. Channel keys move a line cursor in
 * UiHomeLines by four lines, one channel, skipping channels that Present reports absent, then
 * rebind, refresh and redraw the screen. Menu keys mostly post EVT_OPEN_SCREEN and fall back to
 * the no-access message box when a menu would show nothing or the user lacks the right. Both inits
 * share CommonInitStart and CommonInitEnd around their own page variable settings. The tick
 * handler refreshes lines and icons and reloads the page when UiPageReloadRequest is set.
 */
#include "ui_screen_home_keys.h"

#include <algorithm>
#include <cstring>

#include "app_channel_sensor.h"
#include "app_confdata.h"
#include "app_log.h"
#include "app_pid.h"
#include "app_queue.h"
#include "app_relay.h"
#include "app_topology.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_item.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_menus.h"
#include "ui_screen_home.h"
#include "ui_screen_login.h"
#include "ui_screen_parts.h"
#include "ui_screen_trend.h"
#include "ui_trend.h"
#include "ui_value_field.h"

// Position of the value field whose trend was opened, relative to its panel (0 to 3); set by
// OnTrendLine.
std::uint8_t UiHomeTrendPosition = 0;

namespace {

// Display lines per channel, so line n belongs to channel n / 4.
constexpr std::uint8_t kLinesPerChannel = 4;
constexpr std::uint8_t kHidden = 255;
// Passed in the EVT_BACK that OnExit posts.
constexpr std::uint8_t kBackToScreen = 4;
constexpr std::uint16_t kLayoutHome1 = 2520;
constexpr std::uint16_t kLayoutHome2 = 2522;
// Focus argument for GUI_LoadPage when a tick serves a reload request.
constexpr std::uint16_t kFocusNone = 99;

// Page variables the inits and keys write (the page database's numbers).
constexpr std::uint16_t kVarDliActKey = 22;
constexpr std::uint16_t kVarAnalogOnly = 587;
constexpr std::uint16_t kVarTrendViewLayout = 746;
constexpr std::uint16_t kVarPidKeys = 780;
constexpr std::uint16_t kVarSingleBoard[2] = {782, 783};
constexpr std::uint16_t kVarTrendSetupKey = 784;
constexpr std::uint16_t kVarTrendViewMode = 882;
constexpr std::uint16_t kVarTrendChartLayout = 884;
constexpr std::uint16_t kVarCustomKeyShown = 319;
constexpr std::uint16_t kHomeHiddenVars[] = {771, 773, 775, 777};
constexpr std::uint16_t kMenuHiddenVars[] = {825, 826, 828, 830, 832, 834, 836, 838, 1002};
constexpr char16_t kBlankTitle[] = u"blank";

constexpr std::uint32_t kParamCustomKey = 369;
constexpr std::uint32_t kParamLanguage = 335;
constexpr std::uint8_t kLanguageCount = 10;
constexpr std::uint8_t kLoggerModeCsv = 2;
constexpr std::uint8_t kPidManual = 1;
constexpr std::uint8_t kRightsFavourites = 0x2;

// Values of custom_key_function as OnCustomKey dispatches them; any other value makes the key do
// nothing.
enum CustomKey : std::uint8_t {
    kFav = 0,
    kLockScreen = 1,
    kTrend = 2,
    kMessages = 3,
    kDataLog = 4,
    kPid = 5,
    kInfo = 6,
};

// Calibration sensor_state at which the cal key goes to a running procedure instead of the cal
// menu.
constexpr std::uint32_t kCalCaptured = 2;

// Optional presence override set through UI_ScreenHome_SetPresence_i; when it is null, presence is
// decided by the channel count.
HomeChannelPresentFn g_present = nullptr;

bool Present(std::uint8_t channel) {
    if (g_present != nullptr) {
        return g_present(channel);
    }
    // A channel is present when its index is below the reported count; e.g. two channels make
    // channels 0 and 1 present.
    return channel < APP_CHANNEL_GetCounts().ChannelCount;
}

using screen_parts::Post;

void Open(std::uint32_t screen, std::uint32_t argument) {
    Post({EVT_OPEN_SCREEN, screen, 0, argument});
}

// The no-access message box (text 3177); the fill callback travels as a handle.
void OpenNoAccess() {
    // Nothing opens when the queue is full or when no handle could be made, so a no-access press
    // may show nothing.
    if (APP_QUEUE_IsFull(&GuiEventQueue)) {
        return;
    }
    const std::uint32_t fill =
        UI_Handle_Make(reinterpret_cast<std::uintptr_t>(UI_MessageBox_InitNoAccess));
    if (fill != 0) {
        Open(SCREEN_MESSAGE_BOX, fill);
    }
}

bool IsDigital(std::uint8_t channel) {
    // Sensor mode 1 counts as digital; FirstChannelEditType and the cal key test the mode the same
    // way.
    return APP_CHANNEL_GetSensorMode(channel) == 1;
}

bool AnyDigital() {
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    // Bounded by both the reported count and APP_SETTINGS_CHANNELS.
    for (std::uint8_t c = 0; c < channels && c < APP_SETTINGS_CHANNELS; ++c) {
        if (IsDigital(c)) {
            return true;
        }
    }
    return false;
}

// The first channel's sensor type for its mode in the channel edit copy.
std::uint8_t FirstChannelEditType() {
    const ChannelConfig& config = UiEditCopies.channels[0].config;
    return config.sensor_mode == 1 ? config.sensor_type_digital : config.sensor_type_analog;
}

ScreenWidget* ScreenOf(MenuItemWidget* item) {
    // Without an item, the current top screen is used.
    return item != nullptr ? UI_Widget_ScreenOf(&item->header) : UiTopScreen;
}

// The steps of both directions: each channel is tried at most once.
std::uint32_t Step(std::uint8_t* cursor, bool forward) {
    // Only display modes 0 and 1 have channel steps; any other mode, or a null cursor, gives
    // UI_HOME_NO_STEP.
    if (cursor == nullptr || UiHomeLines.display_mode > 1) {
        return UI_HOME_NO_STEP;
    }
    const std::uint8_t count = UI_DisplayLine_Count();
    const std::uint8_t channels = count / kLinesPerChannel;
    const std::uint8_t old = *cursor;
    std::uint8_t n = old;
    // Tries at most once per channel, wrapping at either end; e.g. with count 12 and cursor 8, a
    // forward step wraps to 0, and if channel 0 is absent it tries 4 next.
    for (std::uint8_t tries = 0; tries < channels; ++tries) {
        if (forward) {
            n = n + kLinesPerChannel < count ? static_cast<std::uint8_t>(n + kLinesPerChannel) : 0;
        } else {
            // Stepping back from the first channel wraps to the last channel's first line; e.g.
            // count 12 and cursor 0 give 8.
            n = n < kLinesPerChannel ? static_cast<std::uint8_t>(count - kLinesPerChannel)
                                     : static_cast<std::uint8_t>(n - kLinesPerChannel);
        }
        if (Present(static_cast<std::uint8_t>(n / kLinesPerChannel))) {
            *cursor = n;
            // Landing back on the start, when only one channel is present, counts as no step even
            // though the cursor is rewritten.
            return n != old ? n : UI_HOME_NO_STEP;
        }
    }
    return UI_HOME_NO_STEP;
}

std::uint32_t ChannelKey(MenuItemWidget* item, std::uint8_t* cursor, bool forward) {
    const std::uint32_t first = Step(cursor, forward);
    if (first == UI_HOME_NO_STEP) {
        return 1;
    }
    ScreenWidget* screen = ScreenOf(item);
    if (screen == nullptr) {
        return 1;
    }
    const std::uint8_t count = UI_DisplayLine_Count();
    // Rebinds lines from the new first line, then refreshes values; argument3 is the last line
    // index, or 0 when there are no lines.
    const AppEvent bind{EVT_TAG_REFRESH, 0, first, count > 0 ? count - 1u : 0u};
    GUI_Broadcast(&screen->header, &bind);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    // Variable 746 is 0 only for this draw and hidden again afterwards; the reload request is
    // cleared first so the next tick does not reload the page over this draw.
    GUI_SetByteVariable(kVarTrendViewLayout, 0);
    UiPageReloadRequest = 0;
    GUI_DrawScreen(&screen->header);
    GUI_SetByteVariable(kVarTrendViewLayout, kHidden);
    UI_ScreenHome_UpdateIcons(screen);
    return 1;
}

void RefreshLines() {
    // skip starts as kHidden and is shared by pointer across BindPid and every Refresh call of
    // this pass.
    std::uint8_t skip = kHidden;
    UI_DisplayLine_BindPid(&skip);
    const std::uint8_t count = UI_DisplayLine_Count();
    for (std::uint8_t n = 0; n < count; ++n) {
        UI_DisplayLine_Refresh(&skip, n);
    }
}

void SetTitleBlank() {
    GUI_CopyText16(UiVar_trend_title, std::size(UiVar_trend_title), kBlankTitle);
}

void CommonInitStart(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    // The board variables are set only in display mode 0; one board hides both, more boards show
    // them.
    if (UiHomeLines.display_mode == 0) {
        const bool one_board = APP_CHANNEL_GetCounts().BoardCount == 1;
        for (std::uint16_t variable : kVarSingleBoard) {
            GUI_SetByteVariable(variable, one_board ? kHidden : 0);
        }
    }
}

void CommonInitEnd(ScreenWidget* screen) {
    RefreshLines();
    UI_ScreenHome_RebuildLineOrder();
    UI_ScreenHome_ResetIcons();
    UI_ScreenHome_UpdateIcons(screen);
    // The language of the system set-up; a stored value out of range gives the first language.
    std::uint8_t language = 0;
    const std::uint8_t read =
        APP_CONFDATA_GetParam(kParamLanguage, APP_CONFDATA_ELEMENT_SINGLE, &language, 1);
    // A failed read passes kLanguageCount instead of the 0 that language was initialised to.
    GUI_SetLanguage(read != 0 ? language : kLanguageCount);
    // Cleared so the first tick after init does not reload the page just built.
    UiPageReloadRequest = 0;
}

void SetItemStates(std::uint32_t first, std::uint32_t last) {
    // The range is inclusive; ids without a descriptor or without a state pointer are skipped.
    for (std::uint32_t id = first; id <= last; ++id) {
        const ItemDescriptor* d = UI_Item_FindScreenDescriptor(SCREEN_HOME, id);
        if (d != nullptr && d->state != nullptr) {
            *d->state = kHidden;
        }
    }
}

// Releases screen (the whole tree) and builds it again over the same opener.
void Rebuild(ScreenWidget* screen) {
    // The id and opener are read before the tree is released, since both come from screen.
    const std::uint32_t id = screen->header.id;
    ScreenWidget* opener = GUI_AsScreen(screen->header.parent);
    GUI_ReleaseTree(&screen->header);
    // Any screen id other than SCREEN_HOME_MENU is rebuilt as the home screen.
    ScreenWidget* built = id == SCREEN_HOME_MENU ? UI_ScreenHomeMenu_Build(opener, 0)
                                                 : UI_ScreenHome_Build(opener, 0);
    UI_Main_SetTopScreen(built);
    GUI_DrawScreen(&built->header);
}

void FallBackToFav() {
    // Resets the stored function, both edit copies, the shown variable and parameter 369 together,
    // then marks the settings dirty so the change is saved.
    APP_RELAY_GetAlarmSettings()->custom_key_function = kFav;
    UiEditCopies.custom_key = kFav;
    UiEditCopies.custom_key_shown = kFav;
    GUI_SetByteVariable(kVarCustomKeyShown, kFav);
    std::uint8_t value = kFav;
    APP_CONFDATA_SetParam(kParamCustomKey, APP_CONFDATA_ELEMENT_SINGLE, &value, sizeof value);
    APP_CONFDATA_SetSettingsDirty(1);
}

bool MayOpenFavourites() {
    const std::uint8_t user = UiLogin.user;
    // Anonymous, user 0 and service always pass; any other user passes only when below
    // UI_USER_ANONYMOUS and holding the favourites right bit.
    if (user == UI_USER_ANONYMOUS || user == 0 || user == UI_USER_SERVICE) {
        return true;
    }
    return user < UI_USER_ANONYMOUS && (UI_ScreenLogin_RightsOf(user) & kRightsFavourites) != 0;
}

}  // namespace

// ---- Handler and inits --------------------------------------------------------------------------

std::uint32_t UI_ScreenHome_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    switch (event->code) {
        case EVT_TICK: {
            RefreshLines();
            AppEvent tick = *event;
            tick.argument3 = 0;  // the line table's first line: numbers, not addresses
            UI_ScreenHome_UpdateIcons(screen);
            // Icons are updated before the screen handler runs the tick; a reload request raised
            // during it is served right after, with the screen's current layout.
            const std::uint32_t result = GUI_ScreenHandler(widget, &tick);
            if (UiPageReloadRequest != 0) {
                UiPageReloadRequest = 0;
                GUI_LoadPage(static_cast<std::uint16_t>(screen->layout), kFocusNone);
            }
            return result;
        }
        case EVT_BACK:
            // Back and unit changes both rebuild the whole tree; only EVT_BACK also tells the
            // controller that the configuration changed.
            Rebuild(screen);
            APP_QUEUE_Put(&ControllerConfigQueue, {CONFIG_CHANGED, 0, 0, 0});
            return 1;
        case EVT_MEA_UNITS_CHANGED:
            Rebuild(screen);
            return 1;
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

std::uint32_t UI_ScreenHome_Init(ScreenWidget* screen) {
    CommonInitStart(screen);
    GUI_SetByteVariable(kVarPidKeys, 0);
    // Display mode 1 uses the second layout; every other mode uses the first.
    screen->layout = UiHomeLines.display_mode == 1 ? kLayoutHome2 : kLayoutHome1;
    SetTitleBlank();
    GUI_SetByteVariable(kVarTrendViewMode, 101);
    GUI_SetByteVariable(kVarDliActKey, kHidden);
    for (std::uint16_t variable : kHomeHiddenVars) {
        GUI_SetByteVariable(variable, kHidden);
    }
    GUI_SetByteVariable(kVarTrendChartLayout, 155);
    GUI_SetByteVariable(kVarTrendViewLayout, kHidden);
    GUI_SetByteVariable(kVarTrendSetupKey, kHidden);
    CommonInitEnd(screen);
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_Init(ScreenWidget* screen) {
    CommonInitStart(screen);
    GUI_SetByteVariable(kVarTrendSetupKey, 0);
    GUI_SetByteVariable(kVarTrendChartLayout, 155);
    // Item states in both id ranges are set hidden on every init.
    SetItemStates(4097, 4112);
    SetItemStates(4161, 4164);
    for (std::uint16_t variable : kMenuHiddenVars) {
        GUI_SetByteVariable(variable, kHidden);
    }
    // The analog-only variable is 1 only when no channel is digital.
    GUI_SetByteVariable(kVarAnalogOnly, AnyDigital() ? 0 : 1);
    SetTitleBlank();
    CommonInitEnd(screen);
    return 1;
}

void UI_ScreenHome_FillChannelTag(TagWidget* tag) {
    if (tag == nullptr || UiHomeLines.display_mode > 1) {
        return;
    }
    // In mode 1, tag 2 shows the lower panel's channel unless there are exactly four lines, and
    // tags other than 1 and 2 show channel 0. Every other case uses the upper panel; e.g.
    // first_line 8 gives channel 2.
    std::uint8_t line = UiHomeLines.first_line;
    if (UiHomeLines.display_mode == 1 && tag->header.id == WID_HOME_TAG_2 &&
        UI_DisplayLine_Count() != kLinesPerChannel) {
        line = UiHomeLines.second_panel_line;
    } else if (UiHomeLines.display_mode == 1 && tag->header.id != WID_HOME_TAG_1 &&
               tag->header.id != WID_HOME_TAG_2) {
        line = 0;
    }
    const auto channel = static_cast<std::uint8_t>(line / kLinesPerChannel);
    ChannelConfig config{};
    APP_CHANNEL_GetConfig(channel, &config);
    if (tag->state != nullptr) {
        *tag->state = 0;
    }
    tag->blinking = 0;
    if (tag->data != nullptr) {
        // Terminates the copied label before widening, so an unterminated stored label is not read
        // past its array.
        config.label[sizeof config.label - 1] = '\0';
        GUI_WidenText(static_cast<char16_t*>(tag->data), UI_HOME_TAG_TEXT_UNITS, config.label);
    }
}

// ---- Channel steps and keys ---------------------------------------------------------------------

std::uint32_t UI_ScreenHome_StepChannelBack(std::uint8_t* cursor) {
    return Step(cursor, false);
}

std::uint32_t UI_ScreenHome_StepChannelForward(std::uint8_t* cursor) {
    return Step(cursor, true);
}

std::uint32_t UI_ScreenHome_OnUpperPrev(MenuItemWidget* item) {
    return ChannelKey(item, &UiHomeLines.first_line, false);
}

std::uint32_t UI_ScreenHome_OnUpperNext(MenuItemWidget* item) {
    return ChannelKey(item, &UiHomeLines.first_line, true);
}

std::uint32_t UI_ScreenHome_OnLowerPrev(MenuItemWidget* item) {
    return ChannelKey(item, &UiHomeLines.second_panel_line, false);
}

std::uint32_t UI_ScreenHome_OnLowerNext(MenuItemWidget* item) {
    return ChannelKey(item, &UiHomeLines.second_panel_line, true);
}

std::uint32_t UI_ScreenHome_OnMenuKey(MenuItemWidget* /*item*/) {
    const std::uint8_t protection = UI_Login_ProtectionMode();
    // Protection 0 logs in the anonymous user at once; 1 and 2 put the question or login builder
    // into UiHomeMenuOverlay before the menu opens; any other value opens the menu with neither.
    switch (protection) {
        case 0:
            UiLogin.logged_in = 1;
            UiLogin.user = UI_USER_ANONYMOUS;
            UI_ScreenLogin_ApplyRights(UI_USER_ANONYMOUS);
            UiHomeMenuOverlay = nullptr;
            break;
        case 1:
        case 2: {
            const ScreenBuilderFn access =
                UI_ScreenTable_Builder(protection == 1 ? SCREEN_ACCESS_QUESTION : SCREEN_LOGIN);
            // Without its access screen a protected menu stays shut.
            if (access == nullptr) {
                UI_ScreenHome_ResetIcons();
                return 1;
            }
            UiHomeMenuOverlay = access;
            break;
        }
        default:
            break;
    }
    Open(SCREEN_HOME_MENU, 0);
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHome_OpenMessages(MenuItemWidget* /*item*/) {
    Open(SCREEN_MESSAGES, 1);
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHome_OpenDliActInfo(MenuItemWidget* /*item*/) {
    Open(SCREEN_DLI_ACT_INFO, 1);
    UI_ScreenHome_ResetIcons();
    return 1;
}

// ---- The menu keys
// --------------------------------------------------------------------------------

std::uint32_t UI_ScreenHomeMenu_OnConfigKey(MenuItemWidget* /*item*/) {
    // The config menu opens only when at least one of its rows is visible to the current user.
    if (UI_Menus_VisibleCount(ConfigMenuItems, UI_CONFIG_MENU_ROWS) > 0) {
        Open(SCREEN_CONFIG_MENU, 0);
    } else {
        OpenNoAccess();
    }
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_OnInfoKey(MenuItemWidget* /*item*/) {
    if (UI_Menus_VisibleCount(InfoMenuItems, UI_INFO_MENU_ROWS) > 0) {
        Open(SCREEN_INFO_MENU, 0);
    } else {
        OpenNoAccess();
    }
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_OnCalKey(MenuItemWidget* /*item*/) {
    const UiCalibrationState* cal = UI_Main_Calibration();
    if (UI_Menus_VisibleCount(CalMenuItems, UI_CAL_MENU_ROWS) == 0) {
        OpenNoAccess();
    } else if (cal == nullptr || cal->sensor_state != kCalCaptured) {
        Open(SCREEN_CAL_MENU, 0);
    } else {
        std::uint32_t target = SCREEN_CAL_PROCEDURE;
        for (std::uint8_t c = 0; c < APP_SETTINGS_CHANNELS; ++c) {
            if (CalRunningFlags[c] == 0 || !IsDigital(c)) {
                continue;
            }
            ChannelConfig config{};
            APP_CHANNEL_GetConfig(c, &config);
            if (config.sensor_type_digital == SENSOR_TYPE_TDL) {
                target = SCREEN_TDL_CAL;
                break;
            }
            if (config.sensor_type_digital == SENSOR_TYPE_PH_ORP) {
                target = SCREEN_CAL_WIZARD;
                break;
            }
        }
        Open(target, 0);
    }
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_InfoKeyHandler(WidgetHeader* item, const AppEvent* event) {
    const bool digital = AnyDigital();
    const std::uint8_t shown = GUI_GetByteVariable(kVarAnalogOnly);
    // Only a mismatch between the variable and the current digital state rewrites it and requests
    // a redraw, so repeated events change nothing once they agree.
    if ((digital && shown == 1) || (!digital && shown == 0)) {
        GUI_SetByteVariable(kVarAnalogOnly, digital ? 0 : 1);
        UiRedrawRequest = 1;
    }
    return GUI_ItemHandler(item, event);
}

std::uint32_t UI_ScreenHomeMenu_OnExit(MenuItemWidget* /*item*/) {
    // Posting back to the home screen and dropping the login happen together, so the menu is
    // always left logged out.
    Post({EVT_BACK, SCREEN_HOME, kBackToScreen, 0});
    UiLogin.logged_in = 0;
    UiLogin.user = UI_USER_ANONYMOUS;
    UI_ScreenHome_ResetIcons();
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_OnTrendLine(MenuItemWidget* item) {
    // Ids 4153 to 4156 map to positions k from 0 to 3.
    if (item == nullptr || item->header.id < 4153 || item->header.id > 4156) {
        return 1;
    }
    const auto k = static_cast<std::uint8_t>(item->header.id - 4153);
    ScreenWidget* screen = ScreenOf(item);
    auto* field = screen != nullptr ? reinterpret_cast<ValueFieldWidget*>(UI_Widget_FindById(
                                          &screen->header, WID_VALUE_FIELD_1 + k))
                                    : nullptr;
    // A hidden value field does not open a trend.
    if (field == nullptr || *field->vars->look == VALUE_FIELD_HIDDEN) {
        return 1;
    }
    const std::uint8_t mode = UiHomeLines.display_mode;
    if (mode == 0 || k < 2 || UI_DisplayLine_Count() == kLinesPerChannel) {
        UiHomeTrendPosition = k;
        UiHomeLines.trend_line = static_cast<std::uint8_t>(UiHomeLines.first_line + k);
    } else if (mode == 1) {
        UiHomeTrendPosition = static_cast<std::uint8_t>(k - 2);
        UiHomeLines.trend_line = static_cast<std::uint8_t>(UiHomeLines.second_panel_line + k - 2);
    }
    const DisplayLine* line = UI_DisplayLine_Get(UiHomeLines.trend_line);
    if (line != nullptr) {
        // The buffer is one longer than the name and zero-filled, so a name of full length still
        // ends in a terminator.
        char name[UI_DISPLAY_LINE_NAME_SIZE + 1] = {};
        std::memcpy(name, line->name, UI_DISPLAY_LINE_NAME_SIZE);
        GUI_WidenText(UiTrendTitle, UI_TREND_TITLE_UNITS, name);
    }
    UI_Trend_LoadLineSettings(UiHomeLines.trend_line, *field->vars->unit);
    Open(SCREEN_TREND, 0);
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_OnCustomKey(MenuItemWidget* item) {
    switch (APP_RELAY_GetAlarmSettings()->custom_key_function) {
        case kFav:
            if (MayOpenFavourites()) {
                Open(SCREEN_FAVORITES, 0);
            } else {
                OpenNoAccess();
            }
            UI_ScreenHome_ResetIcons();
            break;
        case kLockScreen:
            UI_ScreenHomeMenu_OnExit(item);
            break;
        case kTrend:
            Open(SCREEN_TREND_CHOICE, SCREEN_HOME_MENU);
            break;
        case kMessages:
            UI_ScreenHome_OpenMessages(item);
            break;
        case kDataLog:
            Open(SCREEN_DATA_LOG, 1);
            break;
        case kPid: {
            // The PID key toggles variable 780 between 0 and 1 and redraws at once.
            GUI_SetByteVariable(kVarPidKeys, GUI_GetByteVariable(kVarPidKeys) == 0 ? 1 : 0);
            if (ScreenWidget* screen = ScreenOf(item); screen != nullptr) {
                GUI_DrawScreen(&screen->header);
            }
            break;
        }
        case kInfo:
            // Info opens only when the edit copy's first channel is digital with a pH/ORP type.
            if (FirstChannelEditType() == SENSOR_TYPE_PH_ORP &&
                UiEditCopies.channels[0].config.sensor_mode == 1) {
                Open(SCREEN_DLI_ACT_INFO, 1);
            } else {
                OpenNoAccess();
            }
            break;
        default:
            break;
    }
    return 1;
}

std::uint32_t UI_ScreenHomeMenu_RefreshCustomKey(MenuItemWidget* /*item*/) {
    const std::uint8_t function = APP_RELAY_GetAlarmSettings()->custom_key_function;
    // The data log function needs CSV logger mode and the PID function needs manual mode;
    // otherwise the key falls back to favourites.
    if ((function == kDataLog && APP_LOG_GetSettings()->mode != kLoggerModeCsv) ||
        (function == kPid && APP_PID_GetSettings()->mode != kPidManual)) {
        FallBackToFav();
    }
    return 1;
}

// ---- Registration -------------------------------------------------------------------------------

void UI_ScreenHome_RegisterKeys() {
    // Only the fields set here are registered; any other field of UiHomeCallbacks stays
    // value-initialised.
    UiHomeCallbacks callbacks{};
    callbacks.handler = UI_ScreenHome_HandleEvent;
    callbacks.home_init = UI_ScreenHome_Init;
    callbacks.home_menu_init = UI_ScreenHomeMenu_Init;
    callbacks.menu_key = UI_ScreenHome_OnMenuKey;
    callbacks.open_messages = UI_ScreenHome_OpenMessages;
    callbacks.previous_channel = UI_ScreenHome_OnUpperPrev;
    callbacks.next_channel = UI_ScreenHome_OnUpperNext;
    callbacks.previous_channel_2 = UI_ScreenHome_OnLowerPrev;
    callbacks.next_channel_2 = UI_ScreenHome_OnLowerNext;
    callbacks.open_lifetime_info = UI_ScreenHome_OpenDliActInfo;
    callbacks.menu_back = UI_ScreenHomeMenu_OnExit;
    callbacks.menu_info = UI_ScreenHomeMenu_OnInfoKey;
    callbacks.menu_info_handler = UI_ScreenHomeMenu_InfoKeyHandler;
    callbacks.menu_custom_key = UI_ScreenHomeMenu_OnCustomKey;
    callbacks.menu_custom_key_refresh = UI_ScreenHomeMenu_RefreshCustomKey;
    callbacks.menu_cal = UI_ScreenHomeMenu_OnCalKey;
    callbacks.menu_config = UI_ScreenHomeMenu_OnConfigKey;
    callbacks.menu_open_trend = UI_ScreenHomeMenu_OnTrendLine;
    callbacks.fill_channel_tag = UI_ScreenHome_FillChannelTag;
    UI_ScreenHome_RegisterCallbacks(&callbacks);
}

void UI_ScreenHome_SetPresence_i(HomeChannelPresentFn present) {
    // Passing null goes back to checking against the channel count.
    g_present = present;
}
