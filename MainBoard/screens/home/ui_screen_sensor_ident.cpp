/*
 * Shows a channel's sensor prompt as a popup and turns its keys and time-out into channel events.
 * A prompt record, reached through a handle kept in the screen's value, names the prompt kind and
 * the channel. SensorPromptTable gives each kind its keys and time-out, and kPromptTexts gives its
 * message pieces. Build checks the record and creates the screen; Rebuild recreates its children;
 * Fill arms the timer, composes the texts and sets icon and key states. Yes, No, Back and the
 * timer, which posts EVT_PROMPT_TIMEOUT to the GUI queue, all end in Respond, which puts one event
 * on the channel's event ring; EVT_PROMPT_UPDATE rebuilds the popup for a new record.
 */
#include "ui_screen_sensor_ident.h"

#include <iterator>

#include "app_channel.h"
#include "app_channel_machine.h"
#include "app_queue.h"
#include "app_timer.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "gui_icon.h"
#include "gui_page.h"
#include "gui_softkey.h"
#include "sensor_seq.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_db_variables.h"
#include "ui_option_list.h"

// Indexed by prompt kind: Rebuild and Fill read entry record->prompt, so each entry's kind must
// equal its index, which the assertions below check at compile time.
constexpr SensorPromptDescriptor SensorPromptTable[UI_SENSOR_PROMPT_KINDS] = {
    {0, 0, 0, 1, 5000},   {1, 0, 0, 0, 0},     {2, 0, 0, 1, 5000},    {3, 0, 0, 0, 0},
    {4, 1, 1, 0, 0},      {5, 0, 0, 0, 0},     {6, 0, 0, 1, 5000},    {7, 0, 0, 0, 0},
    {8, 1, 1, 0, 0},      {9, 1, 1, 0, 0},     {10, 0, 0, 0, 0},      {11, 0, 0, 1, 5000},
    {12, 0, 0, 1, 5000},  {13, 0, 0, 1, 5000}, {14, 0, 0, 1, 5000},   {15, 0, 0, 0, 0},
    {16, 1, 1, 0, 0},     {17, 1, 1, 0, 0},    {18, 1, 1, 0, 120000}, {19, 0, 0, 1, 10000},
    {20, 0, 0, 1, 10000}, {21, 0, 0, 1, 5000},
};
// One entry for each channel prompt, so any prompt code the channel machine can produce has a
// descriptor.
static_assert(std::size(SensorPromptTable) == CHANNEL_PROMPT_COUNT);
static_assert([] {
    for (std::size_t k = 0; k < std::size(SensorPromptTable); ++k) {
        if (SensorPromptTable[k].kind != k) {
            return false;
        }
    }
    return true;
}());

namespace {

// The byte variable Fill sets to kHidden while a prompt shows.
constexpr std::uint16_t kVarStartupHidden = 569;
// The state value that hides an element or key; 0 shows it.
constexpr std::uint8_t kHidden = 255;
constexpr std::uint8_t kStatusIcon = 0;
constexpr std::uint8_t kOptionListTypes = 3;
constexpr std::uint8_t kIconWarning = 0;
constexpr std::uint8_t kIconQuestion = 5;
constexpr std::uint8_t kIconWait = 7;
// Element templates hidden whenever the prompt has a Yes key.
constexpr std::uint32_t kHiddenTemplates[] = {12470, 12471};

constexpr std::uint8_t kKindAutoclave = 4;
constexpr std::uint8_t kKindQdx = 16;
constexpr std::uint8_t kKindAnalog = 17;
constexpr std::uint8_t kKindPolarization = 18;
constexpr std::uint8_t kKindInitializing = 20;
constexpr std::uint8_t kLinkKindBoardEndpoint = 1;
// The polarization prompt's time-out counts as No, naming prompt 18 as its cause.
constexpr std::uint32_t kPolarizationTimeoutCause = 0x100007E;

// The pieces of a message: a text id, or the run-time parts.
enum Piece : std::uint16_t {
    // Any value other than these four is taken as a text id. Lists shorter than kPieces are padded
    // with 0, which acts as kEnd.
    kEnd = 0,
    kChannel = 1,
    kType = 2,
    kModel = 3,
    kConfiguredType = 4,
};
// Message texts 3384-3412 in their order of first use.
enum MessageText : std::uint16_t {
    kNoSensor = 3384,
    kIdentifying,
    kUnknown,
    kResuming,
    kPreviousSetting,
    kAutoclave,
    kCycleCounter,
    kStandBy,
    kLoading,
    kNote,
    kRemoveSensor,
    kChange,
    kToNewSensor,
    kQuestionMark,
    kNew,
    kOn,
    kNotAutoConfigured,
    kOnlyAccept,
    kSensorError,
    kReplaceSensor,
    kDeactivated,
    kUpdateFirmware,
    kContactService,
    kPreparing,
    kToQdx,
    kToAnalog,
    kStartPolarization,
    kPolarizationRunning,
    kInitializing,
};
// Holds only while the 29 names stay in order, so each keeps its text id from 3384 on.
static_assert(kInitializing == 3412);

constexpr std::size_t kPieces = 6;
// box_look nonzero shows the second line and styles the box; title false hides the title.
struct PromptText {
    std::uint16_t message[kPieces];
    std::uint16_t second_line[kPieces];
    std::uint8_t box_look;
    bool title;
};
// Entry k is the text of prompt kind k. Example, kind 8: "Change", channel, "to new sensor",
// model, "?", joined with the separator text.
const PromptText kPromptTexts[UI_SENSOR_PROMPT_KINDS] = {
    {{kChannel, kNoSensor}, {}, 0, true},
    {{kChannel, kIdentifying}, {}, 0, true},
    {{kChannel, kUnknown}, {}, 0, true},
    {{kChannel, kResuming, kPreviousSetting}, {}, 0, true},
    {{kChannel, kAutoclave, kCycleCounter}, {}, 0, true},
    {{kChannel, kStandBy}, {kLoading}, 1, true},
    {{kNote}, {kChannel, kRemoveSensor}, 2, true},
    {{kChannel, kType, kModel}, {kLoading}, 1, true},
    {{kChange, kChannel, kToNewSensor, kModel, kQuestionMark}, {}, 0, true},
    {{kChange, kChannel, kToNewSensor, kType, kModel, kQuestionMark}, {}, 0, true},
    {{kNew, kModel, kOn, kChannel, kLoading}, {}, 0, true},
    {{kChannel, kNotAutoConfigured}, {kChannel, kOnlyAccept, kConfiguredType}, 1, true},
    {{kChannel, kSensorError}, {kReplaceSensor}, 1, true},
    {{kChannel, kDeactivated}, {}, 0, true},
    {{kChannel, kType, kModel, kUpdateFirmware}, {kContactService}, 1, true},
    {{kChannel, kPreparing}, {}, 0, false},
    {{kChannel, kToQdx}, {}, 0, true},
    {{kChannel, kToAnalog}, {}, 0, true},
    {{kChannel, kStartPolarization}, {}, 0, true},
    {{kChannel, kPolarizationRunning}, {}, 0, true},
    {{kChannel, kInitializing}, {}, 0, true},
    {{TEXT_ID_CAL_PROC_BOARD_ERROR}, {}, 0, false},
};

enum class Answer : std::uint8_t { kYes, kNo, kBack, kTimeout };

// Returns nullptr for an unresolved handle or for a prompt or channel out of range, so the table
// lookups and the event ring index that follow stay in bounds.
const PromptRecord* RecordOf(std::uint32_t handle) {
    const auto* record = reinterpret_cast<const PromptRecord*>(UI_Handle_Resolve(handle));
    return record != nullptr && record->prompt < UI_SENSOR_PROMPT_KINDS &&
                   record->channel < APP_CHANNEL_CHANNEL_MAX
               ? record
               : nullptr;
}

// Serves as the screen's init callback and is called again by Fill, so every refill restores the
// dialog window.
std::uint32_t InitPopup(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    return 1;
}

void StopTimer() {
    APP_TIMER_Stop(APP_TIMER_SLOT_SENSOR_PROMPT);
}

// The texts of the channel's present sensor: model and reported type (none when absent).
struct SensorTexts {
    char16_t model[32];
    std::uint16_t type;
    std::uint16_t configured_type;
};
// The model is copied into a zeroed buffer one byte longer than the record's field, so it is
// terminated even when the field is full. For a board-endpoint sensor the configured type stands
// in for the reported one. Without a record, model and type stay zero and only the configured type
// is filled.
SensorTexts SensorTextsOf(std::uint8_t channel) {
    SensorTexts texts{};
    std::uint8_t key = APP_CHANNEL_RECORD_KEY_NONE;
    const SensorRecord* record = APP_CHANNEL_GetSensorRecord(channel, &key);
    if (record != nullptr && key != APP_CHANNEL_RECORD_KEY_NONE) {
        char model[sizeof record->model + 1] = {};
        for (std::size_t k = 0; k < sizeof record->model; ++k) {
            model[k] = record->model[k];
        }
        GUI_WidenText(texts.model, std::size(texts.model), model);
        const std::uint8_t type = record->protocol_kind == kLinkKindBoardEndpoint
                                      ? APP_CHANNEL_GetConfiguredType(channel)
                                      : record->sensor_type;
        texts.type = UI_OptionList_TextOf(kOptionListTypes, type);
    }
    texts.configured_type =
        UI_OptionList_TextOf(kOptionListTypes, APP_CHANNEL_GetConfiguredType(channel));
    return texts;
}

// Appends the pieces, each after the separator text; empty pieces leave no separator.
void Join(char16_t* out, const std::uint16_t* pieces, std::uint8_t channel,
          const SensorTexts& sensor) {
    // The separator comes from a text id once per join and is placed only between non-empty
    // pieces.
    char16_t separator[8] = {};
    GUI_SetText(separator, std::size(separator), TEXT_ID_SEPARATOR);
    std::size_t used = 0;
    out[0] = u'\0';
    // Stops at kEnd or after kPieces pieces.
    for (std::size_t k = 0; k < kPieces && pieces[k] != kEnd; ++k) {
        char16_t piece[ITEM_TEXT_UNITS] = {};
        switch (pieces[k]) {
            case kChannel:
                GUI_SetText(piece, std::size(piece), UI_OptionList_ChannelText(channel));
                break;
            case kType:
                GUI_SetText(piece, std::size(piece), sensor.type);
                break;
            case kConfiguredType:
                GUI_SetText(piece, std::size(piece), sensor.configured_type);
                break;
            case kModel:
                GUI_CopyText16(piece, std::size(piece), sensor.model);
                break;
            default:
                GUI_SetText(piece, std::size(piece), pieces[k]);
                break;
        }
        // An empty piece adds neither text nor separator; with no sensor record, kind 7's model
        // adds nothing.
        if (piece[0] == u'\0') {
            continue;
        }
        if (used > 0) {
            // used counts the units written so far; each copy is limited to what is left of
            // ITEM_TEXT_UNITS.
            used += GUI_CopyText16(out + used, ITEM_TEXT_UNITS - used, separator);
        }
        used += GUI_CopyText16(out + used, ITEM_TEXT_UNITS - used, piece);
    }
}

ElementWidget* Element(ScreenWidget* screen, std::uint32_t id) {
    return reinterpret_cast<ElementWidget*>(UI_Widget_FindById(&screen->header, id));
}

// A null text leaves the element's text as it is; the state is written either way when the element
// has a state byte.
void SetElement(ScreenWidget* screen, std::uint32_t id, const char16_t* text, std::uint8_t state) {
    if (ElementWidget* element = Element(screen, id); element != nullptr) {
        if (element->text != nullptr && text != nullptr) {
            GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
        }
        if (element->state != nullptr) {
            *element->state = state;
        }
    }
}

// Sets the key's text id and text, and sets its state to 0 so the key is shown.
void LabelKey(ScreenWidget* screen, std::uint32_t id, std::uint16_t text_id) {
    auto* item = reinterpret_cast<MenuItemWidget*>(UI_Widget_FindById(&screen->header, id));
    if (item == nullptr) {
        return;
    }
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    if (item->state != nullptr) {
        *item->state = 0;
    }
}

// Starts from an acknowledge of prompt code CHANNEL_PROMPT_FIRST plus the kind; Yes and No replace
// the code according to the kind. Example: kind 16 with Yes sends CHANNEL_EVENT_MODE_A, and No
// sends CHANNEL_EVENT_MODE_B. Back, and a time-out of any kind other than polarization, send the
// acknowledge itself.
std::uint32_t Respond(const PromptRecord& record, Answer answer) {
    const std::uint8_t kind = static_cast<std::uint8_t>(record.prompt);
    const std::uint32_t prompt_code = CHANNEL_PROMPT_FIRST + kind;
    AppEvent event{CHANNEL_EVENT_ACKNOWLEDGE, prompt_code, 0, 0};
    bool stop = false;
    switch (answer) {
        case Answer::kYes:
        case Answer::kNo: {
            const bool yes = answer == Answer::kYes;
            event.argument1 = 0;
            if (kind == kKindAutoclave) {
                event.code = yes ? CHANNEL_EVENT_P4_A : CHANNEL_EVENT_P4_B;
            } else if (kind == kKindQdx || kind == kKindAnalog) {
                event.code = yes ? CHANNEL_EVENT_MODE_A : CHANNEL_EVENT_MODE_B;
            } else if (kind == kKindPolarization) {
                event.code = yes ? CHANNEL_EVENT_P18_A : CHANNEL_EVENT_P18_B;
                stop = true;
            } else {
                event.code = yes ? CHANNEL_EVENT_CHECK_A : CHANNEL_EVENT_CHECK_B;
            }
            break;
        }
        case Answer::kBack:
            stop = true;
            break;
        case Answer::kTimeout:
            if (kind == kKindPolarization) {
                event = {CHANNEL_EVENT_P18_B, kPolarizationTimeoutCause, 0, 0};
            }
            break;
    }
    const auto channel = static_cast<std::uint8_t>(record.channel);
    // When the ring is full, nothing else happens: the timer keeps running and no state time-out
    // is armed, and 0 is returned.
    if (APP_QUEUE_TryPut(&ChannelEventRing[channel], event) == 0) {
        return 0;
    }
    // Only Back and a polarization Yes or No stop the prompt timer here.
    if (stop) {
        StopTimer();
    }
    // Back or a time-out on the initializing prompt also arms the channel's state time-out in the
    // sensor sequence.
    if (kind == kKindInitializing && (answer == Answer::kBack || answer == Answer::kTimeout)) {
        SENSOR_SEQ_ArmStateTimeout(channel);
    }
    return 1;
}

// Goes from the key to its screen and from the screen's value to the record; 0 if any of them is
// missing.
std::uint32_t AnswerFrom(MenuItemWidget* item, Answer answer) {
    if (item == nullptr) {
        return 0;
    }
    ScreenWidget* screen = UI_Widget_ScreenOf(&item->header);
    const PromptRecord* record = screen != nullptr ? RecordOf(screen->value) : nullptr;
    return record != nullptr ? Respond(*record, answer) : 0;
}

}  // namespace

ScreenWidget* UI_ScreenSensorIdent_Build(ScreenWidget* opener, std::uint32_t argument) {
    // An invalid handle creates no screen, and the caller gets nullptr.
    if (RecordOf(argument) == nullptr) {
        return nullptr;
    }
    ScreenWidget* screen =
        GUI_CreateScreen(SCREEN_SENSOR_IDENT, PAGE_SENSOR_IDENT, UI_ScreenSensorIdent_HandleEvent,
                         opener, argument, InitPopup, nullptr);
    screen->redraw_opener = 0;
    UI_ScreenSensorIdent_Rebuild(screen, argument);
    return screen;
}

void UI_ScreenSensorIdent_Rebuild(ScreenWidget* screen, std::uint32_t record_handle) {
    const PromptRecord* record = RecordOf(record_handle);
    if (screen == nullptr || record == nullptr) {
        return;
    }
    // Every child is destroyed and added again, so a new prompt kind gets exactly its own keys.
    GUI_DestroyChildren(&screen->header);
    WidgetHeader* root = &screen->header;
    UI_Widget_AddElement(root, 0, WID_MSG_TITLE, nullptr, nullptr);
    ElementWidget* box = UI_Widget_AddElement(root, 0, WID_PROMPT_BOX, nullptr, nullptr);
    UI_Widget_AddElement(&box->header, 0, WID_MSG_TEXT, nullptr, nullptr);
    UI_Widget_AddElement(&box->header, 0, WID_PROMPT_SECOND_LINE, nullptr, nullptr);
    UI_Widget_AddElement(root, 0, WID_MSG_ICON, nullptr, nullptr);
    const SensorPromptDescriptor& d = SensorPromptTable[record->prompt];
    if (d.has_no != 0) {
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_PROMPT_NO), UI_ScreenSensorIdent_OnNo,
                       nullptr, nullptr);
    }
    if (d.has_yes != 0) {
        GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_PROMPT_YES), UI_ScreenSensorIdent_OnYes,
                       nullptr, nullptr);
    }
    if (d.has_back != 0) {
        MenuItemWidget* back = GUI_CreateItem(root, 0, UI_Item_FindDescriptor(ITEM_POPUP_BACK),
                                              UI_ScreenSensorIdent_OnBack, nullptr, nullptr);
        // Fill writes this shared byte: 0 for a kind with Back, kHidden otherwise.
        back->state = &UiVar_prompt_back_state;  // the page hides the key without one
    }
    // Fill reads the record through the screen's value, so the handle is stored before Fill is
    // called.
    screen->value = record_handle;
    UI_ScreenSensorIdent_Fill(screen);
    // The refresh goes to every child after the texts and states are set.
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(root, &refresh);
}

void UI_ScreenSensorIdent_Fill(ScreenWidget* screen) {
    const PromptRecord* record = screen != nullptr ? RecordOf(screen->value) : nullptr;
    if (record == nullptr) {
        return;
    }
    const auto channel = static_cast<std::uint8_t>(record->channel);
    const SensorPromptDescriptor& d = SensorPromptTable[record->prompt];
    InitPopup(screen);
    // Any earlier prompt's timer is stopped before this kind's time-out is armed, so a new prompt
    // starts its own full time; the polarization prompt's 120000 ms is converted to timer ticks.
    StopTimer();
    APP_CHANNEL_ClearPromptPosted(channel);
    if (d.timeout_ms != 0) {
        APP_TIMER_Start(APP_TIMER_SLOT_SENSOR_PROMPT, d.timeout_ms / APP_TIMER_TICK_MS, 0,
                        UI_ScreenSensorIdent_OnTimeout, 0);
    }
    SensorPromptTexts texts{};
    UI_ScreenSensorIdent_Compose(d.kind, channel, &texts);
    char16_t title[ITEM_TEXT_UNITS] = {};
    GUI_SetText(title, std::size(title), TEXT_ID_SENSOR_RECOGNIZED);
    SetElement(screen, WID_MSG_TITLE, title, texts.title ? 0 : kHidden);
    // The startup variable and the status icon are hidden while the prompt shows.
    GUI_SetByteVariable(kVarStartupHidden, kHidden);
    GUI_HideIcon(kStatusIcon);
    GUI_DrawIcon(kStatusIcon);
    UiVar_prompt_back_state = d.has_back != 0 ? 0 : kHidden;
    // The keys this kind lacks: their look keys on the shared state bytes.
    for (std::uint32_t id : {ITEM_PROMPT_NO, ITEM_PROMPT_YES}) {
        const ItemDescriptor* key = UI_Item_FindDescriptor(id);
        if (key != nullptr && key->state != nullptr &&
            UI_Widget_FindById(&screen->header, id) == nullptr) {
            *key->state = kHidden;
        }
    }
    // Yes overrides both: a kind with Yes shows the question icon; else Back shows the warning
    // icon, and a kind with neither shows the wait icon.
    std::uint8_t icon = d.has_back != 0 ? kIconWarning : kIconWait;
    if (d.has_no != 0) {
        LabelKey(screen, ITEM_PROMPT_NO, TEXT_ID_WIZARD_NO);
    }
    if (d.has_yes != 0) {
        icon = kIconQuestion;
        // A prompt with a Yes key hides these templates through their shared state bytes.
        for (std::uint32_t id : kHiddenTemplates) {
            if (const ElementTemplate* t = UI_Element_FindTemplate(id); t != nullptr && t->state) {
                *t->state = kHidden;
            }
        }
        LabelKey(screen, ITEM_PROMPT_YES, TEXT_ID_WIZARD_YES);
    }
    SetElement(screen, WID_MSG_ICON, nullptr, icon);
    // The second line is shown only with a nonzero box look, which matches kPromptTexts: every
    // entry with a second line has a box look of 1 or 2.
    SetElement(screen, WID_PROMPT_BOX, nullptr, texts.box_look);
    SetElement(screen, WID_MSG_TEXT, texts.message, 0);
    SetElement(screen, WID_PROMPT_SECOND_LINE, texts.second_line,
               texts.box_look != 0 ? 0 : kHidden);
}

void UI_ScreenSensorIdent_Compose(std::uint8_t kind, std::uint8_t channel, SensorPromptTexts* out) {
    if (out == nullptr) {
        return;
    }
    *out = SensorPromptTexts{};
    if (kind >= UI_SENSOR_PROMPT_KINDS) {
        return;
    }
    const PromptText& text = kPromptTexts[kind];
    const SensorTexts sensor = SensorTextsOf(channel);
    Join(out->message, text.message, channel, sensor);
    Join(out->second_line, text.second_line, channel, sensor);
    out->box_look = text.box_look;
    out->title = text.title;
}

std::uint32_t UI_ScreenSensorIdent_HandleEvent(WidgetHeader* widget, const AppEvent* event) {
    ScreenWidget* screen = GUI_AsScreen(widget);
    // An update with an invalid record returns 0 and leaves the popup as it is; a time-out answers
    // for the record the screen shows now.
    switch (event->code) {
        case EVT_PROMPT_UPDATE:
            if (RecordOf(event->argument3) == nullptr) {
                return 0;
            }
            UI_ScreenSensorIdent_Rebuild(screen, event->argument3);
            GUI_DrawScreen(widget);
            return 1;
        case EVT_PROMPT_TIMEOUT: {
            const PromptRecord* record = RecordOf(screen->value);
            return record != nullptr ? Respond(*record, Answer::kTimeout) : 0;
        }
        default:
            return GUI_ScreenHandler(widget, event);
    }
}

std::uint32_t UI_ScreenSensorIdent_OnYes(MenuItemWidget* item) {
    return AnswerFrom(item, Answer::kYes);
}

std::uint32_t UI_ScreenSensorIdent_OnNo(MenuItemWidget* item) {
    return AnswerFrom(item, Answer::kNo);
}

std::uint32_t UI_ScreenSensorIdent_OnBack(MenuItemWidget* item) {
    return AnswerFrom(item, Answer::kBack);
}

// Runs in the timer's context, so it only posts the time-out; the answer is given in the screen's
// handler.
void UI_ScreenSensorIdent_OnTimeout() {
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_PROMPT_TIMEOUT, 0, 0, 0});
}
