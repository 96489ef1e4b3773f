// Status icons: page variables that blink. An icon slot binds one byte page variable to two
// values; the UI step alternates them every 500 ms while the icon is shown.
//
// Threads: application task, display lock held; GUI_IconBlinkTick runs in the soft-timer tick
// and only raises IconBlinkFlag (atomic).
#pragma once

#include <atomic>
#include <cstdint>

inline constexpr std::uint8_t GUI_ICON_SLOTS = 30;

enum IconState : std::uint8_t { ICON_NONE = 0, ICON_SHOWN = 1, ICON_HIDDEN = 2, ICON_OFF = 3 };
// Binding kinds: blinking with value a first, blinking with value b first, steady.
enum IconKind : std::uint8_t { ICON_BLINK_A = 0, ICON_BLINK_B = 1, ICON_STEADY = 2 };
// Draw kinds: redraw the changed display objects, or load the page named by element.
enum IconDraw : std::uint8_t { ICON_DRAW_OBJECTS = 0, ICON_DRAW_PAGE = 1 };

struct IconBinding {
    std::uint16_t variable;  // byte page variable by number
    std::uint8_t kind;
    std::uint8_t value_a;
    std::uint8_t value_b;
    std::uint8_t spare;
};
struct StatusIconSlot {
    std::uint8_t state;
    std::uint8_t draw;
    std::uint16_t element;  // page id for ICON_DRAW_PAGE
    std::uint8_t binding_count;
    IconBinding binding;
};

extern StatusIconSlot StatusIconSlots[GUI_ICON_SLOTS];
extern std::atomic<std::uint8_t> IconBlinkFlag;
extern std::uint8_t IconBlinkPhase;

// State shown; the variable takes a (kinds 0, 2) or b (kind 1); then drawn by its draw kind.
// A slot number of 30 or more does nothing.
void GUI_ShowIcon(std::uint8_t slot);
// State hidden; the variable as for show; nothing drawn.
void GUI_HideIcon(std::uint8_t slot);
// Draws the slot by its draw kind.
void GUI_DrawIcon(std::uint8_t slot);
// Soft-timer slot 2's callback (in the tick): raises IconBlinkFlag.
void GUI_IconBlinkTick();
// The UI step's blink: when IconBlinkFlag is raised, toggles the phase, writes the shown slots'
// values, drops hidden slots to state 0, draws by the first slot in state 1 or 2 and clears the
// flag.
void GUI_IconBlinkStep();
// Every slot zeroed, phase 0, flag clear (UI start-up and tests).
void GUI_ResetIcons();
