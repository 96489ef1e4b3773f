/*
 * Gathers identity data for a channel's sensor into UiSensorInfo and shows it on the sensor info
 * screen. Fill chooses what to gather from the configured sensor type: empty texts for types
 * without identity, two conductivity pages from the sensor record and data items, or one page from
 * the record with a calibration date. It also sets page_count and the layout variant for each
 * page. Publish widens the texts into the page variables and selects the current page's variant.
 * Init lists the ready digital channels into UiSensorInfoChoice and fills for the first; choosing
 * another channel refills, and the page keys post events that Handle turns into page turns.
 */
#include "ui_screen_sensor_info.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_clock.h"
#include "app_data.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"
#include "ui_setup_rows.h"

// Fill writes this and Publish reads it; Handle moves page within page_count.
SensorInfoState UiSensorInfo{};

namespace {

// Application text needs a version strictly above this, so "8.00" qualifies and "7.5" does not.
constexpr double kAppTextVersion = 7.999999;
constexpr std::size_t kAppTextScan = 17;
constexpr std::size_t kCertificateChars = 8;
// Keeps the number within nine decimal digits for the zero-padded "%09u" format.
constexpr std::uint32_t kVersionModulo = 1000000000U;

// The application text of the record: the 17 bytes after the variant byte.
constexpr std::size_t kAppTextOffset = 1;
// Keeps the 17-byte scan from offset 1 inside the record's variant array.
static_assert(kAppTextOffset + kAppTextScan <= sizeof(SensorRecord::variant));

// Types with no identity page of their own.
bool WithoutIdentity(std::uint8_t type) {
    // Any type numbered above SENSOR_TYPE_TDL also counts as having no identity page.
    return type == SENSOR_TYPE_TOC || IsFlow(type) || IsTurbidity(type) ||
           type == SENSOR_TYPE_CURRENT_INPUT || type > SENSOR_TYPE_TDL;
}

// Copies a record field: at most its size, up to its first NUL, always terminated.
void CopyField(char* out, const char* field, std::size_t size) {
    // Bounded by both the field size and SENSOR_INFO_TEXT - 1, so fields without a NUL are cut and
    // out always has room for the terminator.
    const std::size_t length =
        strnlen(field, size < SENSOR_INFO_TEXT - 1 ? size : SENSOR_INFO_TEXT - 1);
    std::memcpy(out, field, length);
    out[length] = '\0';
}

void SetText(char (&out)[SENSOR_INFO_TEXT], const char* text) {
    // snprintf cuts longer texts to fit the buffer, keeping the terminator.
    std::snprintf(out, sizeof out, "%s", text);
}

// Resets every text to empty but keeps page, page_count and both variants.
void Clear(SensorInfoState* state) {
    const std::uint8_t page = state->page;
    const std::uint8_t count = state->page_count;
    const std::uint8_t v0 = state->variants[0];
    const std::uint8_t v1 = state->variants[1];
    *state = SensorInfoState{};
    state->page = page;
    state->page_count = count;
    state->variants[0] = v0;
    state->variants[1] = v1;
}

void SetPlan(SensorInfoState* state, std::uint8_t count, std::uint8_t first, std::uint8_t second) {
    // A new plan always starts at the first page.
    state->page = 0;
    state->page_count = count;
    state->variants[0] = first;
    state->variants[1] = second;
}

bool ShowsApplication(const SensorRecord& record, std::uint8_t type) {
    // Both the configured type and the record's own type must be pH/ORP; a version that does not
    // parse reads 0.0 and fails the check.
    return type == SENSOR_TYPE_PH_ORP && record.sensor_type == SENSOR_TYPE_PH_ORP &&
           UI_SensorInfo_VersionNumber(record.version1, sizeof record.version1) > kAppTextVersion;
}

constexpr const char* kMaterials[] = {"PEEK",  "PP",  "PVC",  "CPVC",
                                      "EPOXY", "PPO", "PVDF", "Polysulfone"};

}  // namespace

double UI_SensorInfo_VersionNumber(const char* text, std::size_t size) {
    // from_chars parses the longest fixed-notation prefix, so "8.1a" gives 8.1; an empty or
    // non-numeric text gives 0.0.
    const char* end = text + strnlen(text, size);
    double value = 0.0;
    const auto result = std::from_chars(text, end, value, std::chars_format::fixed);
    return result.ec == std::errc{} ? value : 0.0;
}

void UI_SensorInfo_Co2HiVersion(const char* bytes, char* out, std::size_t out_size) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    // Four bytes big-endian: 00 01 E2 40 gives 123456, padded to "000123456", shown as "00.01.23";
    // the last three digits are not shown.
    const std::uint32_t number = static_cast<std::uint32_t>(b[0]) << 24 |
                                 static_cast<std::uint32_t>(b[1]) << 16 |
                                 static_cast<std::uint32_t>(b[2]) << 8 | b[3];
    char digits[16];
    std::snprintf(digits, sizeof digits, "%09u", static_cast<unsigned>(number % kVersionModulo));
    std::snprintf(out, out_size, "%.2s.%.2s.%.2s", digits, digits + 2, digits + 4);
}

void UI_SensorInfo_FormatCalDate(std::uint16_t day, std::uint16_t minutes, std::uint8_t type,
                                 char* out, std::size_t out_size) {
    DateTime date{};
    APP_CLOCK_DayNumberToDate(day, &date);
    const std::uint32_t hour = minutes / 60U;
    // Minutes past 1439 keep the hour at 23; 1500 minutes gives hour 25, capped to 23, and minute
    // 0.
    date.hour = static_cast<std::uint8_t>(hour > 23U ? 23U : hour);
    date.minute = static_cast<std::uint8_t>(minutes % 60U);
    date.second = 0;
    // O2 optical and CO2 high sensors show the date without the time.
    const std::uint8_t format = type == SENSOR_TYPE_O2_OPT || type == SENSOR_TYPE_CO2_HI
                                    ? APP_CLOCK_FORMAT_DD_MMM_YYYY
                                    : APP_CLOCK_FORMAT_DD_MMM_YYYY_HHMM;
    APP_CLOCK_FormatDateTime(format, out, out_size, &date);
}

const char* UI_SensorInfo_ElectrodeText(std::uint8_t value) {
    return value == 0 ? "2-electrode" : value == 1 ? "4-electrode" : "None";
}

const char* UI_SensorInfo_MaterialText(std::uint8_t value) {
    if (value < std::size(kMaterials)) {
        return kMaterials[value];
    }
    // Codes past the named materials up to 15 show "ADD"; anything above shows "None".
    return value <= 15 ? "ADD" : "None";
}

const char* UI_SensorInfo_ClassViText(std::uint8_t value) {
    return value != 0 ? "Yes" : "No";
}

void UI_SensorInfo_FillIdentity(const SensorRecord& record, std::uint8_t type,
                                SensorInfoState* state) {
    CopyField(state->model, record.model, sizeof record.model);
    CopyField(state->serial, record.serial, sizeof record.serial);
    CopyField(state->part_number, record.text1, sizeof record.text1);
    CopyField(state->hardware, record.version2, sizeof record.version2);
    const char* application = reinterpret_cast<const char*>(record.variant) + kAppTextOffset;
    if (type == SENSOR_TYPE_CO2_HI) {
        // CO2 high versions are binary numbers, decoded for both software texts; this type gets no
        // application text.
        UI_SensorInfo_Co2HiVersion(record.version1, state->software, sizeof state->software);
        UI_SensorInfo_Co2HiVersion(application, state->software2, sizeof state->software2);
        return;
    }
    CopyField(state->software, record.version1, sizeof record.version1);
    // Cleared so types without an application text show an empty one.
    state->application[0] = '\0';
    if (!ShowsApplication(record, type)) {
        return;
    }
    // The text ends at its first character outside 32..126; the record keeps its bytes.
    std::size_t length = 0;
    while (length < kAppTextScan) {
        const auto c = static_cast<unsigned char>(application[length]);
        if (c < 32 || c > 126) {
            break;
        }
        state->application[length] = static_cast<char>(c);
        ++length;
    }
    // Bytes 'A', 'B', 0 give "AB"; the scan stops after 17 characters at most.
    state->application[length] = '\0';
}

void UI_ScreenSensorInfo_Fill(std::uint8_t channel) {
    SensorInfoState* state = &UiSensorInfo;
    // Clearing first means nothing of the previous channel's sensor remains on any path.
    Clear(state);
    const std::uint8_t type = APP_CHANNEL_GetConfiguredType(channel);
    if (WithoutIdentity(type)) {
        // Nothing of another sensor stays on the page: empty texts on one general page.
        SetPlan(state, 1, SENSOR_INFO_GENERAL, SENSOR_INFO_GENERAL);
        return;
    }
    std::uint8_t key = 0;
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, &key);
    // Command conductivity gets two pages; the record fields are copied only when a record exists,
    // the data items are read either way.
    if (IsCommandConductivity(type)) {
        if (record != nullptr) {
            CopyField(state->model, record->model, sizeof record->model);
            CopyField(state->serial, record->serial, sizeof record->serial);
            CopyField(state->part_number, record->text1, sizeof record->text1);
            CopyField(state->software, record->version1, sizeof record->version1);
            CopyField(state->hardware, record->version2, sizeof record->version2);
        }
        SetText(state->temp_element, "Pt1000");
        SetText(state->electrode, UI_SensorInfo_ElectrodeText(APP_DATA_GetItem<std::uint8_t>(
                                      DD_BLOCK_SENSOR, DD_TYPE_BYTE, 45, channel)));
        SetText(state->material, UI_SensorInfo_MaterialText(APP_DATA_GetItem<std::uint8_t>(
                                     DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 17, channel)));
        // Three certificate strings sit at consecutive string items from 0x11; the zeroed buffer
        // gives an empty text if nothing is read.
        for (std::uint8_t i = 0; i < 3; ++i) {
            char text[kCertificateChars + 1] = {};
            APP_DATA_GetString(APP_DATA_ItemId(DD_BLOCK_SENSORINFO, DD_TYPE_STRING,
                                               static_cast<std::uint16_t>(0x11 + i)),
                               channel, text, sizeof text);
            SetText(state->certificate[i], text);
        }
        SetText(state->class_vi, UI_SensorInfo_ClassViText(APP_DATA_GetItem<std::uint8_t>(
                                     DD_BLOCK_SENSORINFO, DD_TYPE_BYTE, 18, channel)));
        SetPlan(state, 2, SENSOR_INFO_COND_1, SENSOR_INFO_COND_2);
        return;
    }
    // Without a record the general page stays, with empty identity texts but still a calibration
    // date.
    std::uint8_t variant = SENSOR_INFO_GENERAL;
    if (record != nullptr) {
        UI_SensorInfo_FillIdentity(*record, type, state);
        if (type == SENSOR_TYPE_CO2_HI) {
            variant = SENSOR_INFO_CO2HI;
        } else if (type == SENSOR_TYPE_TDL) {
            variant = SENSOR_INFO_TDL;
        } else if (ShowsApplication(*record, type)) {
            variant = SENSOR_INFO_PH_APP;
        }
    }
    UI_SensorInfo_FormatCalDate(
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 0, channel),
        APP_DATA_GetItem<std::uint16_t>(DD_BLOCK_SENSORINFO, DD_TYPE_U16, 1, channel), type,
        state->cal_date, sizeof state->cal_date);
    // One page, so both variant entries hold the same value.
    SetPlan(state, 1, variant, variant);
}

// ---- The screen -------------------------------------------------------------------------------

SensorInfoChoice UiSensorInfoChoice{};

namespace {

constexpr std::uint8_t kModeDigital = 1;
constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint32_t kLabelChan = 12436;
constexpr std::uint16_t kVarPaged = 108;
constexpr std::uint16_t kVarPageNumber = 405;
constexpr std::uint16_t kVarPageCount = 406;
// Key states for SetKey; kHidden is also the value that hides the paging variable.
constexpr std::uint8_t kKeyActive = 0;
constexpr std::uint8_t kKeyInactive = 1;
constexpr std::uint8_t kHidden = 255;

void Widen(char16_t* out, std::size_t capacity, const char* text) {
    GUI_WidenText(out, capacity, text);
}

// The filled texts into the page's text variables.
void Publish() {
    const SensorInfoState& s = UiSensorInfo;
    Widen(UiVar_sensor_info_model, std::size(UiVar_sensor_info_model), s.model);
    Widen(UiVar_sensor_info_serial, std::size(UiVar_sensor_info_serial), s.serial);
    Widen(UiVar_sensor_info_part_number, std::size(UiVar_sensor_info_part_number), s.part_number);
    Widen(UiVar_software_version, std::size(UiVar_software_version), s.software);
    Widen(UiVar_sensor_info_hardware, std::size(UiVar_sensor_info_hardware), s.hardware);
    Widen(UiVar_page_text_161, std::size(UiVar_page_text_161), s.cal_date);
    Widen(UiVar_sensor_info_software_2, std::size(UiVar_sensor_info_software_2), s.software2);
    Widen(UiVar_sensor_info_application, std::size(UiVar_sensor_info_application), s.application);
    Widen(UiVar_sensor_info_temp_element, std::size(UiVar_sensor_info_temp_element),
          s.temp_element);
    Widen(UiVar_sensor_info_electrode, std::size(UiVar_sensor_info_electrode), s.electrode);
    Widen(UiVar_sensor_info_material, std::size(UiVar_sensor_info_material), s.material);
    Widen(UiVar_sensor_info_inner_cert, std::size(UiVar_sensor_info_inner_cert), s.certificate[0]);
    Widen(UiVar_sensor_info_outer_cert, std::size(UiVar_sensor_info_outer_cert), s.certificate[1]);
    Widen(UiVar_sensor_info_fitting_cert, std::size(UiVar_sensor_info_fitting_cert),
          s.certificate[2]);
    Widen(UiVar_sensor_info_class_vi, std::size(UiVar_sensor_info_class_vi), s.class_vi);
    // Pages 0 and 1 pick their own variant; any other page value falls back to the first.
    UiVar_sensor_info_variant = s.variants[s.page < 2 ? s.page : 0];
}

void FillAndPublish(std::uint8_t channel) {
    UI_ScreenSensorInfo_Fill(channel);
    Publish();
}

void SetKey(WidgetHeader* from, std::uint32_t id, std::uint8_t state) {
    if (MenuItemWidget* key = setup_rows::Row(from, id)) {
        setup_rows::SetState(key->state, state);
        // The hidden state also disables the key, so it cannot take focus; any other state enables
        // it.
        key->header.enabled = state == kHidden ? 0 : 1;
    }
}

// The page number variable counts from 1 while UiSensorInfo.page counts from 0; a new fill always
// starts at its first page, so up starts inactive.
void ResetPageKeys(WidgetHeader* from) {
    if (UiSensorInfo.page_count > 1) {
        GUI_SetByteVariable(kVarPageCount, UiSensorInfo.page_count);
        GUI_SetByteVariable(kVarPaged, 1);
        GUI_SetByteVariable(kVarPageNumber, 1);
        SetKey(from, WID_PAGE_UP, kKeyInactive);
        SetKey(from, WID_PAGE_DOWN, kKeyActive);
    } else {
        SetKey(from, WID_PAGE_UP, kHidden);
        SetKey(from, WID_PAGE_DOWN, kHidden);
        GUI_SetByteVariable(kVarPaged, kHidden);
    }
}

std::uint32_t RefreshChanLabel(ElementWidget* element) {
    setup_rows::ShowLabel(element, TEXT_ID_CAL_LABEL_CHAN);
    return 1;
}

void ShowType(WidgetHeader* from, std::uint8_t channel, bool none) {
    ElementWidget* element = setup_rows::Label(from, WID_SENSOR_INFO_TYPE);
    // Type text comes from option list 3 indexed by the configured type; none, text 0 or
    // TEXT_ID_EMPTY hide the label.
    const std::uint16_t text =
        none ? TEXT_ID_EMPTY
             : UI_OptionList_TextOf(kOptionListSensorTypes, APP_CHANNEL_GetConfiguredType(channel));
    if (element == nullptr) {
        return;
    }
    if (text == TEXT_ID_EMPTY || text == 0) {
        setup_rows::HideLabel(element);
    } else {
        setup_rows::ShowLabel(element, text);
    }
}

}  // namespace

ScreenWidget* UI_ScreenSensorInfo_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_SENSOR_INFO, PAGE_SENSOR_INFO, UI_ScreenSensorInfo_Handle, opener,
                         0, UI_ScreenSensorInfo_Init, nullptr);
    // No widgets are added when the screen cannot be created.
    if (screen == nullptr) {
        return nullptr;
    }
    UI_Widget_ResetTemplates();
    WidgetHeader* root = &screen->header;
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, screen);
    }
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PATH_KEY), UI_Item_OnBack, nullptr, nullptr);
    UI_Widget_AddDropDown(screen);
    UI_Widget_AddElement(root, 0, kLabelChan, nullptr, RefreshChanLabel);
    // The channel row's value starts as the first listed channel, or 0 when none is listed.
    const std::uint8_t first = UiSensorInfoChoice.count != 0 ? UiSensorInfoChoice.channels[0] : 0;
    MenuItemWidget* row =
        GUI_CreateItem(root, first, UI_Item_FindDescriptor(WID_SENSOR_INFO_CHANNEL),
                       UI_ScreenSensorInfo_OpenChannelList, UI_ScreenSensorInfo_ChannelChosen,
                       UI_ScreenSensorInfo_RefreshChannel);
    UI_Widget_AddElement(&row->header, 0, WID_SENSOR_INFO_TYPE, nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_DOWN), UI_ScreenSensorInfo_PageDown,
                   nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_PAGE_UP), UI_ScreenSensorInfo_PageUp,
                   nullptr, nullptr);
    GUI_CreateItem(root, 0, UI_Item_FindDescriptor(WID_BACK_KEY), UI_Item_OnBack, nullptr, nullptr);
    // Page keys are set from the current page_count before the refresh broadcast.
    ResetPageKeys(root);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
    return screen;
}

std::uint32_t UI_ScreenSensorInfo_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen->full_screen = 1;
    GUI_SetByteVariable(459, 80);
    GUI_SetByteVariable(460, 17);
    GUI_SetByteVariable(23, 1);
    GUI_SetByteVariable(808, 15);
    UiSensorInfoChoice.count = 0;
    const std::uint8_t channels = APP_CHANNEL_GetCounts().ChannelCount;
    // Only channels in digital mode that are ready are listed, and at most UI_CHANNELS of them.
    for (std::uint8_t c = 0; c < channels && c < UI_CHANNELS; ++c) {
        if (APP_CHANNEL_GetSensorMode(c) != kModeDigital || APP_CHANNEL_IsReady(c) == 0) {
            continue;
        }
        const std::uint8_t n = UiSensorInfoChoice.count++;
        UiSensorInfoChoice.channels[n] = c;
        UiSensorInfoChoice.texts[n] = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, c);
    }
    if (UiSensorInfoChoice.count != 0) {
        FillAndPublish(UiSensorInfoChoice.channels[0]);
    } else {
        // Nothing to show: an empty general body.
        UiSensorInfo = SensorInfoState{};
        // A page count of 1 makes ResetPageKeys hide both page keys.
        UiSensorInfo.page_count = 1;
        Publish();
    }
    return 1;
}

std::uint32_t UI_ScreenSensorInfo_Handle(WidgetHeader* screen, const AppEvent* event) {
    if (event->code != EVT_PAGE_DOWN && event->code != EVT_PAGE_UP) {
        return GUI_ScreenHandler(screen, event);
    }
    SensorInfoState& s = UiSensorInfo;
    // The page stays within 0 and page_count - 1; a turn past either end leaves it as it is.
    if (event->code == EVT_PAGE_DOWN && s.page + 1 < s.page_count) {
        ++s.page;
    } else if (event->code == EVT_PAGE_UP && s.page > 0) {
        --s.page;
    }
    UiVar_sensor_info_variant = s.variants[s.page < 2 ? s.page : 0];
    // The turned page keeps the focus drawn where the keys act (a page key its turn made inactive
    // hands it on as the page draws it).
    ScreenWidget* shown = GUI_AsScreen(screen);
    // The page is reloaded so the new variant takes effect, keeping the focused element.
    GUI_LoadPage(static_cast<std::uint16_t>(shown->layout), shown->focused_element);
    GUI_FocusFollowsHighlight(shown);
    return 1;
}

std::uint32_t UI_ScreenSensorInfo_RefreshChannel(MenuItemWidget* item) {
    const bool none = UiSensorInfoChoice.count == 0;
    // The row's value holds the channel number, set in Build and by ChannelChosen.
    const auto channel = static_cast<std::uint8_t>(item->value);
    UI_Item_SetChoices(item, UiSensorInfoChoice.count);
    setup_rows::ShowText(
        item, none ? TEXT_ID_EMPTY : UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel),
        1);
    ShowType(&item->header, channel, none);
    return 1;
}

std::uint32_t UI_ScreenSensorInfo_OpenChannelList(MenuItemWidget* item) {
    // With fewer than two channels there is nothing to choose, so no list opens.
    if (UiSensorInfoChoice.count < 2) {
        return 0;
    }
    return setup_rows::OpenChoices(item, UiSensorInfoChoice.texts, UiSensorInfoChoice.count);
}

std::uint32_t UI_ScreenSensorInfo_ChannelChosen(WidgetHeader* widget, const AppEvent* event) {
    auto* item = reinterpret_cast<MenuItemWidget*>(widget);
    if (event->code == EVT_SET_VALUE) {
        const auto text = static_cast<std::uint16_t>(event->argument2);
        if (text != setup_rows::ShownText(item)) {
            setup_rows::ShowText(item, text, 1);
            std::uint8_t channel = 0;
            // The channel is found by its label text; a text not in the list gives channel 0.
            for (std::uint8_t n = 0; n < UiSensorInfoChoice.count; ++n) {
                if (UiSensorInfoChoice.texts[n] == text) {
                    channel = UiSensorInfoChoice.channels[n];
                    break;
                }
            }
            item->value = channel;
            ShowType(widget, channel, false);
            FillAndPublish(channel);
            ResetPageKeys(widget);
        }
    }
    // The event is passed on to the default item handler in every case, after any channel change.
    return GUI_ItemHandler(widget, event);
}

std::uint32_t UI_ScreenSensorInfo_PageDown(MenuItemWidget* item) {
    // With page_count 2, paging down from 1 gives 2, which makes this key inactive.
    const std::uint8_t page = static_cast<std::uint8_t>(GUI_GetByteVariable(kVarPageNumber) + 1);
    GUI_SetByteVariable(kVarPageNumber, page);
    setup_rows::Post({EVT_PAGE_DOWN, 0, 0, 0});
    SetKey(&item->header, WID_PAGE_UP, kKeyActive);
    if (page >= UiSensorInfo.page_count) {
        setup_rows::SetState(item->state, kKeyInactive);
    }
    return 1;
}

std::uint32_t UI_ScreenSensorInfo_PageUp(MenuItemWidget* item) {
    const std::uint8_t now = GUI_GetByteVariable(kVarPageNumber);
    // The page number never goes below 1, and reaching it makes the up key inactive.
    const std::uint8_t page = static_cast<std::uint8_t>(now > 1 ? now - 1 : 1);
    GUI_SetByteVariable(kVarPageNumber, page);
    setup_rows::Post({EVT_PAGE_UP, 0, 0, 0});
    SetKey(&item->header, WID_PAGE_DOWN, kKeyActive);
    if (page <= 1) {
        setup_rows::SetState(item->state, kKeyInactive);
    }
    return 1;
}
