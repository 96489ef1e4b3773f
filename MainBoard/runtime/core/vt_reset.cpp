/*
 * Power supervision through the interrupt "VT_Reset". g_slot is 0 until VT_RESET_Initialize starts
 * it and is 0 again after VT_RESET_Stop_i, which lets a later start happen.
 */
#include "vt_reset.h"

#include "vt_main.h"
#include "vt_system.h"
#include "vt_win32_interrupt.h"
#include "vt_win32_section.h"
#include "vt_win32_value.h"

namespace {

std::uint32_t g_slot = 0;  // start-up thread only

}  // namespace

void VT_RESET_Initialize() {
    if (g_slot == 0) {
        VT_WIN32_INTERRUPT_Start(&g_slot, VT_RESET_PERIOD_MS, VT_RESET_Check, true, "VT_Reset");
    }
}

bool VT_RESET_IsActive() {
    return VT_WIN32_POWER_IsHeldInReset_i();
}

void VT_RESET_Check(std::uint32_t) {
    // Returning while the flag is set gives one restart request per drop.
    if (VT_WIN32_POWER_IsSupplyGood_i() || VT_WIN32_POWER_GetResetFlag_i()) {
        return;
    }
    vantor::GlobalCriticalSection lock;
    VT_WIN32_POWER_SetResetFlag_i(true);
    VT_MAIN_Restart(VT_SYSTEM_RESET);
}

void VT_RESET_Stop_i() {
    if (g_slot != 0) {
        VT_WIN32_INTERRUPT_Stop(g_slot);
        g_slot = 0;
    }
}
