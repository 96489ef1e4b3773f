// The analog output conflict popup: SCREEN_AOUT_CONFLICT (0xA063, layout 109). An analog output
// is driven either by a measurement (owner kind 1, the analog output set-up) or by one of the PID
// controller's two outputs (owner kind 2), never by both. Before a screen gives an output to its
// own kind of owner, it asks UI_ScreenAoutConflict_Open; when the other kind still holds the
// output, the popup asks "Stop Aout #n on <owner>?".
//
// "Yes" takes the output from the owner in the owner's edit copy (UiEditCopies) only and marks
// that owner kind changed; the asking item receives its choice again and, the output now free,
// stores it. The releases stay pending until the asking screen saves (UI_ScreenAoutConflict_Apply-
// Pending: every changed owner kind's apply) or discards (UI_ScreenAoutConflict_ReloadPending:
// every changed owner kind's reload). "No" closes the popup and changes nothing.
//
// The changed marks are UiEditCopies.aout_conflict[1] and [2] (index = owner kind), so a reload
// of all edit copies also forgets them; [0] is the owner kind the last question found.
//
// Threads: application task, display lock held (inside the UI step).
#pragma once

#include <cstdint>

#include "gui_menu_item.h"
#include "gui_screen.h"

inline constexpr std::uint16_t PAGE_AOUT_CONFLICT = 109;
inline constexpr std::uint32_t ITEM_AOUT_CONFLICT_YES = 12469;
inline constexpr std::uint32_t ITEM_AOUT_CONFLICT_NO = 12472;
inline constexpr std::uint32_t WID_AOUT_CONFLICT_OUTPUT = 12476;  // "#1" ... "#4"
inline constexpr std::uint32_t WID_AOUT_CONFLICT_OWNER = 12477;   // the owner's description

inline constexpr std::uint8_t AOUT_OWNER_NONE = 0;
inline constexpr std::uint8_t AOUT_OWNER_MEASUREMENT = 1;  // the analog output set-up
inline constexpr std::uint8_t AOUT_OWNER_PID = 2;          // a PID controller output
inline constexpr std::uint8_t AOUT_OWNER_KINDS = 2;

// The choice waiting for the popup's answer. One request; each question overwrites it (the
// changed marks live in UiEditCopies, see above, and are not overwritten).
struct AoutConflictRequest {
    std::uint32_t item;            // the asking item
    std::uint8_t requester;        // 1 or 2
    std::uint16_t option;          // index of the pending choice in options
    std::uint8_t output;           // 0-3
    const std::uint16_t* options;  // the asking item's option text ids
    std::uint8_t owner;            // owner kind found (AOUT_OWNER_NONE: none)
    std::uint8_t owner_index;      // output index (kind 1) or PID output 0-1 (kind 2)
};
extern AoutConflictRequest UiAoutConflictRequest;

// One row per owner kind. check: 1 when the kind holds the output (owner index stored in
// UiAoutConflictRequest.owner_index), else 0. release: the output taken from the kind in its edit
// copy. describe: the owner's name into text (capacity units). apply / reload: the kind's edit
// copy written back / loaded again.
struct AoutOwnerOps {
    std::uint8_t (*check)(std::uint8_t output);
    void (*release)(std::uint8_t output);
    void (*describe)(char16_t* text, std::size_t capacity);
    void (*apply)();
    void (*reload)();
};
extern const AoutOwnerOps AoutOwnerTable[AOUT_OWNER_KINDS + 1];  // index = owner kind; row 0 empty

std::uint8_t UI_AoutOwner_CheckAout(std::uint8_t output);
std::uint8_t UI_AoutOwner_CheckPid(std::uint8_t output);
// Source 255 (none).
void UI_AoutOwner_ReleaseAout(std::uint8_t output);
// The PID output that holds output + 1 gets 0 (PID output 1 tried first).
void UI_AoutOwner_ReleasePid(std::uint8_t output);
// "Chan 1 M 2": channel and measurement of the owner output's source.
void UI_ScreenAoutConflict_DescribeAout(char16_t* text, std::size_t capacity);
// "PID 1 Out 1": the owner PID output.
void UI_ScreenAoutConflict_DescribePid(char16_t* text, std::size_t capacity);

// Stores the request and checks every owner kind other than the requester. Owned: stores the
// owner kind, posts {EVT_OPEN_SCREEN, 0xA063, 0, 0} and returns 1 (also when the full
// GuiEventQueue dropped the event: the asking item then changes nothing). Free: 0, and the asking
// item stores its choice at once. A requester other than 1 or 2 or an output above 3: 0.
std::uint32_t UI_ScreenAoutConflict_Open(std::uint32_t item, std::uint8_t requester,
                                         std::uint16_t option, std::uint8_t output,
                                         const std::uint16_t* options);

// ScreenTable builder of 0xA063 (argument unused): the popup over opener with "Yes" and "No";
// no screen when the request names no owner.
ScreenWidget* UI_ScreenAoutConflict_Build(ScreenWidget* opener, std::uint32_t argument);
// Window (47,27)-(268,212), popup; element 12476 "#n", element 12477 the owner's description;
// icon element 12426 in state 5. Result 1.
std::uint32_t UI_ScreenAoutConflict_Init(ScreenWidget* screen);
// "Yes": with a full GuiEventQueue nothing changes (the answer could not reach the item).
// Otherwise the owner's release, its changed mark set, and {EVT_RETURN_RESULT, item, option text,
// option}. Result 1.
std::uint32_t UI_ScreenAoutConflict_OnYes(MenuItemWidget* item);
// "No": {EVT_BACK, 1, 3, 0}. Result 1.
std::uint32_t UI_ScreenAoutConflict_OnNo(MenuItemWidget* item);

// The asking screen's save: the apply of every owner kind marked changed, then all marks and the
// found owner cleared. The asking screen's discard: the same with the reloads.
void UI_ScreenAoutConflict_ApplyPending();
void UI_ScreenAoutConflict_ReloadPending();
