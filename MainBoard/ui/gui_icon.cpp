/*
 * Keeps the status-icon slots and drives their blinking. GUI_ShowIcon and GUI_HideIcon write a
 * slot's bound byte variable at once. The soft-timer tick only raises an atomic flag, which the UI
 * step takes in GUI_IconBlinkStep to flip the phase and rewrite every shown slot. Hidden slots
 * fall to state none at the next blink step. All drawing goes through DrawSlot, which either loads
 * the slot's page or redraws the changed objects.
 */
#include "gui_icon.h"

#include <cstring>

#include "gui_page.h"
#include "gui_softkey.h"

StatusIconSlot StatusIconSlots[GUI_ICON_SLOTS];
std::atomic<std::uint8_t> IconBlinkFlag{0};
std::uint8_t IconBlinkPhase = 0;

namespace {

void WriteShownValue(const StatusIconSlot& slot);
void DrawSlot(const StatusIconSlot& slot);

}  // namespace

void GUI_ShowIcon(std::uint8_t slot) {
    if (slot >= GUI_ICON_SLOTS) {
        return;
    }
    StatusIconSlot& icon = StatusIconSlots[slot];
    icon.state = ICON_SHOWN;
    WriteShownValue(icon);
    DrawSlot(icon);
}

void GUI_HideIcon(std::uint8_t slot) {
    if (slot >= GUI_ICON_SLOTS) {
        return;
    }
    StatusIconSlot& icon = StatusIconSlots[slot];
    icon.state = ICON_HIDDEN;
    WriteShownValue(icon);
}

void GUI_DrawIcon(std::uint8_t slot) {
    if (slot < GUI_ICON_SLOTS) {
        DrawSlot(StatusIconSlots[slot]);
    }
}

void GUI_IconBlinkTick() {
    IconBlinkFlag.store(1, std::memory_order_release);
}

void GUI_IconBlinkStep() {
    if (IconBlinkFlag.load(std::memory_order_acquire) == 0) {
        return;
    }
    // The phase alternates 0, 1, 0. Steady slots always write value_a; other kinds write value_a
    // on phase 0 and value_b on phase 1.
    IconBlinkPhase = IconBlinkPhase == 0 ? 1 : 0;
    for (StatusIconSlot& icon : StatusIconSlots) {
        if (icon.state == ICON_SHOWN) {
            const IconBinding& b = icon.binding;
            const bool steady = b.kind == ICON_STEADY || IconBlinkPhase == 0;
            GUI_SetByteVariable(b.variable, steady ? b.value_a : b.value_b);
        } else if (icon.state == ICON_HIDDEN) {
            // A hidden slot stays in state hidden only until the next blink, so a hide is still
            // drawn once by the loop below before the slot drops out.
            icon.state = ICON_NONE;
        }
    }
    // At most one draw per step, by the draw kind of the first slot still shown. Hidden slots were
    // already dropped to none above.
    for (const StatusIconSlot& icon : StatusIconSlots) {
        if (icon.state != ICON_NONE && icon.state != ICON_OFF) {
            DrawSlot(icon);
            break;
        }
    }
    IconBlinkFlag.store(0, std::memory_order_release);
}

void GUI_ResetIcons() {
    // Zero bytes give each slot state ICON_NONE, draw kind ICON_DRAW_OBJECTS and binding kind
    // ICON_BLINK_A.
    std::memset(static_cast<void*>(StatusIconSlots), 0, sizeof(StatusIconSlots));
    IconBlinkPhase = 0;
    IconBlinkFlag.store(0, std::memory_order_release);
}

namespace {

void WriteShownValue(const StatusIconSlot& slot) {
    const IconBinding& b = slot.binding;
    GUI_SetByteVariable(b.variable, b.kind == ICON_BLINK_B ? b.value_b : b.value_a);
}

void DrawSlot(const StatusIconSlot& slot) {
    if (slot.draw == ICON_DRAW_PAGE) {
        GUI_LoadPage(slot.element, 99);
    } else {
        GUI_RedrawObjects();
    }
}

}  // namespace
