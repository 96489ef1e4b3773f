/*
 * Settles a clash over one analog output between two owner kinds, an analog-output source (kind 1)
 * and a PID output (kind 2), working on the edit copies in UiEditCopies. Open asks every other
 * kind's check whether it holds the output; the first that does is stored in UiAoutConflictRequest
 * and the popup is posted. The popup shows the output and the owner; Yes releases the output in
 * that owner's edit copy, marks the kind changed and returns the asked-for option to the asking
 * item, while No goes back. ApplyPending or ReloadPending then handles every marked kind and
 * clears the marks.
 */
#include "ui_screen_aout_conflict.h"

#include "app_queue.h"
#include "gui_dynamic_text.h"
#include "gui_element.h"
#include "ui_codes.h"
#include "ui_db_text_ids.h"
#include "ui_edit_copy.h"
#include "ui_main.h"
#include "ui_screen_parts.h"
#include "ui_text_helpers.h"

namespace {

// Both are first ids of runs: an offset added to them selects the item, e.g. output 2 gives "#3".
constexpr std::uint16_t kTextOutputFirst = TEXT_ID_NUMBER_1;        // "#1" ... "#4"
constexpr std::uint16_t kTextNumberFirst = TEXT_ID_PLAIN_NUMBER_1;  // "1" ... "8"
// A source encodes channel * 4 + measurement; source 9 gives channel NumberText(2) = "3" and
// measurement NumberText(1) = "2".
constexpr std::uint8_t kSlotsPerChannel = 4;
constexpr std::uint8_t kNoSource = 0xFF;
// A PID output stores output + 1, so 0 means no output.
constexpr std::uint8_t kNoOutput = 0;
constexpr std::uint32_t kBackLevels = 3;
constexpr std::uint8_t kIconButtons = 5;
constexpr std::uint8_t kShown = 0;
constexpr std::uint32_t WID_TITLE = 12501;

// Index 0 of UiEditCopies.aout_conflict is the owner kind found; 1 and 2 the changed marks.
std::uint8_t& Changed(std::uint8_t kind) {
    return UiEditCopies.aout_conflict[kind];
}
std::uint8_t& FoundOwner() {
    return UiEditCopies.aout_conflict[0];
}

using screen_parts::Post;
// Raw text takes precedence over the text id when given; the element is always marked shown.
void SetElement(std::uint32_t id, std::uint16_t text_id, const char16_t* text) {
    const ElementTemplate* element = UI_Element_FindTemplate(id);
    if (element == nullptr) {
        return;
    }
    if (element->text_id != nullptr) {
        *element->text_id = text_id;
    }
    if (element->text != nullptr) {
        if (text != nullptr) {
            GUI_CopyText16(element->text, ITEM_TEXT_UNITS, text);
        } else {
            GUI_SetText(element->text, ITEM_TEXT_UNITS, text_id);
        }
    }
    if (element->state != nullptr) {
        *element->state = kShown;
    }
}
MenuItemWidget* AddButton(ScreenWidget* screen, std::uint32_t id, ItemFn activate,
                          std::uint16_t text_id) {
    MenuItemWidget* item =
        GUI_CreateItem(&screen->header, 0, UI_Item_FindDescriptor(id), activate, nullptr, nullptr);
    if (item->text_id != nullptr) {
        *item->text_id = text_id;
    }
    if (item->text != nullptr) {
        GUI_SetText(item->text, ITEM_TEXT_UNITS, text_id);
    }
    return item;
}
// Drops every changed mark and the recorded owner once the pending changes are handled.
void ClearPending() {
    for (std::uint8_t kind = 1; kind <= AOUT_OWNER_KINDS; ++kind) {
        Changed(kind) = 0;
    }
    FoundOwner() = AOUT_OWNER_NONE;
    UiAoutConflictRequest.owner = AOUT_OWNER_NONE;
}
std::uint16_t NumberText(std::uint8_t zero_based) {
    return static_cast<std::uint16_t>(kTextNumberFirst + zero_based);
}

}  // namespace

AoutConflictRequest UiAoutConflictRequest{};

// Row 0 is empty so an owner kind indexes its row directly; each row gives check, release,
// describe, apply and reload.
const AoutOwnerOps AoutOwnerTable[AOUT_OWNER_KINDS + 1] = {
    {nullptr, nullptr, nullptr, nullptr, nullptr},
    {UI_AoutOwner_CheckAout, UI_AoutOwner_ReleaseAout, UI_ScreenAoutConflict_DescribeAout,
     UI_EditCopy_ApplyAout, UI_EditCopy_LoadAout},
    {UI_AoutOwner_CheckPid, UI_AoutOwner_ReleasePid, UI_ScreenAoutConflict_DescribePid,
     UI_EditCopy_ApplyPid, UI_EditCopy_LoadPid},
};

// ---- Owners -----------------------------------------------------------------------------------

std::uint8_t UI_AoutOwner_CheckAout(std::uint8_t output) {
    // An output owns a source when its source is set; the owner index is recorded for the
    // description.
    if (output >= APP_AOUT_COUNT || UiEditCopies.aout[output].source == kNoSource) {
        return 0;
    }
    UiAoutConflictRequest.owner_index = output;
    return 1;
}

std::uint8_t UI_AoutOwner_CheckPid(std::uint8_t output) {
    if (output >= APP_AOUT_COUNT) {
        return 0;
    }
    for (std::uint8_t p = 0; p < APP_PID_OUTPUTS; ++p) {
        // Stored values are output + 1, so output 0 matches a PID output holding 1.
        if (UiEditCopies.pid.analog_output[p] == output + 1) {
            UiAoutConflictRequest.owner_index = p;
            return 1;
        }
    }
    return 0;
}

void UI_AoutOwner_ReleaseAout(std::uint8_t output) {
    if (output < APP_AOUT_COUNT) {
        UiEditCopies.aout[output].source = kNoSource;
    }
}

void UI_AoutOwner_ReleasePid(std::uint8_t output) {
    for (std::uint8_t p = 0; p < APP_PID_OUTPUTS; ++p) {
        // Only the first PID output holding the output is released.
        if (UiEditCopies.pid.analog_output[p] == output + 1) {
            UiEditCopies.pid.analog_output[p] = kNoOutput;
            return;
        }
    }
}

void UI_ScreenAoutConflict_DescribeAout(char16_t* text, std::size_t capacity) {
    const std::uint8_t output = UiAoutConflictRequest.owner_index;
    const std::uint8_t source =
        output < APP_AOUT_COUNT ? UiEditCopies.aout[output].source : kNoSource;
    // An output with no source is described by the empty text.
    if (source == kNoSource) {
        GUI_BuildTextPath(text, capacity, {TEXT_ID_EMPTY});
        return;
    }
    GUI_BuildTextPath(text, capacity,
                      {TEXT_ID_CAL_LABEL_CHAN, TEXT_ID_SEPARATOR,
                       NumberText(static_cast<std::uint8_t>(source / kSlotsPerChannel)),
                       TEXT_ID_SEPARATOR, TEXT_ID_LABEL_MEASUREMENT_SHORT, TEXT_ID_SEPARATOR,
                       NumberText(static_cast<std::uint8_t>(source % kSlotsPerChannel))});
}

void UI_ScreenAoutConflict_DescribePid(char16_t* text, std::size_t capacity) {
    // The PID part is always number 1; the output part is the owner index plus 1.
    GUI_BuildTextPath(
        text, capacity,
        {TEXT_ID_LABEL_PID, TEXT_ID_SEPARATOR, NumberText(0), TEXT_ID_SEPARATOR, TEXT_ID_LABEL_OUT,
         TEXT_ID_SEPARATOR, NumberText(UiAoutConflictRequest.owner_index)});
}

// ---- Popup ------------------------------------------------------------------------------------

std::uint32_t UI_ScreenAoutConflict_Open(std::uint32_t item, std::uint8_t requester,
                                         std::uint16_t option, std::uint8_t output,
                                         const std::uint16_t* options) {
    // Requester must be kind 1 or 2 and the output within range; otherwise 0 and nothing happens.
    if (requester < 1 || requester > AOUT_OWNER_KINDS || output >= APP_AOUT_COUNT) {
        return 0;
    }
    AoutConflictRequest& request = UiAoutConflictRequest;
    request.item = item;
    request.requester = requester;
    request.option = option;
    request.output = output;
    request.options = options;
    request.owner = AOUT_OWNER_NONE;
    for (std::uint8_t kind = 1; kind <= AOUT_OWNER_KINDS; ++kind) {
        // The requester's own kind is skipped; the first other kind that holds the output wins.
        if (kind == requester || AoutOwnerTable[kind].check(output) == 0) {
            continue;
        }
        request.owner = kind;
        FoundOwner() = kind;
        Post({EVT_OPEN_SCREEN, SCREEN_AOUT_CONFLICT, 0, 0});
        return 1;
    }
    // No other owner: 0, and the caller can go on without the popup.
    return 0;
}

ScreenWidget* UI_ScreenAoutConflict_Build(ScreenWidget* opener, std::uint32_t /*argument*/) {
    const std::uint8_t owner = UiAoutConflictRequest.owner;
    // Without an owner recorded by Open there is no popup to build.
    if (owner < 1 || owner > AOUT_OWNER_KINDS) {
        return nullptr;
    }
    ScreenWidget* screen = GUI_CreateScreen(SCREEN_AOUT_CONFLICT, PAGE_AOUT_CONFLICT, nullptr,
                                            opener, 0, UI_ScreenAoutConflict_Init, nullptr);
    SetElement(WID_TITLE, TEXT_ID_AOUT_CONFLICT, nullptr);
    *UI_Element_FindTemplate(WID_MSG_ICON)->state = kIconButtons;
    AddButton(screen, ITEM_AOUT_CONFLICT_YES, UI_ScreenAoutConflict_OnYes, TEXT_ID_WIZARD_YES);
    AddButton(screen, ITEM_AOUT_CONFLICT_NO, UI_ScreenAoutConflict_OnNo, TEXT_ID_WIZARD_NO);
    const AppEvent refresh{EVT_REFRESH, 0, 0, 0};
    GUI_Broadcast(&screen->header, &refresh);
    return screen;
}

std::uint32_t UI_ScreenAoutConflict_Init(ScreenWidget* screen) {
    screen->window[0] = GUI_DIALOG_TOP_LEFT;
    screen->window[1] = GUI_DIALOG_BOTTOM_RIGHT;
    screen->full_screen = 0;
    const AoutConflictRequest& request = UiAoutConflictRequest;
    SetElement(WID_AOUT_CONFLICT_OUTPUT,
               static_cast<std::uint16_t>(kTextOutputFirst + request.output), nullptr);
    char16_t owner[ITEM_TEXT_UNITS];
    owner[0] = 0;
    if (request.owner >= 1 && request.owner <= AOUT_OWNER_KINDS) {
        AoutOwnerTable[request.owner].describe(owner, ITEM_TEXT_UNITS);
    }
    SetElement(WID_AOUT_CONFLICT_OWNER, TEXT_ID_EMPTY, owner);
    // Asks for a redraw so the new texts appear.
    UiRedrawRequest = 1;
    return 1;
}

std::uint32_t UI_ScreenAoutConflict_OnYes(MenuItemWidget* /*item*/) {
    // A copy, so the request can change without affecting this handler.
    const AoutConflictRequest request = UiAoutConflictRequest;
    if (request.owner < 1 || request.owner > AOUT_OWNER_KINDS || APP_QUEUE_IsFull(&GuiEventQueue)) {
        return 1;  // the asking item would never hear of it: keep the owner
    }
    AoutOwnerTable[request.owner].release(request.output);
    Changed(request.owner) = 1;
    const std::uint16_t text =
        request.options != nullptr ? request.options[request.option] : TEXT_ID_EMPTY;
    Post({EVT_RETURN_RESULT, request.item, text, request.option});
    return 1;
}

std::uint32_t UI_ScreenAoutConflict_OnNo(MenuItemWidget* /*item*/) {
    // No leaves the owner as it is and goes back.
    Post({EVT_BACK, 1, kBackLevels, 0});
    return 1;
}

// A release made for one question must not be lost when a later question overwrites the
// request's owner kind: every kind marked changed is applied (or reloaded), not only the last.
void UI_ScreenAoutConflict_ApplyPending() {
    // Applies every kind marked changed, since a later question may have replaced the recorded
    // owner.
    for (std::uint8_t kind = 1; kind <= AOUT_OWNER_KINDS; ++kind) {
        if (Changed(kind) == 1) {
            AoutOwnerTable[kind].apply();
        }
    }
    ClearPending();
}

void UI_ScreenAoutConflict_ReloadPending() {
    // Reloads every marked kind's edit copy, dropping the releases made by Yes.
    for (std::uint8_t kind = 1; kind <= AOUT_OWNER_KINDS; ++kind) {
        if (Changed(kind) == 1) {
            AoutOwnerTable[kind].reload();
        }
    }
    ClearPending();
}
