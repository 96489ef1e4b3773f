/*
 * Runs a check of a conductivity sensor's inputs against a known resistor in two screens that
 * share PharmaVerifyState. The choice screen lists the eligible channels and the kind,
 * conductivity or temperature. Start queues the step dialog and switches the sensor into
 * verification. The dialog first takes the reference resistance from the numeric keyboard, then,
 * on each tick, compares the value measured from the channel's filter ring with limits derived
 * from that reference. Next swaps the page in place through ShowStep, and Cancel or Done switch
 * the sensor back and leave.
 */
#include "ui_screen_pharma_verify.h"

#include <charconv>
#include <cmath>
#include <iterator>

#include "app_channel.h"
#include "app_channel_sensor.h"
#include "app_data.h"
#include "app_filter.h"
#include "app_format.h"
#include "app_queue.h"
#include "app_topology.h"
#include "cal_setup.h"
#include "fmt_number.h"
#include "gui_dynamic_text.h"
#include "gui_softkey.h"
#include "gui_widget.h"
#include "sensor_job.h"
#include "sensor_type.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_main.h"
#include "ui_option_list.h"
#include "ui_screen_parts.h"
#include "ui_setup_rows.h"
#include "ui_text_helpers.h"

// Shared by both screens: the choice screen's Init resets it whole, the step screen's Init zeroes
// only the references, measured values and limits, and each Init records its own screen pointer
// here.
PharmaVerifyRecord PharmaVerifyState{};
// A global record because only its address travels, as the handle of the queued keyboard-open
// event, so the keyboard screen reads it after OpenKeyboard has returned.
KeyboardRequest PharmaVerifyKeyboardRequest{};

namespace {

constexpr std::uint8_t kOptionListSensorTypes = 3;
constexpr std::uint8_t kOptionListUnitSymbols = UI_OPTION_LIST_CAL_UNIT_SYMBOLS;
constexpr std::uint8_t kSymbolSiemensPerCm = 27;
constexpr std::uint8_t kSymbolDegC = 3;
constexpr std::uint8_t kSymbolOhm = 32;
constexpr UnitCode kUnitOhm = 130;

constexpr std::uint32_t WID_LABEL_CHAN = 12436;
constexpr std::uint32_t WID_ICON = 12426;
constexpr std::uint32_t WID_TITLE = 12501;
constexpr std::uint32_t WID_CAPTION = 12476;  // entry prompt; check: "Cond:" / "Temp:"
constexpr std::uint32_t WID_LABEL_2 = 12477;  // entry "Resistance"; check "High:"
constexpr std::uint32_t WID_LABEL_3 = 12478;  // check "Low:"
constexpr std::uint32_t WID_LABEL_4 = 12479;  // check "status: "
constexpr std::uint8_t kIconState = 5;

using screen_parts::ByteVar;
constexpr ByteVar kInitVariables[] = {{459, 80}, {460, 17}, {23, 1}, {808, 48}};

constexpr DataItemId SensorB(std::uint16_t n) {
    return APP_DATA_ItemId(DD_BLOCK_SENSOR, DD_TYPE_BYTE, n);
}
constexpr DataItemId kSensorOffers = SensorB(0x2E);  // bit 0: the verification is offered
constexpr DataItemId kSwitch47 = SensorB(0x2F);
constexpr DataItemId kSwitch48 = SensorB(0x30);
constexpr DataItemId kCondStatus = SensorB(0x18);  // status item 24
constexpr DataItemId kTempStatus = SensorB(0x1A);  // status item 26
// A status byte equal to this marks the channel's reading invalid; the check page then shows the
// invalid placeholder and the fail text.
constexpr std::uint8_t kStatusInvalid = 3;

// The inputs' resistances: mode 3 (ten samples) of the channel's set-B ring of feed slot 2
// (conductivity input) or 3 (temperature input).
constexpr std::uint8_t kRingCond = 2;
constexpr std::uint8_t kRingTemp = 3;
constexpr std::uint8_t kTenSamples = 3;
// A ring average below this counts as no resistance: conductivity is then invalid (it would divide
// by it), and the temperature conversion uses 0 Ω.
constexpr float kZeroBelow = 1e-19f;
// Measured conductivity is this constant over the resistance in MΩ, read in µS/cm: 1000 Ω gives
// 0.1 / 0.001 = 100 µS/cm.
constexpr float kCellConstant = 0.1f;  // cm^-1

// Position matches the kind (0 conductivity, 1 temperature), and the array itself is the kind
// drop-down's list.
std::uint16_t gKindTexts[2] = {TEXT_ID_PHARMA_CONDUCTIVITY, TEXT_ID_CAL_TITLE_TEMPERATURE};

std::uint8_t GetByte(DataItemId id, std::uint8_t channel) {
    std::uint8_t value = 0;
    APP_DATA_Get(id, channel, &value, sizeof value);
    return value;
}
void SetByte(DataItemId id, std::uint8_t channel, std::uint8_t value) {
    APP_DATA_Set(id, channel, &value, sizeof value);
}

// The sensor's verification state: on (47 = 1, 48 = 1) or back to measuring (47 = 1, 48 = 0).
void Switch(std::uint8_t channel, bool verifying) {
    SetByte(kSwitch47, channel, 1);
    SetByte(kSwitch48, channel, verifying ? 1 : 0);
    APP_CHANNEL_RequestUpdateJob(channel);
}

// A null screen gives a null element, so every Show helper does nothing before the step screen
// exists.
ElementWidget* Element(ScreenWidget* screen, std::uint32_t id) {
    return screen != nullptr ? setup_rows::Label(&screen->header, id) : nullptr;
}
// A text id into an element; the empty text hides it.
void ShowId(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id) {
    ElementWidget* element = Element(screen, id);
    if (element == nullptr) {
        return;
    }
    // Both the id and the text buffer are cleared so the hidden element keeps no stale text if it
    // is shown again.
    if (text_id == TEXT_ID_EMPTY) {
        if (element->text_id != nullptr) {
            *element->text_id = TEXT_ID_EMPTY;
        }
        if (element->text != nullptr) {
            element->text[0] = u'\0';
        }
        setup_rows::HideLabel(element);
        return;
    }
    setup_rows::ShowLabel(element, text_id);
}
void ShowPlain(ScreenWidget* screen, std::uint32_t id, const char* text) {
    ElementWidget* element = Element(screen, id);
    if (element == nullptr || element->text == nullptr) {
        return;
    }
    // The id is marked unset so the element draws the widened plain text instead of a stored text
    // id.
    if (element->text_id != nullptr) {
        *element->text_id = ITEM_TEXT_ID_UNSET;
    }
    GUI_WidenText(element->text, ITEM_TEXT_UNITS, text);
    setup_rows::SetState(element->state, ITEM_STATE_SHOWN);
}
// Writes the formatting status (over, under, invalid) as a short placeholder text, at most 8
// units, into the element.
void ShowPlaceholder(ScreenWidget* screen, std::uint32_t id, std::uint8_t status) {
    char16_t text[8] = {};
    GUI_PlaceholderText(status, text, std::size(text));
    ElementWidget* element = Element(screen, id);
    if (element != nullptr && element->text != nullptr) {
        if (element->text_id != nullptr) {
            *element->text_id = ITEM_TEXT_ID_UNSET;
        }
        GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
        setup_rows::SetState(element->state, ITEM_STATE_SHOWN);
    }
}
void Format(float value, std::uint8_t decimals, char* text, std::size_t size) {
    APP_FORMAT_FixedFloat(APP_FORMAT_NO_WIDTH, decimals, value, text, size);
}
// A value of the check page: placeholders beyond the bounds, else with at most decimals places.
void ShowValue(ScreenWidget* screen, std::uint32_t id, float value, std::uint8_t decimals,
               float upper, float lower) {
    if (value > upper) {
        ShowPlaceholder(screen, id, FMT_STATUS_OVER);
    } else if (value < lower) {
        ShowPlaceholder(screen, id, FMT_STATUS_UNDER);
    } else {
        char text[32] = {};
        // Decimals come from FMT_DecimalsForValue with the caller's count and a width of 6.
        Format(value, FMT_DecimalsForValue(decimals, 6, value), text, sizeof text);
        ShowPlain(screen, id, text);
    }
}

std::uint8_t TypeOf(std::uint8_t channel) {
    return APP_CHANNEL_GetConfiguredType(channel);
}

void ShowTypeName(WidgetHeader* from, std::uint8_t channel) {
    ElementWidget* label = setup_rows::Label(from, WID_PHARMA_TYPE_NAME);
    const std::uint16_t name = UI_OptionList_TextOf(kOptionListSensorTypes, TypeOf(channel));
    if (name == 0 || name == TEXT_ID_EMPTY) {
        setup_rows::HideLabel(label);
    } else {
        setup_rows::ShowLabel(label, name);
    }
}

// Index of the state's channel in the channel list (0 when it is not there).
std::uint8_t ChannelIndex() {
    const PharmaVerifyRecord& s = PharmaVerifyState;
    // The list holds label texts, not channel numbers, so the channel is found by matching its
    // label text.
    const std::uint16_t text = UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, s.channel);
    for (std::uint8_t k = 0; k < s.channelCount && k < s.channelTexts.size(); ++k) {
        if (s.channelTexts[k] == text) {
            return k;
        }
    }
    return 0;
}

// Draws the screen at once when it has a draw callback and, in every case, flags a full redraw for
// the UI step.
void Draw(ScreenWidget* screen) {
    if (screen != nullptr && screen->header.draw != nullptr) {
        screen->header.draw(&screen->header);
    }
    UiRedrawRequest = 1;
}

// Shared by Cancel and Done: the active flag is cleared only for a channel in range, then the
// sensor is switched back to measuring and the GUI is asked to go back.
void End(std::uint8_t channel) {
    if (channel < APP_CHANNEL_CHANNEL_MAX) {
        PharmaVerifyActive[channel] = 0;
    }
    Switch(channel, false);
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_BACK, 1, 3, 0});  // dropped when full
}

// Creates a key from the descriptor of the given id; value is what the activate callback later
// switches on.
MenuItemWidget* AddKey(WidgetHeader* parent, std::uint32_t id, std::uint32_t value, ItemFn activate,
                       WidgetHandlerFn handler = nullptr) {
    return GUI_CreateItem(parent, value, UI_Item_FindDescriptor(id), activate, handler, nullptr);
}

}  // namespace

// List 0 shows channelTexts with the count Init fills in; list 1 is always the two kinds.
ChoiceListRecord PharmaVerifyChoices[2] = {
    {0, 0, 0, PharmaVerifyState.channelTexts.data()},
    {0, 2, 0, gKindTexts},
};

// An analog channel qualifies by its configured type alone. A digital one needs an accepted
// connection, a command-conductivity type and bit 0 of the sensor's offer byte, which is read only
// after the first two pass.
bool UI_ScreenPharmaVerify_Eligible(std::uint8_t channel) {
    const std::uint8_t type = TypeOf(channel);
    if (!CAL_IsDigitalChannel(channel)) {
        return IsCellConductivity(type);
    }
    const ChannelRuntime* runtime = APP_CHANNEL_GetRuntime(channel);
    return runtime != nullptr && runtime->connection_state == CHANNEL_CONNECTION_ACCEPTED &&
           (IsCommandConductivity(type)) && (GetByte(kSensorOffers, channel) & 0x01) != 0;
}

// Cubic in x = R − 1000 Ω, so 1000 Ω gives 0 °C; 1100 Ω gives x = 100, ((100·7.8947e-10 +
// 9.6795e-6)·100 + 0.2558993)·100 ≈ 25.69 °C.
float UI_PharmaVerify_Temperature(float ohm) {
    const float r = ohm < kZeroBelow ? 0.0f : ohm;
    const float x = r - 1000.0f;
    return ((x * 7.8947e-10f + 9.6795e-6f) * x + 0.2558993f) * x;
}

// ---- SCREEN_PHARMA_VERIFY -----------------------------------------------------------------------

ScreenWidget* UI_ScreenPharmaVerify_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    // The channel row holds the type-name element and, as its child, the kind row (value 1). The
    // closing refresh broadcast makes both rows draw the record Init has just filled.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_PHARMA_VERIFY, PAGE_PHARMA_VERIFY, nullptr, opener, 0,
                                       UI_ScreenPharmaVerify_Init, nullptr);
    UI_Widget_ResetTemplates();
    if (opener != nullptr) {
        UI_Item_InheritNavItems(opener, s);
    }
    WidgetHeader* screen = &s->header;
    AddKey(screen, WID_PATH_KEY, 0, UI_Item_OnBack);
    setup_rows::ShowLabel(UI_Widget_AddElement(screen, 0, WID_LABEL_CHAN, nullptr, nullptr),
                          TEXT_ID_CAL_LABEL_CHAN);
    auto row = [](WidgetHeader* parent, std::uint32_t id, std::uint32_t value) {
        return GUI_CreateItem(parent, value, UI_Item_FindDescriptor(id),
                              UI_ScreenPharmaVerify_OpenList, UI_ScreenPharmaVerify_OnListChoice,
                              UI_ScreenPharmaVerify_RefreshRow);
    };
    MenuItemWidget* channel = row(screen, WID_PHARMA_CHANNEL_ROW, 0);
    UI_Widget_AddElement(&channel->header, 0, WID_PHARMA_TYPE_NAME, nullptr, nullptr);
    row(&channel->header, WID_PHARMA_KIND_ROW, 1);
    setup_rows::ShowText(
        AddKey(screen, WID_PHARMA_START, PHARMA_KEY_START, UI_ScreenPharmaVerify_OnKey),
        TEXT_ID_KEY_START, 0);
    AddKey(screen, WID_BACK_KEY, 0, UI_Item_OnBack);
    UI_Widget_AddDropDown(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(screen, &refresh);
    return s;
}

// Starts with "None" in entry 0, so an empty list still shows a text. It then adds every eligible
// channel until the text array is full, and the first listed channel becomes the selected one (0
// when its value does not fit a byte).
std::uint32_t UI_ScreenPharmaVerify_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_FULL_WINDOW_TOP_LEFT;
    screen->window[1] = GUI_FULL_WINDOW_BOTTOM_RIGHT;
    screen_parts::SetByteVariables(kInitVariables);
    PharmaVerifyRecord& s = PharmaVerifyState;
    s = PharmaVerifyRecord{};
    s.channelTexts[0] = TEXT_ID_CHOICE_NONE;
    s.choiceScreen = screen;
    const std::uint8_t count = APP_CHANNEL_GetCounts().ChannelCount;
    for (std::uint8_t channel = 0; channel < count && s.channelCount < s.channelTexts.size();
         ++channel) {
        if (UI_ScreenPharmaVerify_Eligible(channel)) {
            s.channelTexts[s.channelCount++] =
                UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, channel);
        }
    }
    if (s.channelCount > 0) {
        const std::uint16_t value =
            UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, s.channelTexts[0]);
        s.channel = value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
    }
    // The channel list's count is refreshed here because the record was rebuilt; the kind list is
    // reset to its two entries.
    PharmaVerifyChoices[0] = {0, s.channelCount, 0, s.channelTexts.data()};
    PharmaVerifyChoices[1] = {0, 2, 0, gKindTexts};
    return 1;
}

// Row value 0 is the channel row and shows the channel label plus its sensor type name below it;
// any other value is the kind row, where any nonzero kind shows the temperature text.
std::uint32_t UI_ScreenPharmaVerify_RefreshRow(MenuItemWidget* row) {
    UI_Item_SetChoices(row, PharmaVerifyChoices[row->value == 0 ? 0 : 1].count);
    const PharmaVerifyRecord& s = PharmaVerifyState;
    if (row->value == 0) {
        setup_rows::ShowText(row, UI_OptionList_TextOf(UI_OPTION_LIST_CHANNEL_LABELS, s.channel),
                             1);
        ShowTypeName(&row->header, s.channel);
    } else {
        setup_rows::ShowText(row, gKindTexts[s.kind != 0 ? 1 : 0], 1);
    }
    return 1;
}

// Preselects the current entry before opening: the channel's position in the list, or the kind
// itself.
std::uint32_t UI_ScreenPharmaVerify_OpenList(MenuItemWidget* row) {
    ChoiceListRecord& list = PharmaVerifyChoices[row->value == 0 ? 0 : 1];
    list.selected = row->value == 0 ? ChannelIndex() : PharmaVerifyState.kind;
    ChoiceList = list;
    return UI_OptionList_OpenAtValue(row);
}

// Only a set-value event is handled; argument2 is the chosen text. Choosing the entry already
// shown changes nothing but still redraws. A new channel resets the kind to conductivity and
// broadcasts a refresh so the kind row shows it again.
std::uint32_t UI_ScreenPharmaVerify_OnListChoice(WidgetHeader* widget, const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* row = reinterpret_cast<MenuItemWidget*>(widget);
    PharmaVerifyRecord& s = PharmaVerifyState;
    const auto text = static_cast<std::uint16_t>(event->argument2);
    if (text != setup_rows::ShownText(row)) {
        setup_rows::ShowText(row, text, 1);
        if (row->value == 0) {
            const std::uint16_t value = UI_OptionList_ValueOf(UI_OPTION_LIST_CHANNEL_LABELS, text);
            s.channel = value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
            ShowTypeName(widget, s.channel);
            s.kind = 0;
            const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
            GUI_Broadcast(widget, &refresh);
        } else {
            // argument3 carries the chosen entry; any nonzero entry means temperature.
            s.kind = event->argument3 != 0 ? 1 : 0;
        }
    }
    Draw(s.choiceScreen != nullptr ? s.choiceScreen : UI_Widget_ScreenOf(widget));
    return 1;
}

// Every key of both screens reads the channel from the shared record, so Cancel and Done act on
// the channel Start switched.
std::uint32_t UI_ScreenPharmaVerify_OnKey(MenuItemWidget* key) {
    PharmaVerifyRecord& s = PharmaVerifyState;
    const std::uint8_t channel = s.channel;
    switch (key->value) {
        case PHARMA_KEY_START:
            // Nothing to verify: no sensor is switched (a pH sensor's item 48 is its glass
            // status). Without the step screen nothing would ever switch it back.
            if (s.channelCount == 0 || channel >= APP_CHANNEL_CHANNEL_MAX ||
                APP_QUEUE_TryPut(&GuiEventQueue,
                                 {EVT_OPEN_SCREEN, SCREEN_PHARMA_VERIFY_STEP, 0, channel}) != 1) {
                return 1;
            }
            // Set only after the open event was queued, so a full queue leaves the sensor
            // measuring as before.
            PharmaVerifyActive[channel] = 1;
            Switch(channel, true);
            return 1;
        case PHARMA_KEY_CANCEL:
        case PHARMA_KEY_DONE:
            End(channel);
            return 1;
        case PHARMA_KEY_NEXT: {
            // The reference of the current kind must be nonzero (at least 1e-9 Ω) before the check
            // page opens. Otherwise the message element shows the invalid-entry text and the page
            // stays.
            const float reference = s.kind == 1 ? s.tempReference : s.condReference;
            if (std::fabs(reference) >= 1e-9f) {
                return UI_ScreenPharmaVerifyStep_ShowStep(s.kind == 1 ? PHARMA_STEP_TEMP_CHECK
                                                                      : PHARMA_STEP_COND_CHECK);
            }
            ShowId(s.stepScreen, WID_PHARMA_MESSAGE, TEXT_ID_PHARMA_INVALID_ENTRY);
            UiRedrawRequest = 1;
            return 1;
        }
        default:
            return 1;
    }
}

// ---- SCREEN_PHARMA_VERIFY_STEP ------------------------------------------------------------------

ScreenWidget* UI_ScreenPharmaVerifyStep_Build(ScreenWidget* opener, std::uint32_t argument) {
    // The first step is read from the screen's value, which Init sets from the kind, so
    // conductivity starts at its entry page and temperature at its own.
    ScreenWidget* s = GUI_CreateScreen(SCREEN_PHARMA_VERIFY_STEP, PAGE_PHARMA_VERIFY_ENTRY,
                                       UI_ScreenPharmaVerifyStep_HandleEvent, opener, argument,
                                       UI_ScreenPharmaVerifyStep_Init, nullptr);
    PharmaVerifyRecord& state = PharmaVerifyState;
    state.step = static_cast<std::uint8_t>(s->value);
    s->layout = PharmaVerifyStepLayouts[state.step];
    UI_ScreenPharmaVerifyStep_BuildPage(s);
    UI_ScreenPharmaVerifyStep_FillPage(s);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&s->header, &refresh);
    return s;
}

// Zeroing the references here makes Next refuse until a reference is typed in this run.
std::uint32_t UI_ScreenPharmaVerifyStep_Init(ScreenWidget* screen) {
    PharmaVerifyRecord& s = PharmaVerifyState;
    screen->full_screen = 0;
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    s.stepScreen = screen;
    screen->value = s.kind != 0 ? 1 : 0;
    s.condReference = 0.0f;
    s.tempReference = 0.0f;
    s.measuredCond = 0.0f;
    s.measuredTemp = 0.0f;
    s.upperLimit = 0.0f;
    s.lowerLimit = 0.0f;
    return 1;
}

// Ticks are consumed on every page but refresh the check values only from the conductivity check
// step on; other events go to the plain screen handler.
std::uint32_t UI_ScreenPharmaVerifyStep_HandleEvent(WidgetHeader* screen, const AppEvent* event) {
    if (event->code == EVT_TICK) {
        if (PharmaVerifyState.step >= PHARMA_STEP_COND_CHECK) {
            UI_ScreenPharmaVerifyStep_UpdateCheck(GUI_AsScreen(screen));
            UiRedrawRequest = 1;
        }
        return 1;
    }
    return GUI_ScreenHandler(screen, event);
}

// Entry steps get the text elements, Cancel, Next and the reference key; check steps get the
// element ids 12476 to 12485 and a Done key; any later step gets only the icon and title.
std::uint32_t UI_ScreenPharmaVerifyStep_BuildPage(ScreenWidget* screen) {
    WidgetHeader* root = &screen->header;
    setup_rows::SetState(UI_Widget_AddElement(root, 0, WID_ICON, nullptr, nullptr)->state,
                         kIconState);
    UI_Widget_AddElement(root, 0, WID_TITLE, nullptr, nullptr);
    const std::uint8_t step = PharmaVerifyState.step;
    if (step <= PHARMA_STEP_TEMP_ENTRY) {
        for (std::uint32_t id : {WID_CAPTION, WID_LABEL_2, WID_PHARMA_MEASURED, WID_PHARMA_UPPER,
                                 WID_PHARMA_MESSAGE}) {
            UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
        }
        AddKey(root, WID_PHARMA_CANCEL, PHARMA_KEY_CANCEL, UI_ScreenPharmaVerify_OnKey);
        AddKey(root, WID_PHARMA_NEXT_DONE, PHARMA_KEY_NEXT, UI_ScreenPharmaVerify_OnKey);
        // The key's value is the step, 0 or 1, which ShowReference, OpenKeyboard and
        // OnReferenceEntered use to pick the conductivity or temperature reference.
        AddKey(root, WID_PHARMA_REFERENCE, step, UI_ScreenPharmaVerifyStep_OpenKeyboard,
               UI_ScreenPharmaVerifyStep_OnReferenceEntered);
    } else if (step <= PHARMA_STEP_TEMP_CHECK) {
        for (std::uint32_t id = 12476; id <= 12485; ++id) {
            UI_Widget_AddElement(root, 0, id, nullptr, nullptr);
        }
        AddKey(root, WID_PHARMA_NEXT_DONE, PHARMA_KEY_DONE, UI_ScreenPharmaVerify_OnKey);
    }
    return 1;
}

// The title is built as channel label, separator, sensor type name; its id is marked unset so the
// built text shows. Each page then fills its labels and key texts and ends with the reference or
// check values.
std::uint32_t UI_ScreenPharmaVerifyStep_FillPage(ScreenWidget* screen) {
    const PharmaVerifyRecord& s = PharmaVerifyState;
    if (ElementWidget* title = Element(screen, WID_TITLE);
        title != nullptr && title->text != nullptr) {
        GUI_BuildTextPath(title->text, ITEM_TEXT_UNITS,
                          {UI_OptionList_ChannelText(s.channel), TEXT_ID_SEPARATOR,
                           UI_OptionList_TextOf(kOptionListSensorTypes, TypeOf(s.channel))});
        if (title->text_id != nullptr) {
            *title->text_id = ITEM_TEXT_ID_UNSET;
        }
    }
    WidgetHeader* root = &screen->header;
    if (s.step <= PHARMA_STEP_TEMP_ENTRY) {
        ShowId(screen, WID_CAPTION,
               s.step == PHARMA_STEP_COND_ENTRY ? TEXT_ID_PHARMA_ENTER_COND
                                                : TEXT_ID_PHARMA_ENTER_TEMP);
        ShowId(screen, WID_LABEL_2, TEXT_ID_ELEC_CAL_KIND_RESISTANCE);
        ShowId(screen, WID_PHARMA_MESSAGE, TEXT_ID_EMPTY);
        setup_rows::ShowText(setup_rows::Row(root, WID_PHARMA_CANCEL), TEXT_ID_WIZARD_CANCEL, 0);
        setup_rows::ShowText(setup_rows::Row(root, WID_PHARMA_NEXT_DONE), TEXT_ID_NEXT, 0);
        return UI_ScreenPharmaVerifyStep_ShowReference(screen);
    }
    if (s.step <= PHARMA_STEP_TEMP_CHECK) {
        ShowId(screen, WID_CAPTION,
               s.step == PHARMA_STEP_COND_CHECK ? TEXT_ID_PHARMA_COND : TEXT_ID_PHARMA_TEMP);
        ShowId(screen, WID_LABEL_2, TEXT_ID_PHARMA_HIGH);
        ShowId(screen, WID_LABEL_3, TEXT_ID_PHARMA_LOW);
        ShowId(screen, WID_LABEL_4, TEXT_ID_PHARMA_STATUS);
        setup_rows::ShowText(setup_rows::Row(root, WID_PHARMA_NEXT_DONE), TEXT_ID_DONE, 0);
        return UI_ScreenPharmaVerifyStep_UpdateCheck(screen);
    }
    return 1;
}

// Replaces the page in place: old children are destroyed, the step's layout is taken and the page
// is rebuilt, filled, refreshed and redrawn with no focused element. A missing step screen or an
// out-of-range step leaves everything unchanged.
std::uint32_t UI_ScreenPharmaVerifyStep_ShowStep(std::uint8_t step) {
    ScreenWidget* screen = PharmaVerifyState.stepScreen;
    if (screen == nullptr || step >= PharmaVerifyStepLayouts.size()) {
        return 1;
    }
    GUI_DestroyChildren(&screen->header);
    PharmaVerifyState.step = step;
    screen->layout = PharmaVerifyStepLayouts[step];
    UI_ScreenPharmaVerifyStep_BuildPage(screen);
    UI_ScreenPharmaVerifyStep_FillPage(screen);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    screen->focused_element = GUI_ELEMENT_NONE;
    Draw(screen);
    return 1;
}

// Shows the current reference scaled to a prefix and returns early for any key value above 1.
// Negative references show as 0.
std::uint32_t UI_ScreenPharmaVerifyStep_ShowReference(ScreenWidget* screen) {
    MenuItemWidget* key = setup_rows::Row(&screen->header, WID_PHARMA_REFERENCE);
    if (key == nullptr || key->value > 1) {
        return 1;
    }
    const PharmaVerifyRecord& s = PharmaVerifyState;
    const bool cond = key->value == 0;
    float x = cond ? s.condReference : s.tempReference;
    if (x < 0.0f) {
        x = 0.0f;
    }
    std::uint8_t prefix = UNIT_PREFIX_NONE;
    float shown = x;
    // Picks the prefix with a small margin below each boundary: 4700 Ω fails the first test,
    // passes 4750 < 1e6 and shows 4.7 with the kilo prefix.
    if (x + 0.05f < 1000.0f) {
        prefix = UNIT_PREFIX_NONE;
    } else if (static_cast<double>(x) + 50.00000074505806 < 1000000.0) {
        prefix = UNIT_PREFIX_KILO;
        shown = x / 1000.0f;
    } else {
        prefix = UNIT_PREFIX_MEGA;
        shown = x / 1000000.0f;
    }
    // A zero reference shows kilo for conductivity and no prefix for temperature.
    if (std::fabs(x) < 1e-9f) {
        prefix = cond ? UNIT_PREFIX_KILO : UNIT_PREFIX_NONE;
    }
    char text[32] = {};
    Format(shown, FMT_DecimalsForValue(4, 6, shown), text, sizeof text);
    setup_rows::ShowPlain(key, text);
    if (key->flag != nullptr) {
        *key->flag = 0;
    }
    // On the entry page these two elements hold the prefix text and the Ω symbol next to the
    // reference.
    ShowId(screen, WID_PHARMA_MEASURED, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix));
    ShowId(screen, WID_PHARMA_UPPER, UI_OptionList_TextOf(kOptionListUnitSymbols, kSymbolOhm));
    return 1;
}

// Fills the shared request for a number of at most 8 characters in Ω, editing the key's own text
// buffer.
std::uint32_t UI_ScreenPharmaVerifyStep_OpenKeyboard(MenuItemWidget* key) {
    if (key->value > 1) {
        return 1;
    }
    const bool temperature = key->value == 1;
    KeyboardRequest& r = PharmaVerifyKeyboardRequest;
    r.item = WID_PHARMA_REFERENCE;
    r.kind = UI_KEYBOARD_NUMBER;
    r.title = TEXT_ID_ELEC_CAL_KIND_RESISTANCE;
    r.max_length = 8;
    r.value = key->text;
    r.selector = 0;
    // Bounds in Ω: 900 to 1600 for temperature, 1 to 1000000 for conductivity.
    r.maximum = temperature ? 1600.0 : 1000000.0;
    r.minimum = temperature ? 900.0 : 1.0;
    r.unit = static_cast<std::uint8_t>(kUnitOhm);
    const ElementWidget* prefix = Element(PharmaVerifyState.stepScreen, WID_PHARMA_MEASURED);
    // The prefix shown on the page is read back from its text; a missing element yields 0xFFFF,
    // and any value above a byte becomes 0.
    const std::uint16_t value =
        prefix != nullptr && prefix->text_id != nullptr
            ? UI_OptionList_ValueOf(UI_OPTION_LIST_PREFIXES, *prefix->text_id)
            : 0xFFFF;
    r.prefix = value <= 0xFF ? static_cast<std::uint8_t>(value) : 0;
    const std::uint32_t handle = UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&r));
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_KEYBOARD, 0, handle});
    return 1;
}

// Takes the typed number and the prefix chosen on the keyboard, stores the scaled reference for
// the key's kind, clears the message and shows the reference again with its new prefix.
std::uint32_t UI_ScreenPharmaVerifyStep_OnReferenceEntered(WidgetHeader* widget,
                                                           const AppEvent* event) {
    if (event->code != EVT_SET_VALUE) {
        return GUI_ItemHandler(widget, event);
    }
    auto* key = reinterpret_cast<MenuItemWidget*>(widget);
    ScreenWidget* screen = PharmaVerifyState.stepScreen;
    if (key->value > 1 || screen == nullptr) {
        return 1;
    }
    const std::uint8_t prefix = UiVar_keyboard_prefix;
    ShowId(screen, WID_PHARMA_MEASURED, UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, prefix));
    // Prefix factors: none and 3 count 1; M, k, m, µ, n.
    constexpr double kFactors[] = {1.0, 1e6, 1e3, 1.0, 1e-3, 1e-6, 1e-9};
    float number = 0.0f;
    if (key->text != nullptr) {
        setup_rows::ParseNumber(key->text, &number);
    }
    // A prefix beyond the table counts as factor 1; typing 4.7 with prefix 2 stores 4.7 · 1e3 =
    // 4700 Ω.
    const double factor = prefix < std::size(kFactors) ? kFactors[prefix] : 1.0;
    const auto reference = static_cast<float>(number * factor);
    (key->value == 0 ? PharmaVerifyState.condReference : PharmaVerifyState.tempReference) =
        reference;
    ShowId(screen, WID_PHARMA_MESSAGE, TEXT_ID_EMPTY);
    UI_ScreenPharmaVerifyStep_ShowReference(screen);
    Draw(screen);
    return 1;
}

// Reads the ten-sample average of the channel's input ring, converts it to the kind's quantity,
// derives the pass band from the reference, shows all three values and the pass or fail text.
// Steps other than the two check steps change nothing.
std::uint32_t UI_ScreenPharmaVerifyStep_UpdateCheck(ScreenWidget* screen) {
    PharmaVerifyRecord& s = PharmaVerifyState;
    const std::uint8_t channel = s.channel;
    bool valid = true;
    float measured = 0.0f;
    if (s.step == PHARMA_STEP_COND_CHECK) {
        const float r =
            APP_FILTER_GetAverage(APP_FILTER_GetRingB(channel, kRingCond), kTenSamples, 0);
        valid = GetByte(kCondStatus, channel) != kStatusInvalid && !(r < kZeroBelow);
        // 1000 Ω measured gives 0.1 / (1000 · 1e-6) = 100 µS/cm; an invalid reading stores 0.
        measured = valid ? kCellConstant / (r * 1e-6f) : 0.0f;
        s.measuredCond = measured;
        ShowId(screen, WID_PHARMA_UNIT,
               UI_OptionList_TextOf(kOptionListUnitSymbols, kSymbolSiemensPerCm));
        ShowId(screen, WID_PHARMA_UNIT_PREFIX,
               UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, UNIT_PREFIX_MICRO));
        // The band is ±0.1 µS/cm around the conductivity the reference would give: 1000 Ω gives
        // 99.9 to 100.1.
        const float k = kCellConstant / (s.condReference * 1e-6f);
        s.upperLimit = k + 0.1f;
        s.lowerLimit = k - 0.1f;
        if (valid) {
            // Values above 99999 show the over placeholder and values below 0 the under
            // placeholder.
            ShowValue(screen, WID_PHARMA_MEASURED, measured, 3, 99999.0f, 0.0f);
        }
        ShowValue(screen, WID_PHARMA_UPPER, s.upperLimit, 3, 99999.0f, 0.0f);
        ShowValue(screen, WID_PHARMA_LOWER, s.lowerLimit, 3, 99999.0f, 0.0f);
    } else if (s.step == PHARMA_STEP_TEMP_CHECK) {
        const float r =
            APP_FILTER_GetAverage(APP_FILTER_GetRingB(channel, kRingTemp), kTenSamples, 0);
        valid = GetByte(kTempStatus, channel) != kStatusInvalid;
        measured = valid ? UI_PharmaVerify_Temperature(r) : 0.0f;
        s.measuredTemp = measured;
        ShowId(screen, WID_PHARMA_UNIT, UI_OptionList_TextOf(kOptionListUnitSymbols, kSymbolDegC));
        ShowId(screen, WID_PHARMA_UNIT_PREFIX,
               UI_OptionList_TextOf(UI_OPTION_LIST_PREFIXES, UNIT_PREFIX_NONE));
        // The band is ±2 °C around the reference's temperature: 1100 Ω gives about 23.69 to 27.69
        // °C.
        const float t = UI_PharmaVerify_Temperature(s.tempReference);
        s.upperLimit = t + 2.0f;
        s.lowerLimit = t - 2.0f;
        if (valid) {
            ShowValue(screen, WID_PHARMA_MEASURED, measured, 1, 999.9f, -99.9f);
        }
        // The temperature limits are shown with one decimal and no over or under check.
        for (const auto& [id, limit] : {std::pair{WID_PHARMA_UPPER, s.upperLimit},
                                        std::pair{WID_PHARMA_LOWER, s.lowerLimit}}) {
            char text[32] = {};
            Format(limit, FMT_DecimalsForValue(1, 6, limit), text, sizeof text);
            ShowPlain(screen, id, text);
        }
    } else {
        return 1;
    }
    // An invalid reading shows the invalid placeholder in place of a number.
    if (!valid) {
        ShowPlaceholder(screen, WID_PHARMA_MEASURED, FMT_STATUS_INVALID);
    }
    // Both limits are inclusive, and an invalid reading always fails.
    const bool pass = valid && s.lowerLimit <= measured && measured <= s.upperLimit;
    ShowId(screen, WID_PHARMA_RESULT, pass ? TEXT_ID_PHARMA_PASS : TEXT_ID_PHARMA_FAIL);
    return 1;
}
