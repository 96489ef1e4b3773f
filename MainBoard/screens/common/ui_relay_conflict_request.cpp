#include "ui_relay_conflict_request.h"

#include "app_queue.h"
#include "ui_codes.h"
#include "ui_main.h"

namespace {

// The request's handle: one request, so one handle, made again only when it was released.
std::uint32_t g_request_handle = 0;

}  // namespace

RelayConflictRequest UiRelayConflictRequest{};

void UI_ScreenRelayConflict_Open(std::uint32_t item, std::uint8_t relay) {
    UiRelayConflictRequest = {relay, item};
    if (UI_Handle_Resolve(g_request_handle) == 0) {
        g_request_handle =
            UI_Handle_Make(reinterpret_cast<std::uintptr_t>(&UiRelayConflictRequest));
    }
    APP_QUEUE_TryPut(&GuiEventQueue, {EVT_OPEN_SCREEN, SCREEN_RELAY_CONFLICT, 0,
                                      g_request_handle});  // dropped when full
}
